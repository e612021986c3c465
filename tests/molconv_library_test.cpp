// What molconv writes for the real PDB and mmCIF files of tests/molconv,
// checked against the same files read with gemmi directly: every atom of the
// first model, in order, with its element and its coordinates to the last
// bit, also after each selection. The expectation is worked out here from
// gemmi's own structure, atom by atom, not with the calls molconv makes.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gemmi/cif.hpp>
#include <gemmi/gz.hpp>
#include <gemmi/mmcif.hpp>
#include <gemmi/pdb.hpp>
#include <gemmi/select.hpp>
#include <gemmi/smcif.hpp>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Expected {
    int code;
    double x, y, z;
};

struct Case {
    const char* file;
    const char* args;  // molconv's selection options
    std::optional<std::string> select;
    std::vector<std::string> ligands;
    bool no_water;
    bool no_hydrogens;
};

std::vector<Expected> expected_from(const gemmi::Structure& st, const Case& c);

// The first model's atoms that the options keep. Of atoms with an alternate
// location, the first of each name in its residue; atoms without one all.
std::vector<Expected> expected_atoms(const Case& c) {
    // gemmi's own reading of compressed files, not molconv's.
    gemmi::MaybeGzipped input(std::string(MOLCONV_FIXTURES) + "/" + c.file);
    const bool cif = std::string(c.file).find(".cif") != std::string::npos;
    return expected_from(cif ? gemmi::make_structure(gemmi::cif::read(input)) : gemmi::read_pdb(input), c);
}

std::vector<Expected> expected_from(const gemmi::Structure& st, const Case& c) {
    std::optional<gemmi::Selection> selection;
    if (c.select) selection.emplace(*c.select);
    std::vector<Expected> out;
    // Models a selection leaves out do not count: the first it keeps is first.
    for (const gemmi::Model& model : st.models) {
        if (selection && !selection->matches(model)) continue;
        for (const gemmi::Chain& chain : model.chains) {
            if (selection && !selection->matches(chain)) continue;
            for (const gemmi::Residue& residue : chain.residues) {
                if (selection && !selection->matches(residue)) continue;
                if (c.no_water && residue.is_water()) continue;
                if (!c.ligands.empty() &&
                    std::find(c.ligands.begin(), c.ligands.end(), residue.name) == c.ligands.end()) {
                    continue;
                }
                std::set<std::string> alternates;
                for (const gemmi::Atom& atom : residue.atoms) {
                    if (atom.altloc != '\0' && !alternates.insert(atom.name).second) continue;
                    if (c.no_hydrogens && atom.is_hydrogen()) continue;
                    if (selection && !selection->matches(atom)) continue;
                    out.push_back({atom.element.atomic_number(), atom.pos.x, atom.pos.y, atom.pos.z});
                }
            }
        }
        if (!out.empty()) break;
    }
    return out;
}

std::vector<Expected> molconv_atoms(const Case& c) {
    const std::string out =
        (std::filesystem::temp_directory_path() / ("molconv_library_" + std::to_string(getpid()) + ".mol")).string();
    const std::string command =
        std::string(MOLCONV_EXE) + " " + c.args + " " + MOLCONV_FIXTURES + "/" + c.file + " " + out + " 2>/dev/null";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command;
    std::ifstream in(out);
    std::vector<Expected> atoms;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string code, x, y, z;
        fields >> code >> x >> y >> z;
        Expected a{};
        // from_chars, so that the check is to the last bit whatever the locale.
        std::from_chars(code.data(), code.data() + code.size(), a.code);
        std::from_chars(x.data(), x.data() + x.size(), a.x);
        std::from_chars(y.data(), y.data() + y.size(), a.y);
        std::from_chars(z.data(), z.data() + z.size(), a.z);
        atoms.push_back(a);
    }
    std::remove(out.c_str());
    return atoms;
}

// Atom by atom, element and coordinates to the last bit; the counts are
// the caller's to check first.
void expect_same_atoms(const std::vector<Expected>& got, const std::vector<Expected>& expected) {
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].code, expected[i].code) << "atom " << i;
        EXPECT_EQ(got[i].x, expected[i].x) << "atom " << i;
        EXPECT_EQ(got[i].y, expected[i].y) << "atom " << i;
        EXPECT_EQ(got[i].z, expected[i].z) << "atom " << i;
    }
}

}  // namespace

