/*
 * Checks the command line driver's visible behaviour: the exact texts it prints, the globals its
 * switches set, the agreement of switch table, help and manual page, and the thread count. The
 * switch cases run through `process_commandline`, which writes the scene's globals, so
 * `load_scene_defaults` has to come before each case. Printed text is caught with
 * `captured_stdout` and compared whole. The manual page tests reduce the page's markup to plain
 * words first, then search them for what the table's rows state.
 */
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/banner.h"
#include "driver/long_options.h"
#include "driver/switch_table.h"
#include "driver/switches.h"
#include "driver/thread_count.h"
#include "driver/version.h"
#include "scene/scene.h"
#include "test_support.h"

namespace molray {
namespace {

using testing::captured_stdout;

TEST(DisplayOpening, BannerByteForByte) {
    EXPECT_EQ(captured_stdout([] { display_opening(); }), testing::banner);
}

TEST(SwitchTable, UsageLineByteForByte) {
    EXPECT_EQ(usage_line(),
              "usage: molray /Ifile.mol /Tfile.tga [/Wwidth] [/Hheight] [/Xdeg] [/Ydeg] [/Zdeg] "
              "[/Fatoms.dat] [/Cattributes.dat]\n");
}

// A second row with a letter or a setting already taken could never be reached.
TEST(SwitchTable, EachSwitchIsReachedByItsLetterInEitherCase) {
    for (const SwitchRow& row : switch_table()) {
        if (row.spelling != Spelling::slash_letter) continue;
        SCOPED_TRACE(row.letter);
        // Addresses are compared, not contents: the lookup must hand back this very row of the
        // table. If two rows shared a letter, one lookup could match only one of them and the
        // other row would fail here.
        EXPECT_EQ(switch_of_letter(row.letter), &row);
        // The cast to unsigned char comes first because `std::tolower` is undefined for a negative
        // char.
        EXPECT_EQ(switch_of_letter(static_cast<char>(std::tolower(static_cast<unsigned char>(row.letter)))), &row);
        EXPECT_EQ(letter_of(row.sets), row.letter);
    }
}

// A line of the manual page as plain words: a request's name (".B",
// ".BI") dropped, "\-" a dash, font changes ("\fI") gone.
std::string plain_words(const std::string& line) {
    std::string text = line;
    if (!text.empty() && text[0] == '.') {
        // A request that stands alone, such as ".PP", has no blank and gives an empty text. The
        // npos test is needed: npos + 1 wraps to 0 and would keep the whole line.
        const std::size_t blank = text.find(' ');
        text = blank == std::string::npos ? "" : text.substr(blank + 1);
    }
    std::string words;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Near the end `compare` looks at the characters that are left, so a lone backslash in
        // last place matches neither escape and is kept. By these steps ".BI \-\-atoms= N" becomes
        // "--atoms= N".
        if (text.compare(i, 2, "\\-") == 0) {
            words += '-';
            ++i;
        } else if (text.compare(i, 2, "\\f") == 0) {
            // Two here and one from the loop skip the three characters of "\fI", so font names
            // must be one letter long.
            i += 2;
        } else {
            words += text[i];
        }
    }
    return words;
}

// The manual page's entry of a row, as plain words: from its tag line
// (".BI /W n", ".BI \-\-atoms= N") to the next entry or section; empty
// when it has none.
std::string manual_entry(const std::string& page, const SwitchRow& row) {
    const std::string tag =
        row.spelling == Spelling::slash_letter ? std::string("/") + row.letter : "--" + std::string(row.name);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < page.size();) {
        // A last line without a newline ends at the page's end. A newline at the very end adds no
        // empty line, since `at` then equals the size.
        const std::size_t end = std::min(page.find('\n', at), page.size());
        lines.push_back(page.substr(at, end - at));
        at = end + 1;
    }
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != ".TP") continue;
        const std::string tag_line = plain_words(lines[i + 1]);
        // When the tag is absent this sum wraps round, but the condition below tests the position
        // first and never uses `after` in that case.
        const std::size_t after = tag_line.find(tag) + tag.size();
        // The tag must open the line and not run on into a letter: "--atom" does not take the
        // entry of "--atoms=", while "/W" does take "/W n".
        if (tag_line.find(tag) != 0 ||
            (after < tag_line.size() && std::isalpha(static_cast<unsigned char>(tag_line[after]))))
            continue;
        std::string entry;
        // Gathering starts below the tag line, so the tag's own words are not part of the returned
        // text.
        for (std::size_t k = i + 2; k < lines.size() && lines[k] != ".TP" && lines[k].rfind(".SH", 0) != 0; ++k) {
            // The blank joins the lines, so that a phrase broken after "from 1" and continued by
            // "to 9" is still found as "from 1 to 9".
            entry += plain_words(lines[k]) + " ";
        }
        return entry;
    }
    return "";
}

