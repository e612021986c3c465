#include "driver/long_options.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>

#include "driver/switch_table.h"
#include "input/element_table.h"
#include "scene/scene.h"

namespace molray {

namespace {

bool has_value(const std::string& arg) { return arg.find('=') != std::string::npos; }
std::string value_of(const std::string& arg) { return arg.substr(arg.find('=') + 1); }

// The value's shape the row asks for, before the row looks at the value.
bool well_formed(const SwitchRow& row, const std::string& arg) {
    if (row.takes == Takes::value && !has_value(arg)) {
        std::fprintf(stderr, "molray: --%.*s takes a value: --%.*s=%.*s\n", int(row.name.size()), row.name.data(),
                     int(row.name.size()), row.name.data(), int(row.value_text.size()), row.value_text.data());
        return false;
    }
    if (row.takes == Takes::nothing && has_value(arg)) {
        std::fprintf(stderr, "molray: --%.*s takes no value: '%s'\n", int(row.name.size()), row.name.data(),
                     arg.c_str());
        return false;
    }
    return true;
}

// An option's whole number from `lowest` to `highest`, plain digits only (no
// sign, blank or fraction that a reader of the command line could take for
// something else); otherwise said on standard error, with what it takes.
bool read_whole_number(const std::string& arg, std::int64_t lowest, std::int64_t highest, std::int32_t& out) {
    const std::string value = value_of(arg);
    std::int64_t number = 0;
    bool digits = !value.empty();
    for (char c : value) {
        if (c < '0' || c > '9') {
            digits = false;
            break;
        }
        number = number * 10 + (c - '0');
        if (number > highest) break;
    }
    if (!digits || number < lowest || number > highest) {
        std::fprintf(stderr, "molray: %s takes a whole number from %lld to %lld, not '%s'\n",
                     arg.substr(0, arg.find('=')).c_str(), static_cast<long long>(lowest),
                     static_cast<long long>(highest), value.c_str());
        return false;
    }
    out = static_cast<std::int32_t>(number);
    return true;
}

}  // namespace

FigureOptions figure_options;

Options apply_long_options(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const SwitchRow* row = option_of(arg);
        if (row == nullptr) continue;
        if (!well_formed(*row, arg) || !row->apply(arg)) return Options::refused;
        if (row->sets == Setting::show_help || row->sets == Setting::show_version) return Options::answered;
    }
    return Options::go_on;
}

bool set_max_atoms(const std::string& arg) {
    return read_whole_number(arg, 1, std::numeric_limits<std::int32_t>::max(), max_atoms);
}

bool choose_element_table(const std::string& arg) {
    if (!has_value(arg)) {
        load_standard_elements();
        return true;
    }
    return read_element_table(value_of(arg));
}

bool show_help(const std::string&) {
    std::fputs(help_text().c_str(), stdout);
    return true;
}

bool show_version(const std::string&) {
    std::fputs("molray 1.20\n", stdout);
    return true;
}

bool set_scale(const std::string& arg) {
    return read_whole_number(arg, 1, std::numeric_limits<std::int32_t>::max(), figure_options.scale);
}

bool set_antialias(const std::string& arg) { return read_whole_number(arg, 1, 16, figure_options.antialias); }

bool set_png(const std::string&) {
    figure_options.png = true;
    return true;
}

bool set_style(const std::string& arg) {
    const std::string value = value_of(arg);
    // Spelt exactly: a picture drawn in another style than asked for would
    // be worse than none.
    if (value == "spacefill") {
        style = Style::spacefill;
    } else if (value == "ball-and-stick") {
        style = Style::ball_and_stick;
    } else if (value == "sticks") {
        style = Style::sticks;
    } else {
        std::fprintf(stderr, "molray: --style takes ball-and-stick, sticks or spacefill, not '%s'\n", value.c_str());
        return false;
    }
    return true;
}

bool set_shadows(const std::string&) {
    cast_shadows = true;
    return true;
}

bool set_ambient_occlusion(const std::string& arg) {
    if (!has_value(arg)) {
        ao_samples = default_ao_samples;
        return true;
    }
    return read_whole_number(arg, 1, max_ao_samples, ao_samples);
}

}  // namespace molray
