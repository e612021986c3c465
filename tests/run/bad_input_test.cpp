// Whole-program runs on bad input: each ends in order, with its message and
// exit status, and leaves on disk exactly what it should.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

using molray::testing::usage;

// A 4 x 4 image: 18 header bytes and 16 pixels.
constexpr std::uintmax_t image_4x4 = 18 + 3 * 16;

// Two complete records, used wherever the molecule is not what is being tested, so that a failure
// can only come from the other input or from the output name.
const std::string carbon_and_oxygen = "6 1 0 0\n8 -1 0.5 0\n";

using molray::testing::read_file;
using molray::testing::RunResult;
using molray::testing::write_file;

// The program runs in the run directory.
class BadInput : public molray::testing::ScratchRun {
  protected:
    // Every entry of the run directory with its size (directories as -1).
    std::map<std::string, std::intmax_t> listing() const {
        // The listing does not descend into directories. Comparing the whole map finds a file left
        // behind as well as one that is gone, and the size tells an emptied or half-written file
        // from a whole one.
        std::map<std::string, std::intmax_t> files;
        for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
            files[e.path().filename().string()] = e.is_regular_file() ? static_cast<std::intmax_t>(e.file_size()) : -1;
        }
        return files;
    }
};

// These helpers spell the program's messages to the last blank and line break, because the tests
// look for them as exact substrings.
std::string cannot_open_molecule(const std::string& name) {
    return "cannot open " + name + " !\n\nMAKE SURE THE FILE SPECIFIED IS IN THE PRESENT DIRECTORY.....\n";
}
// Unlike a molecule that cannot be opened, this is no reason to stop: the cases that expect this
// text also expect status 0 and a finished image.
std::string cannot_open_atomic(const std::string& name) {
    return "cannot open " + name +
           " !\n\nTHE ATOMIC DATA FILE IS NOT IN THE PRESENT DIRECTORY.....\n"
           "....Using the default radius and color values \n";
}
std::string cannot_open_attribute(const std::string& name) {
    return "cannot open " + name +
           " !\n\nTHE ATTRIBUTE DATA FILE IS NOT IN THE PRESENT DIRECTORY.....\n"
           "....Using the default attribute values \n";
}
std::string too_far(const std::string& name) {
    return "cannot fit " + name + " into the image: an atom centre lies too far from the origin\n";
}
std::string created(const std::string& name) { return "\n\nThe Targa image file " + name + " has been created  \n"; }

// Far longer than the 255 bytes Linux file systems allow for one name, so opening it must fail,
// yet short enough to be passed as a program argument.
const std::string long_name(10000, 'n');
// The literal is split after \xA9 because a hex escape takes every hex digit that follows: the "c"
// of "cule" would otherwise become part of it.
const std::string odd_name =
    "mol\xC3\xA9"
    "cule \xE6\xB0\xB4 1.mol";                      // "molécule 水 1.mol"
const std::string odd_out = "bild \xC3\xBC 2.tga";  // "bild ü 2.tga"

std::string garbage() {
    std::string bytes;
    // Since 7919 is odd, each run of 256 steps yields every byte value once, starting 13, 252,
    // 235, so null bytes and line ends are included. The bytes are the same on every run, which
    // keeps a failure repeatable.
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 7919 + 13) % 256);
    return bytes;
}

// One run of the program: what lies in the directory before it, the arguments, and what must be
// said and left afterwards. EndsInOrder also takes from `status` what standard error should hold:
// the usage text when it is not 0.
struct Case {
    const char* name;
    std::map<std::string, std::string> files;  // made before the run; "/" makes a directory
    std::vector<std::string> args;
    std::vector<std::string> says;  // texts the standard output holds
    int status;
    std::string image;  // the 4 x 4 image left beside the files, or none
};

// Compared with a file's whole contents, so no case can have a regular file that holds just "/".
const std::string dir_mark = "/";

