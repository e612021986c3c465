// The switches: arguments of a slash, a letter and a value ("/W640"),
// applied from left to right after the banner.
#pragma once

#include <string>
#include <vector>

namespace molray {

/// What applying one argument leaves: the run goes on, or it ends because the
/// argument is not a switch at all or a data file it names failed to read.
enum class SwitchOutcome { applied, not_a_switch, read_error };

/// Applies one command-line argument.
[[nodiscard]] SwitchOutcome process_commandline(const std::string& arg);

/// Applies every argument but the options, from left to right, with the
/// console's advice on each and then on the data files; false when one ends
/// the run.
[[nodiscard]] bool apply_switches(const std::vector<std::string>& args);

void get_in_filename(const std::string& arg);
void get_targa_out_filename(const std::string& arg);
void get_width(const std::string& arg);
void get_height(const std::string& arg);
void get_x_rot(const std::string& arg);
void get_y_rot(const std::string& arg);
void get_z_rot(const std::string& arg);

/// read_atom_data and load_attribute_data, with advice on standard error
/// when the file cannot be opened: the run goes on with other values than
/// were asked for, which standard output alone does not make plain.
[[nodiscard]] bool get_atomic_data(const std::string& arg);
[[nodiscard]] bool get_attribute_data(const std::string& arg);

/// How to call the program, for standard error when a run ends without an image.
void print_usage();

}  // namespace molray
