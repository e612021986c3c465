/*
 * Opens the input named in the options and streams its filtered records to a sink. Failing to open
 * gives an exit status, while failing to read gives a ReadError. read_filtered_records
 * dereferences options.format, so a format must be settled between the two calls when the options
 * came without one, as main does.
 */
#include "tools/molconv/input_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "tools/molconv/formats.h"

namespace molconv {

// A name that stat fails on counts as no directory, which leaves it to input.open to give the
// reason.
bool is_directory(const std::string& name) {
    struct stat s {};
    return stat(name.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

std::optional<int> open_input_file(const Options& options, TextInput& input) {
    // Without a format from its name, the input must show one.
    if (!options.format && (is_directory(options.input) || input.open(options.input))) {
        return unknown_format(options);
    }
    // The input is open by now: the condition above called input.open, which returns a value only
    // on failure.
    if (!options.format) return std::nullopt;
    if (!options.from_stdin() && is_directory(options.input)) {
        std::fprintf(stderr, "molconv: cannot read %s: it is a directory\n", options.input.c_str());
        return status_unreadable;
    }
    if (const auto problem = input.open(options.input)) {
        std::fprintf(stderr, "molconv: cannot open %s: %s\n", options.input.c_str(), problem->c_str());
        return status_unreadable;
    }
    return std::nullopt;
}

std::optional<ReadError> read_filtered_records(TextInput& input, const Options& options, const std::string& shown,
                                               const RecordSink& sink) {
    const FormatRow& row = format_row(*options.format);
    const ReadRequest request{*options.format, shown, options.filter, options.max_input_size};
    try {
        return row.read(input, request, [&](Record&& record) {
            // The structure readers drop hydrogens as they filter.
            if (!row.structure && options.filter.no_hydrogens && !record.error) {
                std::erase_if(record.atoms, [](const Atom& a) { return a.code == 1; });
                if (record.atoms.empty()) record.error = ReadError{0, "no atoms are left after --no-hydrogens"};
            }
            // An atom left out is an error with --strict.
            if (options.filter.strict && record.left_out) {
                // This replaces an error the record already had, so the atom left out is what gets
                // reported.
                record.atoms.clear();
                record.error = record.left_out;
            }
            sink(std::move(record));
        });
    } catch (const InputError& error) {
        // Records handed to the sink before the throw stay delivered; only InputError is caught
        // here.
        return ReadError{error.line, error.what()};
    }
}

}  // namespace molconv