TEST(CheckedAgainstGemmi, EveryAtomElementAndCoordinateOfTheFirstModel) {
    const Case cases[] = {
        {"tiny.pdb", "", std::nullopt, {}, false, false},
        {"tiny.cif", "", std::nullopt, {}, false, false},
        {"tiny.pdb", "--no-water --no-hydrogens", std::nullopt, {}, true, true},
        {"3al1.pdb.gz", "", std::nullopt, {}, false, false},
        {"3al1.cif.gz", "", std::nullopt, {}, false, false},
        {"3al1.pdb.gz", "--no-water", std::nullopt, {}, true, false},
        {"3al1.cif.gz", "--no-hydrogens", std::nullopt, {}, false, true},
        {"3al1.pdb.gz", "--ligand MPD", std::nullopt, {"MPD"}, false, false},
        {"3al1.cif.gz", "--ligand MPD --ligand HOH --no-hydrogens", std::nullopt, {"MPD", "HOH"}, false, true},
        {"3al1.pdb.gz", "--select /1/A/103-108", "/1/A/103-108", {}, false, false},
        {"3al1.cif.gz", "--select '[C,N,O]'", "[C,N,O]", {}, false, false},
        {"3al1.pdb.gz", "--select /1/B/*/CA,CB --no-water", "/1/B/*/CA,CB", {}, true, false},
        {"3al1.cif.gz", "--select '(MPD,ETA)' --no-hydrogens", "(MPD,ETA)", {}, false, true},
        {"ligs3d-3.pdb", "", std::nullopt, {}, false, false},
        {"ligs3d-3.pdb", "--select /2 --no-hydrogens", "/2", {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.args);
        const auto expected = expected_atoms(c);
        ASSERT_FALSE(expected.empty());
        const auto got = molconv_atoms(c);
        ASSERT_EQ(got.size(), expected.size());
        expect_same_atoms(got, expected);
    }
}

// Files gemmi cannot read as they are, read by gemmi once mended by hand:
// PyMOL's 1hpv.pdb with its sequence numbers in columns 73-80 cut off
// (`cut -c1-72`), Biopython's a_structure.cif with the data_ header it lacks.
TEST(CheckedAgainstGemmi, FilesGemmiReadsOnlyMended) {
    const auto text_of = [](const std::string& file) {
        gemmi::MaybeGzipped input(std::string(MOLCONV_FIXTURES) + "/" + file);
        const gemmi::CharArray bytes = input.uncompress_into_buffer();
        return std::string(bytes.data(), bytes.size());
    };
    std::string cut, line;
    std::istringstream lines(text_of("1hpv.pdb.gz"));
    while (std::getline(lines, line)) cut += line.substr(0, 72) + "\n";
    const std::string headed = "data_a_structure\n" + text_of("a_structure.cif.gz");
    struct Mended {
        Case c;
        gemmi::Structure structure;
    };
    const Case plain_1hpv{"1hpv.pdb.gz", "", std::nullopt, {}, false, false};
    const Case ligand_1hpv{"1hpv.pdb.gz", "--ligand 478", std::nullopt, {"478"}, false, false};
    const Case plain_cif{"a_structure.cif.gz", "", std::nullopt, {}, false, false};
    const Mended cases[] = {
        {plain_1hpv, gemmi::read_pdb_string(cut, "1hpv")},
        {ligand_1hpv, gemmi::read_pdb_string(cut, "1hpv")},
        {plain_cif, gemmi::make_structure(gemmi::cif::read_string(headed))},
    };
    for (const Mended& m : cases) {
        SCOPED_TRACE(std::string(m.c.file) + " " + m.c.args);
        const auto expected = expected_from(m.structure, m.c);
        ASSERT_FALSE(expected.empty());
        const auto got = molconv_atoms(m.c);
        ASSERT_EQ(got.size(), expected.size());
        expect_same_atoms(got, expected);
    }
}

// A small-molecule CIF's sites as listed: gemmi's small-structure reading,
// each site placed in its cell, the first block's, the dummy sites
// (calc flag dum) left out.
TEST(CheckedAgainstGemmi, SmallMoleculeSitesWhereGemmiPlacesThem) {
    for (const char* file : {"adp1.cif", "caox.cif"}) {
        SCOPED_TRACE(file);
        gemmi::cif::Document document = gemmi::cif::read_file(std::string(MOLCONV_FIXTURES) + "/" + file);
        const gemmi::SmallStructure small = gemmi::make_small_structure_from_block(document.blocks.at(0));
        std::vector<Expected> expected;
        for (const gemmi::SmallStructure::Site& site : small.sites) {
            if (site.fract.x == -1 && site.fract.y == -1 && site.fract.z == -1) continue;  // the dummy
            const gemmi::Position p = site.orth(small.cell);
            expected.push_back({site.element.atomic_number(), p.x, p.y, p.z});
        }
        ASSERT_FALSE(expected.empty());
        const auto got = molconv_atoms({file, "--asymmetric-unit", std::nullopt, {}, false, false});
        ASSERT_EQ(got.size(), expected.size());
        expect_same_atoms(got, expected);
    }
}
