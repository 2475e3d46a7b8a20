/*
 * Runs argument lists through the demo's option parser and checks what comes out: the filled-in
 * options, or the exact text of the refusal. Refused lists are rows of one table that a
 * parameterized test walks, while accepted lists have tests of their own that read the fields
 * back. The last test cuts the synopsis out of the usage text and looks up in it each name that
 * DemoOptionNames gives. Tests share no state, since each makes its own DemoOptions and error
 * string.
 */
#include "demo/demo_options.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
bool Parse(const std::vector<const char *> &args, DemoOptions *pOptions, std::string *pError)
{
    // The iterator range builds one std::string from each literal, so "" stays in the list as an
    // empty argument and is not dropped.
    return ParseDemoOptions(std::vector<std::string>(args.begin(), args.end()), pOptions, pError);
}

// The usage lines, without the description under them (indented by two spaces).
std::string Synopsis()
{
    const std::string usage = DemoUsage();
    std::string lines;
    // The condition finds the end of the line and stores it in one step. Text after the last line
    // break is not collected.
    for (size_t start = 0, end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1)
    {
        const std::string line = usage.substr(start, end - start + 1);
        // Exactly two spaces of indent start the description. A line indented deeper continues the
        // synopsis and is kept.
        if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ')
            break;
        lines += line;
    }
    return lines;
}

// The name as a whole word ("--file" is not "--files"), as "[--out FOLDER]" or "--file VIDEO" show it.
bool Lists(const std::string &text, const std::string &name)
{
    // The search resumes one character after a rejected hit, so "--files --file" still lists
    // "--file": the hit at 0 is followed by "s", the one at 8 by the end of the text.
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
    {
        const size_t after = at + name.size();
        if ((at == 0 || text[at - 1] == ' ' || text[at - 1] == '[') &&
            (after == text.size() || std::strchr(" ]\n", text[after]) != nullptr))
            return true;
    }
    return false;
}

struct RefusedCase
{
    const char *name;
    std::vector<const char *> args;
    const char *message;   // the whole error: the option, its value and why
};
// The memory rows pass the range check on --frames and fail on the product: 640 x 480 x 4 bytes x
// 3000 frames is 3515.6 MiB, reported without its fraction, and 4096 x 4096 x 4 is 64 MiB, times
// 30 is 1920.
const RefusedCase kRefused[] = {
    {"BitsNotAFormat", {"--bits", "7"}, "--bits 7: must be 8, 16, 24 or 32 (bits per pixel)"},
    {"BitsNotANumber", {"--bits", "x32"}, "--bits x32: must be 8, 16, 24 or 32 (bits per pixel)"},
    {"WidthTooLarge", {"--width", "99999"}, "--width 99999: must be a whole number from 1 to 4096"},
    {"HeightZero", {"--height", "0"}, "--height 0: must be a whole number from 1 to 4096"},
    {"FramesTrailingText", {"--frames", "10x"}, "--frames 10x: must be a whole number from 1 to 100000"},
    {"OutEmpty", {"--out", ""}, "--out : must name a folder"},
    {"MissingValue", {"--width"}, "--width needs a value"},
    {"UnknownOption", {"--colour", "red"}, "--colour: unknown option"},
    {"BareWord", {"frames"}, "frames: unknown option"},
    {"FileEmpty", {"--file", ""}, "--file : must name a video file"},
    {"PatternOptionWithFile",
     {"--file", "a.avi", "--bits", "24"},
     "--bits: the pattern's option, not used with --file (the file sets it)"},
    {"WindowTakesNoValue", {"--window", "yes"}, "yes: unknown option"},
    {"PatternTooLargeForMemory",
     {"--frames", "3000"},
     "--frames 3000: the pattern's frames would take 3515 MiB at 640x480, 32 bits; at most 512 MiB"},
    {"LargestPictureTooManyFrames",
     {"--width", "4096", "--height", "4096", "--frames", "30"},
     "--frames 30: the pattern's frames would take 1920 MiB at 4096x4096, 32 bits; at most 512 MiB"},
    {"LaterOptionRefused",
     {"--width", "320", "--bits", "12"},
     "--bits 12: must be 8, 16, 24 or 32 (bits per pixel)"},
};

class RefusedOption : public testing::TestWithParam<RefusedCase>
{
};
TEST_P(RefusedOption, SaysWhichOptionAndWhy) {
    DemoOptions options;
    std::string error;
    EXPECT_FALSE(Parse(GetParam().args, &options, &error));
    EXPECT_EQ(error, GetParam().message);
}
INSTANTIATE_TEST_SUITE_P(All, RefusedOption, testing::ValuesIn(kRefused), CaseName<RefusedCase>);

TEST(DemoOptions, DefaultsWithoutArguments) {
    DemoOptions options;
    std::string error;
    ASSERT_TRUE(Parse({}, &options, &error));
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 480);
    EXPECT_EQ(options.bits, 32);
    EXPECT_EQ(options.frames, 90);
    EXPECT_EQ(options.out, "demo-frames");
    EXPECT_EQ(options.file, "");
    EXPECT_FALSE(options.window);
}

TEST(DemoOptions, FileWithItsFolderAndAWindow) {
    DemoOptions options;
    std::string error;
    // --window stands before another option on purpose: if it took a value, it would swallow
    // --file.
    ASSERT_TRUE(Parse({"--window", "--file", "clip.mp4", "--out", "x"}, &options, &error)) << error;
    EXPECT_EQ(options.file, "clip.mp4");
    EXPECT_EQ(options.out, "x");
    EXPECT_TRUE(options.window);
}

TEST(DemoOptions, ReadsEveryOptionAndTheLastOfARepeatedOne) {
    DemoOptions options;
    std::string error;
    // The largest frame count fits the memory limit only because the picture is tiny: even with
    // rows padded to 4 bytes, 4 x 1024 x 100000 bytes is about 391 MiB, under 512.
    ASSERT_TRUE(Parse(
        {"--out", "a", "--width", "1", "--height", "1024", "--bits", "8", "--frames", "100000", "--out", "b"},
        &options, &error))
        << error;
    EXPECT_EQ(options.width, 1);
    EXPECT_EQ(options.height, 1024);
    EXPECT_EQ(options.bits, 8);
    EXPECT_EQ(options.frames, 100000);
    EXPECT_EQ(options.out, "b");
}

TEST(DemoOptions, UsageLinesListEveryOption) {
    const std::string synopsis = Synopsis();
    ASSERT_EQ(synopsis.compare(0, 15, "usage: zntdemo "), 0) << DemoUsage();
    std::vector<std::string> names = DemoOptionNames();
    // With an empty list the loop below would check little more than --help and still pass.
    ASSERT_FALSE(names.empty());
    names.push_back("--help");
    for (const std::string &name : names)
        EXPECT_TRUE(Lists(synopsis, name)) << name << " is missing from\n" << synopsis;
}
}   // namespace