std::vector<Case> cases() {
    const std::string m = "m.mol";
    // Appended after a case's own arguments, so an image that gets written has the 66 bytes of
    // image_4x4. In width_of_400_digits they also follow the rejected /W value, and the image must
    // still come out 4 x 4.
    const std::vector<std::string> small = {"/W4", "/H4"};
    auto args = [&small](std::vector<std::string> a) {
        a.insert(a.end(), small.begin(), small.end());
        return a;
    };
    // A bad molecule or output name ends the run with status 1 and no image, while bad atomic or
    // attribute data still gives status 0 and an image. Size alone is not the fault: 400 digits
    // before the decimal point put an atom too far away, but 400 digits after "0." are just a
    // fraction below 1. The case with directory d as both molecule and output expects the opening
    // error, not the message about an output that is also an input.
    return {
        {"directory_as_molecule", {{"d", dir_mark}}, args({"/Id", "/To.tga"}), {cannot_open_molecule("d")}, 1, ""},
        {"directory_as_atomic_data",
         {{m, carbon_and_oxygen}, {"d", dir_mark}},
         args({"/Fd", "/Im.mol", "/To.tga"}),
         {cannot_open_atomic("d"), created("o.tga")},
         0,
         "o.tga"},
        {"directory_as_attribute_data",
         {{m, carbon_and_oxygen}, {"d", dir_mark}},
         args({"/Cd", "/Im.mol", "/To.tga"}),
         {cannot_open_attribute("d"), created("o.tga")},
         0,
         "o.tga"},
        {"garbage_molecule",
         {{"g.mol", garbage()}},
         args({"/Ig.mol", "/To.tga"}),
         {"no atoms to draw in g.mol\n"},
         1,
         ""},
        {"garbage_atomic_data",
         {{m, carbon_and_oxygen}, {"g.dat", garbage()}},
         args({"/Fg.dat", "/Im.mol", "/To.tga"}),
         {"g.dat is opened for radius and color attributes !\n", created("o.tga")},
         0,
         "o.tga"},
        {"garbage_attribute_data",
         {{m, carbon_and_oxygen}, {"g.dat", garbage()}},
         args({"/Cg.dat", "/Im.mol", "/To.tga"}),
         {"g.dat is opened for image rendering attributes !\n", created("o.tga")},
         0,
         "o.tga"},
        {"coordinate_of_400_digits",
         {{m, "6 " + std::string(400, '7') + " 0 0\n8 0 1 0\n"}},
         args({"/Im.mol", "/To.tga"}),
         {too_far(m)},
         1,
         ""},
        {"fraction_of_400_digits",
         {{m, "6 0." + std::string(400, '7') + " 0 0\n8 0 1 0\n"}},
         args({"/Im.mol", "/To.tga"}),
         {created("o.tga")},
         0,
         "o.tga"},
        {"code_of_400_digits",
         {{m, std::string(400, '9') + " 1 0 0\n"}},
         args({"/Im.mol", "/To.tga"}),
         {created("o.tga")},
         0,
         "o.tga"},
        {"width_of_400_digits",
         {{m, carbon_and_oxygen}},
         args({"/Im.mol", "/To.tga", "/W" + std::string(400, '9'), "/X-" + std::string(400, '9')}),
         {"the value " + std::string(400, '9') + " is out of range and is ignored\n",
          "the value -" + std::string(400, '9') + " is out of range and is ignored\n", created("o.tga")},
         0,
         "o.tga"},
        {"coordinate_1e400", {{m, "6 1e400 0 0\n8 0 1 0\n"}}, args({"/Im.mol", "/To.tga"}), {too_far(m)}, 1, ""},
        {"coordinate_minus_1e400", {{m, "6 0 0 -1e400\n8 0 1 0\n"}}, args({"/Im.mol", "/To.tga"}), {too_far(m)}, 1, ""},
        {"coordinate_1e200", {{m, "6 1e200 0 0\n8 0 1 0\n"}}, args({"/Im.mol", "/To.tga"}), {too_far(m)}, 1, ""},
        {"radius_and_colour_1e400",
         {{m, carbon_and_oxygen}, {"a.dat", "H 1 0 1 0\nC 1e400 1e400 -1e400 1\n"}},
         args({"/Fa.dat", "/Im.mol", "/To.tga"}),
         {created("o.tga")},
         0,
         "o.tga"},
        {"lights_1e400",
         {{m, carbon_and_oxygen},
          {"c.dat",
           "v 0 0 0\namb 1e400 -1e400 0\nl1 1e400 -1e400 1e400 1e400 1e400 -1e400 1\n"
           "l2 1 1e400 0 1e400 1 1 1\n"}},
         args({"/Cc.dat", "/Im.mol", "/To.tga"}),
         {created("o.tga")},
         0,
         "o.tga"},
        {"molecule_name_of_10000_characters",
         {},
         args({"/I" + long_name, "/To.tga"}),
         {cannot_open_molecule(long_name)},
         1,
         ""},
        {"output_name_of_10000_characters",
         {{m, carbon_and_oxygen}},
         args({"/Im.mol", "/T" + long_name}),
         {"error opening file " + long_name + " \n"},
         1,
         ""},
        {"data_file_names_of_10000_characters",
         {{m, carbon_and_oxygen}},
         args({"/F" + long_name, "/C" + long_name, "/Im.mol", "/To.tga"}),
         {cannot_open_atomic(long_name), cannot_open_attribute(long_name), created("o.tga")},
         0,
         "o.tga"},
        {"names_with_blanks_and_other_letters",
         {{odd_name, carbon_and_oxygen}},
         args({"/I" + odd_name, "/T" + odd_out}),
         {created(odd_out)},
         0,
         odd_out},
        {"directory_as_molecule_and_output", {{"d", dir_mark}}, {"/Id", "/Td"}, {"error opening file d \n"}, 1, ""},
        {"output_in_a_missing_directory",
         {{m, carbon_and_oxygen}},
         args({"/Im.mol", "/Tno/such/o.tga"}),
         {"error opening file no/such/o.tga \n"},
         1,
         ""},
    };
}

