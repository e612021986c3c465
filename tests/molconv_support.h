// What molconv's tests share: its readers called on a text, and the built
// program run in a scratch directory of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/molconv/readers.h"
#include "tools/molconv/structure.h"
#include "tools/molconv/text_input.h"

namespace molconv_tests {

using namespace molconv;
namespace fs = std::filesystem;

inline std::vector<Record> read_text(const std::string& text, Format format) {
    if (format == Format::pdb || format == Format::cif) return read_structure(text, format, "test", {});
    TextInput in;
    in.use_text(text);
    return read_records(in, format);
}

// The one record of a reading that must give exactly one, without error.
inline Record only_record(const std::vector<Record>& records) {
    EXPECT_EQ(records.size(), 1u);
    if (records.empty()) return {};
    EXPECT_FALSE(records[0].error) << records[0].error->reason;
    return records[0];
}

// The one record of a text that must hold exactly one, read without error.
inline Record read_one(const std::string& text, Format format) { return only_record(read_text(text, format)); }

// A text that must read as one record that fails: on which line, and why.
inline void expect_refused(const std::string& text, Format format, int line, const std::string& reason) {
    const auto records = read_text(text, format);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_TRUE(records[0].error);
    EXPECT_EQ(records[0].error->line, line);
    EXPECT_EQ(records[0].error->reason, reason);
}

inline void expect_atom(const Atom& a, int code, double x, double y, double z) {
    EXPECT_EQ(a.code, code);
    EXPECT_DOUBLE_EQ(a.x, x);
    EXPECT_DOUBLE_EQ(a.y, y);
    EXPECT_DOUBLE_EQ(a.z, z);
}

// A PDB line from its fields, each placed in its own columns.
inline std::string pdb_line(const char* record, const char* name, char alt, double x, double y, double z,
                            const char* element, const char* residue = "GLY", int number = 1) {
    char line[100];
    std::snprintf(line, sizeof line, "%-6s%5d %-4s%c%3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s", record, 1,
                  name, alt, residue, 'A', number, x, y, z, 1.0, 0.0, element);
    return std::string(line) + "\n";
}

struct Outcome {
    int status;
    std::string out, err;
};

class Molconv : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / ("molconv_test_" + std::to_string(getpid()) + "_" + info->name());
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
        const std::string line = "cd '" + dir_.string() + "' && { " + command + "; } >out.txt 2>err.txt </dev/null";
        const int raw = std::system(line.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(path("out.txt")), slurp(path("err.txt"))};
    }

    // The records molconv writes for these arguments; the run must succeed.
    std::string records(const std::string& args) const {
        const Outcome r = run(molconv(args));
        EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
        return r.out;
    }

    // The names in the scratch folder, apart from the runs' own two files.
    std::vector<std::string> listing(const std::string& folder = ".") const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_ / folder)) {
            const std::string name = entry.path().filename().string();
            if (name != "out.txt" && name != "err.txt") names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string molconv(const std::string& args) { return std::string(MOLCONV_EXE) + " " + args; }
    static std::string fixture(const std::string& name) { return std::string(MOLCONV_FIXTURES) + "/" + name; }

    fs::path dir_;
};

inline std::size_t lines_in(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace molconv_tests
