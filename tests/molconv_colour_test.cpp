// molconv --colour and --colour-select: which atoms form each colour group,
// the codes above 118 that stand for (element, group), and the element
// table beside the molecule file, held against molray's own standard table.

#include <charconv>
#include <sstream>
#include <string>
#include <vector>

#include "input/standard_elements.h"
#include "tests/molconv_support.h"
#include "tools/molconv/colour_table.h"

using namespace molconv;
using namespace molconv_tests;

namespace {

// Two chains of one glycine each, a GDP in chain B and a water.
std::string two_chains() {
    return pdb_line("ATOM", " N  ", ' ', 1, 0, 0, " N") + pdb_line("ATOM", " CA ", ' ', 2, 0, 0, " C") +
           pdb_line("ATOM", " O  ", ' ', 3, 0, 0, " O") +
           [] {
               std::string b = pdb_line("ATOM", " N  ", ' ', 4, 0, 0, " N") +
                               pdb_line("ATOM", " CA ", ' ', 5, 0, 0, " C") +
                               pdb_line("HETATM", " C1 ", ' ', 6, 0, 0, " C", "GDP", 2) +
                               pdb_line("HETATM", " N1 ", ' ', 7, 0, 0, " N", "GDP", 2) +
                               pdb_line("HETATM", " O  ", ' ', 8, 0, 0, " O", "HOH", 3);
               // pdb_line writes chain A: these are chain B.
               for (std::size_t at = 0; at < b.size(); at = b.find('\n', at) + 1) b[at + 21] = 'B';
               return b;
           }() +
           "END\n";
}

std::vector<int> groups_of(const Record& record) {
    std::vector<int> out;
    for (const Atom& atom : record.atoms) out.push_back(atom.group);
    return out;
}

std::vector<std::string> names_of(const Record& record) {
    std::vector<std::string> out;
    for (const ColourGroup& group : record.groups) out.push_back(group.name);
    return out;
}

double number(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

TEST(ColourGroups, ByChainResidueLigandAndSelection) {
    const Rgb red{1, 0, 0};
    struct Case {
        const char* what;
        Colouring colouring;
        std::vector<int> groups;  // of N CA O | N CA C1 N1 O
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"by chain: the carbons", {ColourBy::chain, {}, false}, {0, 1, 0, 0, 2, 2, 0, 0}, {"chain A", "chain B"}},
        {"by residue name", {ColourBy::residue, {}, false}, {0, 1, 0, 0, 1, 2, 0, 0}, {"residue GLY", "residue GDP"}},
        {"by ligand: neither the amino acids nor water",
         {ColourBy::ligand, {}, false},
         {0, 0, 0, 0, 0, 1, 0, 0},
         {"ligand GDP"}},
        {"every atom by chain", {ColourBy::chain, {}, true}, {1, 1, 1, 2, 2, 2, 2, 2}, {"chain A", "chain B"}},
        {"by element: none", {ColourBy::element, {}, true}, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
        {"a selection over the chains",
         {ColourBy::chain, {{"/*/*/(GDP)", red}}, false},
         {0, 1, 0, 0, 2, 3, 0, 0},
         {"chain A", "chain B", "selection /*/*/(GDP)"}},
        {"the later of two selections",
         {{}, {{"/*/B", red}, {"/*/*/(GDP)", red}}, true},
         {0, 0, 0, 1, 1, 2, 2, 1},
         {"selection /*/B", "selection /*/*/(GDP)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Filter filter;
        filter.colour = c.colouring;
        const auto records = read_structure(two_chains(), Format::pdb, "test", filter);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(groups_of(records[0]), c.groups);
        EXPECT_EQ(names_of(records[0]), c.names);
    }
    // The palette in turn; a selection's own colour.
    Filter filter;
    filter.colour = {ColourBy::chain, {{"/*/*/(GDP)", red}}, false};
    const Record record = read_structure(two_chains(), Format::pdb, "test", filter)[0];
    EXPECT_EQ(record.groups[0].colour.g, palette()[0].rgb.g);
    EXPECT_EQ(record.groups[1].colour.b, palette()[1].rgb.b);
    EXPECT_EQ(record.groups[2].colour.r, 1.0);

    // A selection that takes in nothing is said.
    filter.colour = {std::nullopt, {{"/*/*/9", red}}, false};
    const Record none = read_structure(two_chains(), Format::pdb, "test", filter)[0];
    EXPECT_EQ(none.notes,
              std::vector<std::string>{"--colour-select '/*/*/9' takes in no atom (a residue by name is /*/*/(NAME))"});
}

TEST(ColourTable, CodesFrom119AndMolraysStandardValues) {
    Filter filter;
    filter.colour = {ColourBy::chain, {}, false};
    const Record record = read_structure(two_chains(), Format::pdb, "test", filter)[0];
    const auto coding = colour_coding(record);
    ASSERT_TRUE(coding);
    EXPECT_EQ(coding->codes, (std::vector<int>{7, 119, 8, 7, 120, 120, 7, 8}));

    // Every line of the table, as molray's --elements reads it: the plain
    // elements with molray's standard radius and colour, each code with its
    // element's radius, its group's colour and its element's covalent
    // radius.
    std::istringstream lines(coding->table);
    std::string line;
    std::vector<std::string> keys;
    while (std::getline(lines, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string key, radius, r, g, b, more;
        if (!(fields >> key)) continue;
        ASSERT_TRUE(fields >> radius >> r >> g >> b) << line;
        keys.push_back(key);
        const bool code = key[0] >= '0' && key[0] <= '9';
        const int element = code ? 6 : element_number(key);
        const molray::StandardElement& standard = molray::standard_elements[static_cast<std::size_t>(element - 1)];
        if (code) {
            std::string covalent;
            ASSERT_TRUE(fields >> covalent) << line;
            EXPECT_EQ(number(covalent), standard.covalent) << line;
        }
        EXPECT_FALSE(fields >> more) << line;
        EXPECT_EQ(number(radius), standard.radius) << line;
        const Rgb expected = !code          ? Rgb{standard.color.r, standard.color.g, standard.color.b}
                             : key == "119" ? palette()[0].rgb
                                            : palette()[1].rgb;
        EXPECT_EQ(number(r), expected.r) << line;
        EXPECT_EQ(number(g), expected.g) << line;
        EXPECT_EQ(number(b), expected.b) << line;
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"N", "O", "119", "120"}));
}

TEST(ColourTable, AsManyPairsAsSixteenBitCodesHold) {
    // Codes 119 to 32766: 32648 pairs of element and group.
    Record record;
    for (int i = 0; i < 32648; ++i) {
        record.atoms.push_back({6, 0, 0, 0, i + 1});
        record.groups.push_back({"group " + std::to_string(i + 1), {0, 0, 0}});
    }
    const auto fits = colour_coding(record);
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->codes.back(), 32766);
    record.atoms.push_back({6, 0, 0, 0, 32649});
    record.groups.push_back({"one too many", {0, 0, 0}});
    EXPECT_FALSE(colour_coding(record));
}

TEST_F(Molconv, ColourWritesTheCodesAndTheirTableBesideTheFile) {
    // tiny.pdb's ligand UNK has four carbons.
    Outcome r = run(molconv("--colour=ligand " + fixture("tiny.pdb") + " x.mol"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("molconv: element table for 1 colour group written to x.mol.elements (molray "
                         "--elements=x.mol.elements)\n"),
              std::string::npos)
        << r.err;
    // No word of elements molray lacks: the table gives every one.
    EXPECT_EQ(r.err.find("no radius or colour"), std::string::npos);
    const std::string records = slurp(path("x.mol"));
    EXPECT_EQ(static_cast<std::size_t>(std::count(records.begin(), records.end(), '\n')), 37u);
    std::size_t coded = 0;
    for (std::size_t at = 0; at < records.size(); at = records.find('\n', at) + 1) {
        if (records.compare(at, 4, "119 ") == 0) ++coded;
    }
    EXPECT_EQ(coded, 4u);
    const std::string table = slurp(path("x.mol.elements"));
    // Carbon's radius and colour, the ligand's green, and carbon's covalent
    // radius (0.73), which --style needs to find the code's bonds.
    EXPECT_NE(table.find("\n119 1.70 0.2 0.8 0.2 0.73  # C, ligand UNK\n"), std::string::npos) << table;

    r = run(molconv("--colour-select='/*/*/(UNK):#ff8000' --colour-table=t.dat " + fixture("tiny.pdb")));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(slurp(path("t.dat")).find("\n119 1.70 1 0.5019607843137255 0 0.73  # C, selection /*/*/(UNK)\n"),
              std::string::npos);
}
