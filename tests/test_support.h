// Scratch directories, files and whole-program runs for the tests.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "driver/switch_table.h"
#include "process_runner.h"
#include "scene/scene.h"

namespace molray::testing {

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A fresh directory under the system's temporary one, removed afterwards.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "molray-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the built program with `args` in directory `dir`; `launch` gives the
// rest (environment, streams, a limit set in the child).
inline RunResult run_molray(const TempDir& dir, const std::vector<std::string>& args, Launch launch = {}) {
    launch.args = args;
    launch.dir = dir.path();
    return run(launch);
}

// A file of the project's tree, such as "examples/gdp.mol", by its full path.
inline std::string source_file(const std::string& relative) {
    return (std::filesystem::path(MOLRAY_SOURCE_DIR) / relative).string();
}

// `args` with `more` after them.
inline std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The arguments one after another, each followed by a blank, to name a run.
inline std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) text += arg + " ";
    return text;
}

// A run and the image file it left; an earlier file of that name is removed
// first, so that a run that writes none leaves the image empty.
struct ImageRun : RunResult {
    std::string image;
};

// Runs the program with `args` and the output switch for `image` after them.
inline ImageRun run_for_image(const TempDir& dir, const std::string& image, std::vector<std::string> args,
                              Launch launch = {}) {
    args.push_back("/T" + image);
    std::filesystem::remove(dir / image);
    return {run_molray(dir, args, std::move(launch)), read_file(dir / image)};
}

// A run that ended as `reference` did: status, console text, image bytes.
inline void expect_same_run(const ImageRun& run, const ImageRun& reference) {
    EXPECT_EQ(run.status, reference.status);
    EXPECT_EQ(run.out, reference.out);
    EXPECT_EQ(run.err, reference.err);
    EXPECT_TRUE(run.image == reference.image);
}

// A smoothed figure and the finer one whose means it must be: the options
// each adds to the figure's, the side n of the finer pixels a smoothed one
// stands for, and the threads both run on.
struct Smoothing {
    std::vector<std::string> smooth, fine;
    int n;
    const char* threads;
};

// The finer run of `figure`, into fine.tga, then the smoothed one, into
// smooth.tga.
inline std::pair<ImageRun, ImageRun> run_fine_and_smooth(const TempDir& dir, const std::vector<std::string>& figure,
                                                         const Smoothing& c) {
    const Launch launch{.environment = {{"MOLRAY_THREADS", c.threads}}};
    ImageRun fine = run_for_image(dir, "fine.tga", with(figure, c.fine), launch);
    return {std::move(fine), run_for_image(dir, "smooth.tga", with(figure, c.smooth), launch)};
}

// Text written to `stream` (standard output or error) while `body` runs.
template <class F>
std::string captured(std::FILE* stream, F body) {
    std::fflush(stream);
    std::FILE* sink = std::tmpfile();
    const int saved = dup(fileno(stream));
    dup2(fileno(sink), fileno(stream));
    body();
    std::fflush(stream);
    dup2(saved, fileno(stream));
    close(saved);
    std::string text;
    std::rewind(sink);
    for (int c; (c = std::fgetc(sink)) != EOF;) text += static_cast<char>(c);
    std::fclose(sink);
    return text;
}

template <class F>
std::string captured_stdout(F body) {
    return captured(stdout, body);
}

// What every run that ends without an image writes to standard error; its
// text is pinned once, in the switch table's own test.
inline const std::string usage = usage_line();

inline const std::string banner =
    "\n\n\n"
    "                       Ixo's Molecule Ray Tracer \n"
    "                       ************************* \n"
    "molray - written by the molray developers\n"
    "Copyright (c) 2026 the molray developers, MIT License (see LICENSE)"
    "\n\n           *************  VERSION   1.20 *************\n"
    "\t\t\t   Limited to first 200 atoms.\n";

// A scratch root with a run directory inside it: the program runs in the run
// directory, while any copy of the program, or a file a test names as the
// console, stays beside it in the root, where what a test leaves in the run
// directory is not mixed up with them. A test may take away the run
// directory's permissions.
class ScratchRun : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "molray-run-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        dir_ = root_ / "run";
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(root_, ignored);
    }

    std::filesystem::path path(const std::string& name) const { return dir_ / name; }

    // Runs `launch.program` (the built program unless set) with `args` in the
    // run directory, to its end, or starts it there.
    RunResult run(const std::vector<std::string>& args, Launch launch = {}) const {
        launch.args = args;
        launch.dir = dir_;
        return testing::run(launch);
    }
    Process start(const std::vector<std::string>& args, Launch launch = {}) const {
        launch.args = args;
        launch.dir = dir_;
        return testing::start(launch);
    }

    // Root ignores permission bits, so a test of them runs a copy of the
    // program as the user nobody, which must reach it and the run directory.
    // Sets `launch` to do so; false when it cannot be (not root, or no
    // setpriv), and then `launch` is unchanged.
    bool as_nobody(Launch& launch) {
        if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) return false;
        using std::filesystem::perms;
        std::filesystem::permissions(root_, perms::all & ~perms::group_write & ~perms::others_write);
        std::filesystem::copy_file(MOLRAY_EXE, root_ / "molray");
        launch.program = (root_ / "molray").string();
        launch.prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        return true;
    }

    std::filesystem::path root_, dir_;
};

// What `body` writes to file3, through a scratch stream, as bytes.
template <class F>
std::string written(F body) {
    file3 = std::tmpfile();
    body();
    std::fflush(file3);
    std::string bytes;
    std::rewind(file3);
    for (int c; (c = std::fgetc(file3)) != EOF;) bytes += static_cast<char>(c);
    std::fclose(file3);
    file3 = nullptr;
    return bytes;
}

}  // namespace molray::testing
