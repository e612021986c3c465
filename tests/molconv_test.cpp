// molconv: its readers called directly, then the built program run in a
// scratch directory. Hand-written fixtures show one rule each, in the
// format's own column layout; the real files of tests/molconv (see its
// SOURCES.md) show that what people have is read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scene/elements.h"
#include "scene/scene.h"
#include "tests/molconv_support.h"

using namespace molconv;
using namespace molconv_tests;
namespace fs = std::filesystem;

namespace {

// The reader tests parse this text directly and the program tests convert it to water_records, so
// the two constants must change together: "0.117300" here is "0.1173" there, because records are
// written in the shortest form that reads back the same.
const char* const water_xyz =
    "3\n"
    "water, from a hand calculation\n"
    "O   0.000000   0.000000   0.117300\n"
    "H   0.000000   0.757200  -0.469200\n"
    "H   0.000000  -0.757200  -0.469200\n";

// A V2000 atom line: x, y, z in %10.4f, a blank, the symbol in columns 32-34.
std::string mol_atom(double x, double y, double z, const char* symbol) {
    // A line is 30 columns of coordinates, a blank, three of symbol and 35 of zeros, 69 in all, so
    // it fits with room to spare; snprintf would cut a longer one rather than write past the
    // buffer.
    char line[100];
    // Each coordinate must fit its ten columns or the symbol moves out of columns 32-34.
    // -1234.5678 is exactly ten characters wide, so it fills its field and touches the number
    // before it, a case the SDF test uses.
    std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0", x, y, z, symbol);
    return std::string(line) + "\n";
}

std::string molfile(int atoms, const std::string& atom_lines, const std::string& title = "methanol") {
    char counts[100];
    std::snprintf(counts, sizeof counts, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", atoms, 0);
    return title + "\n  hand-written\n\n" + std::string(counts) + atom_lines + "M  END\n";
}

}  // namespace

// Code 0 stands for a symbol that is not known. A symbol must match as a whole, so "C1" is 0 and
// not carbon, and "CA" is calcium here because the C-alpha reading belongs to atom names in a
// structure file, not to symbols. D and T count as hydrogen.
TEST(Elements, SymbolsInAnyCaseAndTheWholeTable) {
    struct Case {
        const char* symbol;
        int code;
    };
    const Case cases[] = {
        {"H", 1}, {"c", 6}, {"Cl", 17}, {"CL", 17}, {"cl", 17}, {"Fe", 26}, {"Og", 118},
        {"D", 1}, {"T", 1}, {"Xx", 0},  {"", 0},    {"CA", 20}, {"C1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(element_number(c.symbol), c.code);
    }
    EXPECT_EQ(element_symbol(26), "Fe");
    EXPECT_EQ(element_symbol(119), "?");
    // Going from number to symbol and back must return the same number for the whole table. For 1
    // this also holds that the symbol handed out reads back as 1, although D and T share that
    // number.
    for (int code = 1; code <= 118; ++code) EXPECT_EQ(element_number(element_symbol(code)), code);
}

// Only the last part of the path counts, so "dir.pdb/file" has no format, and a name that is
// nothing but an extension, such as ".xyz", has none either. A final .gz is taken off first and
// the extension before it decides: "1abc.cif.gz" is read as .cif, while "x.gz" leaves only "x" and
// gives nothing.
TEST(Formats, FromExtensionAndFromName) {
    struct Case {
        const char* name;
        std::optional<Format> format;
    };
    const Case cases[] = {
        {"water.xyz", Format::xyz},  {"DIR.X/1ABC.PDB", Format::pdb}, {"pdb1abc.ent", Format::pdb},
        {"a.mol", Format::mol},      {"lig.sdf", Format::mol},        {"notes.txt", std::nullopt},
        {"xyz", std::nullopt},       {"dir.pdb/file", std::nullopt},  {".xyz", std::nullopt},
        {"1abc.cif", Format::cif},   {"1ABC.mmCIF", Format::cif},     {"1abc.cif.gz", Format::cif},
        {"lib.SDF.GZ", Format::mol}, {"x.gz", std::nullopt},          {".gz", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(format_from_name(c.name), c.format);
    }
    // The words given to --format carry no dot, and the tests here hold that several of them share
    // one format: sdf is mol, ent is pdb, mmcif is cif. Compression is not a format, so "gz" alone
    // is refused.
    EXPECT_EQ(format_from_word("SDF"), Format::mol);
    EXPECT_EQ(format_from_word("ent"), Format::pdb);
    EXPECT_EQ(format_from_word("mmcif"), Format::cif);
    EXPECT_EQ(format_from_word("gz"), std::nullopt);
}

// The first half holds the plain form, the second the liberties that real files take. The y of the
// last hydrogen is negative, so a mixed-up order of the two hydrogens would show.
TEST(ReadXyz, WaterWithCrLfLabelsNumbersAndExtendedColumns) {
    auto r = read_one(water_xyz, Format::xyz);
    EXPECT_EQ(r.title, "water, from a hand calculation");
    ASSERT_EQ(r.atoms.size(), 3u);
    expect_atom(r.atoms[0], 8, 0, 0, 0.1173);
    expect_atom(r.atoms[2], 1, 0, -0.7572, -0.4692);

    // CR LF line ends, a label with a number, an atomic number, extra columns
    // (extended XYZ).
    r = read_one("2 \r\ncomment\r\nC12 1.5 -2 3e-1 0.1 0.2\r\n7\t+4\t5\t6\r\n", Format::xyz);
    // The count "2 " has a blank after it, the second atom is separated by tabs and has a signed
    // "+4". C12 is carbon with its number dropped, a bare 7 is nitrogen by its atomic number, and
    // the 0.1 and 0.2 after z are passed over.
    ASSERT_EQ(r.atoms.size(), 2u);
    expect_atom(r.atoms[0], 6, 1.5, -2, 0.3);
    expect_atom(r.atoms[1], 7, 4, 5, 6);
}

TEST(ReadXyz, EveryFrameIsARecordAndABadFrameOnlyItself) {
    // Frame 2 has a bad atom but its count is right, so frame 3 is still
    // found; blank lines after the last frame are no frame.
    const auto records =
        read_text("1\nfirst\nO 0 0 1\n2\nsecond\nQ 0 0 0\nH 1 1 1\n1\nthird\nS 9 9 9\n\n\n", Format::xyz);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].title, "first");
    expect_atom(records[0].atoms.at(0), 8, 0, 0, 1);
    ASSERT_TRUE(records[1].error);
    EXPECT_EQ(records[1].error->line, 6);
    EXPECT_EQ(records[1].error->reason, "unknown element 'Q'");
    // A record with an error holds no atoms, not even the good H that follows the bad line, so a
    // caller cannot write half a frame by mistake.
    EXPECT_TRUE(records[1].atoms.empty());
    EXPECT_EQ(records[2].title, "third");
    expect_atom(records[2].atoms.at(0), 16, 9, 9, 9);

    // A count that is no number ends the file: the next frame cannot be found.
    const auto cut = read_text("1\na\nO 0 0 0\nnot a count\n1\nb\nH 0 0 0\n", Format::xyz);
    // Two records come back, the good frame and the error; the frame titled "b" is not looked for,
    // since without a count nothing tells where it would begin.
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_FALSE(cut[0].error);
    ASSERT_TRUE(cut[1].error);
    EXPECT_EQ(cut[1].error->line, 4);
}

TEST(ReadXyz, SaysWhichLineAndWhy) {
    struct Case {
        const char* name;
        const char* text;
        int line;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", "", 1, "the file is empty"},
        {"no_count", "water\nO 0 0 0\n", 1, "expected the number of atoms, found 'water'"},
        {"zero", "0\nnothing\n", 1, "the atom count is 0"},
        {"no_comment", "1\n", 2, "the file ends before the comment line"},
        {"short", "3\nc\nO 0 0 0\nH 0 1 0\n", 5, "the file ends after 2 of 3 atoms"},
        {"element", "2\nc\nO 0 0 0\nXx 0 1 0\n", 4, "unknown element 'Xx'"},
        {"coordinate", "1\nc\nO 0 zero 0\n", 3, "x, y and z are not all numbers"},
        {"infinite", "1\nc\nO 0 inf 0\n", 3, "x, y and z are not all numbers"},
        {"missing_z", "1\nc\nO 0 0\n", 3, "expected x, y and z after the element"},
        {"blank_atom", "2\nc\nO 0 0 0\n\n", 4, "expected an atom, found an empty line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_refused(c.text, Format::xyz, c.line, c.reason);
    }
}

// In the PDB layout the element is right-aligned in the first two of the four name columns, so the
// place of the first letter tells " CA " (carbon, the C-alpha) from "CA  " (calcium). The element
// columns win where they are filled; the name decides where they are blank.
TEST(ReadStructure, ElementFromColumns77To78ElseFromTheAtomName) {
    const std::string text = "HEADER    TEST\n" +
                             pdb_line("ATOM", " CA ", ' ', 1.5, -2.25, 3, " C") +       // C-alpha, column says C
                             pdb_line("ATOM", " CB ", ' ', 7, 8, 9, "") +               // no column: carbon
                             pdb_line("ATOM", " OG1", ' ', 0, 0, 0, "") +               // oxygen
                             pdb_line("HETATM", "CA  ", ' ', 4, 5, 6, "CA", "CA", 2) +  // calcium
                             pdb_line("HETATM", "CA  ", ' ', 1, 2, 3, "", "CA", 3) +    // no column: calcium
                             pdb_line("HETATM", "FE  ", ' ', -100.125, -200.5, -300.75, "", "FE", 4) + "END\n";
    const auto r = read_one(text, Format::pdb);
    ASSERT_EQ(r.atoms.size(), 6u);
    // In the order of the text: the two carbons, the oxygen, calcium once from its column and once
    // from its name, and iron from its name.
    const int codes[] = {6, 6, 8, 20, 20, 26};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(r.atoms[i].code, codes[i]) << "atom " << i;
    expect_atom(r.atoms[0], 6, 1.5, -2.25, 3);
    // Columns that touch ("-100.125-200.500") are still three numbers.
    expect_atom(r.atoms[5], 26, -100.125, -200.5, -300.75);
}

// Of six atoms in the first model five are kept. The second OG falls out because it has a location
// label and its name was already seen in that residue. SD is labelled B but has no A before it, so
// it stays: the first location met is the one kept, whatever its letter.
TEST(ReadStructure, EveryModelAndTheFirstAtomOfEachNameAmongAlternates) {
    const std::string text = "MODEL        1\n" + pdb_line("ATOM", " N  ", ' ', 1, 0, 0, " N") +
                             pdb_line("ATOM", " OG ", 'A', 2, 0, 0, " O") +
                             pdb_line("ATOM", " OG ", 'B', 3, 0, 0, " O") +
                             pdb_line("ATOM", " SD ", 'B', 4, 0, 0, " S") +
                             // Converters name many atoms alike; without a
                             // location label every one of them stays.
                             pdb_line("HETATM", " C  ", ' ', 5, 0, 0, " C", "UNL", 2) +
                             pdb_line("HETATM", " C  ", ' ', 6, 0, 0, " C", "UNL", 2) + "ENDMDL\nMODEL        2\n" +
                             pdb_line("ATOM", " N  ", ' ', 9, 9, 9, " N") + "ENDMDL\n";
    const auto records = read_text(text, Format::pdb);
    ASSERT_EQ(records.size(), 2u);
    ASSERT_FALSE(records[0].error);
    ASSERT_EQ(records[0].atoms.size(), 5u);
    expect_atom(records[0].atoms[0], 7, 1, 0, 0);
    expect_atom(records[0].atoms[1], 8, 2, 0, 0);
    expect_atom(records[0].atoms[2], 16, 4, 0, 0);
    expect_atom(records[0].atoms[3], 6, 5, 0, 0);
    expect_atom(records[0].atoms[4], 6, 6, 0, 0);
    expect_atom(records[1].atoms.at(0), 7, 9, 9, 9);
    // Only the second OG is counted. The two atoms named C have no location label, so they are
    // neither dropped nor counted, and the note belongs to the model it happened in: the second
    // model has none.
    EXPECT_EQ(records[0].notes, std::vector<std::string>{"1 atom at alternate locations left out: of each atom the "
                                                         "first location is kept"});
    EXPECT_TRUE(records[1].notes.empty());
}

TEST(ReadStructure, FiltersCombineAndSayWhenNothingIsLeft) {
    const std::string text = pdb_line("ATOM", " N  ", ' ', 1, 0, 0, " N") +
                             pdb_line("ATOM", " H  ", ' ', 2, 0, 0, " H") +
                             pdb_line("HETATM", " O  ", ' ', 3, 0, 0, " O", "HOH", 2) +
                             pdb_line("HETATM", " C1 ", ' ', 4, 0, 0, " C", "GDP", 3) +
                             pdb_line("HETATM", " H1 ", ' ', 5, 0, 0, " H", "GDP", 3);
    // Each atom's x is its place in the text, 1 to 5, so the list returned says which atoms were
    // kept and in which order. The filter's values are, in order, the selection, the ligand names,
    // no water and no hydrogens. The at(0) throws when there is no record, which ends the test.
    const auto x_of = [&](const Filter& filter) {
        std::vector<double> xs;
        const auto records = read_structure(text, Format::pdb, "test", filter);
        for (const Atom& a : records.at(0).atoms) xs.push_back(a.x);
        return xs;
    };
    using V = std::vector<double>;
    // An empty filter keeps everything. In the lines that follow the filters narrow each other:
    // GDP without hydrogens leaves only atom 4, while two ligand names widen the choice to
    // residues of either name. The text has no MODEL line, and its atoms still answer to model 1.
    EXPECT_EQ(x_of({}), (V{1, 2, 3, 4, 5}));
    EXPECT_EQ(x_of({std::nullopt, {}, true, false}), (V{1, 2, 4, 5}));
    EXPECT_EQ(x_of({std::nullopt, {}, false, true}), (V{1, 3, 4}));
    EXPECT_EQ(x_of({std::nullopt, {"GDP"}, false, true}), (V{4}));
    EXPECT_EQ(x_of({std::nullopt, {"GDP", "HOH"}, false, false}), (V{3, 4, 5}));
    EXPECT_EQ(x_of({"/1/A/1-2", {}, true, false}), (V{1, 2}));
    EXPECT_EQ(x_of({"[C,N,O]", {}, false, false}), (V{1, 3, 4}));

    // pdb_line puts every atom into chain A, so chain B matches nothing. The result is one record
    // with an error, not an empty list, and the reason repeats just the options that were in use.
    const auto none = read_structure(text, Format::pdb, "test", {"/1/B", {}, true, false});
    ASSERT_EQ(none.size(), 1u);
    ASSERT_TRUE(none[0].error);
    // What the file holds, to choose from: the chains, and the residues that
    // are no amino acid, nucleotide or water.
    const std::string holds = "; the file holds chain A; residues other than amino acids, nucleotides and water: GDP";
    EXPECT_EQ(none[0].error->reason, "no atoms are left after --select '/1/B' --no-water" + holds);
    // A selection alone is a filter too.
    const auto unselected = read_structure(text, Format::pdb, "test", {"/1/B", {}, false, false});
    ASSERT_EQ(unselected.size(), 1u);
    ASSERT_TRUE(unselected[0].error);
    EXPECT_EQ(unselected[0].error->reason, "no atoms are left after --select '/1/B'" + holds);

    // The function returns the problem, so a false result means that the selection can be read.
    EXPECT_FALSE(selection_problem("/1/A/10-20"));
    EXPECT_TRUE(selection_problem("/1/["));
}

// A text without atoms still yields one record that carries the reason, so callers always have
// something to report. The reason differs by format: the PDB one speaks of records, the mmCIF one
// of the table.
TEST(ReadStructure, WhatCannotBeReadIsSaid) {
    auto r = read_text("HEADER    EMPTY\nEND\n", Format::pdb);
    ASSERT_TRUE(r.at(0).error);
    EXPECT_EQ(r[0].error->reason, "no ATOM or HETATM records");
    r = read_text("data_x\n_cell.length_a 10\n", Format::cif);
    ASSERT_TRUE(r.at(0).error);
    EXPECT_EQ(r[0].error->reason, "no atoms (no _atom_site table)");
    // gemmi's own words for a CIF it cannot parse.
    r = read_text("data_x\nloop_\n_atom_site.id\n'unclosed\n", Format::cif);
    ASSERT_EQ(r.size(), 1u);
    ASSERT_TRUE(r[0].error);
    EXPECT_FALSE(r[0].error->reason.empty());
}

// The three records test one thing each: touching columns, an error that does not stop the
// reading, and an R-group label that is no atom. The data item after the first M  END must be
// skipped up to its "$$$$".
TEST(ReadMolfile, FixedColumnsAndEverySdfRecord) {
    const std::string first = molfile(3, mol_atom(-0.7482, 0.0156, 0.0, "C") + mol_atom(0.6658, -0.1, 0.0, "O") +
                                             mol_atom(-1234.5678, -2345.6789, 1.5, "Cl"));
    // Record 2 is broken, record 3 is still read; the data items and the
    // blank line after the last "$$$$" are no record.
    const std::string sdf = first + "> <ID>\nfirst\n\n$$$$\n" + molfile(1, mol_atom(0, 0, 0, "Xx"), "broken") +
                            "$$$$\n" + molfile(2, mol_atom(9, 9, 9, "N") + mol_atom(1, 1, 1, "R#"), " third ") +
                            "$$$$\n\n";
    const auto records = read_text(sdf, Format::mol);
    ASSERT_EQ(records.size(), 3u);
    ASSERT_FALSE(records[0].error) << records[0].error->reason;
    EXPECT_EQ(records[0].title, "methanol");
    ASSERT_EQ(records[0].atoms.size(), 3u);
    expect_atom(records[0].atoms[0], 6, -0.7482, 0.0156, 0);
    expect_atom(records[0].atoms[1], 8, 0.6658, -0.1, 0);
    // The first two numbers stand in the text as "-1234.5678-2345.6789" with no blank between
    // them; splitting at blanks would give one word, so this passes only when the columns are cut
    // at ten characters.
    expect_atom(records[0].atoms[2], 17, -1234.5678, -2345.6789, 1.5);
    ASSERT_TRUE(records[1].error);
    EXPECT_EQ(records[1].title, "broken");
    // Record 1 is an eight-line molfile, three lines of data item and the "$$$$", twelve in all;
    // the atom is the fifth line of record 2, so 12 + 5 = 17.
    EXPECT_EQ(records[1].error->line, 17);  // the file's line, not the record's
    EXPECT_EQ(records[1].error->reason, "unknown element 'Xx' in columns 32-34");
    // The blanks around " third " in the title line are gone.
    EXPECT_EQ(records[2].title, "third");
    expect_atom(records[2].atoms.at(0), 7, 9, 9, 9);
    // An R-group label is no atom: left out, and said.
    EXPECT_FALSE(records[2].error);
    EXPECT_EQ(records[2].atoms.size(), 1u);
    ASSERT_TRUE(records[2].left_out);
    EXPECT_EQ(records[2].left_out->line, 25);  // 12 + 7 lines before, then 3 header, counts, N
    EXPECT_EQ(records[2].left_out_count, 1u);
}

// The old-style counts line says 0 atoms, as V3000 files have it, and the number comes from the
// COUNTS line instead. COUNTS also says 2 bonds while the block holds one, and the reading still
// succeeds: the bonds are not checked.
TEST(ReadMolfile, V3000WithContinuedLines) {
    const std::string v3000 =
        "ethanol\n  hand-written\n\n  0  0  0     0  0            999 V3000\n"
        "M  V30 BEGIN CTAB\n"
        "M  V30 COUNTS 3 2 0 0 0\n"
        "M  V30 BEGIN ATOM\n"
        "M  V30 1 C -1.25 0.5 0 0\n"
        "M  V30 2 C 0.25 -\n"  // continued on the next line
        "M  V30 0.5 1e-1 0 CHG=0\n"
        "M  V30 3 Cl 1000.125 -2000.5 3 0\n"
        "M  V30 END ATOM\n"
        "M  V30 BEGIN BOND\nM  V30 1 1 1 2\nM  V30 END BOND\n"
        "M  V30 END CTAB\nM  END\n";
    const auto r = read_one(v3000, Format::mol);
    EXPECT_EQ(r.title, "ethanol");
    ASSERT_EQ(r.atoms.size(), 3u);
    expect_atom(r.atoms[0], 6, -1.25, 0.5, 0);
    // The line that ends in "-" is joined with the next one after that one's own "M  V30 " is
    // removed, giving "2 C 0.25 0.5 1e-1 0 CHG=0". Left in place, the prefix would stand where y
    // is expected.
    expect_atom(r.atoms[1], 6, 0.25, 0.5, 0.1);
    expect_atom(r.atoms[2], 17, 1000.125, -2000.5, 3);
}

TEST(ReadMolfile, SaysWhichLineAndWhy) {
    const std::string v3000_head = "n\np\nc\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\n";
    struct Case {
        const char* name;
        std::string text;
        int line;
        const char* reason;
    };
    const Case cases[] = {
        {"header", "name\nprogram\n", 3, "the file ends within the three header lines"},
        {"counts", "name\nprogram\ncomment\n", 4, "the file ends before the counts line"},
        {"count", "n\np\nc\n  x  0  0  0  0  0  0  0  0  0999 V2000\n", 4,
         "the atom count in columns 1-3 of the counts line is not a number"},
        {"zero", "n\np\nc\n  0  0  0  0  0  0  0  0  0  0999 V2000\n", 4, "the atom count is 0"},
        {"atoms_short", "n\np\nc\n  2  0\n" + mol_atom(0, 0, 0, "C"), 6, "the file ends after 1 of 2 atoms"},
        {"symbol", molfile(1, mol_atom(0, 0, 0, "Xx")), 5, "unknown element 'Xx' in columns 32-34"},
        {"number", molfile(1, "    0.0000    abcdef    0.0000 C   0  0\n"), 5,
         "the coordinates in columns 1-30 are not numbers"},
        {"line_short", molfile(1, "0 0 0 C\n"), 5, "the atom line ends before its element symbol (columns 32-34)"},
        {"v3000_count", v3000_head + "M  V30 COUNTS x 0 0 0 0\n", 6,
         "the atom count of the COUNTS line is not a number"},
        {"v3000_zero", v3000_head + "M  V30 COUNTS 0 0 0 0 0\n", 6, "the atom count is 0"},
        {"v3000_fewer",
         v3000_head + "M  V30 COUNTS 2 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 END ATOM\n", 9,
         "the atom block holds 1 atoms, the COUNTS line says 2"},
        {"v3000_element", v3000_head + "M  V30 COUNTS 1 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 [C,N] 0 0 0 0\n", 8,
         "unknown element '[C,N]'"},
        {"v3000_number", v3000_head + "M  V30 COUNTS 1 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 x 0 0\n", 8,
         "x, y and z are not all numbers"},
        {"v3000_no_atoms", v3000_head + "M  V30 COUNTS 1 0 0 0 0\nM  V30 END CTAB\nM  END\n", 8,
         "no atom block (M  V30 BEGIN ATOM) in the V3000 connection table"},
        {"v3000_unended", v3000_head + "M  V30 COUNTS 1 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\n", 9,
         "the atom block has no END ATOM line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_refused(c.text, Format::mol, c.line, c.reason);
    }
}

// The bytes of a file as TextInput reads them, or why it cannot.
std::string through_text_input(const std::string& bytes, std::uint64_t limit = 1u << 30) {
    // The process number in the name keeps test programs that run at the same time from writing
    // each other's file. The file is removed at the end of each call, so one name is enough within
    // a process.
    const std::string name = (fs::temp_directory_path() / ("molconv_input_" + std::to_string(getpid()))).string();
    // The stream is a temporary object that ends with this statement, so the bytes are written out
    // and the file closed before TextInput opens it.
    std::ofstream(name, std::ios::binary) << bytes;
    TextInput in;
    EXPECT_FALSE(in.open(name));
    std::string out;
    try {
        // The limit counts the bytes after unpacking, not those of the file on disk. A reading
        // that fails is turned into a text beginning "error: ", so the tests can compare results
        // and failures alike.
        out = in.rest(limit);
    } catch (const InputError& error) {
        out = std::string("error: ") + error.what();
    }
    fs::remove(name);
    return out;
}

// The checks run on a real compressed file, with its own unpacked text as the measure. Text that
// does not begin with gzip's two marks, 1f 8b, passes unchanged, even when it is the single byte
// 1f, which is only half of the mark.
TEST(Gzip, MembersOneAfterTheOtherDamageAndCuts) {
    std::ifstream in(std::string(MOLCONV_FIXTURES) + "/3al1.pdb.gz", std::ios::binary);
    const std::string packed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string text = through_text_input(packed);
    EXPECT_EQ(text.substr(0, 6), "HEADER");
    EXPECT_EQ(through_text_input("HEADER\x1f"), "HEADER\x1f");  // not gzip: as it is
    EXPECT_EQ(through_text_input("\x1f"), "\x1f");
    EXPECT_EQ(through_text_input(packed + packed), text + text);  // as `cat a.gz a.gz` makes it

    std::string damaged = packed;
    // Exclusive-or with a value that is not zero always changes the byte, whatever it was, so the
    // data is surely damaged.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
    // Only the first 36 characters are compared, up to "damage": what zlib says in the brackets
    // after it depends on where the damage strikes.
    EXPECT_EQ(through_text_input(damaged).substr(0, 36), "error: the compressed data is damage");
    // zlib's own words, without its name for the file.
    EXPECT_EQ(through_text_input(packed + "\x1f\x8bxx"),
              "error: the compressed data is damaged (unknown compression method)");
    // A gzip member ends with a four-byte checksum and a four-byte length. Cutting four bytes
    // removes only the length, so the text itself is all there, and the reading must still fail.
    EXPECT_EQ(through_text_input(packed.substr(0, packed.size() - 4)), "error: the compressed data ends too early");
    // The limit itself is still allowed: exactly as many bytes as the text has pass, and one fewer
    // is refused with that number in the message.
    EXPECT_EQ(through_text_input(packed, text.size()), text);
    EXPECT_EQ(through_text_input(packed, text.size() - 1),
              "error: the file holds more than " + std::to_string(text.size() - 1) +
                  " bytes, the most read of an mmCIF file (--max-input-size=BYTES changes it)");
}

TEST(TextInput, LinesOfAtMostOneMebibyteCountedFromOne) {
    const std::string longest(TextInput::longest_line, 'x');
    TextInput in;
    // The lines are "a" with its CR, an empty one, "b", one of exactly the greatest length and one
    // a byte longer. The last is never reached, because the fifth throws.
    in.use_text("a\r\n\nb\n" + longest + "\n" + longest + "y\nlast");
    std::string line;
    bool ended = false;
    // raw_line leaves the CR in place and reports through its second argument whether a line end
    // was found; line() is the form the rest of this test uses. Both advance the same counter,
    // which is why the number is 4 after one raw_line and three line calls.
    ASSERT_TRUE(in.raw_line(line, ended));
    EXPECT_EQ(line, "a\r");
    EXPECT_TRUE(ended);
    ASSERT_TRUE(in.line(line));
    EXPECT_EQ(line, "");
    ASSERT_TRUE(in.line(line));
    EXPECT_EQ(line, "b");
    ASSERT_TRUE(in.line(line));
    // The line end is not part of the length: 1048576 characters and then a newline are still
    // accepted.
    EXPECT_EQ(line.size(), TextInput::longest_line);
    EXPECT_EQ(in.number(), 4);
    try {
        in.line(line);
        ADD_FAILURE() << "a line one byte too long was read";
    } catch (const InputError& error) {
        // The number in the error is that of the overlong line itself, one more than the last line
        // that was read.
        EXPECT_EQ(error.line, 5);
        EXPECT_STREQ(error.what(), "the line is longer than 1 MiB (1048576 bytes), which no molecule file's is");
    }
    TextInput end;
    end.use_text("x\nlast");
    ASSERT_TRUE(end.line(line));
    ASSERT_TRUE(end.raw_line(line, ended));
    EXPECT_EQ(line, "last");
    // A last line without a newline is a line like any other; only the flag tells that its end is
    // not there. The call after it returns false and leaves the number at 2, so an error found at
    // the end can still name a real line.
    EXPECT_FALSE(ended);
    EXPECT_FALSE(end.line(line));
    EXPECT_EQ(end.number(), 2);
}

TEST(FileNames, TitlesThatAreSafeAsTheyAre) {
    struct Case {
        const char* title;
        std::optional<std::string> name;
    };
    // Blanks are trimmed at the ends, but one inside refuses the title. A slash would lead out of
    // the folder, a leading dot would hide the file, and a leading "-" would be taken for an
    // option by other commands. Bytes outside ASCII are refused as well.
    const Case cases[] = {
        {"MFCD02681585", "MFCD02681585"},
        {" aspirin ", "aspirin"},
        {"L-alanine_2+", "L-alanine_2+"},
        {"a b", std::nullopt},
        {"../etc", std::nullopt},
        {"a/b", std::nullopt},
        {".hidden", std::nullopt},
        {"-rf", std::nullopt},
        {"", std::nullopt},
        {"caf\xc3\xa9", std::nullopt},
        {"x*", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(safe_file_name(c.title), c.name);
    }
    // A hundred characters is the greatest length, and one more gives no name at all: the title is
    // not shortened, since two long titles could then become the same name.
    EXPECT_EQ(safe_file_name(std::string(100, 'a')), std::string(100, 'a'));
    EXPECT_EQ(safe_file_name(std::string(101, 'a')), std::nullopt);
}

TEST(Centre, MeanOfCentresToTheOriginRoundedToAMillionth) {
    // The centre is the plain mean (2, 15, -3), so the atoms land at -1 and 1, at -5 and 5, and
    // both at 0.
    std::vector<Atom> atoms = {{6, 1, 10, -3}, {6, 3, 20, -3}};
    centre_on_centroid(atoms);
    expect_atom(atoms[0], 6, -1, -5, 0);
    expect_atom(atoms[1], 6, 1, 5, 0);
    // expect_atom cannot see this, because 0 and -0 compare as equal; the sign has to be asked for
    // by itself.
    EXPECT_FALSE(std::signbit(atoms[0].z));  // written "0", not "-0"

    // 0.1 + 0.2 is not 0.3 in binary; the records still read as decimals.
    atoms = {{1, 0.1, 0, 0}, {1, 0.2, 0, 0}, {1, 0.3, 0, 0}};
    // The mean is 0.2 and the atoms move to -0.1, 0 and 0.1. Without the rounding the last binary
    // digits of the subtraction would be written out, since format_record prints as many digits as
    // it takes to read the same number back.
    centre_on_centroid(atoms);
    EXPECT_EQ(format_record(atoms[0]), "1 -0.1 0 0\n");
    EXPECT_EQ(format_record(atoms[2]), "1 0.1 0 0\n");
}

// The third case is the reason for the rule: 0.1 + 0.2 is not the double nearest to 0.3, so all
// its 17 digits are written, while 1.5 needs only two. Very small numbers take an exponent of at
// least two digits.
TEST(Records, ShortestFormThatReadsBackTheSame) {
    EXPECT_EQ(format_record({6, 1.5, -0.25, 2}), "6 1.5 -0.25 2\n");
    EXPECT_EQ(format_record({8, 0.1173, -1234.5678, 1e-7}), "8 0.1173 -1234.5678 1e-07\n");
    EXPECT_EQ(format_record({118, 0.1 + 0.2, 0, 0}), "118 0.30000000000000004 0 0\n");
}

TEST(Warnings, TooManyAtomsUnknownElementsAndOffCentre) {
    // The mean of the three atoms lies about 0.27 from the origin in z, and that is not enough for
    // a warning.
    EXPECT_TRUE(drawing_warnings(read_one(water_xyz, Format::xyz).atoms).empty());

    // One atom more than molray draws. Moving one of them to x = 1 shifts the centre by 1/201,
    // about 0.005, so the warning about the centre does not join the three expected.
    std::vector<Atom> atoms(201, Atom{6, 0, 0, 0});
    atoms[0].x = 1;
    atoms[5].code = 17;
    atoms[6].code = 17;
    atoms[7].code = 26;
    auto w = drawing_warnings(atoms);
    // One warning for the count and one for each element that molray does not draw, in the order
    // chlorine, iron; the two chlorines share theirs.
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0], "the molecule has 201 atoms; molray draws only the first 200 (molray --atoms=201 draws them all)");
    EXPECT_EQ(w[1],
              "2 atoms of Cl (17): molray has no radius or colour for it and draws it with radius 0, "
              "so it does not show (molray --elements gives it one)");
    // Iron comes once, so the wording must change to the singular; the rest of the sentence is the
    // same as the one checked in full above.
    EXPECT_EQ(w[2].substr(0, 9), "1 atom of");

    // A small molecule 90 units from the origin, as in many PDB files.
    atoms = {{6, 90, 0, 0}, {6, 91, 0, 0}};
    w = drawing_warnings(atoms);
    ASSERT_EQ(w.size(), 1u);
    // The distance is that of the mean of the atoms, (90 + 91) / 2 = 90.5, and after centring the
    // same atoms give no warning.
    EXPECT_EQ(w[0],
              "the molecule's centre lies 90.5 from the origin, which molray scales and turns it about, "
              "so it is drawn off the image centre; --centre moves it there");
    centre_on_centroid(atoms);
    EXPECT_TRUE(drawing_warnings(atoms).empty());
}

// molconv is a program of its own and keeps molray's defaults as numbers;
// molray's tables say what they are.
TEST(Warnings, AreMolraysOwnDefaults) {
    // This call comes before any of molray's tables are read. A failure below means that molray's
    // defaults and the numbers molconv keeps have come apart, and that molconv's need changing.
    molray::load_scene_defaults();
    EXPECT_EQ(molray_atoms_drawn, static_cast<std::size_t>(molray::max_atoms));
    std::vector<int> drawn;
    for (const molray::Element& element : molray::elements) drawn.push_back(element.code);
    // The comparison is of whole lists, so the order of the elements must agree and not only which
    // of them there are.
    EXPECT_EQ(drawn, std::vector<int>(molray_elements_drawn.begin(), molray_elements_drawn.end()));
    // gemmi's symbols, which molconv reads and names elements by, are molray's.
    for (int code = 1; code <= 118; ++code) {
        EXPECT_EQ(element_symbol(code), molray::element_symbols[static_cast<std::size_t>(code)]) << code;
    }
}

// ---- The program itself ------------------------------------------------

namespace {

const char* const water_records = "8 0 0 0.1173\n1 0 0.7572 -0.4692\n1 0 -0.7572 -0.4692\n";
// Bad usage prints this after its message on standard error; --help prints it first on standard
// output. The comparisons are exact, so a change to either line in the program must be made here
// too.
const char* const usage = "usage: molconv [options] INPUT [OUTPUT]\n       molconv [options] --split DIR INPUT\n";

}  // namespace

TEST_F(Molconv, RecordsToStandardOutputOrToTheOutputFile) {
    write("water.xyz", water_xyz);
    Outcome r = run(molconv("water.xyz"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, water_records);
    // What the run has to say goes to standard error, so standard output holds nothing but records
    // and can be passed on to another program.
    EXPECT_EQ(r.err, "molconv: 3 atoms read from water.xyz\n");

    r = run(molconv("water.xyz water.mol"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(slurp(path("water.mol")), water_records);
    // Written beside itself and renamed: nothing else is left in the folder.
    EXPECT_EQ(listing(), (std::vector<std::string>{"water.mol", "water.xyz"}));

    // A link to the output stays a link; the file it names is replaced.
    write("old.mol", "6 0 0 0\n");
    // The target is a relative name, which is looked up in the folder of the link. Renaming a
    // finished file onto link.mol itself would put a plain file in the link's place and leave
    // old.mol as it was, and the checks below would find that.
    fs::create_symlink("old.mol", path("link.mol"));
    r = run(molconv("water.xyz link.mol"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(path("link.mol")));
    EXPECT_EQ(slurp(path("old.mol")), water_records);

    // The named format wins over the extension; - is standard input.
    write("water.txt", water_xyz);
    EXPECT_EQ(records("--format xyz water.txt"), water_records);
    // The first "-" is the input and the second the output. The redirection inside the command
    // takes the place of the /dev/null that run() gives by default, and standard input has no
    // extension, so the format must be named.
    r = run(molconv("-f xyz - - <water.xyz"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, water_records);
    EXPECT_EQ(r.err, "molconv: 3 atoms read from standard input\n");
}

TEST_F(Molconv, CentreAndWarnings) {
    // The same two atoms, 90.5 from the origin on average, serve both runs: the first must give
    // the warnings and leave the coordinates alone, the second must move them.
    write("far.pdb", pdb_line("HETATM", "CL  ", ' ', 90, 0, 0, "CL", "CL", 1) +
                         pdb_line("HETATM", " C  ", ' ', 91, 0, 0, "C", "UNL", 2));
    Outcome r = run(molconv("far.pdb"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "17 90 0 0\n6 91 0 0\n");
    EXPECT_NE(r.err.find("molconv: warning: 1 atom of Cl (17): molray has no radius or colour"), std::string::npos);
    EXPECT_NE(r.err.find("molconv: warning: the molecule's centre lies 90.5 from the origin"), std::string::npos);

    r = run(molconv("--centre far.pdb"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "17 -0.5 0 0\n6 0.5 0 0\n");
    // The centre is now at the origin, so that warning must be gone.
    EXPECT_EQ(r.err.find("centre lies"), std::string::npos);
}

TEST_F(Molconv, HelpAndBadUsageExitTwo) {
    // Asked for, the help is a success and goes to standard output; the same two lines after a
    // mistake go to standard error with status 2. Only the beginning is compared, since the help
    // goes on after it.
    Outcome r = run(molconv("--help"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, std::strlen(usage)), usage);
    EXPECT_EQ(r.err, "");

    write("water.xyz", water_xyz);
    write("notes.txt", "a shopping list\nbread\n");
    struct Case {
        const char* args;
        const char* message;
    };
    // All of these must be found from the arguments alone. missing.txt and a.sdf do not exist, and
    // the complaint is still about the format and not about opening the file. The input under a
    // second name, ./water.xyz, has to be recognised as the same file, or writing the output would
    // destroy it.
    const Case cases[] = {
        {"", "molconv: no input file\n"},
        {"--frobnicate water.xyz", "molconv: unknown option --frobnicate\n"},
        {"water.xyz a.mol b.mol", "molconv: too many file names: b.mol\n"},
        {"notes.txt",
         "molconv: cannot tell the format of notes.txt from its extension (.xyz, .pdb, .ent, .cif, "
         ".mmcif, .mol, .sdf, .pqr, .pdbqt, .mol2, .gro); name it with --format\n"},
        {"missing.txt",
         "molconv: cannot tell the format of missing.txt from its extension (.xyz, .pdb, .ent, .cif, "
         ".mmcif, .mol, .sdf, .pqr, .pdbqt, .mol2, .gro); name it with --format\n"},
        {"--format=png water.xyz", "molconv: unknown format 'png' (use xyz, pdb, cif, mol, pqr, pdbqt, mol2 or gro)\n"},
        {"water.xyz -f", "molconv: -f needs a format: xyz, pdb, cif, mol, pqr, pdbqt, mol2 or gro\n"},
        {"- ", "molconv: standard input needs --format (xyz, pdb, cif, mol, pqr, pdbqt, mol2 or gro)\n"},
        {"water.xyz ./water.xyz", "molconv: the output file ./water.xyz is also the input file\n"},
        {"--record 0 water.xyz", "molconv: --record needs a number from 1, not '0'\n"},
        {"--record=2x water.xyz", "molconv: --record needs a number from 1, not '2x'\n"},
        {"--split out water.xyz a.mol", "molconv: --split writes into its folder: give no OUTPUT\n"},
        {"--split out --record 2 water.xyz", "molconv: --split writes every record: --record cannot go with it\n"},
        {"--select '/1/[' water.xyz",
         "molconv: cannot read the selection '/1/[': Invalid selection syntax in a list near \"[\": /1/[\n"},
        {"--ligand GDP water.xyz",
         "molconv: --select, --ligand and --no-water need a file of residues and chains (PDB, mmCIF, PQR, PDBQT, "
         "GRO); water.xyz is read as XYZ\n"},
        {"--no-water a.sdf",
         "molconv: --select, --ligand and --no-water need a file of residues and chains (PDB, mmCIF, PQR, PDBQT, "
         "GRO); a.sdf is read as an MDL molfile/SDF\n"},
        {"--colour=chain water.xyz x.mol",
         "molconv: --colour by chain, residue or ligand and --colour-select need a file of residues and chains "
         "(PDB, mmCIF, PQR, PDBQT, GRO); water.xyz is read as XYZ\n"},
        {"--colour=chain water.xyz",
         "molconv: --colour writes its element table beside OUTPUT: give OUTPUT, or "
         "--colour-table=FILE\n"},
        {"--colour=atom water.xyz x.mol",
         "molconv: --colour needs one of chain, residue, ligand or element, not 'atom'\n"},
        {"--colour-select=/*/A:mauve water.xyz x.mol",
         "molconv: unknown colour 'mauve' (green, cyan, magenta, orange, slate, salmon, lime, teal, pink, wheat, "
         "violet, olive, red, blue, yellow, white, grey, black, #rrggbb, or R,G,B from 0 to 1)\n"},
        {"--colour-select=/*/A water.xyz x.mol",
         "molconv: --colour-select needs a selection and a colour, such as '/*/*/(GDP):green'\n"},
        {"--colour=chain --split out water.xyz",
         "molconv: --colour writes one element table for one molecule file: --split cannot go with it\n"},
        {"--colour-table=t.dat water.xyz x.mol",
         "molconv: --colour-table names the table of --colour or --colour-select: give one of them\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        r = run(molconv(c.args));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // The whole of standard error is compared: one message and then the usage, with no second
        // complaint about the same arguments.
        EXPECT_EQ(r.err, std::string(c.message) + usage);
    }
    // After every case the input is unchanged and the folder holds only the two files written
    // above, so none of the runs began an output file or made the folder "out" before it noticed
    // the mistake.
    EXPECT_EQ(slurp(path("water.xyz")), water_xyz);
    EXPECT_EQ(listing(), (std::vector<std::string>{"notes.txt", "water.xyz"}));
}

TEST_F(Molconv, UnreadableInputExitsOneAndWritesNothing) {
    write("broken.xyz", "2\ncomment\nO 0 0 0\nQ 1 1 1\n");
    Outcome r = run(molconv("broken.xyz broken.mol"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Where the line is known the message has the form name:line: reason. Faults of the file as a
    // whole, such as one that cannot be opened or has no atoms, leave the line out, as the cases
    // below show.
    EXPECT_EQ(r.err, "molconv: broken.xyz:4: unknown element 'Q'\n");
    EXPECT_FALSE(fs::exists(path("broken.mol")));

    r = run(molconv("missing.pdb"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molconv: cannot open missing.pdb: No such file or directory\n");

    write("empty.pdb", "HEADER\nEND\n");
    r = run(molconv("empty.pdb"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molconv: empty.pdb: no ATOM or HETATM records\n");

    // On Linux a directory can be opened for reading and only the read itself fails, so it needs a
    // message of its own. The name ends in .xyz to get past the check of the extension.
    fs::create_directory(path("dir.xyz"));
    r = run(molconv("dir.xyz"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molconv: cannot read dir.xyz: it is a directory\n");

    // Cut short: gzip's own check finds it, and nothing is written.
    const std::string packed = slurp(fixture("3al1.pdb.gz"));
    write("cut.pdb.gz", packed.substr(0, packed.size() / 2));
    r = run(molconv("cut.pdb.gz cut.mol"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molconv: cut.pdb.gz: the compressed data ends too early\n");
    EXPECT_FALSE(fs::exists(path("cut.mol")));
}

TEST_F(Molconv, OutputThatCannotBeWrittenExitsOne) {
    write("water.xyz", water_xyz);
    Outcome r = run(molconv("water.xyz no/such/dir.mol"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molconv: cannot write no/such/dir.mol: No such file or directory\n");
    // On Linux every write to /dev/full fails as on a full disk, so this reaches the failure that
    // comes after the file was opened. Systems that have no such device skip the check.
    if (fs::exists("/dev/full")) {
        r = run(molconv("water.xyz /dev/full"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "molconv: cannot write /dev/full: No space left on device\n");
    }
}

TEST_F(Molconv, ItsOutputIsDrawnByMolray) {
    write("methanol.mol", molfile(2, mol_atom(-0.7, 0, 0, "C") + mol_atom(0.7, 0, 0, "O")));
    // The && lets molray start only when molconv succeeded, and the status is then molray's, so
    // one check covers both programs.
    Outcome r = run(molconv("methanol.mol m.mol") + " && " + MOLRAY_EXE + " /Im.mol /Tm.tga /W8 /H6");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("The image scaling constant is calculated to be 4.285714\n"), std::string::npos);
    // A TGA file has an 18-byte header and here three bytes for each of the 8 by 6 pixels: 18 +
    // 144 = 162.
    EXPECT_EQ(fs::file_size(path("m.tga")), 18u + 3u * 8u * 6u);
}

// ---- Real files of the Debian archive (tests/molconv/SOURCES.md) ----------

TEST_F(Molconv, RealFilesInEveryFormat) {
    // Atoms as their files' own lines give them.
    const std::string tiny = records(fixture("tiny.pdb"));
    // The counts and first lines are fixed numbers taken from the files, so a fault that struck
    // every format in the same way would still be found; the comparisons between formats further
    // down could not see it.
    EXPECT_EQ(lines_in(tiny), 37u);
    EXPECT_EQ(tiny.substr(0, tiny.find('\n') + 1), "6 22.336 25.3 48.803\n");
    EXPECT_NE(tiny.find("\n8 21.179 27.898 50.032\n"), std::string::npos);  // the water's oxygen

    const std::string small = records(fixture("small01.mol"));
    EXPECT_EQ(lines_in(small), 36u);
    EXPECT_EQ(small.substr(0, small.find('\n') + 1), "6 -3.6244 -0.5394 -0.6837\n");

    EXPECT_EQ(records(fixture("opls_structure_ext.xyz")),
              "8 0.80383462 0.61006197 1.47212225\n6 -0.29374898 -0.46714005 -0.2760895\n"
              "1 0.25284305 -0.79658554 -1.16113002\n");

    // The same molecule in two forms gives the same records.
    EXPECT_EQ(records(fixture("tiny.cif")), tiny);
    EXPECT_EQ(records(fixture("small01-v3000.mol")), small);
    // The pairs are one structure in mmCIF and in PDB form. Running every kind of filter on both
    // holds that chains, residue numbers and names mean the same in either, not only that the
    // coordinates agree.
    for (const char* args : {"", "--no-water --no-hydrogens", "--ligand MPD --ligand ACE", "--select /1/B/205-210"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(records(std::string(args) + " " + fixture("3al1.cif.gz")),
                  records(std::string(args) + " " + fixture("3al1.pdb.gz")));
    }
    // The XYZ file keeps the decimals of the SD file, so its records must be identical; the PDB
    // file can only be compared within its rounding.
    for (const char* k : {"1", "2", "3"}) {
        SCOPED_TRACE(k);
        const std::string sdf = records(std::string("--record ") + k + " " + fixture("ligs3d.sdf"));
        EXPECT_EQ(records(std::string("--record ") + k + " " + fixture("ligs3d-3.xyz")), sdf);
        // The PDB form has three decimals: the same atoms, rounded.
        std::istringstream a(sdf), b(records(std::string("--record ") + k + " " + fixture("ligs3d-3.pdb")));
        int ca = 0, cb = 0;
        double xa = 0, ya = 0, za = 0, xb = 0, yb = 0, zb = 0;
        std::size_t atoms = 0;
        // Both outputs are walked together, number by number. The assertion inside stops at once
        // if the PDB form runs out first.
        while (a >> ca >> xa >> ya >> za) {
            ASSERT_TRUE(b >> cb >> xb >> yb >> zb);
            EXPECT_EQ(ca, cb);
            EXPECT_NEAR(xa, xb, 0.0005 + 1e-9);  // half the last place, and a rounding
            EXPECT_NEAR(ya, yb, 0.0005 + 1e-9);  // half the last place, and a rounding
            EXPECT_NEAR(za, zb, 0.0005 + 1e-9);  // half the last place, and a rounding
            ++atoms;
        }
        // Nothing may be left in the PDB form when the SDF form has ended, or it would hold more
        // atoms.
        EXPECT_FALSE(b >> cb);
        // Without this a pair of empty outputs would pass, since the loop would not run at all.
        EXPECT_GT(atoms, 30u);
    }
}

TEST_F(Molconv, CompressedInputWhateverItsName) {
    const std::string expected = records(fixture("3al1.pdb.gz"));
    EXPECT_EQ(lines_in(expected), 491u);
    // The new name tells neither the format nor the compression: the format has to be given, and
    // the gzip is recognised by its first bytes. Standard input, which has no name to go by, must
    // give the same.
    fs::copy_file(fixture("3al1.pdb.gz"), path("structure.data"));
    EXPECT_EQ(records("-f pdb structure.data"), expected);
    Outcome r = run(molconv("-f pdb - <structure.data"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected);
}

TEST_F(Molconv, RecordNoteAndChoice) {
    // Without --record the first of several records is written and a note says so. With --record
    // the choice was made by the user, so the second run must be silent about it.
    Outcome r = run(molconv(fixture("ligs3d.sdf") + " first.mol"));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("molconv: note: " + fixture("ligs3d.sdf") +
                         " has 10 records; this is the first (--record N picks another, --split DIR writes each to "
                         "its own file)\n"),
              std::string::npos);
    EXPECT_NE(r.err.find("molconv: 36 atoms read from " + fixture("ligs3d.sdf") + " (record 1 of 10)\n"),
              std::string::npos);

    // The number 10 is the last record and is allowed; 11 is one past it and fails without writing
    // a file. Counting starts from 1.
    r = run(molconv("--record 10 " + fixture("ligs3d.sdf")));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.find("note"), std::string::npos);
    EXPECT_EQ(lines_in(r.out), 31u);

    r = run(molconv("--record 11 " + fixture("ligs3d.sdf") + " eleven.mol"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molconv: " + fixture("ligs3d.sdf") + " has 10 records; there is no record 11\n");
    // The message uses the word of the format: a PDB file has models where an SD file has records.
    r = run(molconv("--record 4 " + fixture("ligs3d-3.pdb")));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molconv: " + fixture("ligs3d-3.pdb") + " has 3 models; there is no model 4\n");
    EXPECT_FALSE(fs::exists(path("eleven.mol")));
}

TEST_F(Molconv, SelectionsThatLeaveNothingAreAnError) {
    // The message names the chains that do exist and says outright when there is no ligand to
    // choose, so a mistyped name can be put right without opening the file.
    Outcome r = run(molconv("--ligand XYZ " + fixture("tiny.pdb") + " none.mol"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molconv: " + fixture("tiny.pdb") +
                         ": no atoms are left after --ligand XYZ; the file holds chains C and E; no residues other "
                         "than amino acids, nucleotides and water\n");
    EXPECT_FALSE(fs::exists(path("none.mol")));

    // The three filters work together on a single residue, and the count is that of its heavy
    // atoms alone.
    r = run(molconv("--select /1/C/9 --no-hydrogens --no-water " + fixture("tiny.pdb")));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_in(r.out), 6u);  // serine's N CA CB OG C O

    // Hydrogens go from any format.
    const std::string heavy = records("--no-hydrogens " + fixture("small01.mol"));
    // The search needs a line end before the "1 ", so it cannot see a hydrogen on the very first
    // line; the count below covers that.
    EXPECT_EQ(heavy.find("\n1 "), std::string::npos);
    EXPECT_EQ(lines_in(heavy), 36u - 20u);  // the molfile has 14 C, 2 O and 20 H
    // Every atom here is a hydrogen, so the filter leaves nothing, which is an error in XYZ as it
    // is in PDB. There are no chains or residues in such a file, and the message lists none.
    write("h2.xyz", "2\nhydrogen\nH 0 0 0\nH 0 0 0.74\n");
    r = run(molconv("--no-hydrogens h2.xyz"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molconv: h2.xyz: no atoms are left after --no-hydrogens\n");
}

TEST_F(Molconv, SplitWritesEveryRecordAndNamesEachFile) {
    const std::string library = fixture("ligs3d.sdf");
    const Outcome r = run(molconv("--split lib " + library));
    EXPECT_EQ(r.status, 0) << r.err;
    // The titles in the order of the file. Each is fit to be a file name and none comes twice, so
    // no number is needed in any of the names.
    const char* const titles[] = {"MFCD02681585", "MFCD01567969", "MFCD00023789", "MFCD02579443", "MFCD02579410",
                                  "MFCD02579135", "MFCD02681468", "MFCD00141070", "MFCD02983625", "MFCD00115818"};
    std::string expected_out;
    for (const char* title : titles) expected_out += std::string("lib/") + title + ".mol\n";
    // Standard output lists the files written, one to a line and in the order of the records; the
    // summary goes to standard error.
    EXPECT_EQ(r.out, expected_out);
    EXPECT_NE(r.err.find("molconv: 10 of 10 records of " + library + " written to lib\n"), std::string::npos);
    EXPECT_EQ(listing("lib").size(), 10u);  // no temporary file left
    // Record k is titles[k - 1]. Each file must equal what --record gives for the same number, so
    // the two ways through the program cannot drift apart.
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(slurp(path(std::string("lib/") + titles[k - 1] + ".mol")),
                  records("--record " + std::to_string(k) + " " + library));
    }
}

TEST_F(Molconv, SplitGoesOnPastABadRecordAndNumbersWhatHasNoSafeTitle) {
    const std::string atom = mol_atom(0, 0, 0, "C");
    // Record 2 repeats a title, record 3's is no safe name, record 4 is
    // broken, record 5's title is record 6's number, record 6 has none.
    write("mixed.sdf", molfile(1, atom, "aspirin") + "$$$$\n" + molfile(1, atom, "aspirin") + "$$$$\n" +
                           molfile(1, atom, "two words") + "$$$$\n" + molfile(1, mol_atom(0, 0, 0, "Q"), "bad") +
                           "$$$$\n" + molfile(1, mol_atom(0, 0, 0, "N"), "0006") + "$$$$\n" +
                           molfile(1, mol_atom(0, 0, 0, "O"), "") + "$$$$\n");
    const Outcome r = run(molconv("--split out/ mixed.sdf"));
    // One bad record makes the status 1 even though the five others were written.
    EXPECT_EQ(r.status, 1);
    // A record that cannot use its title takes its own place in the file as a name, which is why
    // 0002 and 0003 appear and no 0004, whose record failed. Record 6 wants 0006, finds it taken
    // by the title before it and becomes 0006-2. The slash after "out" is not doubled in the
    // names.
    EXPECT_EQ(r.out, "out/aspirin.mol\nout/0002.mol\nout/0003.mol\nout/0006.mol\nout/0006-2.mol\n");
    // Seven lines a record: the broken atom line is line 3 * 7 + 5.
    EXPECT_EQ(r.err,
              "molconv: mixed.sdf:26: unknown element 'Q' in columns 32-34 (record 4)\n"
              "molconv: 5 of 6 records of mixed.sdf written to out/\n");
    EXPECT_EQ(slurp(path("out/0006.mol")), "7 0 0 0\n");
    EXPECT_EQ(slurp(path("out/0006-2.mol")), "8 0 0 0\n");
    EXPECT_EQ(listing("out"),
              (std::vector<std::string>{"0002.mol", "0003.mol", "0006-2.mol", "0006.mol", "aspirin.mol"}));

    // Frames and models are split the same way, by number.
    const Outcome frames = run(molconv("--split frames " + fixture("ligs3d-3.xyz")));
    EXPECT_EQ(frames.status, 0);
    EXPECT_EQ(frames.out, "frames/MFCD02681585.mol\nframes/MFCD01567969.mol\nframes/MFCD00023789.mol\n");
    // The frames of the XYZ file are named by their comment lines. The models here come out
    // numbered, and the filter is applied to every one of them.
    const Outcome models = run(molconv("--split models --no-hydrogens " + fixture("ligs3d-3.pdb")));
    EXPECT_EQ(models.status, 0);
    EXPECT_EQ(models.out, "models/0001.mol\nmodels/0002.mol\nmodels/0003.mol\n");

    // Only the last folder of the path is made, so a parent that does not exist is an error. It is
    // found before any record is written, and standard output stays empty.
    const Outcome nowhere = run(molconv("--split no/such " + fixture("ligs3d.sdf")));
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.out, "");
    EXPECT_EQ(nowhere.err, "molconv: cannot make the folder no/such: No such file or directory\n");
}

TEST_F(Molconv, EndlessInputEndsAtItsFirstOverlongLine) {
    // No line end in sight: /dev/zero read as each line-based format, and
    // a gzip of zeros.
    const std::string overlong = ": the line is longer than 1 MiB (1048576 bytes), which no molecule file's is\n";
    // mmCIF is not among these because it is read whole, under a limit of its own that another
    // test covers.
    for (const char* format : {"xyz", "pdb", "mol"}) {
        SCOPED_TRACE(format);
        // A time limit, so that a reader without the line limit fails rather than fills the memory.
        const Outcome r = run("timeout 10 " + molconv(std::string("-f ") + format + " /dev/zero out.mol"));
        // The timeout command ends with 124 when the time is up, so a status of 1 shows that
        // molconv stopped by itself.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "molconv: /dev/zero:1" + overlong);
    }
    {
        // Three times the longest line allowed. Packed, the zeros take only a few kilobytes, so
        // the file's size gives no warning, and the limit has to act on the unpacked text.
        const std::string zeros(3u << 20, '\0');
        gzFile packed = gzopen(path("zeros.pdb.gz").c_str(), "wb");
        ASSERT_NE(packed, nullptr);
        ASSERT_EQ(gzwrite(packed, zeros.data(), static_cast<unsigned>(zeros.size())), static_cast<int>(zeros.size()));
        gzclose(packed);
    }
    Outcome r = run(molconv("zeros.pdb.gz out.mol"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molconv: zeros.pdb.gz:1" + overlong);
    EXPECT_FALSE(fs::exists(path("out.mol")));

    // Further on, the line is named; with --split what came before stays.
    const std::string frame = "1\nframe\nH 0 0 0\n";
    write("long.xyz", frame + frame + "1\n" + std::string(TextInput::longest_line + 1, ' ') + "\nH 0 0 0\n");
    r = run(molconv("long.xyz out.mol"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molconv: long.xyz:8" + overlong);
    EXPECT_FALSE(fs::exists(path("out.mol")));
    r = run(molconv("--split frames long.xyz"));
    EXPECT_EQ(r.status, 1);
    // Both good frames have the title "frame", so the second takes its number. They were written
    // before the long line was met and stay; the run for a single output, above, writes nothing.
    EXPECT_EQ(r.out, "frames/frame.mol\nframes/0002.mol\n");
    // The frame in which the reading broke off is counted among the three, although nothing after
    // it could be read.
    EXPECT_EQ(r.err, "molconv: long.xyz:8" + overlong + "molconv: 2 of 3 frames of long.xyz written to frames\n");
}

TEST_F(Molconv, PdbModelsAreParsedOneByOneAsTheFileHasThem) {
    // A trajectory's frames separated by ENDMDL alone are numbered over the
    // file; what follows END is not read; a fault in a later model fails the
    // file, as when it was read whole.
    const std::string frame1 = pdb_line("ATOM", " N  ", ' ', 1, 0, 0, " N") + "ENDMDL\n";
    const std::string frame2 = pdb_line("ATOM", " N  ", ' ', 2, 0, 0, " N") + "ENDMDL\n";
    const std::string frame3 = pdb_line("ATOM", " O  ", ' ', 3, 0, 0, " O") + "ENDMDL\n";
    // The S atom after END must not become a fourth model, and the three models have no MODEL
    // lines, so their numbers come from counting.
    write("frames.pdb", frame1 + frame2 + frame3 + "END\n" + pdb_line("ATOM", " S  ", ' ', 4, 0, 0, " S"));
    Outcome r = run(molconv("--split models frames.pdb"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "models/0001.mol\nmodels/0002.mol\nmodels/0003.mol\n");
    EXPECT_EQ(slurp(path("models/0003.mol")), "8 3 0 0\n");
    // Each model is parsed by itself, yet it must still answer to its number in the file: a model
    // that counted as number 1 in its own text would never match /2. The x of 2 shows that the
    // right one was found.
    EXPECT_EQ(records("--select /2 frames.pdb"), "7 2 0 0\n");
    EXPECT_EQ(records("--record 3 frames.pdb"), "8 3 0 0\n");
    // Nothing left in any model is said once, for the file.
    r = run(molconv("--select /*/Z frames.pdb"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "molconv: frames.pdb: no atoms are left after --select '/*/Z'; the file holds chain A; no "
              "residues other than amino acids, nucleotides and water\n");

    write("late.pdb", frame1 + frame2 + "ATOM      3  O   GLY A   1       3.000\nENDMDL\n");
    r = run(molconv("late.pdb out.mol"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molconv: late.pdb:5: The line is too short to be correct\n");
    EXPECT_FALSE(fs::exists(path("out.mol")));
}

TEST_F(Molconv, AnMmcifFileIsReadWholeUpToItsLimit) {
    const std::string cif = fixture("tiny.cif");
    const auto size = fs::file_size(cif);
    // The limit equal to the size of the file is still enough; the second run takes one byte less
    // and is refused.
    EXPECT_EQ(records("--max-input-size=" + std::to_string(size) + " " + cif), records(fixture("tiny.pdb")));
    Outcome r = run(molconv("--max-input-size " + std::to_string(size - 1) + " " + cif + " out.mol"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molconv: " + cif + ": the file holds more than " + std::to_string(size - 1) +
                         " bytes, the most read of an mmCIF file (--max-input-size=BYTES changes it)\n");
    EXPECT_FALSE(fs::exists(path("out.mol")));
    // The limit is for mmCIF only: a PDB file is read line by line.
    EXPECT_EQ(records("--max-input-size=10 " + fixture("tiny.pdb")), records(fixture("tiny.pdb")));
    // Zero and a number with a unit are refused. The last form has no value of its own, so it
    // takes the next argument, the file name, which is no number.
    for (const char* bad : {"--max-input-size=0", "--max-input-size=1k", "--max-input-size"}) {
        SCOPED_TRACE(bad);
        r = run(molconv(std::string(bad) + " " + cif));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.substr(0, 63), "molconv: --max-input-size needs a number of bytes, such as 4294");
    }
}

TEST_F(Molconv, PdbErrorsNameTheirLine) {
    // The line ends after y, so z cannot be read. It is the second line of the file, and the
    // message carries gemmi's words behind the name and line.
    write("short.pdb", "HEADER\nATOM      1  N   GLY A   1       1.000   2.000\nEND\n");
    const Outcome r = run(molconv("short.pdb"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molconv: short.pdb:2: The line is too short to be correct\n");
}

// ---- Old, odd and force-field files; selections in other words -----------

namespace {

// The ATOM and HETATM lines of a PDB text, as the format's columns give them.
struct PdbAtom {
    // The number of the line in the text, from 1, for messages when an atom differs.
    int line;
    // The columns just as they stand, with their blanks, so names compare with their padding: " CA
    // " is not "CA  ". The number includes the column after it, the insertion code, so residues 10
    // and 10A stay apart.
    std::string name, residue, chain, number;
    double x, y, z;
};

// The expectations are worked out from the columns alone and use none of molconv's code, so a
// fault there cannot hide itself here. The text must have whole atom lines: substr throws when a
// line ends before a field begins, and stod throws on a blank one.
std::vector<PdbAtom> pdb_atoms(const std::string& text) {
    std::vector<PdbAtom> atoms;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Every line adds to the number, also those skipped, and the atoms of all models are
        // taken, since nothing here looks at MODEL or END.
        if (line.rfind("ATOM", 0) != 0 && line.rfind("HETATM", 0) != 0) continue;
        // The positions count from 0 where the format's columns count from 1: 12 is column 13,
        // where the name begins, and 30 is column 31, where x begins.
        atoms.push_back({number, line.substr(12, 4), line.substr(17, 3), line.substr(21, 1), line.substr(22, 5),
                         std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)), std::stod(line.substr(46, 8))});
    }
    return atoms;
}

// A file that cannot be opened gives an empty text, and gzread passes a file that is not
// compressed through unchanged. The callers check the number of atoms, which is where a file that
// could not be read shows.
std::string gunzipped(const std::string& file) {
    gzFile in = gzopen(file.c_str(), "rb");
    std::string text;
    char buffer[1 << 16];
    // gzread returns 0 at the end and a negative number on an error; both end the loop, and what
    // was read until then is returned.
    for (int n; in != nullptr && (n = gzread(in, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    if (in != nullptr) gzclose(in);
    return text;
}

// Reading stops at the first thing that is not a number, without saying so, and the atoms before
// it are returned. Callers therefore check the count before they look at single atoms.
std::vector<Atom> parsed_records(const std::string& text) {
    std::vector<Atom> atoms;
    std::istringstream in(text);
    Atom a{};
    while (in >> a.code >> a.x >> a.y >> a.z) atoms.push_back(a);
    return atoms;
}

}  // namespace

TEST_F(Molconv, OldPdbFilesWithSequenceNumbersInColumns73To80) {
    // Lines of PyMOL's own odd01.pdb: where columns 77-80 hold "1839" of a
    // sequence number, the element comes from the name; where they hold an
    // element, from them.
    const Outcome r = run(molconv(fixture("odd01.pdb")));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto atoms = parsed_records(r.out);
    ASSERT_EQ(atoms.size(), 18u);
    struct Case {
        std::size_t index;
        int code;
        double x;
    };
    const Case cases[] = {
        {0, 1, 14.881},    // HE of ARG, "H" in column 77
        {8, 6, 19.592},    // " CA " of UKN, blank columns: carbon by the PDB convention
        {9, 20, 23.592},   // "CA  " from column 13: calcium
        {12, 8, 28.554},   // ABCD of NAP, "O" in column 78
        {15, 15, 25.829},  // " PE " with "1AKE1839" in columns 73-80: phosphorus
        {16, 8, 19.334},   // " O1B" with "1AKE1822"
        {17, 89, 11.690},  // "AC5 " from column 13, as gemmi reads it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(atoms[c.index].code, c.code);
        EXPECT_DOUBLE_EQ(atoms[c.index].x, c.x);
    }
}

TEST_F(Molconv, ForceFieldNamesInProteinResiduesTakeTheirFirstLetter) {
    // AMBER writes HE2, CD1, CH3 from column 13 and no element columns; in
    // these residues (amino acids, their protonation forms, the ACE and NME
    // caps) every element is the first letter of the name.
    const std::string text = gunzipped(fixture("helix_amber.pdb.gz"));
    const auto lines = pdb_atoms(text);
    // Fixed counts stand before the loop: the first shows that the file was unpacked and read
    // here, the second below that molconv left no atom out, so the same index means the same atom
    // in both lists.
    ASSERT_EQ(lines.size(), 392u);
    const auto atoms = parsed_records(records(fixture("helix_amber.pdb.gz")));
    ASSERT_EQ(atoms.size(), lines.size());
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        // Blanks and leading digits are passed over: "HE2 " gives H and a name such as "1HB "
        // gives H too. Taken from column 13 as an element, HE would be helium and CD cadmium.
        const char first = lines[i].name[lines[i].name.find_first_not_of(" 0123456789")];
        // What is not H, C, N or O is taken to be sulphur, the one other element in the names of
        // amino acids.
        const int code = first == 'H' ? 1 : first == 'C' ? 6 : first == 'N' ? 7 : first == 'O' ? 8 : 16;
        EXPECT_EQ(atoms[i].code, code) << "line " << lines[i].line << ": " << lines[i].name;
        EXPECT_DOUBLE_EQ(atoms[i].x, lines[i].x) << "line " << lines[i].line;
    }
}

TEST_F(Molconv, AnAtomWhoseElementCannotBeToldIsLeftOutOrWithStrictAnError) {
    // The names XX1 and XX2 begin with no element's symbol and the element columns are blank, so
    // nothing tells what they are. N and C1 have blank columns as well, but their names decide.
    write("untold.pdb", pdb_line("ATOM", " N  ", ' ', 1, 0, 0, "  ") +
                            pdb_line("HETATM", " XX1", ' ', 2, 0, 0, "  ", "LIG", 2) +
                            pdb_line("HETATM", " XX2", ' ', 3, 0, 0, "  ", "LIG", 2) +
                            pdb_line("HETATM", " C1 ", ' ', 4, 0, 0, "  ", "LIG", 2));
    Outcome r = run(molconv("untold.pdb"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "7 1 0 0\n6 4 0 0\n");
    // One warning stands for both atoms: it names the first and gives the number of all.
    EXPECT_NE(r.err.find("molconv: warning: untold.pdb:2: atom XX1 of LIG 2 in chain A has no element that can be "
                         "told (columns 77-78 or the atom name); left out, 2 in all (--strict makes this an error)\n"),
              std::string::npos)
        << r.err;
    // Under --strict the same first atom is an error, so there is no count and no output file.
    r = run(molconv("--strict untold.pdb out.mol"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "molconv: untold.pdb:2: atom XX1 of LIG 2 in chain A has no element that can be told (columns "
              "77-78 or the atom name)\n");
    EXPECT_FALSE(fs::exists(path("out.mol")));

    // An SD file's R-group labels (RDKit's CHEMBL2321810_scaffold.mol has 3
    // among its 17 atoms, the first on line 17).
    const std::string scaffold = fixture("CHEMBL2321810_scaffold.mol");
    r = run(molconv(scaffold));
    EXPECT_EQ(r.status, 0);
    // The file's 17 atom lines less the three labels.
    EXPECT_EQ(lines_in(r.out), 14u);
    EXPECT_NE(r.err.find("molconv: warning: " + scaffold +
                         ":17: the R-group label R# is an attachment point, not an "
                         "atom; left out, 3 in all (--strict makes this an error)\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(run(molconv("--strict " + scaffold)).status, 1);
}

TEST_F(Molconv, SelectionsInOtherWordsGetGemmisForm) {
    struct Case {
        const char* select;
        const char* meant;
    };
    // The form on the right is what the program tells the user to type, so it is quoted where it
    // holds brackets or parentheses, which the shell would take for its own, and plain where it
    // does not. The words are recognised in capitals too.
    const Case cases[] = {
        {"chain A", "/*/A"},      {"resn SKE", "'/*/*/(SKE)'"}, {"resi 10-20", "/*/*/10-20"},
        {"name CA", "/*/*/*/CA"}, {"CHAIN B+C", "/*/B,C"},      {"elem Fe", "'/*/*/*/[Fe]'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.select);
        const Outcome r = run(molconv(std::string("--select '") + c.select + "' " + fixture("tiny.pdb")));
        // The selection is not quietly translated: the run ends as bad usage and shows what to
        // write.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("molconv: --select takes gemmi's syntax, /model/chain/residues/atoms: for '") +
                             c.select + "' write --select " + c.meant + "\n" + usage);
    }
    // The form given works, and a ligand name that is not there lists those that are.
    EXPECT_EQ(records("--select /*/C " + fixture("tiny.pdb")), records("--select /1/C " + fixture("tiny.pdb")));
    // The name is that of the inhibitor with two digits exchanged, and the message lists the one
    // that is there, 478.
    const Outcome r = run(molconv("--ligand 487 " + fixture("1hpv.pdb.gz")));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molconv: " + fixture("1hpv.pdb.gz") +
                         ": no atoms are left after --ligand 487; the file holds chains A and B; residues other than "
                         "amino acids, nucleotides and water: 478\n");
}

TEST_F(Molconv, AroundKeepsTheWholeResiduesNearTheSelection) {
    // The inhibitor of 1hpv and its pocket, worked out here from the file's
    // own columns: every residue but water with an atom within 6 Angstrom
    // of an atom of residue 478.
    const auto lines = pdb_atoms(gunzipped(fixture("1hpv.pdb.gz")));
    // The atoms of the ligand are gathered first, as every atom of the file is then measured
    // against each of them. The plain double loop needs no grid of cells, so it is a measure for a
    // program that uses one.
    std::vector<PdbAtom> ligand;
    for (const PdbAtom& a : lines) {
        if (a.residue == "478") ligand.push_back(a);
    }
    ASSERT_EQ(ligand.size(), 35u);
    std::set<std::string> near;
    for (const PdbAtom& a : lines) {
        for (const PdbAtom& l : ligand) {
            const double dx = a.x - l.x, dy = a.y - l.y, dz = a.z - l.z;
            // Squared distances are compared, 6 * 6 = 36, with the boundary included. Chain,
            // number with insertion code and name together make the key, so one near atom marks
            // its whole residue and no other.
            if (dx * dx + dy * dy + dz * dz <= 36) near.insert(a.chain + a.number + a.residue);
        }
    }
    // Only the x values are compared, as a multiset, so that order plays no part while a value
    // that occurs twice must occur twice in both. They can be compared exactly, because both sides
    // come from the same decimals in the file.
    std::multiset<double> expected;
    for (const PdbAtom& a : lines) {
        if (a.residue != "HOH" && near.count(a.chain + a.number + a.residue)) expected.insert(a.x);
    }
    std::multiset<double> got;
    for (const Atom& a : parsed_records(records("--ligand 478 --around=6 --no-water " + fixture("1hpv.pdb.gz")))) {
        got.insert(a.x);
    }
    // The pocket must hold more than the ligand itself, or a run that ignored --around would pass
    // when the expectation was as small.
    EXPECT_GT(expected.size(), ligand.size());
    EXPECT_EQ(got, expected);

    // A radius must be a number above zero, and the last case shows that a good radius is not
    // enough: --around needs a selection or a ligand to lie around.
    for (const char* bad : {"--around=0", "--around=-1", "--around=x", "--around=6 " /* alone */}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(run(molconv(std::string(bad) + " " + fixture("tiny.pdb"))).status, 2);
    }
}

TEST_F(Molconv, ALigandKeptInSeveralCopiesIsSaid) {
    std::string in_chain_b = pdb_line("HETATM", " P1 ", ' ', 9, 0, 0, " P", "ACP", 5);
    // pdb_line always writes chain A, so column 22, index 21, is changed afterwards to give a
    // second copy with the same name and number.
    in_chain_b[21] = 'B';
    write("two.pdb", pdb_line("HETATM", " P1 ", ' ', 1, 0, 0, " P", "ACP", 5) + in_chain_b +
                         pdb_line("ATOM", " N  ", ' ', 5, 0, 0, " N"));
    Outcome r = run(molconv("--ligand ACP two.pdb"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "15 1 0 0\n15 9 0 0\n");
    // The note counts residues and not atoms, and the selection it proposes can be typed as it
    // stands. The next run uses it and must keep one copy and say nothing.
    EXPECT_NE(r.err.find("molconv: note: 2 residues named ACP are kept, in chains A and B; --select /*/A keeps the one "
                         "in chain A only\n"),
              std::string::npos)
        << r.err;
    r = run(molconv("--ligand ACP --select /*/A two.pdb"));
    EXPECT_EQ(r.out, "15 1 0 0\n");
    EXPECT_EQ(r.err.find("note"), std::string::npos);
}

TEST_F(Molconv, AnOutputNamedLikeAStructureFileIsWarned) {
    write("water.xyz", water_xyz);
    struct Case {
        const char* name;
        const char* extension;
    };
    // A null extension means that no warning is expected. .mol is the usual name for molconv's
    // records and .txt promises nothing, while the others would lead a reader to expect that
    // format. Capitals are repeated as typed, and .pdb.gz is named whole.
    const Case cases[] = {{"out.xyz", ".xyz"},       {"out.PDB", ".PDB"},  {"out.cif", ".cif"},
                          {"out.sdf", ".sdf"},       {"out.ent", ".ent"},  {"out.mmcif", ".mmcif"},
                          {"out.pdb.gz", ".pdb.gz"}, {"out.mol", nullptr}, {"out.txt", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run(molconv(std::string("water.xyz ") + c.name));
        EXPECT_EQ(r.status, 0);
        // The name brings a warning only: the output is written all the same, as records and
        // uncompressed, even under .pdb.gz.
        EXPECT_EQ(slurp(path(c.name)), water_records);
        // A string must not be made from a null pointer, so a case without an extension puts an
        // empty text there.
        const std::string warning = std::string("molconv: warning: ") + c.name + " is named as a structure file (" +
                                    (c.extension ? c.extension : "") + ")";
        EXPECT_EQ(r.err.find(warning) != std::string::npos, c.extension != nullptr) << r.err;
    }
}

// ---- Interruptions ---------------------------------------------------------

TEST_F(Molconv, ASignalRemovesTheTemporaryFileAndEndsTheRunByIt) {
    // Large enough that the temporary file stands for a while.
    {
        // The block ends the stream's life, so the whole file is on disk before the first child
        // starts to read it.
        std::ofstream big(path("big.xyz"));
        const int atoms = 100000;
        big << atoms << "\nbig\n";
        for (int i = 0; i < atoms; ++i) big << "C " << i % 1000 << ".25 " << i % 77 << ".5 -" << i % 13 << ".75\n";
    }
    // While it writes, molconv keeps its output in the same folder under a name that begins with
    // ".out.mol.". Finding one tells that the writing has begun, and finding none afterwards that
    // it was cleared away.
    const auto temporaries = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".out.mol.", 0) == 0) found.push_back(name);
        }
        return found;
    };
    // The signal goes by the round modulo 5 and the kind of wait by the round modulo 4. These have
    // no common factor, so in 40 rounds every pairing of the two comes up twice; a new signal
    // changes that balance.
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
    // The fixed seed makes the waiting times the same in every run, although what the child has
    // reached by then still varies.
    std::mt19937 random(20261225);
    int during_write = 0;
    for (int round = 0; round < 40; ++round) {
        const int sig = signals[round % 5];
        SCOPED_TRACE("round " + std::to_string(round) + ", signal " + std::to_string(sig));
        // A file left from an earlier round would otherwise be taken for the output of this one.
        fs::remove(path("out.mol"));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // What the test runner ignores the child would inherit; and no core files.
            for (const int s : signals) std::signal(s, SIG_DFL);
            // SIGQUIT writes a core file by default; a size limit of zero prevents that, and the
            // child keeps the limit through exec.
            const struct rlimit no_core { 0, 0 };
            setrlimit(RLIMIT_CORE, &no_core);
            // A child that fails here must leave by _exit: returning would run the rest of the
            // tests a second time in the copy, and exit would flush buffers copied from the
            // parent.
            if (chdir(dir_.c_str()) != 0) _exit(127);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            // execl returns only when it fails, and then the next line ends the child with 127.
            // The cast is needed because the end of a variable argument list must be a pointer,
            // which a bare NULL need not be.
            execl(MOLCONV_EXE, "molconv", "big.xyz", "out.mol", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Most rounds wait for the temporary file, then strike after a
        // random moment; the others strike at a random moment of the reading.
        int status = 0;
        bool ended = false;
        // Three rounds in four wait for the temporary file. The loop also looks whether the child
        // has finished, as a quick run could write and rename between two looks and the wait would
        // never end.
        if (round % 4 != 0) {
            while (!ended && temporaries().empty()) ended = waitpid(child, &status, WNOHANG) == child;
            // Up to 3 milliseconds, so that the signal falls at different points of the writing.
            if (!ended) usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
        } else {
            // Up to 80 milliseconds from the start, which falls mostly in the reading, before
            // there is a file to remove.
            usleep(std::uniform_int_distribution<useconds_t>(0, 80000)(random));
        }
        // When the child was already collected by waitpid, its number may belong to another
        // process and must not be sent a signal.
        if (!ended) {
            // Counted just before the signal is sent, to show at the end that enough rounds struck
            // while there was something to clear away.
            if (!temporaries().empty()) ++during_write;
            // If the child has ended since the last look but was not yet waited for, the signal
            // does nothing and waitpid returns its normal status, which the branch below accepts.
            kill(child, sig);
            ASSERT_EQ(waitpid(child, &status, 0), child);
        }
        EXPECT_TRUE(temporaries().empty());
        // The run must die by the signal itself and not exit with some number, so that a shell or
        // script that started it sees the interruption.
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), sig);
            // The signal can still arrive after the rename, so the output may exist; what must
            // never be found is an empty one.
            EXPECT_FALSE(fs::exists(path("out.mol")) && fs::file_size(path("out.mol")) == 0);
        } else {
            // Too late: the file was in place, complete.
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(lines_in(slurp(path("out.mol"))), 100000u);
        }
    }
    // The loop must have struck while the temporary file stood.
    EXPECT_GT(during_write, 5);
}

namespace {

// An atom line with columns 77-80 as given, after the coordinates and the
// rest of pdb_line's fields.
std::string pdb_line_ending(const char* record, const char* name, const char* residue, int number, double x,
                            const char* columns_77_80) {
    // The numbers y and z are always 0, so x alone tells the atoms of these tests apart.
    std::string line = pdb_line(record, name, ' ', x, 0, 0, "", residue, number);
    // pdb_line's text is 78 columns and a newline. Cutting it to 76 removes the element columns
    // and the line end together, and the four characters given then fall exactly into columns
    // 77-80.
    line.resize(76, ' ');
    return line + columns_77_80 + "\n";
}

}  // namespace

// The element of an atom line, where the columns and the atom name could
// mislead: a charge "1 " (a digit, then blank) is still a charge, so that
// carbon named CA stays carbon; a ligand's hydrogen named HG21 (four
// letters from column 13) is hydrogen, not mercury; an atom the file gives
// no element, alone, is an error under --strict.
TEST_F(Molconv, ElementsThatTheColumnsOrTheNameCouldMislead) {
    // The first two atoms have "CA  " from column 13, which alone would be calcium, but " C" in
    // columns 77-78, which wins. Their charges, "1 " and "+1", must not make the columns look like
    // part of a sequence number. The third is calcium with the charge 2+.
    write("charge.pdb", pdb_line_ending("HETATM", "CA  ", "LIG", 2, 1, " C1 ") +
                            pdb_line_ending("HETATM", "CA  ", "LIG", 2, 2, " C+1") +
                            pdb_line_ending("HETATM", "CA  ", "CA", 3, 3, "CA2+"));
    EXPECT_EQ(records("charge.pdb"), "6 1 0 0\n6 2 0 0\n20 3 0 0\n");
    // HG21 fills all four name columns, so its start in column 13 says nothing about a two-letter
    // symbol. "HG  " in a residue named HG leaves columns free and is mercury, 80.
    write("hg21.pdb", pdb_line_ending("HETATM", "HG21", "LIG", 2, 1, "    ") +
                          pdb_line_ending("HETATM", "HG  ", "HG", 3, 2, "    "));
    EXPECT_EQ(records("hg21.pdb"), "1 1 0 0\n80 2 0 0\n");
    write("one_untold.pdb",
          pdb_line("ATOM", " N  ", ' ', 1, 0, 0, "  ") + pdb_line("HETATM", " XX1", ' ', 2, 0, 0, "  ", "LIG", 2));
    const Outcome strict = run(molconv("--strict one_untold.pdb out.mol"));
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.err,
              "molconv: one_untold.pdb:2: atom XX1 of LIG 2 in chain A has no element that can be told (columns "
              "77-78 or the atom name)\n");
    EXPECT_FALSE(fs::exists(path("out.mol")));
}

// An mmCIF file without _atom_site.type_symbol takes its elements from the
// atom names, as a PDB file without columns 77-78 does: tiny.cif's names
// begin with the letters of its symbols, so the records are the same.
TEST_F(Molconv, MmcifWithoutElementSymbolsTakesThemFromTheNames) {
    std::istringstream in(slurp(fixture("tiny.cif")));
    std::string without;
    bool in_atoms = false;
    for (std::string line; std::getline(in, line);) {
        // A CIF table needs as many values in each row as it has names in its head, so the name is
        // dropped here and the matching value in every row below.
        if (line == "_atom_site.type_symbol") continue;
        if (line.rfind("_atom_site.", 0) == 0) in_atoms = true;
        // Atom rows are known by the digit of their number at the start of the line, once the
        // first of the table's names has been seen.
        if (in_atoms && !line.empty() && line[0] >= '0' && line[0] <= '9') {
            // The second field goes: "1 C C . THR ..." becomes "1 C . THR ...".
            const std::size_t first = line.find(' '), second = line.find(' ', first + 1);
            // The blank before the field goes with it: in "1 C C ." the blanks are at 1 and 3, two
            // characters are removed from 1, and "1 C ." is left with a single blank.
            line.erase(first, second - first);
        }
        without += line + "\n";
    }
    ASSERT_EQ(without.find("type_symbol"), std::string::npos);
    write("without.cif", without);
    const std::string with_symbols = records(fixture("tiny.cif"));
    // Two empty outputs would be equal as well, so the measure must first be shown to hold atoms.
    EXPECT_GT(lines_in(with_symbols), 10u);
    EXPECT_EQ(records("without.cif"), with_symbols);
}

// gemmi reads _atom_site's whole numbers into an int, and orders residue
// numbers by 256 times the number: one past what it can hold is refused
// with what it is, never wrapped round.
TEST_F(Molconv, MmcifNumberWiderThanAnIntIsRefused) {
    const std::string tiny = slurp(fixture("tiny.cif"));
    // The row must stand in tiny.cif exactly like this, or the assertion below stops the test. The
    // line ends at both sides make it a whole line, so the replacement cannot strike inside
    // another one.
    const std::string row = "\n1 C C . THR Cpoly C . ? 22.336 25.3 48.803 1 63.21 ? 7 C 1\n";
    ASSERT_NE(tiny.find(row), std::string::npos);
    struct Case {
        std::string row, err;
    };
    // 8388608 is 2147483648 / 256, so 8388607 is the largest number whose product with 256 still
    // fits an int, and -8388608 gives exactly the smallest int. The atom's own number and the
    // charge are not multiplied and have the full range. Each refused number is just outside its
    // range or far beyond it.
    const Case cases[] = {
        {"\n1 C C . THR Cpoly C . ? 22.336 25.3 48.803 1 63.21 ? 99999999999 C 1\n",
         "molconv: wide.cif: _atom_site.auth_seq_id '99999999999' of atom 1 is no residue number from -8388608 to "
         "8388607\n"},
        {"\n1 C C . THR Cpoly C . ? 22.336 25.3 48.803 1 63.21 ? -8388609 C 1\n",
         "molconv: wide.cif: _atom_site.auth_seq_id '-8388609' of atom 1 is no residue number from -8388608 to "
         "8388607\n"},
        {"\n1 C C . THR Cpoly C . ? 22.336 25.3 48.803 1 63.21 ? 8388608 C 1\n",
         "molconv: wide.cif: _atom_site.auth_seq_id '8388608' of atom 1 is no residue number from -8388608 to "
         "8388607\n"},
        {"\n2147483648 C C . THR Cpoly C . ? 22.336 25.3 48.803 1 63.21 ? 7 C 1\n",
         "molconv: wide.cif: _atom_site.id '2147483648' of atom 1 is no whole number from -2147483648 to "
         "2147483647\n"},
        {"\n1 C C . THR Cpoly C . ? 22.336 25.3 48.803 1 63.21 99999999999 7 C 1\n",
         "molconv: wide.cif: _atom_site.pdbx_formal_charge '99999999999' of atom 1 is no whole number from "
         "-2147483648 to 2147483647\n"},
        // The ends of the range are numbers.
        {"\n1 C C . THR Cpoly C . ? 22.336 25.3 48.803 1 63.21 ? -8388608 C 1\n", ""},
        {"\n1 C C . THR Cpoly C . ? 22.336 25.3 48.803 1 63.21 ? 8388607 C 1\n", ""},
        {"\n2147483647 C C . THR Cpoly C . ? 22.336 25.3 48.803 1 63.21 ? 7 C 1\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        std::string text = tiny;
        text.replace(text.find(row), row.size(), c.row);
        write("wide.cif", text);
        const Outcome r = run(molconv("wide.cif out.mol"));
        // An empty message marks a row that must be accepted; the others must end with status 1,
        // this one line and no output file.
        if (c.err.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err.find("no whole number"), std::string::npos);
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, c.err);
            EXPECT_FALSE(fs::exists(path("out.mol")));
        }
    }
}

// A residue or model number past an int in --select is refused, one rule
// for every such number; the largest int is a number like any other.
TEST_F(Molconv, SelectionNumbersPastAnIntAreRefused) {
    struct Case {
        const char* selection;
        const char* problem;
    };
    // Several of these would become ordinary numbers if they wrapped round: 4294967297 is 2 to the
    // 32nd plus 1, so /1/A/4294967297-4294967298 would quietly mean residues 1 to 2, and
    // /4294967297/A would mean model 1. The last is 2 to the 64th, which would be 0 even in 64
    // bits. In a range the first number that is too large is the one named.
    const Case cases[] = {
        {"/1/A/1-2147483648", "the residue number 2147483648 is larger than 2147483647"},
        {"/1/A/1-99999999999", "the residue number 99999999999 is larger than 2147483647"},
        {"/1/A/99999999999", "the residue number 99999999999 is larger than 2147483647"},
        {"/1/A/4294967297-4294967298", "the residue number 4294967297 is larger than 2147483647"},
        {"/4294967297/A", "the model number 4294967297 is larger than 2147483647"},
        {"A/5-18446744073709551616", "the residue number 18446744073709551616 is larger than 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        const Outcome r = run(molconv(std::string("--select ") + c.selection + " " + fixture("1hpv.pdb.gz")));
        // A selection that cannot be read is bad usage, status 2 with the usage lines, and not a
        // fault of the input file.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err,
                  std::string("molconv: cannot read the selection '") + c.selection + "': " + c.problem + "\n" + usage);
    }
    // Chain A of 1hpv holds residues 1 to 99 and the inhibitor 478: up to
    // the largest int is all of them, as is no upper end.
    EXPECT_EQ(records("--select /1/A/1-2147483647 " + fixture("1hpv.pdb.gz")),
              records("--select /1/A " + fixture("1hpv.pdb.gz")));
    // The value counts and not the number of digits: eleven digits with leading zeros are still 1.
    EXPECT_EQ(records("--select /1/A/00000000001-2 " + fixture("1hpv.pdb.gz")),
              records("--select /1/A/1-2 " + fixture("1hpv.pdb.gz")));
}

// --around=2 about a ligand atom at (2.5, 0.5, 0.5), in cells 2 wide: a
// residue 0.75 below it in x (the cell one step down from the ligand's, so
// the ligand lies one step up from it) is kept, as are one at exactly 2 in x
// and one 1.5 below in y; one just over 2 away is not. A radius far below
// the files' precision keeps only the ligand.
TEST_F(Molconv, AroundKeepsExactlyWhatLiesWithinTheRadius) {
    // The element is given as the two columns of the file, such as " C", so its letter is at index
    // 1, and the atom name is chosen to agree with it.
    const auto atom = [](const char* residue, int number, double x, double y, double z, const char* element) {
        return pdb_line("HETATM", element[1] == 'C' ? " C1 " : " O1 ", ' ', x, y, z, element, residue, number);
    };
    write("around.pdb", atom("LIG", 1, 2.5, 0.5, 0.5, " C") + atom("HOA", 2, 1.75, 0.5, 0.5, " O") +
                            atom("HOB", 3, 4.5, 0.5, 0.5, " O") + atom("HOC", 4, 2.5, -1.0, 0.5, " O") +
                            atom("HOD", 5, 4.5, 0.5, 0.53, " O"));
    // HOB is at a distance of exactly 2 and stays, as the boundary is included. HOD is 0.03
    // further in z, which makes the square 4.0009 and leaves it out.
    EXPECT_EQ(records("--ligand LIG --around=2 around.pdb"),
              "6 2.5 0.5 0.5\n8 1.75 0.5 0.5\n8 4.5 0.5 0.5\n8 2.5 -1 0.5\n");
    // 4.9e-324 is the smallest double above zero: a coordinate divided by it is infinite, and the
    // square of 1e-300 is zero. A grid of cells of that width has no usable numbers, yet the
    // ligand, at distance 0 from itself, must still be found.
    for (const char* tiny : {"1e-300", "4.9e-324"}) {
        SCOPED_TRACE(tiny);
        EXPECT_EQ(records(std::string("--ligand LIG --around=") + tiny + " around.pdb"), "6 2.5 0.5 0.5\n");
    }
}

// Memory that runs out, at each allocation in turn (tests/fault), ends the
// run with one line and status 1, the earlier output kept and no temporary
// file left; or the run goes on to the records it makes without the failure.
TEST_F(Molconv, EveryFailingAllocationEndsTheRunInOrder) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocator cannot be replaced";
#endif
    const std::string preload = std::string("LD_PRELOAD=") + MOLRAY_FAILING_ALLOCATOR + " ";
    for (const std::string& input : {fixture("tiny.pdb"), fixture("ligs3d-3.xyz"), fixture("small01.mol")}) {
        SCOPED_TRACE(input);
        // The first run lets every allocation succeed. It leaves the number of them in the file
        // "count" in the scratch directory, and its output is the measure for every run after it.
        ASSERT_EQ(run(preload + "MOLRAY_COUNT_ALLOCATIONS=count " + molconv(input + " out.mol")).status, 0);
        const std::string made = slurp(path("out.mol"));
        const unsigned long allocations = std::stoul(slurp(path("count")));
        // Removed so that the listing in the loop has only out.mol to show, and any temporary file
        // stands out.
        fs::remove(path("count"));
        // A low number would mean that the library was not loaded and that the loop below tested
        // next to nothing.
        ASSERT_GT(allocations, 20u);
        // The loop goes ten past the number counted, so it also covers the end of the run, where a
        // failure may no longer be met and the usual output is due.
        for (unsigned long n = 1; n <= allocations + 10; ++n) {
            for (const std::string& failing : {std::to_string(n), std::to_string(n) + "+"}) {
                SCOPED_TRACE("allocation " + failing);
                // Written anew each time, so that an output left untouched can be told from one
                // that was replaced by the run before.
                write("out.mol", "earlier");
                const Outcome r =
                    run(preload + "MOLRAY_FAIL_ALLOCATION=" + failing + " " + molconv(input + " out.mol"));
                // Checked for both outcomes: whether the run failed or went on, no temporary file
                // may be left beside the output.
                ASSERT_EQ(listing(), std::vector<std::string>{"out.mol"});
                if (r.status == 0) {
                    ASSERT_EQ(slurp(path("out.mol")), made);
                } else {
                    ASSERT_EQ(r.status, 1) << r.err;
                    // Other lines may have been written before memory ran out, so only the end of
                    // the text is compared. The status must be 1, which also rules out an end by a
                    // signal.
                    ASSERT_TRUE(r.err.ends_with("molconv: out of memory\n")) << r.err;
                    ASSERT_EQ(slurp(path("out.mol")), "earlier");
                }
            }
        }
    }
}

// Five million atoms in a 2 MB .gz under a 100 MB address-space limit: the
// frame does not fit, which the run says, and the earlier output stays.
TEST_F(Molconv, FrameLargerThanTheAddressSpaceLimitIsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit";
#endif
    // The 1 in the mode is zlib's fastest level, enough for lines that are all alike.
    gzFile out = gzopen(path("big.xyz.gz").c_str(), "wb1");
    ASSERT_NE(out, nullptr);
    gzputs(out, "5000000\nfive million carbons\n");
    std::string block;
    for (int i = 0; i < 100000; ++i) block += "C 0 0 0\n";
    // Fifty blocks of 100000 lines make the 5000000 atoms that the first line promises. gzwrite
    // returns the number of bytes it took, so a short write stops the test here and not as a
    // puzzling result later.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(gzwrite(out, block.data(), unsigned(block.size())), int(block.size()));
    gzclose(out);
    write("out.mol", "earlier");
    // ulimit -v counts in units of 1024 bytes and holds only for the shell that run() starts and
    // what that shell runs, so the test program keeps its own memory. Three coordinates of eight
    // bytes for each of five million atoms already come to 120 MB, more than the limit.
    const Outcome r = run("ulimit -v 100000; " + molconv("big.xyz.gz out.mol"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molconv: out of memory\n");
    EXPECT_EQ(slurp(path("out.mol")), "earlier");
    EXPECT_EQ(listing(), (std::vector<std::string>{"big.xyz.gz", "out.mol"}));
}