// Each case starts from an emptied directory, and the expected listing is built while the input
// files are made. After the run the status, the messages, the listing and the input bytes are
// compared. The checks are EXPECT, so one failing case does not hide the ones after it.
TEST_F(BadInput, EndsInOrder) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // All cases share the fixture's one directory; an o.tga left by the case before would
        // upset this one's listing.
        for (const fs::directory_entry& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        std::map<std::string, std::intmax_t> expected;
        for (const auto& [name, bytes] : c.files) {
            if (bytes == dir_mark) {
                fs::create_directory(path(name));
            } else {
                write_file(path(name), bytes);
            }
            // The same convention as listing(): -1 for a directory, the byte count for a file. For
            // garbage_molecule the map is just g.mol with 4096.
            expected[name] = bytes == dir_mark ? -1 : static_cast<std::intmax_t>(bytes.size());
        }
        // With no image named, an output file that the run began and left behind shows up as an
        // extra entry and fails the case.
        if (!c.image.empty()) expected[c.image] = image_4x4;

        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        for (const std::string& text : c.says) {
            // Some expected texts hold a name of 10000 characters, so only their beginning is
            // printed on failure.
            EXPECT_NE(r.out.find(text), std::string::npos) << text.substr(0, 200);
        }
        // A data file that cannot be opened is also named on standard error,
        // as the hints' own tests pin; nothing else is said there.
        std::string err;
        // Lines about data files that cannot be opened are dropped and the others are joined again
        // with their line ends, so the rest can be compared with the usage text as a whole.
        std::istringstream lines(r.err);
        for (std::string line; std::getline(lines, line);) {
            if (!line.starts_with("molray: cannot open ")) err += line + "\n";
        }
        EXPECT_EQ(err, c.status == 0 ? "" : usage);
        EXPECT_EQ(listing(), expected);
        // The listing compares only names and sizes; this finds an input rewritten with other
        // bytes of the same length.
        for (const auto& [name, bytes] : c.files) {
            if (bytes != dir_mark) {
                EXPECT_EQ(read_file(path(name)), bytes) << name;
            }
        }
    }
}

