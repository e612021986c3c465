// Whole-program runs whose memory runs out: under an allocator that fails
// the allocation a test chooses (tests/fault/failing_allocator.cpp), each in
// turn, on whichever thread makes it, and under an address-space limit. Each
// run ends in order: an image as a run without the failure makes it, or
// status 1 with one line on standard error, the earlier image kept and no
// new file left beside it.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

using molray::testing::Launch;
using molray::testing::read_file;
using molray::testing::RunResult;
using molray::testing::write_file;

const std::string old_image = "an earlier image, which must survive";

// The sanitizers' runtimes must come first in a process and take over the
// allocator themselves: there the failing allocator cannot be put in.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

class OutOfMemory : public molray::testing::ScratchRun {
  protected:
    void SetUp() override {
        ScratchRun::SetUp();
        fs::copy_file(fs::path(MOLRAY_SOURCE_DIR) / "examples/gdp.mol", path("m.mol"));
        fs::copy_file(fs::path(MOLRAY_SOURCE_DIR) / "examples/elements.dat", path("e.dat"));
    }

    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const fs::directory_entry& e : fs::directory_iterator(dir_)) found.insert(e.path().filename().string());
        return found;
    }

    // A run with `failing` (as MOLRAY_FAIL_ALLOCATION takes it, empty for
    // none) and the allocations counted into `count`.
    RunResult run_failing(const std::vector<std::string>& args, const std::string& threads, const std::string& failing,
                          const fs::path& count = {}) const {
        Launch launch;
        launch.environment = {{"LD_PRELOAD", MOLRAY_FAILING_ALLOCATOR}, {"MOLRAY_THREADS", threads}};
        if (!failing.empty()) launch.environment.push_back({"MOLRAY_FAIL_ALLOCATION", failing});
        if (!count.empty()) launch.environment.push_back({"MOLRAY_COUNT_ALLOCATIONS", count.string()});
        return run(args, launch);
    }
};

// A message of its own, one line: "molray: out of memory (" what the run was
// doing ")".
bool out_of_memory_line(const std::string& err) {
    const std::string start = "molray: out of memory (";
    return err.size() > start.size() + 2 && err.compare(0, start.size(), start) == 0 &&
           err.find('\n') == err.size() - 1 && err[err.size() - 2] == ')';
}

// Every allocation of a run fails in turn, alone and with every one after
// it: on the main thread while the switches, the element table, the
// molecule and the scene are read and set up, and on the row workers and
// the PNG compressors while they start and while they work.
TEST_F(OutOfMemory, EveryFailingAllocationEndsTheRunInOrder) {
    if (sanitized) GTEST_SKIP() << "the sanitizers' allocator cannot be replaced";
    struct Case {
        std::vector<std::string> args;
        std::string threads;
    };
    const Case cases[] = {
        {{"/W300", "/H200"}, "6"},
        {{"/W300", "/H200"}, "1"},
        {{"--png", "/W300", "/H200"}, "6"},
        {{"--png", "/W300", "/H60"}, "1"},
        {{"--antialias=2", "/W300", "/H200"}, "6"},
        {{"--elements=e.dat", "--png", "/W100", "/H100"}, "3"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"/Im.mol", "/To.img"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown + "on " + c.threads + " threads");
        const RunResult plain = run_failing(args, c.threads, "", root_ / "count");
        ASSERT_EQ(plain.status, 0) << plain.err;
        const std::string image = read_file(path("o.img"));
        const unsigned long allocations = std::stoul(read_file(root_ / "count"));
        ASSERT_GT(allocations, 20u);
        // The threads' allocations come in another order each run, and a
        // failure changes what follows it: a few more than counted.
        for (unsigned long n = 1; n <= allocations + 10; ++n) {
            for (const std::string& failing : {std::to_string(n), std::to_string(n) + "+"}) {
                SCOPED_TRACE("allocation " + failing);
                write_file(path("o.img"), old_image);
                const RunResult r = run_failing(args, c.threads, failing);
                ASSERT_EQ(names(), (std::set<std::string>{"e.dat", "m.mol", "o.img"}));
                const std::string now = read_file(path("o.img"));
                if (r.status == 0) {
                    ASSERT_EQ(r.err, "");
                    ASSERT_TRUE(now == image);
                    continue;
                }
                ASSERT_EQ(r.status, 1) << r.err;
                ASSERT_TRUE(out_of_memory_line(r.err)) << r.err;
                // Past the rename the new image is whole; only the advice
                // after it was lost.
                if (r.err == "molray: out of memory (after the image was made)\n") {
                    ASSERT_TRUE(now == image);
                } else {
                    ASSERT_EQ(now, old_image);
                }
            }
        }
    }
}

// A million atoms under a 64 MiB address-space limit: the molecule does not
// fit, which the run says once its output is open, and nothing of it stays.
// The same file renders without the limit.
TEST_F(OutOfMemory, MoleculeLargerThanTheAddressSpaceLimit) {
    if (sanitized) GTEST_SKIP() << "the sanitizers reserve far more address space than the limit";
    {
        std::FILE* out = std::fopen(path("big.mol").c_str(), "w");
        ASSERT_NE(out, nullptr);
        for (int i = 0; i < 1000000; ++i) std::fprintf(out, "6 %d %d %d\n", i % 100, i / 100 % 100, i / 10000);
        std::fclose(out);
    }
    write_file(path("o.tga"), old_image);
    const std::vector<std::string> args = {"--atoms=1000000", "/Ibig.mol", "/To.tga", "/W40", "/H40"};
    Launch limited;
    limited.in_child = [] {
        const rlim_t bytes = rlim_t{64} << 20;
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
    };
    const RunResult r = run(args, limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(out_of_memory_line(r.err)) << r.err;
    EXPECT_EQ(read_file(path("o.tga")), old_image);
    EXPECT_EQ(names(), (std::set<std::string>{"big.mol", "e.dat", "m.mol", "o.tga"}));
    EXPECT_EQ(run(args).status, 0);
    EXPECT_EQ(fs::file_size(path("o.tga")), 18u + 3u * 40u * 40u);
}

}  // namespace
