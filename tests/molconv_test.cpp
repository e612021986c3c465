// molconv: its readers called directly, then the built program run in a
// scratch directory. The fixtures are small hand-written files in each
// format's own column layout.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/molconv/readers.h"

using namespace molconv;
namespace fs = std::filesystem;

namespace {

ReadResult read_text(const std::string& text, Format format) {
    std::istringstream in(text);
    return read_molecule(in, format);
}

void expect_atom(const Atom& a, int code, double x, double y, double z) {
    EXPECT_EQ(a.code, code);
    EXPECT_DOUBLE_EQ(a.x, x);
    EXPECT_DOUBLE_EQ(a.y, y);
    EXPECT_DOUBLE_EQ(a.z, z);
}

const char* const water_xyz =
    "3\n"
    "water, from a hand calculation\n"
    "O   0.000000   0.000000   0.117300\n"
    "H   0.000000   0.757200  -0.469200\n"
    "H   0.000000  -0.757200  -0.469200\n";

// A PDB line from its fields, each placed in its own columns.
std::string pdb_line(const char* record, const char* name, char alt, double x, double y, double z,
                     const char* element) {
    char line[100];
    std::snprintf(line, sizeof line, "%-6s%5d %-4s%c%3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s", record, 1,
                  name, alt, "GLY", 'A', 1, x, y, z, 1.0, 0.0, element);
    return std::string(line) + "\n";
}

// A V2000 atom line: x, y, z in %10.4f, a blank, the symbol in columns 32-34.
std::string mol_atom(double x, double y, double z, const char* symbol) {
    char line[100];
    std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0", x, y, z, symbol);
    return std::string(line) + "\n";
}

std::string molfile(int atoms, const std::string& atom_lines) {
    char counts[100];
    std::snprintf(counts, sizeof counts, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", atoms, 0);
    return "methanol\n  hand-written\n\n" + std::string(counts) + atom_lines + "M  END\n";
}

}  // namespace

TEST(Elements, SymbolsInAnyCaseAndTheWholeTable) {
    struct Case { const char* symbol; int code; };
    const Case cases[] = {
        {"H", 1}, {"c", 6}, {"Cl", 17}, {"CL", 17}, {"cl", 17}, {"Fe", 26}, {"Og", 118},
        {"D", 1}, {"T", 1}, {"Xx", 0}, {"", 0}, {"CA", 20}, {"C1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(element_number(c.symbol), c.code);
    }
    EXPECT_EQ(element_symbol(26), "Fe");
    EXPECT_EQ(element_symbol(119), "?");
    for (int code = 1; code <= 118; ++code) EXPECT_EQ(element_number(element_symbol(code)), code);
}

TEST(Formats, FromExtensionAndFromName) {
    struct Case { const char* name; std::optional<Format> format; };
    const Case cases[] = {
        {"water.xyz", Format::xyz}, {"DIR.X/1ABC.PDB", Format::pdb}, {"pdb1abc.ent", Format::pdb},
        {"a.mol", Format::mol},     {"lig.sdf", Format::mol},        {"notes.txt", std::nullopt},
        {"xyz", std::nullopt},      {"dir.pdb/file", std::nullopt},  {".xyz", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(format_from_name(c.name), c.format);
    }
    EXPECT_EQ(format_from_word("SDF"), Format::mol);
    EXPECT_EQ(format_from_word("ent"), Format::pdb);
    EXPECT_EQ(format_from_word("cif"), std::nullopt);
}

TEST(ReadXyz, WaterWithCrLfLabelsNumbersAndFirstFrameOnly) {
    auto r = read_text(water_xyz, Format::xyz);
    ASSERT_FALSE(r.error);
    ASSERT_EQ(r.atoms.size(), 3u);
    expect_atom(r.atoms[0], 8, 0, 0, 0.1173);
    expect_atom(r.atoms[2], 1, 0, -0.7572, -0.4692);

    // CR LF line ends, a label with a number, an atomic number, extra columns
    // (extended XYZ), and a second frame that is not read.
    r = read_text("2 \r\ncomment\r\nC12 1.5 -2 3e-1 0.1 0.2\r\n7\t+4\t5\t6\r\n"
                  "1\nsecond frame\nS 9 9 9\n",
                  Format::xyz);
    ASSERT_FALSE(r.error);
    ASSERT_EQ(r.atoms.size(), 2u);
    expect_atom(r.atoms[0], 6, 1.5, -2, 0.3);
    expect_atom(r.atoms[1], 7, 4, 5, 6);
}

TEST(ReadXyz, SaysWhichLineAndWhy) {
    struct Case { const char* name; const char* text; int line; const char* reason; };
    const Case cases[] = {
        {"empty", "", 1, "the file is empty"},
        {"no_count", "water\nO 0 0 0\n", 1, "expected the number of atoms, found 'water'"},
        {"zero", "0\nnothing\n", 1, "the atom count is 0"},
        {"short", "3\nc\nO 0 0 0\nH 0 1 0\n", 5, "the file ends after 2 of 3 atoms"},
        {"element", "2\nc\nO 0 0 0\nXx 0 1 0\n", 4, "unknown element 'Xx'"},
        {"coordinate", "1\nc\nO 0 zero 0\n", 3, "x, y and z are not all numbers"},
        {"missing_z", "1\nc\nO 0 0\n", 3, "expected x, y and z after the element"},
        {"blank_atom", "2\nc\nO 0 0 0\n\n", 4, "expected an atom, found an empty line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = read_text(c.text, Format::xyz);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->line, c.line);
        EXPECT_EQ(r.error->reason, c.reason);
    }
}

TEST(ReadPdb, ElementFromColumns77To78ElseFromTheAtomName) {
    const std::string text = "HEADER    TEST\n" +
                             pdb_line("ATOM", " CA ", ' ', 1.5, -2.25, 3, " C") +   // C-alpha, column says C
                             pdb_line("HETATM", "CA  ", ' ', 4, 5, 6, "CA") +       // calcium
                             pdb_line("ATOM", " CA ", ' ', 7, 8, 9, "") +           // no column: carbon
                             pdb_line("HETATM", "CA  ", ' ', 1, 2, 3, "") +         // no column: calcium
                             pdb_line("ATOM", "1HB ", ' ', 0, 0, 0, "") +           // digit first: hydrogen
                             pdb_line("ATOM", "HG21", ' ', 0, 0, 0, "") +           // four letters: hydrogen
                             pdb_line("ATOM", " OG1", ' ', 0, 0, 0, "") +           // oxygen
                             pdb_line("HETATM", "FE  ", ' ', -100.125, -200.5, -300.75, "") +
                             // The old layout: a line number in columns 73-80.
                             "HETATM 1685  PE  AP5 A 215      25.829  43.456  19.553  1.00 25.81      1AKE1839\n" +
                             "END\n";
    const auto r = read_text(text, Format::pdb);
    ASSERT_FALSE(r.error) << r.error->reason;
    ASSERT_EQ(r.atoms.size(), 9u);
    expect_atom(r.atoms[0], 6, 1.5, -2.25, 3);
    expect_atom(r.atoms[1], 20, 4, 5, 6);
    const int codes[] = {6, 20, 6, 20, 1, 1, 8, 26, 15};
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(r.atoms[i].code, codes[i]) << "atom " << i;
    // Columns that touch ("-100.125-200.500") are still three numbers.
    expect_atom(r.atoms[7], 26, -100.125, -200.5, -300.75);
}

TEST(ReadPdb, FirstModelAndFirstAlternateLocationOnly) {
    const std::string text = "MODEL        1\n" + pdb_line("ATOM", " N  ", ' ', 1, 0, 0, " N") +
                             pdb_line("ATOM", " OG ", 'A', 2, 0, 0, " O") +
                             pdb_line("ATOM", " OG ", 'B', 3, 0, 0, " O") +
                             pdb_line("ATOM", " SD ", 'A', 4, 0, 0, " S") +
                             "ENDMDL\nMODEL        2\n" + pdb_line("ATOM", " N  ", ' ', 9, 9, 9, " N") + "ENDMDL\n";
    const auto r = read_text(text, Format::pdb);
    ASSERT_FALSE(r.error);
    ASSERT_EQ(r.atoms.size(), 3u);
    expect_atom(r.atoms[0], 7, 1, 0, 0);
    expect_atom(r.atoms[1], 8, 2, 0, 0);
    expect_atom(r.atoms[2], 16, 4, 0, 0);
}

TEST(ReadPdb, SaysWhichLineAndWhy) {
    std::string bad_number = pdb_line("ATOM", " N  ", ' ', 1, 2, 3, " N");
    bad_number.replace(30, 8, "   1.x00");
    struct Case { const char* name; std::string text; int line; const char* reason; };
    const Case cases[] = {
        {"short", "REMARK\nATOM      1  N   GLY A   1       1.000   2.000\n", 2,
         "the record ends before its coordinates (columns 31-54)"},
        {"number", "REMARK\n" + bad_number, 2, "the coordinates in columns 31-54 are not numbers"},
        {"element", pdb_line("ATOM", " X  ", ' ', 0, 0, 0, "QQ"), 1, "unknown element 'QQ' in columns 77-78"},
        {"name", pdb_line("ATOM", " 12 ", ' ', 0, 0, 0, ""), 1,
         "no element in columns 77-78 and none in the atom name ' 12 '"},
        {"no_atoms", "HEADER    EMPTY\nEND\n", 0, "no ATOM or HETATM records"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = read_text(c.text, Format::pdb);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->line, c.line);
        EXPECT_EQ(r.error->reason, c.reason);
    }
}

TEST(ReadMolfile, FixedColumnsAndFirstSdfRecordOnly) {
    const std::string first = molfile(3, mol_atom(-0.7482, 0.0156, 0.0, "C") + mol_atom(0.6658, -0.1, 0.0, "O") +
                                             mol_atom(-1234.5678, -2345.6789, 1.5, "Cl"));
    const std::string sdf = first + "> <ID>\nfirst\n\n$$$$\n" + molfile(1, mol_atom(9, 9, 9, "N")) + "$$$$\n";
    const auto r = read_text(sdf, Format::mol);
    ASSERT_FALSE(r.error) << r.error->reason;
    ASSERT_EQ(r.atoms.size(), 3u);
    expect_atom(r.atoms[0], 6, -0.7482, 0.0156, 0);
    expect_atom(r.atoms[1], 8, 0.6658, -0.1, 0);
    expect_atom(r.atoms[2], 17, -1234.5678, -2345.6789, 1.5);
}

TEST(ReadMolfile, SaysWhichLineAndWhy) {
    struct Case { const char* name; std::string text; int line; const char* reason; };
    const Case cases[] = {
        {"header", "name\nprogram\n", 3, "the file ends within the three header lines"},
        {"counts", "name\nprogram\ncomment\n", 4, "the file ends before the counts line"},
        {"v3000", "n\np\nc\n  0  0  0     0  0            999 V3000\n", 4,
         "V3000 molfiles are not supported, only V2000"},
        {"count", "n\np\nc\n  x  0  0  0  0  0  0  0  0  0999 V2000\n", 4,
         "the atom count in columns 1-3 of the counts line is not a number"},
        {"atoms_short", "n\np\nc\n  2  0\n" + mol_atom(0, 0, 0, "C"),
         6, "the file ends after 1 of 2 atoms"},
        {"symbol", molfile(1, mol_atom(0, 0, 0, "R#")), 5, "unknown element 'R#' in columns 32-34"},
        {"number", molfile(1, "    0.0000    abcdef    0.0000 C   0  0\n"), 5,
         "the coordinates in columns 1-30 are not numbers"},
        {"line_short", molfile(1, "0 0 0 C\n"), 5, "the atom line ends before its element symbol (columns 32-34)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = read_text(c.text, Format::mol);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->line, c.line);
        EXPECT_EQ(r.error->reason, c.reason);
    }
}

TEST(Centre, MeanOfCentresToTheOriginRoundedToAMillionth) {
    std::vector<Atom> atoms = {{6, 1, 10, -3}, {6, 3, 20, -3}};
    centre_on_centroid(atoms);
    expect_atom(atoms[0], 6, -1, -5, 0);
    expect_atom(atoms[1], 6, 1, 5, 0);
    EXPECT_FALSE(std::signbit(atoms[0].z));  // written "0", not "-0"

    // 0.1 + 0.2 is not 0.3 in binary; the records still read as decimals.
    atoms = {{1, 0.1, 0, 0}, {1, 0.2, 0, 0}, {1, 0.3, 0, 0}};
    centre_on_centroid(atoms);
    EXPECT_EQ(format_record(atoms[0]), "1 -0.1 0 0\n");
    EXPECT_EQ(format_record(atoms[2]), "1 0.1 0 0\n");
}

TEST(Records, ShortestFormThatReadsBackTheSame) {
    EXPECT_EQ(format_record({6, 1.5, -0.25, 2}), "6 1.5 -0.25 2\n");
    EXPECT_EQ(format_record({8, 0.1173, -1234.5678, 1e-7}), "8 0.1173 -1234.5678 1e-07\n");
    EXPECT_EQ(format_record({118, 0.1 + 0.2, 0, 0}), "118 0.30000000000000004 0 0\n");
}

TEST(Warnings, TooManyAtomsUnknownElementsAndOffCentre) {
    EXPECT_TRUE(drawing_warnings(read_text(water_xyz, Format::xyz).atoms).empty());

    std::vector<Atom> atoms(201, Atom{6, 0, 0, 0});
    atoms[0].x = 1;
    atoms[5].code = 17;
    atoms[6].code = 17;
    atoms[7].code = 26;
    auto w = drawing_warnings(atoms);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0], "the molecule has 201 atoms; molray draws only the first 200");
    EXPECT_EQ(w[1], "2 atoms of Cl (17): molray has no radius or colour for it and draws it with radius 0, "
                    "so it does not show");
    EXPECT_EQ(w[2].substr(0, 9), "1 atom of");

    // A small molecule 90 units from the origin, as in many PDB files.
    atoms = {{6, 90, 0, 0}, {6, 91, 0, 0}};
    w = drawing_warnings(atoms);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0], "the molecule's centre lies 90.5 from the origin, which molray scales and turns it about, "
                    "so it is drawn off the image centre; --centre moves it there");
    centre_on_centroid(atoms);
    EXPECT_TRUE(drawing_warnings(atoms).empty());
}

// ---- The program itself ------------------------------------------------

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

class Molconv : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("molconv_test_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }

    static std::string slurp(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Runs a command in the scratch directory, standard input from /dev/null
    // unless the command redirects it.
    Outcome run(const std::string& command) const {
        const std::string line = "cd '" + dir_.string() + "' && { " + command + "; } >out.txt 2>err.txt";
        const int raw = std::system(line.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(path("out.txt")), slurp(path("err.txt"))};
    }

    static std::string molconv(const std::string& args) { return std::string(MOLCONV_EXE) + " " + args; }

    fs::path dir_;
};

const char* const water_records = "8 0 0 0.1173\n1 0 0.7572 -0.4692\n1 0 -0.7572 -0.4692\n";

}  // namespace

TEST_F(Molconv, RecordsToStandardOutputOrToTheOutputFile) {
    write("water.xyz", water_xyz);
    Outcome r = run(molconv("water.xyz </dev/null"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, water_records);
    EXPECT_EQ(r.err, "molconv: 3 atoms read from water.xyz\n");

    r = run(molconv("water.xyz water.mol"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(slurp(path("water.mol")), water_records);

    // The named format wins over the extension; - is standard input.
    write("water.txt", water_xyz);
    r = run(molconv("--format xyz water.txt"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, water_records);
    r = run(molconv("-f xyz - - <water.xyz"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, water_records);
    EXPECT_EQ(r.err, "molconv: 3 atoms read from standard input\n");
}

TEST_F(Molconv, CentreAndWarnings) {
    write("far.pdb", pdb_line("HETATM", "CL  ", ' ', 90, 0, 0, "CL") + pdb_line("HETATM", " C  ", ' ', 91, 0, 0, "C"));
    Outcome r = run(molconv("far.pdb"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "17 90 0 0\n6 91 0 0\n");
    EXPECT_NE(r.err.find("molconv: warning: 1 atom of Cl (17): molray has no radius or colour"), std::string::npos);
    EXPECT_NE(r.err.find("molconv: warning: the molecule's centre lies 90.5 from the origin"), std::string::npos);

    r = run(molconv("--centre far.pdb"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "17 -0.5 0 0\n6 0.5 0 0\n");
    EXPECT_EQ(r.err.find("centre lies"), std::string::npos);
}

TEST_F(Molconv, HelpAndBadUsageExitTwo) {
    Outcome r = run(molconv("--help"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, 39), "usage: molconv [options] INPUT [OUTPUT]");
    EXPECT_EQ(r.err, "");

    write("water.xyz", water_xyz);
    write("notes.txt", water_xyz);
    struct Case { const char* args; const char* message; };
    const Case cases[] = {
        {"", "molconv: no input file\n"},
        {"--frobnicate water.xyz", "molconv: unknown option --frobnicate\n"},
        {"water.xyz a.mol b.mol", "molconv: too many file names: b.mol\n"},
        {"notes.txt", "molconv: cannot tell the format of notes.txt from its extension (.xyz, .pdb, .ent, .mol, "
                      ".sdf); name it with --format\n"},
        {"--format=cif water.xyz", "molconv: unknown format 'cif' (use xyz, pdb or mol)\n"},
        {"water.xyz -f", "molconv: -f needs a format: xyz, pdb or mol\n"},
        {"- </dev/null", "molconv: standard input needs --format (xyz, pdb or mol)\n"},
        {"water.xyz ./water.xyz", "molconv: the output file ./water.xyz is also the input file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        r = run(molconv(c.args));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string(c.message) + "usage: molconv [options] INPUT [OUTPUT]\n");
    }
    EXPECT_EQ(slurp(path("water.xyz")), water_xyz);
    EXPECT_FALSE(fs::exists(path("a.mol")));
}

TEST_F(Molconv, UnreadableInputExitsOneAndWritesNothing) {
    write("broken.xyz", "2\ncomment\nO 0 0 0\nQ 1 1 1\n");
    Outcome r = run(molconv("broken.xyz broken.mol"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "molconv: broken.xyz:4: unknown element 'Q'\n");
    EXPECT_FALSE(fs::exists(path("broken.mol")));

    r = run(molconv("missing.pdb"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molconv: cannot open missing.pdb: No such file or directory\n");

    write("empty.pdb", "HEADER\nEND\n");
    r = run(molconv("empty.pdb"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molconv: empty.pdb: no ATOM or HETATM records\n");

    fs::create_directory(path("dir.xyz"));
    r = run(molconv("dir.xyz"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molconv: cannot read dir.xyz: it is a directory\n");
}

TEST_F(Molconv, OutputThatCannotBeWrittenExitsOne) {
    write("water.xyz", water_xyz);
    Outcome r = run(molconv("water.xyz no/such/dir.mol"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molconv: cannot open no/such/dir.mol for writing: No such file or directory\n");
    if (fs::exists("/dev/full")) {
        r = run(molconv("water.xyz /dev/full"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "molconv: cannot write /dev/full: No space left on device\n");
    }
}

TEST_F(Molconv, ItsOutputIsDrawnByMolray) {
    write("methanol.mol", molfile(2, mol_atom(-0.7, 0, 0, "C") + mol_atom(0.7, 0, 0, "O")));
    Outcome r = run(molconv("methanol.mol m.mol") + " && " + MOLRAY_EXE + " /Im.mol /Tm.tga /W8 /H6");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("The image scaling constant is calculated to be 4.285714\n"), std::string::npos);
    EXPECT_EQ(fs::file_size(path("m.tga")), 18u + 3u * 8u * 6u);
}
