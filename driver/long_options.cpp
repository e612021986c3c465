/*
 * Turns the double-dash arguments of the command line into settings before the run does any other
 * work. One left-to-right pass looks each argument up in the switch table, checks whether it has
 * the value its row wants, then calls the row's setter. The setters store into figure_options or
 * into globals of the scene and input, and report a bad value themselves by returning false, which
 * ends the pass. The two functions that judge the view's size and the PNG's dimensions need the
 * final image size, so they belong after the switches.
 */
#include "driver/long_options.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "driver/standard_streams.h"
#include "driver/switch_table.h"
#include "driver/version.h"
#include "input/element_table.h"
#include "input/text_matching.h"
#include "output/png.h"
#include "scene/scene.h"
#include "scene/view.h"

namespace molray {

namespace {

bool has_value(const std::string& arg) { return arg.find('=') != std::string::npos; }
// Splits at the first '=', so "--elements=a=b" yields "a=b". Without any '=', npos + 1 wraps to 0
// and the whole argument comes back; callers whose value is optional must ask has_value first.
std::string value_of(const std::string& arg) { return arg.substr(arg.find('=') + 1); }

// The value's shape the row asks for, before the row looks at the value.
bool well_formed(const SwitchRow& row, const std::string& arg) {
    // Only the presence of '=' counts here: "--scale=" passes and its empty value is left to the
    // setter. A row that is neither Takes::value nor Takes::nothing passes with or without a
    // value. The names are string_views, hence the explicit lengths in the format.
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

// An option's whole number in its row's range, plain digits only (no sign,
// blank or fraction that a reader of the command line could take for
// something else); otherwise said on standard error, with what it takes.
bool read_whole_number(const std::string& arg, Setting setting, std::int32_t& out) {
    const ValueRange range = row_of(setting).range;
    const std::string value = value_of(arg);
    std::int64_t number = 0;
    // The limit handed over is one above the highest allowed number, so the comparisons after it
    // are still needed to refuse highest + 1 itself. `out` is written only on success and keeps
    // its earlier value otherwise.
    if (!read_plain_digits(value, range.highest + 1, number) || number < range.lowest || number > range.highest) {
        std::fprintf(stderr, "molray: %s takes a whole number from %lld to %lld, not '%s'\n",
                     arg.substr(0, arg.find('=')).c_str(), static_cast<long long>(range.lowest),
                     static_cast<long long>(range.highest), value.c_str());
        return false;
    }
    // The cast loses nothing as long as the row's range lies within 32 bits; a row with a wider
    // range would need another type here.
    out = static_cast<std::int32_t>(number);
    return true;
}

}  // namespace

FigureOptions figure_options;

// Arguments that match no row are skipped without a word and left for the switch loop. Options
// applied before a refusal stay applied, and a repeated option overwrites the earlier one:
// "--fog=20 --fog" ends at 50.
OptionsOutcome apply_long_options(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const SwitchRow* row = option_of(arg);
        if (row == nullptr) continue;
        if (!well_formed(*row, arg) || !row->apply(arg)) return OptionsOutcome::refused;
        // Tested after apply, so the text is already written. Whatever follows --help is never
        // looked at, while a bad value ahead of it refuses the run.
        if (row->sets == Setting::show_help || row->sets == Setting::show_version) return OptionsOutcome::answered;
    }
    return OptionsOutcome::go_on;
}

bool set_max_atoms(const std::string& arg) {
    // Alone, every atom: no file holds more than the largest count.
    if (!has_value(arg)) {
        max_atoms = std::numeric_limits<std::int32_t>::max();
        return true;
    }
    return read_whole_number(arg, Setting::atom_count, max_atoms);
}

bool choose_element_table(const std::string& arg) {
    if (!has_value(arg)) {
        load_standard_elements();
        return true;
    }
    return read_element_table(value_of(arg));
}

// Returning true matters: false would make the caller report a refusal instead of an answered run.
bool show_help(const std::string&) {
    std::fputs(help_text().c_str(), stdout);
    return true;
}

bool show_version(const std::string&) {
    std::printf("molray %.*s\n", int(molray_version.size()), molray_version.data());
    return true;
}

bool set_scale(const std::string& arg) { return read_whole_number(arg, Setting::scale, figure_options.scale); }

bool scale_figure_view() {
    const long long scale = figure_options.scale;
    const long long mean_of = figure_options.antialias;
    // Widened to long long before multiplying, so that sizes beyond the limit are still printed
    // correctly. With --scale=2 and --antialias=3 the factor is 6, and an extent of 400 is traced
    // at 2400.
    const long long factor = scale * mean_of;
    const long long traced_width = image_extent(width) * factor;
    const long long traced_height = image_extent(height) * factor;
    const long long traced_depth = inscreen * factor;
    constexpr int lowest_depth = std::numeric_limits<std::int16_t>::min();
    constexpr int highest_depth = std::numeric_limits<std::int16_t>::max();
    // What the option asked, as the messages name it.
    // A scale of 1 changes nothing: only one that was asked for is named.
    std::string asked;
    if (scale > 1 || mean_of == 1) asked = "--scale=" + std::to_string(scale);
    // Scale 2 with antialias 3 gives "--scale=2 with --antialias=3"; scale 1 with antialias 3
    // gives "--antialias=3" alone; both at 1 still name "--scale=1", so the message never lacks a
    // subject.
    if (mean_of > 1) asked.append(asked.empty() ? "" : " with ").append("--antialias=").append(std::to_string(mean_of));
    switch (scale_view(factor)) {
        case ScaledView::fits: return true;
        case ScaledView::too_large:
            say(asked + (mean_of == 1 ? " makes the image " : " traces the image at ") + std::to_string(traced_width) +
                " x " + std::to_string(traced_height) + " pixels; a side may have at most " +
                std::to_string(largest_image_side));
            return false;
        case ScaledView::too_deep:
            say(asked + (mean_of == 1 ? " makes the depth " : " traces the depth at ") + std::to_string(traced_depth) +
                "; it must stay from " + std::to_string(lowest_depth) + " to " + std::to_string(highest_depth));
            return false;
    }
    // Reached only if scale_view returns something other than the three cases; such a result
    // counts as a refusal.
    return false;
}

// Checks this number alone. Its product with the scale is judged in scale_figure_view, since
// either option may come first.
bool set_antialias(const std::string& arg) {
    return read_whole_number(arg, Setting::antialias, figure_options.antialias);
}

bool png_can_be_written(int columns, int rows) {
    if (!png_available()) {
        say("--png: this molray was built without PNG output (it needs zlib and libdeflate)");
        return false;
    }
    if (columns == 0 || rows == 0) {
        say("--png: a PNG image needs at least one column and one row, not " + std::to_string(columns) + " x " +
            std::to_string(rows));
        return false;
    }
    return true;
}

bool set_png(const std::string&) {
    figure_options.png = true;
    return true;
}

// Relies on the row demanding a value: without '=', value_of would return the whole argument,
// which matches no style. On refusal `style` is unchanged.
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
    return read_whole_number(arg, Setting::ambient_occlusion, ao_samples);
}

// Only records the wish, as no atoms have been read when the options are applied.
bool set_centre(const std::string&) {
    figure_options.centre = true;
    return true;
}

bool set_fit(const std::string&) {
    figure_options.fit = true;
    return true;
}

bool set_zoom(const std::string& arg) { return read_whole_number(arg, Setting::zoom, figure_options.zoom); }

bool set_ortho(const std::string&) {
    figure_options.ortho = true;
    return true;
}

bool set_fog(const std::string& arg) {
    if (has_value(arg)) return read_whole_number(arg, Setting::fog, figure_options.fog);
    // The bare option means 50 percent, set directly without consulting the row's range; a change
    // of that range must keep 50 inside it. The default of 0 in FigureOptions is what means no
    // fog.
    figure_options.fog = 50;
    return true;
}

bool set_outline(const std::string& arg) {
    if (has_value(arg)) return read_whole_number(arg, Setting::outline, figure_options.outline);
    figure_options.outline = 1;
    return true;
}

bool set_transparent(const std::string&) {
    figure_options.transparent = true;
    return true;
}

}  // namespace molray