// Every row stands in the manual page with its value's range and its
// default, as --help says them.
TEST(SwitchTable, EveryRowIsInTheManualPageWithItsRangeAndDefault) {
    const std::string page = testing::read_file(std::filesystem::path(MOLRAY_SOURCE_DIR) / "docs" / "molray.1");
    // --help breaks its lines at blanks: read as one line.
    std::string help;
    for (char c : help_text()) {
        if (c == '\n') c = ' ';
        // A blank is dropped when the text already ends in one, so a line break with its
        // indentation shrinks to a single blank.
        if (c != ' ' || help.empty() || help.back() != ' ') help += c;
    }
    for (const SwitchRow& row : switch_table()) {
        const std::string name =
            row.spelling == Spelling::slash_letter ? std::string(1, row.letter) : std::string(row.name);
        SCOPED_TRACE(name);
        const std::string entry = manual_entry(page, row);
        ASSERT_FALSE(entry.empty()) << "no entry in docs/molray.1";
        // Equal bounds mark a row without a range to state.
        if (row.range.lowest != row.range.highest) {
            EXPECT_NE(
                entry.find("from " + std::to_string(row.range.lowest) + " to " + std::to_string(row.range.highest)),
                std::string::npos)
                << entry;
        }
        // The help is searched as a whole, the manual page only within this row's entry, where the
        // parentheses are not required.
        if (!row.default_text.empty()) {
            const std::string said = "(default: " + std::string(row.default_text) + ")";
            EXPECT_NE(help.find(said), std::string::npos);
            EXPECT_NE(entry.find("default: " + std::string(row.default_text)), std::string::npos) << entry;
        }
    }
}

// The version is written once, in CMakeLists.txt; --version and both
// manual pages' headers name it.
TEST(Version, TheManualPagesNameTheBuildsVersion) {
    const std::string version = "molray " + std::string(molray_version);
    EXPECT_EQ(captured_stdout([] { EXPECT_TRUE(show_version("--version")); }), version + "\n");
    const std::filesystem::path docs = std::filesystem::path(MOLRAY_SOURCE_DIR) / "docs";
    for (const char* page : {"molray.1", "molconv.1"}) {
        SCOPED_TRACE(page);
        const std::string text = testing::read_file(docs / page);
        // Only the first line counts as the header; the version appearing further down does not
        // satisfy the check.
        const std::string header = text.substr(0, text.find('\n'));
        EXPECT_NE(header.find("\"" + version + "\""), std::string::npos) << header;
    }
    const std::string molray_page = testing::read_file(docs / "molray.1");
    EXPECT_NE(molray_page.find("Print \"" + version + "\""), std::string::npos);
}

// One run of the driver: the arguments in order, then everything printed and the full state
// expected afterwards, untouched settings included.
struct SwitchCase {
    const char* name;
    std::vector<std::string> args;
    std::string echo;
    double width, height;
    // Sixteen bits set the limits the cases try: -32768 is taken, 32768 is refused.
    std::array<std::int16_t, 3> rotation;
    std::string in_name, out_name;
};

