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

/// What applying one argument leaves: the run goes on, or it ends because the
/// argument is not a switch at all or a data file it names failed to read.
enum class Switch { applied, not_a_switch, read_error };

/// Applies every option of the command line (an argument beginning with
/// "--" that names one), wherever it stands, before the banner. False when
/// one has a bad value: that was said on standard error, and the run ends.
/// An argument beginning with "--" that names no option is left to the
/// switch loop, which ends the run on it as on any argument that is not a
/// switch.
[[nodiscard]] bool apply_options(int argc, char** argv);

/// Whether the switch loop passes over `arg`: an option, already applied.
bool is_option(const std::string& arg);

/// Applies one command-line argument.
[[nodiscard]] Switch process_commandline(const std::string& arg);

void get_in_filename(const std::string& arg);
void get_targa_out_filename(const std::string& arg);
void get_width(const std::string& arg);
void get_height(const std::string& arg);
void get_x_rot(const std::string& arg);
void get_y_rot(const std::string& arg);
void get_z_rot(const std::string& arg);
[[nodiscard]] bool set_scale(const std::string& arg);
[[nodiscard]] bool set_antialias(const std::string& arg);
[[nodiscard]] bool set_png(const std::string& arg);

/// read_atom_data and load_attribute_data, with advice on standard error
/// when the file cannot be opened: the run goes on with other values than
/// were asked for, which standard output alone does not make plain.
[[nodiscard]] bool get_atomic_data(const std::string& arg);
[[nodiscard]] bool get_attribute_data(const std::string& arg);

/// How to call the program, for standard error when a run ends without an image.
void print_usage();

}  // namespace molray
