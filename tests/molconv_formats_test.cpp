// molconv's formats beside PDB, mmCIF, XYZ and SDF: PQR, PDBQT, MOL2,
// GROMACS .gro and small-molecule CIF, each read from a hand-written text
// for its rules and from a real file of a Debian package (tests/molconv/
// SOURCES.md) for its atom counts; and the format told from a file's first
// lines.

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/molconv_support.h"
#include "tools/molconv/pdb_lines.h"
#include "tools/molconv/sniff.h"

using namespace molconv;
using namespace molconv_tests;

namespace {

// The atoms of each code in a molecule file's records.
std::map<int, std::size_t> codes_in(const std::string& records) {
    // Each record must begin with its atom code, since stoi reads the number at the start of the
    // line and stops at the first character that is no digit. A line with no number there throws
    // and fails the test.
    std::map<int, std::size_t> out;
    std::size_t at = 0;
    while (at < records.size()) {
        ++out[std::stoi(records.substr(at))];
        // The next record starts one past the newline. After a final newline that position equals
        // the size and ends the loop; a last line without one is counted already and leaves by the
        // break.
        at = records.find('\n', at);
        if (at == std::string::npos) break;
        ++at;
    }
    return out;
}

// Text without a newline comes back whole, because find then gives npos and substr takes that as
// the rest of the string.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

// The format is told from the text alone: no file name is passed in. An empty optional is the
// expected answer for text that fits none of the formats.
TEST(Sniff, TheFormatOfTheFirstLines) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<Format> format;
    };
    // The ATOM lines resemble one another up to x, y and z, so what follows has to decide: -0.3000
    // 1.8500 makes a PQR, 1.00 0.00 a PDB, and a further charge and type a PDBQT. The ROOT case
    // puts a docking record before an ordinary PDB atom line, and that record must win.
    const Case cases[] = {
        {"PQR as APBS writes it", "ATOM  5 N      GLU    1   -7.32300 -10.32500   9.68400 -0.30000 1.85000\n",
         Format::pqr},
        {"PQR in PDB2PQR's columns", "ATOM      1  N   MET     1     -14.065  -2.066  16.011 -0.3000 1.8500\n",
         Format::pqr},
        {"PDB with its element", pdb_line("ATOM", " N  ", ' ', 1, 0, 0, " N"), Format::pdb},
        {"PDB without element columns: occupancy and B with two decimals",
         "ATOM      1  N   GLY A   1       1.000   0.000   0.000  1.00  0.00\n", Format::pdb},
        {"PDBQT: charge in 71-76, AutoDock type in 78-79",
         "ATOM      4  O3  PGP     1      19.999  27.345  40.750  1.00 40.31    -0.382 OA\n", Format::pdbqt},
        {"PDBQT: a docking ligand's records", "ROOT\n" + pdb_line("ATOM", " C1 ", ' ', 1, 0, 0, " C"), Format::pdbqt},
        {"MOL2", "# made by hand\n@<TRIPOS>MOLECULE\nwater\n", Format::mol2},
        {"CIF after a comment", "# a comment\ndata_1ABC\n_cell_length_a 5\n", Format::cif},
        {"molfile", "name\n  program\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n", Format::mol},
        {"XYZ", "1\nwater\nO 0 0 0\n", Format::xyz},
        {"GRO", "water\n    1\n    1SOL     OW    1   0.321   1.614   0.603\n   1.0   1.0   1.0\n", Format::gro},
        {"a PDB header alone", "HEADER    HYDROLASE\n", Format::pdb},
        {"nothing it knows", "a shopping list\nbread\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(format_from_content(c.text), c.format);
    }
}