// Untouched settings show the defaults: 400 by 400, no rotation, empty names. A number is read
// from the front of the value, so "12abc" gives 12; with no number, or one out of range, the old
// value stays, and only the latter prints a second line. Zero is accepted as a size, a negative
// one is not. Echoes are compared to the byte, "rotaion" included.
const SwitchCase switch_cases[] = {
    {"width_lower_case", {"/w640"}, "the width is 640\n", 640, 400, {0, 0, 0}, "", ""},
    {"width_upper_case", {"/W640"}, "the width is 640\n", 640, 400, {0, 0, 0}, "", ""},
    {"height", {"/H480"}, "the height is 480\n", 400, 480, {0, 0, 0}, "", ""},
    {"width_trailing_letters", {"/W12abc"}, "the width is 12abc\n", 12, 400, {0, 0, 0}, "", ""},
    {"width_empty_keeps_value", {"/W"}, "the width is \n", 400, 400, {0, 0, 0}, "", ""},
    {"width_not_a_number", {"/Wabc"}, "the width is abc\n", 400, 400, {0, 0, 0}, "", ""},
    {"width_signed", {"/W+7"}, "the width is +7\n", 7, 400, {0, 0, 0}, "", ""},
    {"width_lone_sign", {"/W-"}, "the width is -\n", 400, 400, {0, 0, 0}, "", ""},
    {"width_five_digits", {"/W10000"}, "the width is 10000\n", 10000, 400, {0, 0, 0}, "", ""},
    {"width_out_of_range",
     {"/W40000"},
     "the width is 40000\nthe value 40000 is out of range and is ignored\n",
     400,
     400,
     {0, 0, 0},
     "",
     ""},
    {"height_far_out_of_range",
     {"/H-99999999999999999999999"},
     "the height is -99999999999999999999999\n"
     "the value -99999999999999999999999 is out of range and is ignored\n",
     400,
     400,
     {0, 0, 0},
     "",
     ""},
    {"width_negative",
     {"/W-5"},
     "the width is -5\nthe value -5 is out of range and is ignored\n",
     400,
     400,
     {0, 0, 0},
     "",
     ""},
    {"height_zero", {"/H0"}, "the height is 0\n", 400, 0, {0, 0, 0}, "", ""},
    {"x_negative", {"/X-45"}, "the x rotaion is -45\n", 400, 400, {-45, 0, 0}, "", ""},
    {"y_lower_case", {"/y90"}, "the y rotaion is 90\n", 400, 400, {0, 90, 0}, "", ""},
    {"z_beyond_a_turn", {"/Z720"}, "the z rotaion is 720\n", 400, 400, {0, 0, 720}, "", ""},
    {"z_out_of_range",
     {"/Z32768"},
     "the z rotaion is 32768\nthe value 32768 is out of range and is ignored\n",
     400,
     400,
     {0, 0, 0},
     "",
     ""},
    {"z_lowest", {"/Z-32768"}, "the z rotaion is -32768\n", 400, 400, {0, 0, -32768}, "", ""},
    {"rotation_no_integer_keeps_value",
     {"/X30", "/Xabc"},
     "the x rotaion is 30\nthe x rotaion is abc\n",
     400,
     400,
     {30, 0, 0},
     "",
     ""},
    {"input_name", {"/Imol.mol"}, "the input file name is mol.mol\n", 400, 400, {0, 0, 0}, "mol.mol", ""},
    {"later_input_wins",
     {"/Ia.dat", "/ib.dat"},
     "the input file name is a.dat\nthe input file name is b.dat\n",
     400,
     400,
     {0, 0, 0},
     "b.dat",
     ""},
    {"output_name", {"/tout.tga"}, "the targa output file name is out.tga\n", 400, 400, {0, 0, 0}, "", "out.tga"},
    {"output_empty", {"/T"}, "the targa output file name is \n", 400, 400, {0, 0, 0}, "", ""},
    {"long_name_kept_whole",
     {"/Ia_name_much_longer_than_fourteen_characters.mol"},
     "the input file name is a_name_much_longer_than_fourteen_characters.mol\n",
     400,
     400,
     {0, 0, 0},
     "a_name_much_longer_than_fourteen_characters.mol",
     ""},
    {"unknown_letter_then_more", {"/Q", "/W10"}, "invalid switch. \nthe width is 10\n", 10, 400, {0, 0, 0}, "", ""},
    {"lone_slash", {"/"}, "invalid switch. \n", 400, 400, {0, 0, 0}, "", ""},
};

