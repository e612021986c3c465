// molconv's command line: what it asks for, checked as a whole before any
// file is read, so that wrong use never leaves a half-written output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/molconv/filter.h"
#include "tools/molconv/formats.h"
#include "tools/molconv/structure.h"

namespace molconv {

constexpr int status_ok = 0;
constexpr int status_unreadable = 1;
constexpr int status_usage = 2;

struct Options {
    bool centre = false;
    std::optional<Format> format;  // always set once the command line is read
    std::optional<int> record;
    std::optional<std::string> split;
    Filter filter;
    std::uint64_t max_input_size = default_max_cif_size;  // of an mmCIF file, after gzip
    std::string input;                                    // "-" is standard input
    std::optional<std::string> output;                    // none is standard output
    std::optional<std::string> colour_table;              // the element table of --colour, when named

    bool from_stdin() const { return input == "-"; }
    bool structure() const { return format_row(*format).structure; }
};

/// Reads the command line into `options`. Returns the exit status when the
/// run ends there: the help shown, or wrong use said on standard error. The
/// format may be left unset when the input's name does not tell it.
std::optional<int> read_command_line(int argc, char** argv, Options& options);

/// Once the input is open: the format its content shows when its name did
/// not tell one (said in a note), a warning when a file read as PDB looks
/// like another format, and what the options ask of the format. Returns
/// the exit status when the run ends there.
std::optional<int> settle_format(Options& options, TextInput& input);

/// Says that the input's format cannot be told, with the usage; the status.
int unknown_format(const Options& options);

/// The name of the element table --colour writes, or nothing without it.
std::optional<std::string> colour_table_name(const Options& options);

}  // namespace molconv