TEST(ReadPqr, BlankSeparatedFieldsWhateverTheirColumns) {
    // Four-letter hydrogen names running into column 17, where PDB's
    // alternate location stands; a chain glued to its residue number; no
    // chain at all.
    const std::string text =
        "REMARK   made by hand\n"
        "ATOM   1727  HE22 GLN B   2      -0.204  12.466  13.381   0.4304  0.6000\n"
        "ATOM   1730  HE21 GLN B   2      -1.343  13.813  13.194   0.4304  0.6000\n"
        "ATOM      0  C   CHG A0          -3.743   1.181  -1.978 -0.1550  1.8700\n"
        "HETATM  5 ZN     ZN    9   1.00000 2.00000 3.00000 2.00000 1.10000\n"
        // Coordinates run together in PDB2PQR's %8.3f columns.
        "ATOM      7  CA  GLY A  12    -101.500-202.250 -30.125 -0.0250 1.9080\n"
        "END\n";
    // Five atoms from seven lines: REMARK and END add none and are no error.
    const Record record = read_one(text, Format::pqr);
    ASSERT_EQ(record.atoms.size(), 5u);
    // HE22 must come out as hydrogen, code 1, although its first two letters spell helium.
    expect_atom(record.atoms[0], 1, -0.204, 12.466, 13.381);
    expect_atom(record.atoms[1], 1, -1.343, 13.813, 13.194);
    // The glued A0 leaves ten fields where a separate chain and number make eleven, so x, y and z
    // must still be found in the right place.
    expect_atom(record.atoms[2], 6, -3.743, 1.181, -1.978);
    expect_atom(record.atoms[3], 30, 1, 2, 3);
    // Here x and y form one blank-separated field, -101.500-202.250, which has to be cut by column
    // width. CA of a glycine is its alpha carbon, code 6, not calcium.
    expect_atom(record.atoms[4], 6, -101.5, -202.25, -30.125);

    struct Bad {
        const char* text;
        int line;
        const char* reason;
    };
    const Bad bad[] = {
        {"ATOM 1 N GLY 1 1.0 2.0 3.0 0.1\n", 1,
         "expected 10 or 11 fields (record, serial, atom, residue, chain if any, residue number, x, y, z, charge, "
         "radius), found 9"},
        {"REMARK\nATOM 1 N GLY A 1 1.0 y 3.0 0.1 1.5\n", 2, "x, y and z are not all numbers"},
        {"ATOM 1 N GLY A 1 1.0 2.0 3.0 0.1 wide\n", 1,
         "the charge and the radius after x, y and z are not both numbers"},
        {"REMARK nothing\n", 0, "no ATOM or HETATM records"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        expect_refused(b.text, Format::pqr, b.line, b.reason);
    }
}

TEST(ReadGro, FramesInNanometresAsAngstromAndVirtualSitesLeftOut) {
    // The second frame writes five decimals: its fields are ten wide.
    const std::string text =
        "frame one\n"
        "    3\n"
        "    1SOL     OW    1   0.321   1.614  -0.603\n"
        "    1SOL    HW1    2   0.377   1.643   0.675\n"
        "    1SOL     MW    3   0.330   1.610   0.610\n"
        "   1.86206   1.86206   1.86206\n"
        "frame two, t= 2.0\n"
        "    1\n"
        "    1MeOH   Me1    1   1.97000   1.46000   1.20900\n"
        "   2.38793   2.38793   2.38793\n";
    // The count line of a frame tells where its box line stands and so where the next frame's
    // title begins. Losing step in the first frame would spoil the second.
    const auto records = read_text(text, Format::gro);
    ASSERT_EQ(records.size(), 2u);
    ASSERT_FALSE(records[0].error);
    ASSERT_EQ(records[0].atoms.size(), 2u);
    // The decimal point moved, not the double times 10: 16.14, not 16.140000000000001.
    expect_atom(records[0].atoms[0], 8, 3.21, 16.14, -6.03);
    expect_atom(records[0].atoms[1], 1, 3.77, 16.43, 6.75);
    // MW still counts towards the 3 atoms the frame declares, though only two are kept. Its line
    // is 5: title, count, then the third atom.
    EXPECT_EQ(records[0].left_out_count, 1u);
    EXPECT_EQ(records[0].left_out->line, 5);
    EXPECT_EQ(records[0].left_out->reason,
              "atom MW of SOL 1 has no element that can be told (its name; the virtual sites MW and LP of water "
              "models have none)");
    // GROMOS's united-atom methyl is its carbon.
    ASSERT_EQ(records[1].atoms.size(), 1u);
    // Five decimals mean fields of ten characters, against eight for three decimals. Reading this
    // frame with the first one's width would cut 1.97000 in the wrong place.
    expect_atom(records[1].atoms[0], 6, 19.7, 14.6, 12.09);

    expect_refused("frame\n    1\n    1SOL     OW    1   0.321   1.614  -0.603\n", Format::gro, 4,
                   "the file ends before the box line");
}

TEST(ReadMol2, EveryMoleculeItsAtomsAndTypes) {
    const std::string text =
        "@<TRIPOS>MOLECULE\n"
        "water with a lone pair\n"
        " 4 2 0 0 0\n"
        "SMALL\n"
        "NO_CHARGES\n"
        "\n"
        "@<TRIPOS>ATOM\n"
        "      1 O1    0.0000  0.0000  0.1173 O.3     1 HOH1  -0.8\n"
        "      2 H1    0.0000  0.7572 -0.4692 H       1 HOH1   0.4\n"
        "      3 LP1   0.0000  0.0000  0.5000 LP      1 HOH1   0.0\n"
        "      4 CL1   1.0000  2.0000  3.0000 Cl      1 HOH1   0.0\n"
        "@<TRIPOS>BOND\n"
        "     1     1     2    1\n"
        "@<TRIPOS>MOLECULE\n"
        "miscounted\n"
        " 2 0 0 0 0\n"
        "SMALL\n"
        "@<TRIPOS>ATOM\n"
        "      1 C1    0.0000  0.0000  0.0000 C.ar\n";
    const auto records = read_text(text, Format::mol2);
    // A fault in one molecule stays in its own record: the miscounted second one carries an error
    // and the first is still read in full.
    ASSERT_EQ(records.size(), 2u);
    ASSERT_FALSE(records[0].error);
    EXPECT_EQ(records[0].title, "water with a lone pair");
    // The counts line says 4 and the section has 4 lines, so there is no error even though the
    // lone pair is dropped and 3 atoms remain. The check is on the atoms written, not on those
    // kept.
    ASSERT_EQ(records[0].atoms.size(), 3u);
    expect_atom(records[0].atoms[0], 8, 0, 0, 0.1173);
    expect_atom(records[0].atoms[1], 1, 0, 0.7572, -0.4692);
    expect_atom(records[0].atoms[2], 17, 1, 2, 3);
    EXPECT_EQ(records[0].left_out_count, 1u);
    EXPECT_EQ(records[0].left_out->line, 10);
    EXPECT_EQ(records[0].left_out->reason, "atom LP1 of type LP is no element");
    ASSERT_TRUE(records[1].error);
    EXPECT_EQ(records[1].error->reason, "the atom section holds 1 atoms, the counts line says 2");

    const auto none = read_text("# nothing\n", Format::mol2);
    // A file without molecules gives one record that holds the error, not an empty list, so the
    // caller has something to report.
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].error->reason, "no molecule (no @<TRIPOS>MOLECULE section)");
}

