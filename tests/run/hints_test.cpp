// What molray says on standard error to the person at the console, while its
// standard output stays as it always was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/hints.h"
#include "driver/switches.h"
#include "input/format_sniffing.h"
#include "output/png.h"
#include "scene/scene.h"
#include "test_support.h"

namespace molray {
namespace {

using testing::banner;
using testing::captured_stdout;
using testing::read_file;
using testing::run_molray;
using testing::shell_quote;
using testing::TempDir;
using testing::write_file;

namespace fs = std::filesystem;

using testing::usage;

// The counterpart of captured_stdout for standard error. The two can be nested, which lets a test
// catch both streams of one call made in this process.
template <class F>
std::string captured_stderr(F body) {
    return testing::captured(stderr, body);
}

TEST(Hints, AnArgumentThatIsNotASwitchIsNamedWithTheSwitchMeant) {
    struct Case {
        std::string arg, meant;
    };
    // The ending decides the advice, in either case of letters: .mol suggests /I, .tga and .png
    // suggest /T, and .dat may mean /F or /C. A whole number, with or without a minus sign, may be
    // a size or an angle. Anything else gets the general example.
    const Case cases[] = {
        {"methionine.mol", "its value: /Imethionine.mol)"},
        {"out.tga", "its value: /Tout.tga)"},
        {"picture.PNG", "its value: /Tpicture.PNG)"},
        {"cpk.dat", "its value: /Fcpk.dat or /Ccpk.dat)"},
        {"640", "its value: /W640 for a width, /X640 for an angle)"},
        {"-45", "its value: /W-45 for a width, /X-45 for an angle)"},
        {"--", "its value, such as /Imolecule.mol; man molray lists them)"},
        {"", "its value, such as /Imolecule.mol; man molray lists them)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        TempDir dir;
        const auto r = run_molray(dir, {"/Im.mol", c.arg, "/Tout.tga"});
        EXPECT_EQ(r.out, banner + "the input file name is m.mol\ninvalid parameter on command line");
        // The message on standard output ends without a line break, so the hint brings its own;
        // otherwise both would share one line on a console.
        EXPECT_EQ(r.err, "\nmolray: not a switch: '" + c.arg + "' (a switch is a slash, a letter and " + c.meant +
                             "\n" + usage);
        EXPECT_EQ(r.status, 1);
        // The bad argument stands before /Tout.tga and ends the run there, so no image is made.
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

TEST(Hints, UnknownSwitchesAreNamedAndTheRunGoesOn) {
    TempDir dir;
    write_file(dir / "m.mol", "6 1 0 0\n");
    const auto r = run_molray(dir, {"/Q5", "/Im.mol", "/", "/W2", "/H2", "/Tout.tga"});
    EXPECT_EQ(r.status, 0);
    // The refusals appear on standard output in argument order, with the echo of /Im.mol between
    // them, which shows that the switch after a bad one still counts.
    EXPECT_NE(r.out.find(banner + "invalid switch. \nthe input file name is m.mol\ninvalid switch. \n"),
              std::string::npos);
    EXPECT_EQ(r.err,
              "molray: unknown switch: '/Q5' (the letters are I, T, W, H, X, Y, Z, F and C, each with its value "
              "directly behind it)\n"
              "molray: a lone slash is not a switch (a switch is a slash, a letter and its value: /Imolecule.mol)\n");
    // A 2 x 2 image: the 18-byte header and 4 pixels of 3 bytes.
    EXPECT_EQ(read_file(dir / "out.tga").size(), 18u + 12u);
}

// The hint and the switch table must agree on every letter: a hint for a
// switch that works, or none for one that does not, would mislead.
TEST(Hints, UnknownSwitchHintExactlyWhenTheSwitchIsRefused) {
    TempDir dir;
    const fs::path here = fs::current_path();
    // The data switches take the value "v" as a file name, so the calls are made in an empty
    // directory, where a stray file of that name cannot change the result.
    fs::current_path(dir.path());
    // Goes through each byte value except zero, so lower case, punctuation and bytes above 127 are
    // compared as well as the known letters.
    for (int c = 1; c < 256; ++c) {
        const std::string arg = std::string("/") + static_cast<char>(c) + "v";
        std::string out;
        // A data switch's own advice on its file is not this hint.
        (void)captured_stderr([&] { out = captured_stdout([&] { (void)process_commandline(arg); }); });
        const std::string err = captured_stderr([&] { explain_unknown_switch(arg); });
        // Two truth values are compared, so the test fails in both directions: a refused letter
        // without a hint, and a hint for a letter that was accepted. The refusal text must be the
        // whole output, as an accepted switch prints something else.
        EXPECT_EQ(out == "invalid switch. \n", !err.empty()) << "letter " << c;
    }
    // The working directory and the scene globals belong to the whole process. Both are put back,
    // or later tests would start in the scratch directory with the values set by 255 switches.
    fs::current_path(here);
    load_scene_defaults();
}

// Two records, so that a case can cut the text at "ATOM" and check that the format is recognised
// without the HEADER line.
const std::string pdb =
    "HEADER    TRANSFERASE                             05-MAR-02   1KXQ              \n"
    "ATOM      1  N   MET A   1      11.104   6.134  -6.504  1.00  0.00           N  \n";
// Starts at the second header line: each user puts a title line in front, and the SDF case does so
// twice and adds the $$$$ separators. The counts line must be the fourth line of the finished
// file, so a missing or extra line here would make it a different case.
const std::string molfile_lines =
    "  hand-written\n\n"
    "  4  3  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.2050    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -0.5900    0.9400    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -0.5900   -0.9400    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  2  0\n  1  3  1  0\n  1  4  1  0\nM  END\n";

// Builds the expected hint without its line break, because the SDF case continues the line. The
// options need a trailing blank of their own, as in "--centre ". Names go in unquoted, so the case
// whose name needs shell quotes spells out its whole text.
std::string advice(const std::string& name, const std::string& format, const std::string& converted,
                   const std::string& options = "") {
    return "molray: " + name + " is " + format + ", which molray does not read; convert it first: molconv " + options +
           name + " " + converted;
}

TEST(Hints, MoleculeFilesOfOtherFormatsAreNamedWithTheirConversion) {
    struct Case {
        const char* name;
        std::string file, bytes;
        int status;
        std::string err;  // before the usage line of a failed run
    };
    // The length is given because the bytes contain zeros; built from the literal alone, the
    // string would end after three bytes.
    const std::string gz("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48\xcd\xc9\xc9\x07\x00", 17);
    // The suggested name swaps a known ending for .mol, as 1kxq.pdb.gz becomes 1kxq.mol. Other
    // names get .mol added, so f.mol becomes f.mol.mol and the conversion does not write over its
    // source. The last four cases get no advice: a title above numbers, two files that read as
    // molecules, and a text that merely begins with the letters ATOM.
    const Case cases[] = {
        {"pdb", "1kxq.pdb", pdb, 1, advice("1kxq.pdb", "a PDB file", "1kxq.mol", "--centre ") + "\n"},
        {"pdb_of_atoms_only", "a.ent", pdb.substr(pdb.find("ATOM")), 1,
         advice("a.ent", "a PDB file", "a.mol", "--centre ") + "\n"},
        {"mmcif", "1kxq.cif", "data_1KXQ\n#\n_entry.id 1KXQ\n#\nloop_\n_atom_site.group_PDB\n_atom_site.id\nATOM 1\n",
         1, advice("1kxq.cif", "an mmCIF file", "1kxq.mol", "--centre ") + "\n"},
        {"mmcif_after_a_comment", "x.mmcif", "# made by hand\n\ndata_x\n_cell.length_a 10\n", 1,
         advice("x.mmcif", "an mmCIF file", "x.mol", "--centre ") + "\n"},
        {"molfile", "formaldehyde.mol", "formaldehyde\n" + molfile_lines, 1,
         advice("formaldehyde.mol", "an MDL molfile", "formaldehyde.mol.mol") + "\n"},
        // With the three header lines blank the counts line reads as
        // numbers, and an atom of code 4 is drawn before the reading stops
        // at "V2000".
        {"molfile_without_header", "f.mol", "\n\n\n" + molfile_lines.substr(molfile_lines.find("  4  3")), 0,
         advice("f.mol", "an MDL molfile", "f.mol.mol") + "\n"},
        {"sdf", "lib.sdf", "a\n" + molfile_lines + "$$$$\nb\n" + molfile_lines + "$$$$\n", 1,
         advice("lib.sdf", "an SDF file", "lib.mol") +
             " (or every record to a file of its own: molconv --split DIR lib.sdf)\n"},
        {"xyz", "water.xyz", "3\nwater\nO 0.0 0.0 0.1173\nH 0.0 0.7572 -0.4692\nH 0.0 -0.7572 -0.4692\n", 1,
         advice("water.xyz", "an XYZ file", "water.mol") + "\n"},
        {"xyz_of_atomic_numbers", "w.txt", "3\r\nwater, by hand\r\n8 0.0 0.0 0.1173\r\n1 0 1 0\r\n1 0 -1 0\r\n", 1,
         advice("w.txt", "an XYZ file", "w.txt.mol") + "\n"},
        {"xyz_of_one_atom", "he.xyz", "1\nhelium\nHe 0 0 0\n", 1, advice("he.xyz", "an XYZ file", "he.mol") + "\n"},
        {"gzip", "1kxq.pdb.gz", gz, 1, advice("1kxq.pdb.gz", "compressed with gzip", "1kxq.mol") + "\n"},
        {"name_for_the_shell", "my mol's.pdb", pdb, 1,
         "molray: my mol's.pdb is a PDB file, which molray does not read; convert it first: molconv --centre "
         "'my mol'\\''s.pdb' "
         "'my mol'\\''s.mol'\n"},
        {"title_then_numbers", "t.mol", "water\n8 0 0 0.1173\n", 1, ""},
        {"molecule_file", "m.mol", "6 1 0 0\n8 0 1 0\n", 0, ""},
        {"xyz_count_and_numbers_only", "n.xyz", "3\n\n8 0 0 0.1\n1 0 1 0\n1 0 -1 0\n", 0, ""},
        {"words", "words.txt", "ATOMIC radii of\nthe elements\n", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / c.file, c.bytes);
        const auto r = run_molray(dir, {"/I" + c.file, "/Tout.tga", "/W4", "/H4"});
        EXPECT_EQ(r.status, c.status);
        // The format hint comes before the usage line. A run that succeeds has no usage line but
        // may still carry a hint, as the molfile without a header does.
        EXPECT_EQ(r.err, c.err + (c.status == 0 ? "" : usage));
        EXPECT_EQ(r.out.find("molray:"), std::string::npos);
    }
}

// The format is told from any bytes at all, cut anywhere: every input the
// molecule fuzzer ever kept, and each of its prefixes of up to 64 bytes.
TEST(Hints, FormatIsToldFromAnyBytes) {
    // Counts the inputs read. Missing folders are skipped, so without the check on this number the
    // test could pass having read nothing.
    int files = 0;
    for (const char* folder : {"corpus/molecule_file", "seeds/molecule_file", "regressions/molecule_file"}) {
        const fs::path dir = fs::path(MOLRAY_SOURCE_DIR) / "tests" / "fuzz" / folder;
        if (!fs::exists(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string bytes = read_file(entry.path());
            // The results are not compared; the point is that the function returns for each cut,
            // from the empty text up to 64 bytes. The view's length is the sole mark of where the
            // input ends.
            for (std::size_t length = 0; length <= std::min<std::size_t>(bytes.size(), 64); ++length) {
                (void)foreign_format(std::string_view(bytes).substr(0, length));
            }
            (void)foreign_format(bytes);
            ++files;
        }
    }
    EXPECT_GT(files, 100);
    // Too little to tell: one byte of the two that mark gzip, then an atom count with no atom
    // behind it. The last line shows how little is enough for a molfile, which is V2000 on the
    // fourth line.
    EXPECT_EQ(foreign_format(std::string_view("\x1f", 1)), "");
    EXPECT_EQ(foreign_format("3\n\n"), "");
    EXPECT_EQ(foreign_format("\n\n\n V2000"), "an MDL molfile");
}

// Opened again, a pipe would wait for a writer that is gone.
TEST(Hints, MoleculeThroughAPipeIsNotReadTwice) {
    TempDir dir;
    // A shell makes the pipe and its writer, then becomes the program.
    const auto r = run_molray(
        dir, {"/Ip", "/Tout.tga", "/W4", "/H4"},
        {.prefix = {"/bin/sh", "-c", "mkfifo p && { printf 'HEADER    X\\n' > p & } && exec \"$0\" \"$@\""}});
    EXPECT_EQ(r.status, 1);
    // Just the usage line. Naming the format would need the bytes that the first reading has
    // already taken out of the pipe.
    EXPECT_EQ(r.err, usage);
}

TEST(Hints, ImageNamedAsAnotherFormatIsStillTarga) {
    // Upper and lower case endings are mixed, since the note must not depend on the case of the
    // letters.
    for (const std::string name :
         {"pic.JPG", "pic.jpeg", "pic.gif", "pic.tiff", "pic.tif", "pic.bmp", "pic.ppm", "pic.pgm", "pic.pnm",
          "pic.webp", "pic.heic", "pic.avif", "pic.eps", "pic.pdf", "pic.SVG"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        write_file(dir / "m.mol", "6 1 0 0\n");
        const auto r = run_molray(dir, {"/Im.mol", "/T" + name, "/W3", "/H2"});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.out.ends_with("\n\nThe Targa image file " + name + " has been created  \n"));
        EXPECT_EQ(r.err, "molray: " + name + " holds a Targa image whatever its name says; to make a PNG of it: mv " +
                             name + " pic.tga && convert pic.tga -auto-orient pic.png\n");
        // The expected bytes begin with zeros, so the string is built with its length; without it
        // the literal would count as empty and the comparison would fail.
        EXPECT_EQ(read_file(dir / name).substr(0, 3), std::string("\0\0\2", 3));
    }
    TempDir dir;
    write_file(dir / "m.mol", "6 1 0 0\n");
    // A name that is just "png" has no ending, and .tga tells the truth, so neither gets a note.
    EXPECT_EQ(run_molray(dir, {"/Im.mol", "/Tpng", "/W3", "/H2"}).err, "");
    EXPECT_EQ(run_molray(dir, {"/Im.mol", "/Tpic.tga", "/W3", "/H2"}).err, "");
}

// A name ending in .png still gets Targa bytes unless --png asks for PNG;
// with --png a name ending in .tga gets PNG bytes. Each time the note says so.
TEST(Hints, ImageNameAndPngOptionDisagree) {
    TempDir dir;
    write_file(dir / "m.mol", "6 1 0 0\n");
    const auto targa = run_molray(dir, {"/Im.mol", "/Tpic.PNG", "/W3", "/H2"});
    EXPECT_EQ(targa.status, 0);
    EXPECT_EQ(targa.err,
              "molray: pic.PNG holds a Targa image whatever its name says; add --png to write a PNG image\n");
    EXPECT_EQ(read_file(dir / "pic.PNG").substr(0, 3), std::string("\0\0\2", 3));
    // The skip comes after the Targa half, so that half is checked in builds without PNG as well.
    if (!png_available()) GTEST_SKIP() << "built without PNG output";
    const auto png = run_molray(dir, {"/Im.mol", "--png", "/Tpic.tga", "/W3", "/H2"});
    EXPECT_EQ(png.status, 0);
    EXPECT_TRUE(png.out.ends_with("\n\nThe PNG image file pic.tga has been created  \n"));
    EXPECT_EQ(png.err,
              "molray: pic.tga holds a PNG image whatever its name says; without --png molray writes a Targa "
              "image\n");
    EXPECT_EQ(read_file(dir / "pic.tga").substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The option and the name agree here, so nothing is said.
    EXPECT_EQ(run_molray(dir, {"/Im.mol", "--png", "/Tpic.png", "/W3", "/H2"}).err, "");
}

// The advice is a command to copy: it must make the PNG it promises.
TEST(Hints, ImageAdviceMakesAPng) {
    if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
    TempDir dir;
    write_file(dir / "m.mol", "6 1 0 0\n");
    // The blank in the folder name makes the hint quote its paths; an unquoted command would break
    // apart in the shell.
    fs::create_directory(dir / "sub dir");
    const auto made = run_molray(dir, {"/Im.mol", "/Tsub dir/pic.gif", "/W3", "/H2"});
    ASSERT_EQ(made.status, 0);
    const std::string marker = "to make a PNG of it: ";
    const std::size_t at = made.err.find(marker);
    ASSERT_NE(at, std::string::npos);
    // Takes the text from behind the marker to the end without the final line break, which is the
    // last 1 subtracted. This relies on the command being the last thing on standard error.
    const std::string command = made.err.substr(at + marker.size(), made.err.size() - at - marker.size() - 1);
    EXPECT_EQ(command,
              "mv 'sub dir/pic.gif' 'sub dir/pic.tga' && convert 'sub dir/pic.tga' -auto-orient 'sub dir/pic.png'");
    // The paths in the command are relative to the directory molray ran in, so the shell goes
    // there first. The parts are joined by &&, so a status of 0 means that each of them succeeded.
    ASSERT_EQ(std::system(("cd " + shell_quote(dir.path().string()) + " && " + command).c_str()), 0);
    EXPECT_EQ(read_file(dir / "sub dir" / "pic.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// The words of the command a hint ends with, after "molray ": plain words
// here, as the scratch paths need no quotes.
std::vector<std::string> command_words(const std::string& err, const std::string& marker) {
    const std::size_t at = err.find(marker);
    // An empty list means that the marker was not found; the trap test uses this to try its second
    // marker.
    if (at == std::string::npos) return {};
    std::vector<std::string> words;
    std::string word;
    // Splits at single blanks and stops at the end of the line: "/Im.mol /To.tga" gives two words.
    // Two blanks in a row would give an empty word, and quotes would stay in the text.
    for (std::size_t i = at + marker.size(); i < err.size() && err[i] != '\n'; ++i) {
        if (err[i] == ' ') {
            words.push_back(word);
            word.clear();
        } else {
            word += err[i];
        }
    }
    // No blank follows the last word, so the loop leaves it for this line to add.
    words.push_back(word);
    return words;
}

// Each trap as a person falls into it: standard output and the status are
// those of the specified run, and standard error names the trap in a line
// of its own. Where the line ends in a command, that command draws.
TEST(Hints, EachTrapIsNamedWithWhatToType) {
    TempDir dir;
    write_file(dir / "m.mol", "6 1 0 0\n");
    write_file(dir / "a.dat", "H 0.5 0 1 0\n");
    // An absolute path whose first folder exists, as /tmp does: read as a
    // switch, its second character is the letter.
    const std::string abs = (dir / "x.tga").string();
    // For /tmp/d/x.tga the letter is t and the value is mp/d/x.tga, a relative path into a folder
    // that does not exist. The cases that expect an error on opening the output need this letter
    // to be that of the output switch, so they rely on where the scratch directory lies.
    const std::string cut = abs.substr(2);
    const std::string letter = abs.substr(1, 1);
    const std::string dat = (dir / "c.dat").string();
    const std::string slash_f = "/F", slash_c = "/C";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string out;  // on standard output, as specified
        std::string err;  // one whole line of standard error, after "molray: "
        // Set where the hint ends in a complete command; the loop then runs that command and
        // expects an image without further complaint.
        bool draws_as_told;
    };
    const std::string opening_cut = "error opening file " + cut + " \n";
    // A size or angle without a number keeps its earlier value and the run goes on: the width
    // stays 400 by default, but 8 after /W8. The "meant" part appears when a number follows one
    // stray sign, as in =640, :30 or =-5, and is left out for abc or an empty value. Likewise
    // -W640 is answered with /W640, while -help gets the general example, as no number follows its
    // h.
    const Case cases[] = {
        {"empty_output_then_absolute_path",
         {"/Im.mol", "/T", abs, "/W2", "/H2"},
         1,
         opening_cut,
         "'/T' has an empty value, and '" + abs + "' is read as the switch letter '" + letter + "' with the value '" +
             cut + "'; a value goes straight after its letter, with no blank: molray /Im.mol /T" + abs + " /W2 /H2",
         true},
        {"bare_absolute_path",
         {"/Im.mol", abs, "/W2", "/H2"},
         1,
         opening_cut,
         "'" + abs + "' is read as the switch letter '" + letter + "' with the value '" + cut +
             "', not as a path; a path goes straight after its switch's letter: molray /Im.mol /T" + abs + " /W2 /H2",
         true},
        {"bare_absolute_data_file",
         {"/Im.mol", "/To.tga", dat},
         1,
         "",
         "'" + dat + "' is read as the switch letter '" + letter + "' with the value '" + dat.substr(2) +
             "', not as a path; a path goes straight after its switch's letter, as in " + slash_f + dat + " or " +
             slash_c + dat,
         false},
        {"empty_output_then_name",
         {"/T", "o.tga", "/Im.mol", "/W2", "/H2"},
         1,
         "invalid parameter on command line",
         "'/T' has an empty value, and 'o.tga' after it is not a switch; a value goes straight after its letter, with "
         "no blank: molray /To.tga /Im.mol /W2 /H2",
         true},
        {"width_with_equals",
         {"/Im.mol", "/To.tga", "/W=640", "/H2"},
         0,
         "the width is =640\n",
         "'/W=640' has no whole number straight after its letter, so the width stays 400 (meant: /W640)",
         false},
        {"width_of_letters_after_a_width",
         {"/W8", "/Wabc", "/Im.mol", "/To.tga", "/H2"},
         0,
         "the width is abc\n",
         "'/Wabc' has no whole number straight after its letter, so the width stays 8",
         false},
        {"height",
         {"/Im.mol", "/To.tga", "/W2", "/H"},
         0,
         "the height is \n",
         "'/H' has no whole number straight after its letter, so the height stays 400",
         false},
        {"x_angle",
         {"/Im.mol", "/To.tga", "/W2", "/H2", "/X:30"},
         0,
         "the x rotaion is :30\n",
         "'/X:30' has no whole number straight after its letter, so the x angle stays 0 (meant: /X30)",
         false},
        {"y_angle_after_an_angle",
         {"/Im.mol", "/To.tga", "/W2", "/H2", "/y90", "/yabc"},
         0,
         "the y rotaion is abc\n",
         "'/yabc' has no whole number straight after its letter, so the y angle stays 90",
         false},
        {"z_angle",
         {"/Im.mol", "/To.tga", "/W2", "/H2", "/Z=-5"},
         0,
         "the z rotaion is =-5\n",
         "'/Z=-5' has no whole number straight after its letter, so the z angle stays 0 (meant: /Z-5)",
         false},
        {"atomic_data_missing",
         {"/Fcpk.dat", "/Im.mol", "/To.tga", "/W2", "/H2"},
         0,
         "cannot open cpk.dat !\n\nTHE ATOMIC DATA FILE IS NOT IN THE PRESENT DIRECTORY.....\n",
         "cannot open cpk.dat; the built-in values are used",
         false},
        {"attribute_data_missing_in_a_folder",
         {"/Cno/studio.dat", "/Im.mol", "/To.tga", "/W2", "/H2"},
         0,
         "cannot open no/studio.dat !\n",
         "cannot open no/studio.dat; the built-in values are used",
         false},
        {"atomic_data_missing_after_one_read",
         {"/Fa.dat", "/Fb.dat", "/Im.mol", "/To.tga", "/W2", "/H2"},
         0,
         "cannot open b.dat !\n",
         "cannot open b.dat; the values read from a.dat are used",
         false},
        {"atomic_data_without_a_name",
         {"/F", "/Im.mol", "/To.tga", "/W2", "/H2"},
         0,
         "cannot open  !\n",
         "'/F' names no file; the built-in values are used",
         false},
        {"dash_for_the_slash",
         {"-Iexamples/gdp.mol", "/To.tga"},
         1,
         "invalid parameter on command line",
         "not a switch: '-Iexamples/gdp.mol' (a switch is a slash, a letter and its value: /Iexamples/gdp.mol)",
         false},
        {"dash_for_the_slash_of_a_size",
         {"-W640"},
         1,
         "invalid parameter on command line",
         "not a switch: '-W640' (a switch is a slash, a letter and its value: /W640)",
         false},
        {"dash_and_a_word",
         {"-help"},
         1,
         "invalid parameter on command line",
         "not a switch: '-help' (a switch is a slash, a letter and its value, such as /Imolecule.mol; man molray "
         "lists them)",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one directory, so the image left by the case before is cleared first.
        // Removing a file that is not there is no error.
        fs::remove(dir / "o.tga");
        const auto r = run_molray(dir, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.out.starts_with(banner)) << r.out;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("molray:"), std::string::npos);
        // The added line break in front lets the first line match like the others, and the one
        // behind c.err makes sure that nothing follows on the same line. Other hints may stand
        // around it.
        EXPECT_NE(("\n" + r.err).find("\nmolray: " + c.err + "\n"), std::string::npos) << r.err;
        // A failed run must end with the usage line and a successful one must not, whatever else
        // was said.
        EXPECT_TRUE(c.status == 0 ? !r.err.ends_with(usage) : r.err.ends_with(usage)) << r.err;
        if (c.draws_as_told) {
            std::vector<std::string> told = command_words(r.err, "with no blank: molray ");
            // The two kinds of hint introduce their command with different words: the first marker
            // belongs to an empty value, this one to a bare path.
            if (told.empty()) told = command_words(r.err, "its switch's letter: molray ");
            const auto again = run_molray(dir, told);
            EXPECT_EQ(again.status, 0) << again.out;
            // An empty standard error shows that the suggested command does not itself fall into a
            // trap.
            EXPECT_EQ(again.err, "");
            // Two of the suggested commands write to this absolute path, so it is removed before
            // the next case uses it.
            fs::remove(abs);
        }
    }
    // The shortened path begins with "mp/" when the scratch directory lies under /tmp. No run may
    // have created that folder while trying to open its output.
    EXPECT_FALSE(fs::exists(dir / "mp"));
}

// Alone, the program says how to call it and gives a whole command, with the
// example molecule of the source tree the program was built in.
TEST(Hints, NoArgumentsGiveACommandThatDraws) {
    TempDir dir;
    const auto r = run_molray(dir, {});
    EXPECT_EQ(r.status, 1);
    // The printed path is the resolved one, without links or dots, so the expected path is
    // resolved in the same way. canonical throws if the example file is missing.
    const std::string molecule = fs::canonical(fs::path(MOLRAY_SOURCE_DIR) / "examples" / "methionine.mol").string();
    // Here the usage line comes first and the example after it, while the other failed runs end
    // with the usage line.
    EXPECT_EQ(r.err, usage + "molray: for example: molray /I" + molecule +
                         " /Tmethionine.tga /W640 /H480 (man molray says more)\n");
    std::vector<std::string> told = command_words(r.err, "for example: molray ");
    // Four arguments and the four words of "(man molray says more)", which the resize drops again.
    // A blank in the path of the source tree would add words and fail this check.
    ASSERT_EQ(told.size(), 8u);
    told.resize(4);
    const auto again = run_molray(dir, told);
    EXPECT_EQ(again.status, 0) << again.out;
    // The suggested /W640 /H480 must have reached the image: 18 + 3 x 640 x 480 is 921618 bytes.
    EXPECT_EQ(read_file(dir / "methionine.tga").size(), 18u + 3u * 640u * 480u);
}

}  // namespace
}  // namespace molray