// The whole reader runs over a file far larger than 200 atoms need, quickly.
TEST_F(BadInput, MoleculeOf50Megabytes) {
    // Each record is 14 bytes, so the loop stops after 3,571,429 of them, at 50,000,006 bytes. It
    // can pass the limit by at most 13, which the 16 spare bytes cover, so the string never has to
    // grow while it is filled.
    std::string records;
    records.reserve(50'000'000 + 16);
    while (records.size() < 50'000'000) records += "6 1.5 -2.25 3\n";
    write_file(path("big.mol"), records);
    RunResult r = run({"/Ibig.mol", "/To.tga", "/W4", "/H4"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(fs::file_size(path("o.tga")), image_4x4);
    // Kept for the second run, which uses the same output name and must fail without touching this
    // image.
    const std::string image = read_file(path("o.tga"));

    // One number 50 MB long: read to its end, far beyond any double.
    write_file(path("big.mol"), "6 " + std::string(50'000'000, '3') + " 0 0\n");
    // The number is far too large for a coordinate, so the run must end with the too-far message,
    // just as with the 400-digit coordinate among the cases above.
    r = run({"/Ibig.mol", "/To.tga", "/W4", "/H4"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(too_far("big.mol")), std::string::npos);
    EXPECT_EQ(read_file(path("o.tga")), image);  // the earlier image stays
}

// Every name for the molecule file that reaches the same file is refused as
// the output, before the output is opened, so the molecule is left whole.
TEST_F(BadInput, OutputIsAnInput) {
    const std::string atoms = "H 0.5 0 1 0\nC 1 1 0 0\n";
    const std::string attributes = "viewer 0 0 0\nambient 0.2 0.2 0.2\n";
    // `output` is the name as typed after /T, not a resolved path, because the message repeats it
    // that way: "./m.mol" stays "./m.mol".
    struct SameFile {
        const char* name;
        std::vector<std::string> args;
        std::string output;
    };
    // The rows vary how the name is spelled, which kind of input it meets, and the order of the
    // arguments. With /Ta.dat before /Fa.dat the clash cannot be known when the output name is
    // read, so the check has to take in later arguments too.
    const SameFile same_file[] = {
        {"same_name", {"/Im.mol", "/Tm.mol"}, "m.mol"},
        {"dot_slash", {"/Im.mol", "/T./m.mol"}, "./m.mol"},
        {"through_a_directory", {"/Isub/../m.mol", "/Tm.mol"}, "m.mol"},
        {"absolute", {"/Im.mol", "/T" + (dir_ / "m.mol").string()}, (dir_ / "m.mol").string()},
        {"hard_link", {"/Im.mol", "/Thard.tga"}, "hard.tga"},
        {"symbolic_link", {"/Im.mol", "/Tsoft.tga"}, "soft.tga"},
        {"atomic_data_after", {"/Fa.dat", "/Im.mol", "/Ta.dat"}, "a.dat"},
        {"atomic_data_before", {"/Ta.dat", "/Fa.dat", "/Im.mol"}, "a.dat"},
        {"attribute_data", {"/Cc.dat", "/Im.mol", "/T./c.dat"}, "./c.dat"},
        {"named_twice", {"/Fa.dat", "/Fa.dat", "/Im.mol", "/Ta.dat"}, "a.dat"},
    };
    for (const SameFile& c : same_file) {
        SCOPED_TRACE(c.name);
        // Everything is made afresh for each row, so an input damaged in one row cannot make the
        // next one fail or pass wrongly.
        for (const fs::directory_entry& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        write_file(path("m.mol"), carbon_and_oxygen);
        write_file(path("a.dat"), atoms);
        write_file(path("c.dat"), attributes);
        fs::create_directory(path("sub"));
        // The hard link needs m.mol to exist already. The symbolic link holds the relative name
        // "m.mol", which is resolved from the link's own directory.
        fs::create_hard_link(path("m.mol"), path("hard.tga"));
        fs::create_symlink("m.mol", path("soft.tga"));
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("the output file " + c.output + " is also an input file \n"), std::string::npos);
        // The refusal must be the only complaint: an attempt to open or write the output would
        // have printed a message with "error" in it.
        EXPECT_EQ(r.out.find("error"), std::string::npos);
        EXPECT_EQ(r.err, usage);
        // All three inputs are compared, whichever one the row names as output, since opening a
        // file for writing could already have emptied it.
        EXPECT_EQ(read_file(path("m.mol")), carbon_and_oxygen);
        EXPECT_EQ(read_file(path("a.dat")), atoms);
        EXPECT_EQ(read_file(path("c.dat")), attributes);
    }

    // A file of the same contents is another file: it is written.
    for (const fs::directory_entry& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    write_file(path("m.mol"), carbon_and_oxygen);
    // Same bytes but a separate file, so a check that compared contents instead of file identity
    // would wrongly refuse this run.
    write_file(path("copy.tga"), carbon_and_oxygen);
    const RunResult r = run({"/Im.mol", "/Tcopy.tga", "/W4", "/H4"});
    EXPECT_EQ(r.status, 0);
    // The file held 19 bytes before the run, so a size of 66 shows that it was really replaced by
    // the image.
    EXPECT_EQ(fs::file_size(path("copy.tga")), image_4x4);
    EXPECT_EQ(read_file(path("m.mol")), carbon_and_oxygen);
}

// A read-only output file is not opened and stays as it was. Permission bits
// do not stop root, so root runs the program as the user nobody.
TEST_F(BadInput, ReadOnlyOutputFile) {
    write_file(path("m.mol"), carbon_and_oxygen);
    write_file(path("o.tga"), "keep me");
    // Read permission stays for everyone, so the file can still be read back below while writing
    // is refused.
    fs::permissions(path("o.tga"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    molray::testing::Launch nobody;
    // For an ordinary user the && stops before as_nobody, and the program runs with the default
    // Launch.
    if (geteuid() == 0 && !as_nobody(nobody)) GTEST_SKIP() << "root ignores permission bits and setpriv is missing";
    const RunResult r = run({"/Im.mol", "/To.tga", "/W4", "/H4"}, nobody);
    // The process runner gives 126 when the child cannot be set up and 127 when exec fails.
    // Neither says anything about the output file, so the test is skipped rather than failed.
    if (r.status == 127 || r.status == 126) GTEST_SKIP() << "cannot run the program as another user here";
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("error opening file o.tga \n"), std::string::npos);
    // Status and message alone would not show whether the file was emptied before the error; its
    // contents do.
    EXPECT_EQ(read_file(path("o.tga")), "keep me");
}

// A device is never removed. The rule that permits removal is checked first
// on a regular file written in place (it has a second hard link); only then
// is the program pointed at a device: its own copy of the full device, then
// /dev/full itself.
TEST_F(BadInput, FullDeviceIsNeverRemoved) {
    write_file(path("m.mol"), carbon_and_oxygen);
    write_file(path("o.tga"), "old contents");
    // The second link keeps the file's data reachable after o.tga is removed, so the test can see
    // that the program emptied this very file and did not put a new one in its place.
    fs::create_hard_link(path("o.tga"), path("link.tga"));
    RunResult r = run({"/Imissing.mol", "/To.tga"});
    // These are ASSERTs because the device steps below rely on the removal rule: if it does not
    // hold on plain files, the test must stop before a device is named as output.
    ASSERT_EQ(r.status, 1);
    ASSERT_FALSE(fs::exists(path("o.tga"))) << "a header-only file this run emptied is removed";
    ASSERT_EQ(fs::file_size(path("link.tga")), 0u) << "and emptied under its other link";
    write_file(path("o.tga"), "old contents");
    // The output path leads into a directory that does not exist, so opening fails. The o.tga that
    // was just rewritten shares only its last name part and must be left alone.
    r = run({"/Im.mol", "/Tno/o.tga"});
    ASSERT_EQ(r.status, 1);
    ASSERT_EQ(read_file(path("o.tga")), "old contents") << "a file the run did not open stays";

    // On Linux the full device is character device 1, 7. Checking type and number, not just
    // existence, also notices a regular file put in the device's place.
    const auto is_full_device = [](const char* name) {
        struct stat st {};
        return stat(name, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 7);
    };
    // Making a device node takes privileges. Where mknod is refused, this block is passed over and
    // the test goes on with /dev/full.
    if (mknod(path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
        r = run({"/Im.mol", "/Tfull", "/W4", "/H4"});
        EXPECT_EQ(r.status, 1);
        // The full device can be opened, but writes to it fail for lack of space. So the message
        // must be the one about writing, not opening, and no image may be reported as created.
        EXPECT_NE(r.out.find("error writing file full \n"), std::string::npos);
        EXPECT_EQ(r.out.find("has been created"), std::string::npos);
        ASSERT_TRUE(is_full_device(path("full").c_str())) << "the program removed a device";

        // A device named as input and output is refused like a regular file.
        ASSERT_EQ(mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        // Named as both input and output, the device must be refused by the same check that
        // OutputIsAnInput tests with regular files.
        r = run({"/Inull", "/Tnull", "/W4", "/H4"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("the output file null is also an input file \n"), std::string::npos);
        struct stat st {};
        ASSERT_EQ(stat(path("null").c_str(), &st), 0) << "the program removed a device";
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }

    // Also false when /dev/full exists but is some other kind of file; the program is then not
    // pointed at it.
    if (!is_full_device("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
    r = run({"/Im.mol", "/T/dev/full", "/W4", "/H4"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("error writing file /dev/full \n"), std::string::npos);
    EXPECT_EQ(r.err, usage);
    // The node must still be the same device afterwards, since losing it would affect the whole
    // machine and not just this test's directory.
    EXPECT_TRUE(is_full_device("/dev/full"));
}

}  // namespace
