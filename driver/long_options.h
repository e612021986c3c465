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
    bool centre = false;         // --centre: the atoms' bounding box centred on the origin
    bool fit = false;            // --fit: the spheres, not the centres, fill the frame
    std::int32_t zoom = 100;     // --zoom=P: the scaling constant at P percent
    bool ortho = false;          // --ortho: parallel rays
    std::int32_t fog = 0;        // --fog[=P]: depth cueing at P percent; 0 for none
    std::int32_t outline = 0;    // --outline[=W]: outlines W output pixels wide; 0 for none
    bool transparent = false;    // --transparent: the background with alpha 0
};
extern FigureOptions figure_options;

/// What applying the options leaves.
enum class OptionsOutcome {
    go_on,     // on to the banner and the switches
    answered,  // --help or --version said what was asked: the run ends, status 0
    refused,   // a bad value, said in one line on standard error: the run ends, status 1
};

/// Applies every option of the command line, from left to right, until
/// --help, --version or a bad value ends the run.
[[nodiscard]] OptionsOutcome apply_long_options(int argc, char** argv);

/// The figure options' view, after the switches: the scene traced at
/// --scale times --antialias the pixels (scale_view), the eye placed for it.
/// False, said on standard error, when it leaves the 16-bit coordinates;
/// nothing is changed then.
[[nodiscard]] bool scale_figure_view();

/// Whether --png can write an image of `columns` x `rows`: false, said on
/// standard error, in a build without PNG output or for an image without a
/// column or a row.
[[nodiscard]] bool png_can_be_written(int columns, int rows);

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
bool set_centre(const std::string& arg);
bool set_fit(const std::string& arg);
bool set_zoom(const std::string& arg);
bool set_ortho(const std::string& arg);
bool set_fog(const std::string& arg);
bool set_outline(const std::string& arg);
bool set_transparent(const std::string& arg);

}  // namespace molray
