// The string work of the help lookup: name cleaning, page file names and the help path list, over
// tables; outputs end in a poisoned buffer's first 260 characters and never beyond.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "about/help_strings.h"
#include "tests/support/case_name.h"

namespace
{
// A work string with poisoned room behind it, to see that nothing is written past 260 characters.
struct WorkString
{
    // The fill also removes any terminator, so a string read back later must have been ended by
    // the function under test.
    WorkString() { std::memset(bytes, '#', sizeof(bytes)); }
    char *Get() { return bytes; }
    bool TailIntact() const
    {
        // Starts at byte 260, the first one past a work string, and covers the 64 bytes of room
        // behind it.
        for (size_t i = MAX_PATH; i < sizeof(bytes); ++i)
            if (bytes[i] != '#')
                return false;
        return true;
    }
    char bytes[MAX_PATH + 64];
};

struct CountCase
{
    const char *name;
    const char *list;
    int count;
};
// The count is the separators plus one, less one when the list ends in a separator: "a;;" gives 2
// + 1 - 1 = 2 and ";" gives 1 + 1 - 1 = 1. The empty list still has one element.
const CountCase kCounts[] = {
    {"Empty", "", 1},
    {"One", "C:\\Help", 1},
    {"Two", "a;b", 2},
    {"TrailingSeparator", "a;b;", 2},
    {"OnlySeparator", ";", 1},
    {"DoubleSeparator", "a;;b", 3},
    {"LeadingSeparator", ";a", 2},
    {"TwoTrailing", "a;;", 2},
};
class HelpListCount : public testing::TestWithParam<CountCase>
{
};
TEST_P(HelpListCount, CountsSeparatorsLessATrailingOne) {
    // A value no row expects, so a count that was not written shows up.
    int count = -99;
    ASSERT_EQ(CountListElements(GetParam().list, ';', &count), 0);
    EXPECT_EQ(count, GetParam().count);
}
INSTANTIATE_TEST_SUITE_P(All, HelpListCount, testing::ValuesIn(kCounts), CaseName<CountCase>);

struct ElementCase
{
    const char *name;
    const char *list;
    int index;
    int result;
    const char *element;
};
// Indexes start at 0; -2 means past the end and -1 a negative index. The element after a trailing
// separator can be read and is empty, although the count leaves it out: "a;b;" counts 2.
const ElementCase kElements[] = {
    {"First", "a;b;c", 0, 0, "a"},
    {"Middle", "a;b;c", 1, 0, "b"},
    {"Last", "a;b;c", 2, 0, "c"},
    {"PastTheEnd", "a;b;c", 3, -2, ""},
    {"AfterTrailingSeparator", "a;", 1, 0, ""},
    {"EmptyBetween", "a;;b", 1, 0, ""},
    {"EmptyAtStart", ";a", 0, 0, ""},
    {"BlanksKept", " a ; b ", 1, 0, " b "},
    {"EmptyList", "", 0, 0, ""},
    {"NegativeIndex", "a;b", -1, -1, ""},
};
class HelpListElement : public testing::TestWithParam<ElementCase>
{
};
TEST_P(HelpListElement, CopiesUpToTheNextSeparator) {
    WorkString out;
    EXPECT_EQ(GetListElement(GetParam().list, GetParam().index, ';', out.Get()), GetParam().result);
    // For refused rows only the result and the untouched tail are checked, not the element column.
    if (GetParam().result == 0)
    {
        EXPECT_STREQ(out.Get(), GetParam().element);
    }
    EXPECT_TRUE(out.TailIntact());
}
INSTANTIATE_TEST_SUITE_P(All, HelpListElement, testing::ValuesIn(kElements), CaseName<ElementCase>);

TEST(HelpList, ElementThatWouldNotFitIsRefusedUnwritten) {
    // 259 characters and the terminator fill the 260 bytes exactly, so 259 is the last length
    // accepted and 260 the first refused. The neighbours "x" and "y" show that the limit applies
    // to the element, not to the whole list.
    for (size_t length : {258u, 259u, 260u, 400u})
    {
        SCOPED_TRACE(length);
        const std::string list = "x;" + std::string(length, 'e') + ";y";
        WorkString out;
        const int result = GetListElement(list.c_str(), 1, ';', out.Get());
        EXPECT_EQ(result, length <= 259 ? 0 : -3);
        // The buffer starts out full of '#', so length 0 after a refusal means that an empty
        // string was left in it.
        EXPECT_EQ(std::strlen(out.Get()), length <= 259 ? length : 0u);
        EXPECT_TRUE(out.TailIntact());
    }
}

// Each call passes a single null, so every pointer is tested by itself.
TEST(HelpList, NullArgumentsGiveMinusOne) {
    char out[MAX_PATH];
    int count = 0;
    EXPECT_EQ(CountListElements(nullptr, ';', &count), -1);
    EXPECT_EQ(CountListElements("a", ';', nullptr), -1);
    EXPECT_EQ(GetListElement(nullptr, 0, ';', out), -1);
    EXPECT_EQ(GetListElement("a", 0, ';', nullptr), -1);
    EXPECT_EQ(RemoveChar(nullptr, ' ', out), -1);
    EXPECT_EQ(RemoveChar("a", ' ', nullptr), -1);
    EXPECT_EQ(RemoveInvalidFileNameChars(nullptr, out), -1);
    EXPECT_EQ(RemoveInvalidFileNameChars("a", nullptr), -1);
}

struct NameCase
{
    const char *name;
    const char *filterName;
    const char *page;
    const char *uiPage;
};
// Blanks go as well as the nine characters Windows forbids in file names, while dots and
// parentheses stay. A name with nothing left gives just the endings, ".htm" and "_UI.htm".
const NameCase kNames[] = {
    {"ThisFilter", "ZANT Video Callback Filter (2.0)", "ZANTVideoCallbackFilter(2.0).htm",
     "ZANTVideoCallbackFilter(2.0)_UI.htm"},
    {"AllNineRemoved", "a\\b/c:d*e?f\"g<h>i|j", "abcdefghij.htm", "abcdefghij_UI.htm"},
    {"Empty", "", ".htm", "_UI.htm"},
    {"OnlyBlanksAndRemoved", " \\ / : * ? \" < > | ", ".htm", "_UI.htm"},
    {"DotsAndParenthesesStay", "a.b (c)", "a.b(c).htm", "a.b(c)_UI.htm"},
};
class HelpPageName : public testing::TestWithParam<NameCase>
{
};
TEST_P(HelpPageName, CleansTheNameIntoAFileName) {
    WorkString page, uiPage;
    ASSERT_EQ(GetHelpPageFileName(GetParam().filterName, page.Get(), FALSE), 0);
    ASSERT_EQ(GetHelpPageFileName(GetParam().filterName, uiPage.Get(), TRUE), 0);
    EXPECT_STREQ(page.Get(), GetParam().page);
    EXPECT_STREQ(uiPage.Get(), GetParam().uiPage);
}
INSTANTIATE_TEST_SUITE_P(All, HelpPageName, testing::ValuesIn(kNames), CaseName<NameCase>);

// Source and destination are the same buffer. The first call drops the colon, backslash and bar
// but keeps the blank, which takes the second call to remove.
TEST(HelpPageName, RemovingInPlaceWorks) {
    char text[MAX_PATH] = "C:\\a b|c";
    ASSERT_EQ(RemoveInvalidFileNameChars(text, text), 0);
    EXPECT_STREQ(text, "Ca bc");
    ASSERT_EQ(RemoveChar(text, ' ', text), 0);
    EXPECT_STREQ(text, "Cabc");
}

// Around the limits: 260 characters are a name, 261 are not; a file name that would not fit in a
// work string is refused, never cut.
struct LengthCase
{
    const char *name;
    size_t letters;   // of the name; one blank is added in the middle when `blank`
    bool blank;
    int result;
};
// ".htm" adds 4: 255 letters make 259 characters, which fit with the terminator, and 256 make 260,
// which do not (-2). The name's own limit counts blanks before they are removed: 259 letters and a
// blank are 260, still a name (-2), but 260 and a blank are 261 (-1).
const LengthCase kLengths[] = {
    {"FileNameOf259", 255, false, 0},    {"FileNameOf260", 256, false, -2}, {"Name259", 259, false, -2},
    {"Name260WithBlank", 259, true, -2}, {"Name260", 260, false, -2},       {"Name261", 261, false, -1},
    {"Name261WithBlank", 260, true, -1},
};
class HelpPageNameLength : public testing::TestWithParam<LengthCase>
{
};
TEST_P(HelpPageNameLength, RefusesWhatDoesNotFit) {
    std::string name(GetParam().letters, 'n');
    if (GetParam().blank)
        name.insert(name.size() / 2, " ");
    WorkString out;
    EXPECT_EQ(GetHelpPageFileName(name.c_str(), out.Get(), FALSE), GetParam().result);
    EXPECT_TRUE(out.TailIntact());
    if (GetParam().result == 0)
    {
        // 4 for ".htm"; no row with result 0 has a blank, so the letters are the whole name.
        EXPECT_EQ(std::strlen(out.Get()), GetParam().letters + 4);
    }
}
INSTANTIATE_TEST_SUITE_P(All, HelpPageNameLength, testing::ValuesIn(kLengths), CaseName<LengthCase>);

// The limit is on the output, not the input: 260 letters with no blank to drop are refused with
// -3, while 259 letters and a blank, also 260 characters, come out as 259 and fit.
TEST(HelpPageName, CleanedNameOf260IsRefusedUnwritten) {
    const std::string name(260, 'n');
    WorkString out;
    EXPECT_EQ(RemoveChar(name.c_str(), ' ', out.Get()), -3);
    EXPECT_STREQ(out.Get(), "");
    EXPECT_TRUE(out.TailIntact());
    const std::string fits(259, 'n');
    EXPECT_EQ(RemoveChar((fits + " ").c_str(), ' ', out.Get()), 0);
    EXPECT_EQ(std::strlen(out.Get()), 259u);
}
} // namespace
