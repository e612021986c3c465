// Replays the fuzz targets' seeds, their minimised corpus and every input that
// once made one fail, with the same checks, so that a fault found by fuzzing
// stays fixed even where no fuzzer is built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/harness.h"

namespace {

namespace fs = std::filesystem;
using Check = std::string (*)(const std::uint8_t*, std::size_t);

// Returns how many inputs were replayed.
int replay(const std::string& target, Check check, bool with_examples = false) {
    const fs::path root = MOLRAY_SOURCE_DIR;
    std::vector<fs::path> dirs = {root / "tests/fuzz/seeds" / target, root / "tests/fuzz/corpus" / target,
                                  root / "tests/fuzz/regressions" / target};
    if (with_examples) dirs.push_back(root / "examples");
    int replayed = 0;
    for (const fs::path& dir : dirs) {
        if (!fs::is_directory(dir)) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            SCOPED_TRACE(entry.path().string());
            EXPECT_EQ(check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "");
            ++replayed;
        }
    }
    return replayed;
}

TEST(FuzzReplay, MoleculeFile) { EXPECT_GT(replay("molecule_file", molray::fuzz::check_molecule_file, true), 0); }

TEST(FuzzReplay, AtomicData) { EXPECT_GT(replay("atomic_data", molray::fuzz::check_atomic_data), 0); }

TEST(FuzzReplay, AttributeData) { EXPECT_GT(replay("attribute_data", molray::fuzz::check_attribute_data), 0); }

TEST(FuzzReplay, ElementTable) { EXPECT_GT(replay("element_table", molray::fuzz::check_element_table), 0); }

TEST(FuzzReplay, Argument) { EXPECT_GT(replay("argument", molray::fuzz::check_argument), 0); }

}  // namespace
