/*
 * Turns slash arguments into settings held in shared variables. apply_switches takes the arguments
 * from left to right and hands each one that is no option to process_commandline, which finds the
 * table row by letter and lets the row's own function apply it. The setters here keep the value's
 * text, echo it on standard output and, for sizes and angles, store the number read from it.
 * Advice follows an argument's own messages, and the first argument that ends the run leaves the
 * later ones unapplied.
 */
#include "driver/switches.h"

#include <cstdint>
#include <cstdio>

#include "driver/hints.h"
#include "driver/switch_table.h"
#include "input/atomic_data.h"
#include "input/attribute_data.h"
#include "input/data_file.h"
#include "input/number_scanner.h"
#include "input/switch_value.h"
#include "scene/numeric.h"
#include "scene/scene.h"

namespace molray {

namespace {

// The leading integer of a size or angle text, if it has one. A value
// outside the row's range (16 bits at most) is refused rather than wrapped,
// and the earlier value stays.
bool read_switch_integer(const std::string& text, Setting setting, std::int16_t& out) {
    const ValueRange range = row_of(setting).range;
    long long value = 0;
    if (!parse_leading_integer(text, value)) return false;
    // fits_i16 guards the cast below whatever range the row has: 70000 would otherwise be stored
    // as 4464.
    if (value < range.lowest || value > range.highest || !fits_i16(value)) {
        std::printf("the value %s is out of range and is ignored\n", text.c_str());
        return false;
    }
    out = static_cast<std::int16_t>(value);
    return true;
}

// A negative size would give a header that promises pixels never written.
void get_size(const std::string& arg, Setting setting, std::string& text, double& size, const char* echo) {
    // The text is replaced before the number is checked, so a refused value still changes the text
    // while the size stays.
    text = switch_value(arg);
    std::printf(echo, text.c_str());
    std::int16_t value = 0;
    if (read_switch_integer(text, setting, value)) size = value;
    // A false result above has two causes. An out-of-range value has already had its message, so
    // this second parse picks out text with no leading integer, and the advice gets the size still
    // in force.
    long long ignored = 0;
    if (!parse_leading_integer(text, ignored)) explain_not_a_whole_number(arg, setting, static_cast<long long>(size));
}

void get_rotation(const std::string& arg, Setting setting, std::string& text, std::int16_t& angle, const char* echo) {
    text = switch_value(arg);
    std::printf(echo, text.c_str());
    // The result can be dropped because the angle is written only on success.
    read_switch_integer(text, setting, angle);
    long long ignored = 0;
    if (!parse_leading_integer(text, ignored)) explain_not_a_whole_number(arg, setting, angle);
}

// The last file of each data switch that was read, for the advice on one
// that cannot be opened after it.
std::string atomic_data_read, attribute_data_read;

bool read_data_file(const std::string& arg, Setting setting, bool (*reader)(const std::string&), std::string& earlier) {
    const bool read = reader(arg);
    // The reader also returns true when the file could not be opened, so its result cannot tell
    // the two cases apart. Ask before another data file is opened, since the answer covers only
    // the last one.
    if (last_data_file_opened()) {
        earlier = switch_value(arg);
        explain_data_file_kind(arg, setting);
    } else {
        explain_unopened_data_file(arg, earlier);
    }
    return read;
}

}  // namespace

void get_in_filename(const std::string& arg) {
    filename1 = switch_value(arg);
    std::printf("the input file name is %s\n", filename1.c_str());
}

void get_targa_out_filename(const std::string& arg) {
    filename3 = switch_value(arg);
    std::printf("the targa output file name is %s\n", filename3.c_str());
}

// The last argument is a printf format and needs exactly one %s, for the value's text.
void get_width(const std::string& arg) { get_size(arg, Setting::image_width, width1, width, "the width is %s\n"); }
void get_height(const std::string& arg) { get_size(arg, Setting::image_height, height1, height, "the height is %s\n"); }
void get_x_rot(const std::string& arg) {
    get_rotation(arg, Setting::x_rotation, xrot, xyz_rotation[0], "the x rotaion is %s\n");
}
void get_y_rot(const std::string& arg) {
    get_rotation(arg, Setting::y_rotation, yrot, xyz_rotation[1], "the y rotaion is %s\n");
}
void get_z_rot(const std::string& arg) {
    get_rotation(arg, Setting::z_rotation, zrot, xyz_rotation[2], "the z rotaion is %s\n");
}

bool get_atomic_data(const std::string& arg) {
    return read_data_file(arg, Setting::atomic_data, read_atom_data, atomic_data_read);
}
bool get_attribute_data(const std::string& arg) {
    return read_data_file(arg, Setting::attribute_data, load_attribute_data, attribute_data_read);
}

SwitchOutcome process_commandline(const std::string& arg) {
    if (arg.empty() || arg[0] != '/') {
        std::printf("invalid parameter on command line");
        return SwitchOutcome::not_a_switch;
    }
    // A lone "/" has no letter to look up and counts as an invalid switch.
    const SwitchRow* row = arg.size() > 1 ? switch_of_letter(arg[1]) : nullptr;
    if (row == nullptr) {
        std::printf("invalid switch. \n");
        // An unknown letter does not end the run, so it reports the same outcome as a switch that
        // worked.
        return SwitchOutcome::applied;
    }
    if (!row->apply(arg)) return SwitchOutcome::read_error;
    return SwitchOutcome::applied;
}

bool apply_switches(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Without this skip, "--scale=2" would end the run, as it does not begin with a slash.
        if (option_of(args[i]) != nullptr) continue;
        const SwitchOutcome result = process_commandline(args[i]);
        if (result == SwitchOutcome::not_a_switch) {
            // That message has no line end; at a terminal the usage line
            // would run straight on from it.
            std::fflush(stdout);
            std::fputc('\n', stderr);
            if (!explain_value_apart(args, i)) explain_not_a_switch(args[i]);
        }
        if (result != SwitchOutcome::applied) return false;
        if (!explain_value_apart(args, i)) explain_unknown_switch(args[i]);
    }
    // Reached only once every argument has been applied.
    explain_overruled_atomic_data();
    return true;
}

// fputs adds no line end; usage_line brings its own.
void print_usage() { std::fputs(usage_line().c_str(), stderr); }

}  // namespace molray
