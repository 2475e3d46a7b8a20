/*
 * Checks how the demo prepares the folder for its pictures, working in a temporary folder that the
 * fixture makes and removes. PrepareOutputFolder answers the folder's path on success and an empty
 * string on failure, and the tests then look at the disk to see what was made, deleted or kept.
 */
#include "demo/output_folder.h"
#include "tests/demo/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
void Touch(const std::string &path)
{
    // A failed assertion returns from this helper alone; the calling test goes on.
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fclose(f);
}

bool Exists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

using OutputFolder = TempFolderTest;

TEST_F(OutputFolder, MakesEveryMissingParent) {
    const std::string folder = PrepareOutputFolder(m_root + "\\a\\b\\frames");
    EXPECT_EQ(folder, m_root + "\\a\\b\\frames");
    EXPECT_TRUE(Exists(m_root + "\\a\\b\\frames"));
}

TEST_F(OutputFolder, RemovesOnlyTheEarlierRunsPictures) {
    // The last two must survive: one is no picture, the other lacks the underscore and number of a
    // frame's name.
    for (const char *name :
         {"frame_0000.bmp", "frame_0017.bmp", "contact-sheet.bmp", "notes.txt", "frame.bmp"})
        Touch(m_root + "\\" + name);
    ASSERT_EQ(PrepareOutputFolder(m_root), m_root);
    EXPECT_FALSE(Exists(m_root + "\\frame_0000.bmp"));
    EXPECT_FALSE(Exists(m_root + "\\frame_0017.bmp"));
    EXPECT_FALSE(Exists(m_root + "\\contact-sheet.bmp"));
    EXPECT_TRUE(Exists(m_root + "\\notes.txt"));
    EXPECT_TRUE(Exists(m_root + "\\frame.bmp"));
}

TEST_F(OutputFolder, RefusesAFolderInsideAFile) {
    Touch(m_root + "\\file");
    EXPECT_EQ(PrepareOutputFolder(m_root + "\\file\\frames"), "");
}

TEST_F(OutputFolder, RefusesAFileOfThatName) {
    Touch(m_root + "\\frames");
    EXPECT_EQ(PrepareOutputFolder(m_root + "\\frames"), "");
}
}   // namespace
