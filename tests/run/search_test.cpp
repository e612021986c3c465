// MOLRAY_SEARCH=exhaustive: every pixel by the definition's search over
// every object, which must give the bytes, the text and the status of the
// culled search the program uses otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"
#include "tracer/rows/search_choice.h"

namespace molray {
namespace {

using testing::TempDir;

const std::string examples = testing::source_file("examples");
const std::string bench = testing::source_file("bench");

std::string in(const std::string& folder, const std::string& name) { return folder + "/" + name; }

TEST(Search, ExhaustiveGivesTheBytesOfTheCulledSearchOnTheExamples) {
    std::vector<std::vector<std::string>> runs;
    for (const char* molecule :
         {"aspartame", "atpair", "cysteine", "gdp", "guanine", "luciferin", "methionine", "tryptophan"}) {
        runs.push_back({"/I" + in(examples, std::string(molecule) + ".mol")});
    }
    // The lights, the data files, turns, an odd size, smoothing, PNG and a
    // scaled view, and the 200 atoms of the benchmark.
    runs.push_back({"/I" + in(examples, "gdp.mol"), "/W203", "/H157", "/C" + in(examples, "night.dat")});
    runs.push_back({"/I" + in(examples, "atpair.mol"), "/C" + in(examples, "studio.dat"),
                    "/F" + in(examples, "cpk.dat"), "/X33", "/Y-71", "/Z5"});
    runs.push_back({"/I" + in(examples, "tryptophan.mol"), "--elements=" + in(examples, "elements.dat"),
                    "--antialias=2", "--png", "/W151", "/H99"});
    runs.push_back({"/I" + in(examples, "luciferin.mol"), "--scale=2", "/W120", "/H90"});
    runs.push_back({"/I" + in(bench, "mol200.mol"), "/W300", "/H300"});
    // Shadows and the open sky, with several lights, smoothing and a scaled view.
    runs.push_back({"/I" + in(bench, "mol200.mol"), "/W300", "/H300", "--shadows", "--ao=8"});
    runs.push_back({"/I" + in(examples, "atpair.mol"), "/C" + in(examples, "studio.dat"), "/X20", "--shadows",
                    "--antialias=2", "/W150", "/H120"});
    runs.push_back({"/I" + in(examples, "gdp.mol"), "/C" + in(examples, "occlusion.dat"), "/Y90", "--ao=24",
                    "--scale=2", "/W100", "/H80"});
    // Ball-and-stick and sticks: the sticks in the culled rows, and in the
    // shadow and sky rays.
    runs.push_back({"/I" + in(examples, "tryptophan.mol"), "--style=ball-and-stick", "--elements", "/Y90",
                    "/C" + in(examples, "studio.dat"), "/W160", "/H120"});
    runs.push_back({"/I" + in(bench, "mol200.mol"), "--style=sticks", "/W300", "/H300"});
    runs.push_back({"/I" + in(examples, "gdp.mol"), "--style=sticks", "--shadows", "--ao=8", "/X40", "--antialias=2",
                    "/W90", "/H70"});
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(testing::joined(args));
        TempDir dir;
        const testing::ImageRun culled =
            testing::run_for_image(dir, "out.img", args, {.environment = {{"MOLRAY_SEARCH", std::nullopt}}});
        ASSERT_EQ(culled.status, 0) << culled.err;
        testing::expect_same_run(
            testing::run_for_image(dir, "out.img", args, {.environment = {{"MOLRAY_SEARCH", "exhaustive"}}}), culled);
    }
}

TEST(Search, OnlyTheWordExhaustiveAsksForTheExhaustiveSearch) {
    const struct {
        std::optional<std::string> value;
        Search search;
    } cases[] = {
        {std::nullopt, Search::culled}, {"exhaustive", Search::exhaustive}, {"", Search::culled},
        {"Exhaustive", Search::culled}, {"exhaustive ", Search::culled},    {"culled", Search::culled},
    };
    const char* before = std::getenv("MOLRAY_SEARCH");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        if (c.value) {
            setenv("MOLRAY_SEARCH", c.value->c_str(), 1);
        } else {
            unsetenv("MOLRAY_SEARCH");
        }
        EXPECT_EQ(search_asked(), c.search);
    }
    if (saved) {
        setenv("MOLRAY_SEARCH", saved->c_str(), 1);
    } else {
        unsetenv("MOLRAY_SEARCH");
    }
}

}  // namespace
}  // namespace molray
