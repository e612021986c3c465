/*
 * Opens the input and passes its records to a sink, applying the filters on the way. PDB and mmCIF
 * go through read_structure, which takes the filter itself; for the other formats the hydrogen
 * filter is applied here. Both paths end in the same strictness step before the sink gets the
 * record.
 */
#include "tools/molconv/input_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "tools/molconv/structure.h"

namespace molconv {

bool is_directory(const std::string& name) {
    struct stat s {};
    return stat(name.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

std::optional<int> open_input_file(const Options& options, TextInput& input) {
    // Tested before opening, because on some systems a directory opens like a file and fails only
    // when read.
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
    // An atom left out is an error with --strict.
    const auto strictly = [&](Record& record) {
        // The atoms go as well, so a record that fails under --strict carries no partial molecule.
        // This error replaces one set earlier.
        if (options.filter.strict && record.left_out) {
            record.atoms.clear();
            record.error = record.left_out;
        }
    };
    if (options.structure()) {
        return read_structure(input, *options.format, shown, options.filter, options.max_input_size,
                              [&](Record&& record) {
                                  strictly(record);
                                  sink(std::move(record));
                              });
    }
    try {
        read_records(input, *options.format, [&](Record&& record) {
            if (options.filter.no_hydrogens && !record.error) {
                std::erase_if(record.atoms, [](const Atom& a) { return a.code == 1; });
                // A record already in error keeps its own reason, as the test above skips it.
                if (record.atoms.empty()) record.error = ReadError{0, "no atoms are left after --no-hydrogens"};
            }
            strictly(record);
            sink(std::move(record));
        });
    } catch (const InputError& error) {
        // Turns the exception into the same kind of result that read_structure returns.
        return ReadError{error.line, error.what()};
    }
    return std::nullopt;
}

}  // namespace molconv
