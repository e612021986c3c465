// The options: arguments of two dashes and a name ("--atoms=5000"), rows of
// the switch table. They are all taken before the banner, wherever they
// stand, so that a bad value ends the run before anything is printed or
// touched; the switch loop then passes over them.
#pragma once

#include <cstdint>
#include <string>

namespace molray {

/// What the figure options ask for; each as when it is not given.
struct FigureOptions {
    std::int32_t scale = 1;      // --scale=K: the view at K times the pixels
    std::int32_t antialias = 1;  // --antialias=N: each pixel the mean of N x N
    bool png = false;            // --png: the image as PNG
};
extern FigureOptions figure_options;

/// What applying the options leaves.
enum class Options {
    go_on,     // on to the banner and the switches
    answered,  // --help or --version said what was asked: the run ends, status 0
    refused,   // a bad value, said in one line on standard error: the run ends, status 1
};

/// Applies every option of the command line, from left to right, until
/// --help, --version or a bad value ends the run.
[[nodiscard]] Options apply_long_options(int argc, char** argv);

// Each one applies a whole argument of its option ("--atoms=5000"); false
// after saying on standard error what is wrong with its value.
bool set_max_atoms(const std::string& arg);
bool choose_element_table(const std::string& arg);
bool show_help(const std::string& arg);
bool show_version(const std::string& arg);
bool set_scale(const std::string& arg);
bool set_antialias(const std::string& arg);
bool set_png(const std::string& arg);
bool set_style(const std::string& arg);
bool set_shadows(const std::string& arg);
bool set_ambient_occlusion(const std::string& arg);

}  // namespace molray
