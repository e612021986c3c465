// Whole-program runs with the options of two dashes: --atoms, --elements,
// --style, --help and --version.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "driver/long_options.h"
#include "input/element_binding.h"
#include "input/element_table.h"
#include "input/molecule_file.h"
#include "scene/scene.h"
#include "test_support.h"

namespace molray {
namespace {

using testing::banner;
using testing::read_file;
using testing::run_molray;
using testing::TempDir;
using testing::usage;
using testing::write_file;

namespace fs = std::filesystem;

const std::string examples = std::string(MOLRAY_SOURCE_DIR) + "/examples/";

// The names in a directory, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// `count` records of one line each.
std::string records(int count, const std::string& record) {
    std::string text;
    for (int i = 0; i < count; ++i) text += record;
    return text;
}

TEST(Options, BadValuesEndTheRunBeforeTheBannerAndTouchNothing) {
    struct Case {
        std::vector<std::string> options;
        std::string table;  // the text of t.dat, when the case names it
        std::string err;
    };
    const std::string atoms_takes = "molray: --atoms takes a whole number from 1 to 2147483647, not ";
    const std::string ao_takes = "molray: --ao takes a whole number from 1 to 1024, not ";
    const std::string fields = "fields: an element, its radius, and red, green and blue, not ";
    const std::string element = "' (a symbol such as Fe, or a code from 1 to 32767)\n";
    const std::string number = "' (decimal numbers only, such as 1.7 or 5e-1)\n";
    const std::string style_takes = "molray: --style takes ball-and-stick, sticks or spacefill, not ";
    const Case cases[] = {
        {{"--atoms=0"}, "", atoms_takes + "'0'\n"},
        {{"--atoms=12x"}, "", atoms_takes + "'12x'\n"},
        {{"--atoms="}, "", atoms_takes + "''\n"},
        {{"--atoms=+5"}, "", atoms_takes + "'+5'\n"},
        {{"--atoms= 5"}, "", atoms_takes + "' 5'\n"},
        {{"--atoms=2147483648"}, "", atoms_takes + "'2147483648'\n"},
        {{"--atoms=99999999999999999999999"}, "", atoms_takes + "'99999999999999999999999'\n"},
        {{"--version=2"}, "", "molray: --version takes no value: '--version=2'\n"},
        {{"--help="}, "", "molray: --help takes no value: '--help='\n"},
        // The first bad option ends the run, and a later --help is not reached.
        {{"--atoms=300", "--atoms=-1", "--help"}, "", atoms_takes + "'-1'\n"},
        {{"--ao=0"}, "", ao_takes + "'0'\n"},
        {{"--ao=1025"}, "", ao_takes + "'1025'\n"},
        {{"--ao=x"}, "", ao_takes + "'x'\n"},
        {{"--ao="}, "", ao_takes + "''\n"},
        {{"--ao=-1"}, "", ao_takes + "'-1'\n"},
        {{"--ao=64", "--shadows", "--ao=16.5"}, "", ao_takes + "'16.5'\n"},
        {{"--shadows=1"}, "", "molray: --shadows takes no value: '--shadows=1'\n"},
        {{"--shadows="}, "", "molray: --shadows takes no value: '--shadows='\n"},
        {{"--elements=none.dat"}, "", "molray: --elements: cannot open 'none.dat' (No such file or directory)\n"},
        {{"--elements="}, "", "molray: --elements: cannot open '' (No such file or directory)\n"},
        {{"--elements=."}, "", "molray: --elements: cannot open '.' (Is a directory)\n"},
        // The table's errors name its line, counted with the comments and
        // blank lines, in either line end.
        {{"--elements=t.dat"}, "# mine\n\nC 1 0 0 0\nXx 1 0 0 0\n", "molray: t.dat:4: not an element: 'Xx" + element},
        {{"--elements=t.dat"}, "0 1 0 0 0\n", "molray: t.dat:1: not an element: '0" + element},
        {{"--elements=t.dat"}, "32768 1 0 0 0\n", "molray: t.dat:1: not an element: '32768" + element},
        {{"--elements=t.dat"},
         "99999999999999999999 1 0 0 0\n",
         "molray: t.dat:1: not an element: '99999999999999999999" + element},
        {{"--elements=t.dat"}, "+6 1 0 0 0\n", "molray: t.dat:1: not an element: '+6" + element},
        {{"--elements=t.dat"}, "C 1 0 0 0\r\nN 1 0 0\r\n", "molray: t.dat:2: too few " + fields + "4\n"},
        // A sixth field is the covalent radius; a seventh is one too many.
        {{"--elements=t.dat"},
         "Fe\t1 0 0 0 1 2 # seven\n",
         "molray: t.dat:1: too many fields: an element, its radius, red, green and blue, and its covalent radius, "
         "not 7\n"},
        {{"--elements=t.dat"}, "C 1 0 0 0 0.7x\n", "molray: t.dat:1: not a number: '0.7x" + number},
        {{"--elements=t.dat"}, "C 1 0 0 0 inf\n", "molray: t.dat:1: not a number: 'inf" + number},
        {{"--elements=t.dat"},
         "C 1 0 0 0 0.7\nN 1 0 0 0 -0.01\n",
         "molray: t.dat:2: negative covalent radius: -0.01\n"},
        // The style's words exactly, and a bad one anywhere ends the run.
        {{"--style=balls"}, "", style_takes + "'balls'\n"},
        {{"--style="}, "", style_takes + "''\n"},
        {{"--style=Sticks"}, "", style_takes + "'Sticks'\n"},
        {{"--style=sticks "}, "", style_takes + "'sticks '\n"},
        {{"--style=ball-and-stick", "--style=ball_and_stick"}, "", style_takes + "'ball_and_stick'\n"},
        {{"--style"}, "", "molray: --style takes a value: --style=STYLE\n"},
        {{"--elements=t.dat"}, "C 1#0 0 0 0\n", "molray: t.dat:1: too few " + fields + "2\n"},
        {{"--elements=t.dat"}, "C 0x1p0 0 0 0\n", "molray: t.dat:1: not a number: '0x1p0" + number},
        {{"--elements=t.dat"}, "C inf 0 0 0\n", "molray: t.dat:1: not a number: 'inf" + number},
        {{"--elements=t.dat"}, "C 1 nan 0 0\n", "molray: t.dat:1: not a number: 'nan" + number},
        {{"--elements=t.dat"}, "C 1e999 0 0 0\n", "molray: t.dat:1: not a number: '1e999" + number},
        {{"--elements=t.dat"}, "C 1 0 0 1e\n", "molray: t.dat:1: not a number: '1e" + number},
        {{"--elements=t.dat"}, "C 1,5 0 0 0\n", "molray: t.dat:1: not a number: '1,5" + number},
        {{"--elements=t.dat"}, "C -0.5 0 0 0\n", "molray: t.dat:1: negative radius: -0.5\n"},
        {{"--elements=t.dat"}, "C 1 0 1.01 0\n", "molray: t.dat:1: colour outside 0 to 1: 1.01\n"},
        {{"--elements=t.dat"}, "C 1 0 0 -1e-9\n", "molray: t.dat:1: colour outside 0 to 1: -1e-9\n"},
        // A field's bytes outside printable ASCII are shown escaped: a NUL
        // cuts nothing short, and no control byte reaches the terminal.
        {{"--elements=t.dat"},
         std::string("F\0e 1 0 0 0\n", 12),
         "molray: t.dat:1: not an element: 'F\\x00e" + element},
        {{"--elements=t.dat"}, "\x1b[2JC 1 0 0 0\n", "molray: t.dat:1: not an element: '\\x1b[2JC" + element},
        {{"--elements=t.dat"}, "C 1\r5 0 0 0\n", "molray: t.dat:1: not a number: '1\\x0d5" + number},
        {{"--elements=t.dat"}, "\xc3\x85 1 0 0 0\n", "molray: t.dat:1: not an element: '\\xc3\\x85" + element},
        // A line longer than 1 MiB ends the reading where it starts.
        {{"--elements=t.dat"},
         "C 1 0 0 0\n#" + std::string(1 << 20, 'x') + "\n",
         "molray: t.dat:2: line too long (more than 1048576 bytes)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.back() + " " + c.table);
        TempDir dir;
        write_file(dir / "m.mol", "6 1 0 0\n");
        write_file(dir / "out.tga", "earlier");
        if (!c.table.empty()) write_file(dir / "t.dat", c.table);
        const std::vector<std::string> before = names_in(dir.path());
        // Wherever the options stand, even after an argument that would end
        // the switch loop.
        std::vector<std::string> args = {"/Im.mol", "not-a-switch"};
        args.insert(args.begin() + 1, c.options.begin(), c.options.end());
        args.push_back("/Tout.tga");
        const auto r = run_molray(dir, args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(read_file(dir / "out.tga"), "earlier");
        EXPECT_EQ(names_in(dir.path()), before);
    }
}

// Endless bytes without a line end are no table: the reading ends at the
// line's cap, with the memory that holds.
TEST(Options, ElementTableOfEndlessBytesIsALineTooLong) {
    if (!std::filesystem::is_character_file("/dev/zero")) GTEST_SKIP() << "no /dev/zero here";
    TempDir dir;
    write_file(dir / "m.mol", "6 1 0 0\n");
    const auto r = run_molray(dir, {"/Im.mol", "/Tout.tga", "--elements=/dev/zero"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molray: /dev/zero:1: line too long (more than 1048576 bytes)\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.tga"));
}

// The edges of what a table takes: the last element, a radius of 0 (an
// element listed but not drawn) and a line of exactly 1 MiB.
TEST(Options, ElementTableTakesItsEdges) {
    TempDir dir;
    const std::string longest = "H 1 1 1 1 #" + std::string((1 << 20) - 11, 'x');
    ASSERT_EQ(longest.size(), std::size_t{1} << 20);
    write_file(dir / "t.dat", "118 2.5 0.25 0.5 0.75\nC 0 1 1 1\n" + longest + "\r\n" + longest);
    load_scene_defaults();
    ASSERT_TRUE(read_element_table((dir / "t.dat").string()));
    EXPECT_TRUE(element_table[118].listed);
    EXPECT_EQ(element_table[118].radius, 2.5);
    EXPECT_EQ(element_table[118].color.b, 0.75);
    EXPECT_TRUE(element_table[6].listed);
    EXPECT_EQ(element_table[6].radius, 0.0);
    EXPECT_EQ(element_table[1].radius, 1.0);
    load_scene_defaults();
}

TEST(Options, HelpAndVersionAnswerOnStandardOutputAndEndTheRun) {
    TempDir dir;
    write_file(dir / "m.mol", "6 1 0 0\n");
    const auto help = run_molray(dir, {"/Im.mol", "/Tout.tga", "--help", "--atoms=0"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(help.out.starts_with("usage: molray /Ifile.mol /Tfile.tga ["));
    EXPECT_EQ(help.out.find("Ixo's"), std::string::npos);
    for (const char* words : {"\n  /Ifile.mol ", "\n  /Wwidth ", "(default: 400)", "\n  /Cattributes.dat ",
                              "\n  --atoms[=N] ", "(default: 200)", "\n  --elements[=FILE] ", "\n  --help ",
                              "\n  --version ", "\n  MOLRAY_THREADS ", "\n  molray /I", "man molray\n"}) {
        EXPECT_NE(help.out.find(words), std::string::npos) << words;
    }
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("usage:")) {
            EXPECT_LE(line.size(), 79u) << line;
        }
    }
    const auto version = run_molray(dir, {"--version", "/Im.mol", "/Tout.tga"});
    EXPECT_EQ(version.out, "molray 1.20\n");
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"m.mol"});
}

TEST(Options, AnyOtherDoubleDashIsAnInvalidParameterThatTheHintNames) {
    TempDir dir;
    write_file(dir / "m.mol", "6 1 0 0\n");
    for (const std::string& arg : std::vector<std::string>{"--frobnicate", "--atom=5", "--help-me", "--ATOMS=5"}) {
        SCOPED_TRACE(arg);
        const auto r = run_molray(dir, {"/Im.mol", arg, "/Tout.tga"});
        EXPECT_EQ(r.out, banner + "the input file name is m.mol\ninvalid parameter on command line");
        EXPECT_EQ(r.err,
                  "\nmolray: not an option: '" + arg + "' (molray --help lists the options and switches)\n" + usage);
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(fs::exists(dir / "out.tga"));
    }
}

// 250 atoms: a scale-setting atom that has no radius, then 199 carbon atoms
// on one spot right of the origin, then 50 on the mirror spot left of it.
// The limit of 200 draws the right sphere only; 250 draws both, and the
// right half of the picture stays as it was.
TEST(Options, AtomsSetsHowManyRecordsAreRead) {
    TempDir dir;
    write_file(dir / "m.mol", "2 4 0 0\n" + records(199, "6 2 0 0\n") + records(50, "6 -2 0 0\n"));
    const std::vector<std::string> switches = {"/Im.mol", "/Tout.tga", "/W100", "/H100"};
    auto with = [&switches](std::vector<std::string> options) {
        options.insert(options.begin(), switches.begin(), switches.end());
        return options;
    };
    const auto plain = run_molray(dir, switches);
    const std::string plain_image = read_file(dir / "out.tga");
    ASSERT_EQ(plain.status, 0);

    // --atoms=200 is no option at all, console included, wherever it stands.
    for (const auto& args :
         {with({"--atoms=200"}), std::vector<std::string>{"--atoms=200", "/Im.mol", "/Tout.tga", "/W100", "/H100"}}) {
        const auto r = run_molray(dir, args);
        EXPECT_EQ(r.out, plain.out);
        EXPECT_EQ(r.err, plain.err);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_file(dir / "out.tga"), plain_image);
    }

    const auto more = run_molray(dir, with({"--atoms=250"}));
    ASSERT_EQ(more.status, 0);
    std::string expected_out = plain.out;
    const std::string limit_200 = "Limited to first 200 atoms.\n";
    expected_out.replace(expected_out.find(limit_200), limit_200.size(), "Limited to first 250 atoms.\n");
    EXPECT_EQ(more.out, expected_out);
    const std::string image = read_file(dir / "out.tga");
    ASSERT_EQ(image.size(), plain_image.size());
    // The spheres stand 25 pixels either side of the centre, 1000 / 1700 of
    // that in perspective: about columns 35 and 65 of row 50.
    auto pixel = [](const std::string& bytes, int x, int y) { return bytes.substr(18 + 3 * (y * 100 + x), 3); };
    const std::string black(3, '\0');
    EXPECT_EQ(pixel(plain_image, 35, 50), black);
    EXPECT_NE(pixel(image, 35, 50), black);
    EXPECT_NE(pixel(plain_image, 65, 50), black);
    for (int y = 0; y < 100; ++y) {
        EXPECT_EQ(image.substr(18 + 3 * (y * 100 + 50), 150), plain_image.substr(18 + 3 * (y * 100 + 50), 150))
            << "row " << y;
    }

    // A limit beyond the file reads the file to its end, and nothing more.
    const auto most = run_molray(dir, with({"--atoms=2147483647"}));
    EXPECT_EQ(most.status, 0);
    EXPECT_EQ(read_file(dir / "out.tga"), image);
    EXPECT_NE(most.out.find("\t\t\t   Limited to first 2147483647 atoms.\n"), std::string::npos);

    // Alone, the option is the largest count.
    const auto every = run_molray(dir, with({"--atoms"}));
    EXPECT_EQ(every.status, 0);
    EXPECT_EQ(every.out, most.out);
    EXPECT_EQ(read_file(dir / "out.tga"), image);
}

// The spheres counted, by hand: every record up to the limit, and the first
// code 0 still ends the molecule however high the limit.
TEST(Options, AtomsCountsTheSpheresUpToTheLimit) {
    TempDir dir;
    write_file(dir / "m.mol", records(229, "6 1 0 0\n") + "0 0 0 0\n" + records(20, "8 0 1 0\n"));
    write_file(dir / "n.mol", records(250, "6 1 0 0\n"));
    struct Case {
        std::string option, file;
        std::int32_t spheres;
    };
    for (const Case& c :
         {Case{"--atoms=200", "n.mol", 200}, Case{"--atoms=250", "n.mol", 250}, Case{"--atoms=251", "n.mol", 250},
          Case{"--atoms=1", "n.mol", 1}, Case{"--atoms=250", "m.mol", 229}, Case{"--atoms=100", "m.mol", 100}}) {
        SCOPED_TRACE(c.option + " " + c.file);
        load_scene_defaults();
        ASSERT_TRUE(set_max_atoms(c.option));
        filename1 = (dir / c.file).string();
        get_sphere_vals();
        load_pointers();
        EXPECT_EQ(num_spheres, c.spheres);
    }
    load_scene_defaults();
}

// Atoms of every element the six leave without a radius, and some of the six.
const std::string many_elements =
    "26 0 0 0\n17 1.8 0 0\n35 -1.9 0.4 0\n11 0 2 0.5\n53 0 -2.2 0\n6 1 1 1\n1 -1 -1 1.5\n8 0.5 -1 -1\n"
    "118 2 2 -1\n79 -2 1.5 -0.5\n";

TEST(Options, TheStandardTableIsExamplesElementsDat) {
    TempDir dir;
    write_file(dir / "m.mol", many_elements);
    const auto plain = run_molray(dir, {"/Im.mol", "/Tplain.tga", "/W60", "/H50"});
    const auto built_in = run_molray(dir, {"/Im.mol", "/Tbuilt_in.tga", "/W60", "/H50", "--elements"});
    const auto file =
        run_molray(dir, {"/Im.mol", "/Tfile.tga", "/W60", "/H50", "--elements=" + examples + "elements.dat"});
    EXPECT_EQ(built_in.status, 0);
    EXPECT_EQ(file.status, 0);
    EXPECT_EQ(built_in.err, "");
    EXPECT_EQ(file.err, "");
    EXPECT_EQ(read_file(dir / "built_in.tga"), read_file(dir / "file.tga"));
    EXPECT_NE(read_file(dir / "built_in.tga"), read_file(dir / "plain.tga"));
}

// Every element, not only those a picture shows: the same doubles, bit for bit.
TEST(Options, ElementsDatReadsAsTheBuiltInTable) {
    load_scene_defaults();
    ASSERT_TRUE(read_element_table(examples + "elements.dat"));
    const auto from_file = element_table;
    load_scene_defaults();
    load_standard_elements();
    for (std::size_t code = 1; code <= max_element_code; ++code) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(from_file[code].listed);
        EXPECT_EQ(std::memcmp(&from_file[code].radius, &element_table[code].radius, sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(&from_file[code].color, &element_table[code].color, sizeof(Color)), 0);
        EXPECT_EQ(std::memcmp(&from_file[code].covalent, &element_table[code].covalent, sizeof(double)), 0);
    }
    // Spot checks against the sources: carbon 1.70 and Jmol's 909090, gold
    // 1.66 and FFD123.
    EXPECT_EQ(element_table[6].radius, 1.70);
    EXPECT_EQ(element_table[6].color.r, 144.0 / 255);
    EXPECT_EQ(element_table[79].radius, 1.66);
    EXPECT_EQ(element_table[79].color.g, 209.0 / 255);
    EXPECT_EQ(element_table[79].color.b, 35.0 / 255);
    // Covalent radii, Cordero's as decimals: hydrogen 0.31, carbon 0.73,
    // gold 1.36, oganesson 1.50.
    EXPECT_EQ(element_table[1].covalent, 0.31);
    EXPECT_EQ(element_table[6].covalent, 0.73);
    EXPECT_EQ(element_table[79].covalent, 1.36);
    EXPECT_EQ(element_table[118].covalent, 1.50);
    load_scene_defaults();
}

// A code above the elements is an element of its own once a table line
// gives it a radius and colour: drawn exactly as an element of the same
// values would be, and without a line it stays unknown, as before.
TEST(Options, TheTableGivesCodesAboveTheElementsTheirOwnValues) {
    TempDir dir;
    const std::string others = "6 1 0 0\n8 0 1.5 0\n";
    write_file(dir / "high.mol", "300 -1 0 0.5\n32767 0 -1.5 0\n301 1 1 1\n" + others);
    write_file(dir / "low.mol", "26 -1 0 0.5\n79 0 -1.5 0\n2 1 1 1\n" + others);
    write_file(dir / "high.dat", "300 1.4 0.2 0.4 0.6\n32767 0.9 1 0.5 0\n");
    write_file(dir / "low.dat", "Fe 1.4 0.2 0.4 0.6\nAu 0.9 1 0.5 0\n");
    const auto high = run_molray(dir, {"/Ihigh.mol", "/Thigh.tga", "/W60", "/H50", "--elements=high.dat"});
    const auto low = run_molray(dir, {"/Ilow.mol", "/Tlow.tga", "/W60", "/H50", "--elements=low.dat"});
    EXPECT_EQ(high.status, 0);
    EXPECT_EQ(high.err, "");
    EXPECT_EQ(low.status, 0);
    EXPECT_EQ(read_file(dir / "high.tga"), read_file(dir / "low.tga"));
    // Without the lines the codes have no radius: the picture differs.
    write_file(dir / "carbon.dat", "C 1.7 0.5 0.5 0.5\n");
    const auto bare = run_molray(dir, {"/Ihigh.mol", "/Tbare.tga", "/W60", "/H50", "--elements=carbon.dat"});
    EXPECT_EQ(bare.status, 0);
    EXPECT_NE(read_file(dir / "bare.tga"), read_file(dir / "high.tga"));
}

// The table holds the elements, and grows only as far as a line asks.
TEST(Options, TheTableGrowsOnlyForCodesAboveTheElements) {
    TempDir dir;
    load_scene_defaults();
    EXPECT_EQ(element_table.size(), max_element_code + 1);
    load_standard_elements();
    EXPECT_EQ(element_table.size(), max_element_code + 1);
    write_file(dir / "t.dat", "119 1 0 0 0\n500 2 1 1 1\n200 3 0 1 0\n");
    ASSERT_TRUE(read_element_table((dir / "t.dat").string()));
    ASSERT_EQ(element_table.size(), 501u);
    EXPECT_TRUE(element_table[119].listed);
    EXPECT_FALSE(element_table[120].listed);
    EXPECT_EQ(element_table[200].radius, 3.0);
    EXPECT_EQ(element_table[500].color.g, 1.0);
    EXPECT_TRUE(element_table[118].listed);  // the standard table stays beneath
    load_scene_defaults();
    EXPECT_EQ(element_table.size(), max_element_code + 1);
}

TEST(Options, CpkDatIsTheSameAsAnAtomicDataFileAndAsATable) {
    TempDir dir;
    // Iron keeps radius 0 either way.
    write_file(dir / "m.mol", many_elements);
    for (const std::string& molecule : {examples + "gdp.mol", examples + "luciferin.mol", std::string("m.mol")}) {
        SCOPED_TRACE(molecule);
        const auto f = run_molray(dir, {"/I" + molecule, "/Tf.tga", "/W80", "/H70", "/F" + examples + "cpk.dat"});
        const auto table =
            run_molray(dir, {"/I" + molecule, "/Tt.tga", "/W80", "/H70", "--elements=" + examples + "cpk.dat"});
        EXPECT_EQ(f.status, 0);
        EXPECT_EQ(table.status, 0);
        EXPECT_EQ(table.err, "");
        EXPECT_EQ(read_file(dir / "t.tga"), read_file(dir / "f.tga"));
    }
}

// The table wins for the elements it lists, however /F and an earlier
// record of the table set them; the others keep what /F gave them, and
// stderr says once where /F had no effect.
TEST(Options, TheTableWinsWhereItListsAndSaysSoOnceAboutF) {
    TempDir dir;
    write_file(dir / "m.mol", many_elements);
    write_file(dir / "t.dat", "# carbon and oxygen\n6 9 1 1 1\nO 0.8 0 0.5 0.5 # wins over /F\nc 1.3 0.25 0.5 0.75\n");
    std::string atomic = read_file(examples + "cpk.dat");
    const std::string cpk_c = "C 1.70  0.50 0.50 0.50\n", cpk_o = "O 1.52  1.00 0.10 0.10\n";
    atomic.replace(atomic.find(cpk_c), cpk_c.size(), "C 1.3 0.25 0.5 0.75\n");
    atomic.replace(atomic.find(cpk_o), cpk_o.size(), "O 0.8 0 0.5 0.5\n");
    write_file(dir / "a.dat", atomic);
    const std::string cpk = "/F" + examples + "cpk.dat";

    const auto both = run_molray(dir, {"/Im.mol", "/Tboth.tga", "/W60", "/H60", cpk, "--elements=t.dat", cpk});
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.err,
              "molray: /F has no effect on C and O: the --elements table gives them their radius and colour\n");
    const auto f = run_molray(dir, {"/Im.mol", "/Tf.tga", "/W60", "/H60", "/Fa.dat"});
    EXPECT_EQ(read_file(dir / "both.tga"), read_file(dir / "f.tga"));

    // An /F file that reaches no record the table lists says nothing.
    write_file(dir / "h.dat", "H 0.6 1 1 1\n");
    const auto h_only = run_molray(dir, {"/Im.mol", "/Th.tga", "/W60", "/H60", "/Fh.dat", "--elements=t.dat"});
    EXPECT_EQ(h_only.status, 0);
    EXPECT_EQ(h_only.err, "");
}

TEST(Options, TheTableIsAnInputThatTheOutputMayNotBe) {
    TempDir dir;
    write_file(dir / "m.mol", "6 1 0 0\n");
    write_file(dir / "t.dat", "C 1 0.5 0.5 0.5\n");
    const auto r = run_molray(dir, {"/Im.mol", "/Tt.dat", "--elements=t.dat"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("the output file t.dat is also an input file \n"), std::string::npos);
    EXPECT_EQ(read_file(dir / "t.dat"), "C 1 0.5 0.5 0.5\n");
}

}  // namespace
}  // namespace molray