TEST(ProcessCommandline, SwitchesSetTablesAndEcho) {
    for (const auto& c : switch_cases) {
        SCOPED_TRACE(c.name);
        // The settings are globals that outlive a case: without this, the 640 of the first cases
        // would still be the width where "height" expects 400.
        load_scene_defaults();
        const std::string out = captured_stdout([&] {
            // Refused values and unknown letters count as applied too, so the run goes on to the
            // next argument.
            for (const auto& a : c.args) EXPECT_EQ(process_commandline(a), SwitchOutcome::applied);
        });
        EXPECT_EQ(out, c.echo);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(xyz_rotation, c.rotation);
        EXPECT_EQ(filename1, c.in_name);
        EXPECT_EQ(filename3, c.out_name);
    }
}

// The text after the letter is stored even when its number is refused or missing: "/H-3" leaves
// "-3" in `height1` while `height` stays 400.
TEST(ProcessCommandline, ValueTextsKeepWhatWasTyped) {
    load_scene_defaults();
    captured_stdout([] {
        for (const char* a : {"/W12abc", "/H-3", "/X-145", "/Y 7", "/Zq"}) {
            EXPECT_EQ(process_commandline(a), SwitchOutcome::applied);
        }
    });
    EXPECT_EQ(width1, "12abc");
    EXPECT_EQ(height1, "-3");
    EXPECT_EQ(xrot, "-145");
    EXPECT_EQ(yrot, " 7");
    EXPECT_EQ(zrot, "q");
    EXPECT_EQ(xyz_rotation[1], 7);  // white space before the number is skipped
    EXPECT_EQ(height, 400.0);       // a negative size is refused
}

TEST(ProcessCommandline, ArgumentWithoutSlashEndsTheRun) {
    for (const char* arg : {"mol.mol", "", "-W10"}) {
        SCOPED_TRACE(arg);
        load_scene_defaults();
        // Starts as the opposite of what is expected, so the check below passes only if the call
        // returned `not_a_switch`.
        SwitchOutcome result = SwitchOutcome::applied;
        EXPECT_EQ(captured_stdout([&] { result = process_commandline(arg); }), "invalid parameter on command line");
        EXPECT_EQ(result, SwitchOutcome::not_a_switch);
    }
}

// Unset, the count is the processors this process may run on (taskset, a
// container's limit), not those the machine has: pinned to one, one.
TEST(ThreadCount, UnsetFollowsTheAffinityMask) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    // With a single processor allowed, the pinned and the unpinned count would both be 1 and the
    // test could show nothing.
    if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "this process may run on one processor only";
    int first = 0;
    while (!CPU_ISSET(first, &allowed)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const char* const set = std::getenv("MOLRAY_THREADS");
    // Copied, because changing the environment may invalidate the pointer `getenv` returned;
    // afterwards `set` only tells whether there was a value.
    const std::string saved = set != nullptr ? set : "";
    unsetenv("MOLRAY_THREADS");
    // Kept and checked further down, once the environment and the mask have been put back.
    const int pinned = get_thread_count();
    if (set != nullptr) setenv("MOLRAY_THREADS", saved.c_str(), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(pinned, 1);
    // The restore above may have set the variable again, and it must be absent for the mask to
    // decide.
    unsetenv("MOLRAY_THREADS");
    // With the full mask back the count has to rise again, so `get_thread_count` must not hold on
    // to its earlier answer.
    EXPECT_EQ(get_thread_count(), CPU_COUNT(&allowed));
    if (set != nullptr) setenv("MOLRAY_THREADS", saved.c_str(), 1);
}

}  // namespace
}  // namespace molray