TEST(ReadPdbqt, TheElementOfEachAutoDockType) {
    struct Case {
        const char* type;
        int code;
    };
    // The types are not element symbols: A is a carbon, NA a nitrogen and HD a hydrogen. Cl and CL
    // are the same, and 0 means that no element can be told, as for X and for an empty type.
    const Case cases[] = {{"HD", 1},  {"HS", 1},  {"A", 6},  {"C", 6},   {"NA", 7},  {"NS", 7},  {"OA", 8},
                          {"SA", 16}, {"S", 16},  {"P", 15}, {"Cl", 17}, {"CL", 17}, {"Zn", 30}, {"Fe", 26},
                          {"G0", 6},  {"CG1", 6}, {"W", 8},  {"X", 0},   {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(autodock_element(c.type), c.code);
    }
    // Read as PDB, OA would be oxygen by luck and NA sodium.
    const std::string text =
        "ROOT\n"
        "ATOM      1  N1  LIG     1       1.000   2.000   3.000  1.00  0.00    -0.300 NA\n"
        "ATOM      2  C1  LIG     1       2.000   2.000   3.000  1.00  0.00     0.100 A \n"
        "ENDROOT\n"
        "TORSDOF 0\n";
    // ROOT, ENDROOT and TORSDOF must pass without adding atoms or an error. The type A is followed
    // by a blank, which must not become part of it.
    const Record record = only_record(read_structure(text, Format::pdbqt, "test", {}));
    ASSERT_EQ(record.atoms.size(), 2u);
    expect_atom(record.atoms[0], 7, 1, 2, 3);
    expect_atom(record.atoms[1], 6, 2, 2, 3);
}

// The real files, each with the count Open Babel gives or the file itself
// documents (SOURCES.md), per element.
TEST_F(Molconv, RealFilesOfTheOtherFormats) {
    struct Case {
        const char* args;
        std::map<int, std::size_t> codes;
        const char* first;  // the first record, from the file's first atom by hand
    };
    // The two readings of adp1.cif check each other: its one phosphorus site, at the origin,
    // becomes 4 atoms in the full cell, and its two hydrogen sites become 24.
    const Case cases[] = {
        {"451c.pqr.gz", {{1, 606}, {6, 384}, {7, 105}, {8, 117}, {16, 4}}, "7 -7.323 -10.325 9.684"},
        {"barnase.pqr.gz", {{1, 851}, {6, 555}, {7, 153}, {8, 171}}, "7 0.439 8.268 18.275"},
        {"1pgp_lig.pdbqt", {{1, 4}, {6, 6}, {8, 10}, {15, 1}}, "6 22.894 28.598 40.259"},
        {"dioxin.mol2", {{1, 4}, {6, 12}, {8, 2}, {17, 4}}, "6 -1.8614 3.1206 0.2896"},
        {"tip5p.gro.gz", {{1, 1024}, {8, 512}}, "8 3.21 16.14 6.03"},
        {"methanol216.gro.gz", {{1, 216}, {6, 216}, {8, 216}}, "6 19.7 14.6 12.09"},
        // The unit cell: the sum of the sites' multiplicities, as Open Babel fills it.
        {"adp1.cif", {{1, 24}, {7, 4}, {8, 16}, {15, 4}}, "15 0 0 0"},
        // N at z = 1/2 of c = 7.5494.
        {"--asymmetric-unit adp1.cif", {{1, 2}, {7, 1}, {8, 1}, {15, 1}}, "15 0 0 0"},
        // 24 sites as Open Babel counts them, one a dummy H (calc flag dum).
        {"--asymmetric-unit caox.cif", {{6, 2}, {8, 15}, {20, 6}}, nullptr},
        {"caox.cif", {{6, 8}, {8, 68}, {20, 24}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string args = c.args;
        // The last blank parts the options from the file name, as only the name is to be passed
        // through fixture(). The options keep their trailing blank so that the two can be joined
        // again.
        const std::size_t space = args.rfind(' ');
        const std::string file = space == std::string::npos ? args : args.substr(space + 1);
        const std::string options = space == std::string::npos ? "" : args.substr(0, space + 1);
        const std::string out = records(options + fixture(file));
        EXPECT_EQ(codes_in(out), c.codes);
        // A null first means that only the counts are checked; comparing a string with a null
        // pointer would be undefined behaviour.
        if (c.first != nullptr) {
            EXPECT_EQ(first_line(out), c.first);
        }
    }
    // The 22 characters are the first two records with their newlines, 9 and 13. The nitrogen's z
    // is half of c: 0.5 x 7.5494 = 3.7747.
    EXPECT_EQ(records("--asymmetric-unit " + fixture("adp1.cif")).substr(0, 22), "15 0 0 0\n7 0 0 3.7747\n");

    // The same file in DDLm's tags (_atom_site.fract_x, _cell.length_a).
    std::string dotted = slurp(fixture("adp1.cif"));
    // Only the underscore that ends the category turns into a dot. The length stays the same, so
    // the search can go on from the next character.
    for (const std::string category : {"_atom_site_", "_cell_", "_symmetry_equiv_"}) {
        for (std::size_t at = dotted.find(category); at != std::string::npos; at = dotted.find(category, at + 1)) {
            dotted[at + category.size() - 1] = '.';
        }
    }
    write("adp1-ddlm.cif", dotted);
    // Equal output needs the cell lengths and the symmetry operations to be found under the dotted
    // names too, not just the sites, since the unit cell is filled from them.
    EXPECT_EQ(records("adp1-ddlm.cif"), records(fixture("adp1.cif")));

    // GROMACS' water is SOL; methanol stays.
    const Outcome dry = run(molconv("--no-water " + fixture("tip5p.gro.gz")));
    // Every atom of this file belongs to water, so nothing remains, and an empty result is a
    // failure with status 1.
    EXPECT_EQ(dry.status, 1);
    EXPECT_NE(dry.err.find("no atoms are left after --no-water"), std::string::npos) << dry.err;
    // The 648 lines are 3 x 216: no methanol atom may be taken for water.
    EXPECT_EQ(lines_in(records("--no-water " + fixture("methanol216.gro.gz"))), 648u);

    // Every data block a record: each unit cell the sum of its sites'
    // multiplicities, but the dummy sites'.
    const Outcome r = run(molconv("--split blocks " + fixture("caox.cif")));
    EXPECT_EQ(r.status, 0) << r.err;
    // The first number is the 8 + 68 + 24 = 100 atoms counted above for caox.cif. The files are
    // numbered from 0001, hence i + 1.
    const std::size_t expected[] = {100, 76, 84, 112, 64};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(lines_in(slurp(path("blocks/000" + std::to_string(i + 1) + ".mol"))), expected[i]) << i;
    }
}

TEST_F(Molconv, TheContentTellsTheFormatAndAPdbThatIsNotPdbIsSaid) {
    // The name .txt says nothing of the format, so it has to come from the content, and the user
    // is told so on stderr.
    write("dioxin.txt", slurp(fixture("dioxin.mol2")));
    Outcome r = run(molconv("dioxin.txt"));
    EXPECT_EQ(r.status, 0);
    // 22 is the sum of the counts listed above for dioxin.mol2: 4 + 12 + 2 + 4.
    EXPECT_EQ(lines_in(r.out), 22u);
    EXPECT_EQ(first_line(r.err),
              "molconv: note: dioxin.txt is read as MOL2, as its first lines show (@<TRIPOS> sections)");

    // Read as PDB, as asked, with a word of what it is.
    write("451c.pdb", slurp(fixture("451c.pqr.gz")));
    // The extension decides here, against what the content looks like: the mismatch brings a
    // warning, not a change of format or a failure.
    r = run(molconv("451c.pdb"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(first_line(r.err),
              "molconv: warning: 451c.pdb looks like a PQR file, not PDB (blank-separated fields with a charge and a "
              "radius after x, y and z); molconv -f pqr 451c.pdb reads it as one");
    r = run(molconv("-f pqr 451c.pdb"));
    EXPECT_EQ(r.status, 0);
    // With the format given outright all 1216 atoms are read, 606 + 384 + 105 + 117 + 4, and the
    // warning is gone.
    EXPECT_EQ(lines_in(r.out), 1216u);
    EXPECT_EQ(r.err.find("looks like"), std::string::npos);
}

TEST_F(Molconv, AlternateLocationsLeftOutAreCounted) {
    const std::string text =
        pdb_line("ATOM", " N  ", ' ', 1, 0, 0, " N") + pdb_line("ATOM", " OG ", 'A', 2, 0, 0, " O") +
        pdb_line("ATOM", " OG ", 'B', 3, 0, 0, " O") + pdb_line("ATOM", " CB ", 'A', 4, 0, 0, " C") +
        pdb_line("ATOM", " CB ", 'B', 5, 0, 0, " C") + "END\n";
    write("alt.pdb", text);
    const Outcome r = run(molconv("alt.pdb"));
    EXPECT_EQ(r.status, 0);
    // The choice is made for each atom by itself: OG keeps x = 2 and drops 3, CB keeps 4 and drops
    // 5. N has a blank location and is kept without being counted.
    EXPECT_EQ(r.out, "7 1 0 0\n8 2 0 0\n6 4 0 0\n");
    EXPECT_EQ(first_line(r.err),
              "molconv: note: 2 atoms at alternate locations left out: of each atom the first location is kept");
}

TEST_F(Molconv, VersionIsMolraysOwn) {
    const Outcome ours = run(molconv("--version"));
    const Outcome molray = run(MOLRAY_EXE " --version");
    EXPECT_EQ(ours.status, 0);
    // This has to be an ASSERT: it proves that the output has at least seven characters, without
    // which substr(7) below could throw.
    ASSERT_EQ(molray.out.substr(0, 7), "molray ");
    EXPECT_EQ(ours.out, "molconv " + molray.out.substr(7));
    EXPECT_EQ(ours.err, "");
}

TEST_F(Molconv, EveryOptionOfTheHelpIsInTheManPage) {
    const std::string help = run(molconv("--help")).out;
    // The search resumes at the same place, because erasing the backslash moves the hyphen there.
    // Without this step an option such as --no-water would not be found as the help spells it.
    std::string page = slurp(std::string(MOLCONV_FIXTURES) + "/../../docs/molconv.1");
    // The page writes a hyphen as \-.
    for (std::size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at)) page.erase(at, 1);
    std::set<std::string> options;
    for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        // The name ends at the first character that is neither a letter, a digit nor a hyphen, so
        // --colour=ligand would give --colour. The cast is needed because isalnum is undefined for
        // negative char values.
        std::size_t end = at + 2;
        while (end < help.size() && (std::isalnum(static_cast<unsigned char>(help[end])) || help[end] == '-')) ++end;
        // Two hyphens with no name after them are not an option and are passed over.
        if (end > at + 2) options.insert(help.substr(at, end - at));
    }
    // If the help came out empty, the loop below would check nothing and pass; this minimum
    // prevents that.
    EXPECT_GT(options.size(), 20u);
    for (const std::string& option : options) EXPECT_NE(page.find(option), std::string::npos) << option;
}
