// The containers the module grows while it runs: elements kept in order across growth, references
// given up when an element goes, and the pointer set's answers across its growth and collisions.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "baseclasses/nothrow_containers.h"

TEST(NoThrowVector, KeepsElementsInOrderAcrossGrowth) {
    NoThrowVector<int> values;
    ASSERT_TRUE(values.Reserve(3));
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(values.PushBack(int{i}));
    ASSERT_EQ(values.Size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(values[i], i);
    // A smaller reservation keeps what is there.
    EXPECT_TRUE(values.Reserve(10));
    EXPECT_EQ(values.Size(), 1000u);
    EXPECT_EQ(values.Back(), 999);
}

TEST(NoThrowVector, GivesUpWhatAnElementHoldsWhenItGoes) {
    const auto shared = std::make_shared<int>(7);
    {
        NoThrowVector<std::shared_ptr<int>> holders;
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(holders.PushBack(std::shared_ptr<int>(shared)));
        EXPECT_EQ(shared.use_count(), 21);
        holders.PopBack();
        holders.PopBack();
        EXPECT_EQ(shared.use_count(), 19);
        EXPECT_EQ(holders.Size(), 18u);
        EXPECT_FALSE(holders.Empty());
    }
    EXPECT_EQ(shared.use_count(), 1);
}

TEST(NoThrowPointerSet, AnswersForEveryPointerAcrossGrowthAndCollisions) {
    // Addresses 8 * 4096 bytes apart share their low bits, so they start from the same slot of any
    // table up to 4096 slots.
    std::vector<char> block(8 * 4096 * 300 + 1);
    std::vector<const void *> inserted;
    for (size_t i = 0; i < 300; ++i)
        inserted.push_back(&block[i * 8 * 4096]);
    for (size_t i = 1; i < 2000; i += 2)
        inserted.push_back(&block[i]);
    NoThrowPointerSet set;
    EXPECT_FALSE(set.Contains(inserted[0]));
    for (const void *p : inserted)
        ASSERT_TRUE(set.Insert(p));
    // Again: nothing changes.
    for (const void *p : inserted)
        ASSERT_TRUE(set.Insert(p));
    for (const void *p : inserted)
        EXPECT_TRUE(set.Contains(p)) << p;
    for (size_t i = 2; i < 2000; i += 2)
        EXPECT_FALSE(set.Contains(&block[i])) << i;
}
