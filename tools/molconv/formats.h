// The formats molconv reads, one row each: how the user names it, the file
// names it goes by, its reader and what its records are called. A new format
// is a new row and a reader of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tools/molconv/filter.h"
#include "tools/molconv/record.h"
#include "tools/molconv/text_input.h"

namespace molconv {

enum class Format { xyz, pdb, cif, mol, pqr, pdbqt, mol2, gro };

/// What a reader is given besides the text.
struct ReadRequest {
    Format format;
    const std::string& name;  // the input as messages name it
    const Filter& filter;
    std::uint64_t max_input_size;  // of a format read whole
};

/// Hands each record of the input to the sink as it is read (at least one:
/// a file without any gives one record with the error). Returns what ended
/// the reading when the input could not be read to its end.
using Reader = std::optional<ReadError> (*)(TextInput& in, const ReadRequest& request, const RecordSink& sink);

struct FormatRow {
    Format format;
    std::string_view words;       // what --format takes, the usual first: "mol sdf sd"
    std::string_view extensions;  // the names of its files end so, before any .gz: "mol sdf"
    std::string_view read_as;     // "is read as ...", in messages
    std::string_view a_file;      // "looks like ...", in messages
    std::string_view record, records;
    bool structure;  // holds residues and chains, which the filters name
    Reader read;
};

/// Every format, in the order messages list them.
std::span<const FormatRow> format_rows();

/// The row of a format.
const FormatRow& format_row(Format format);

/// The format a file name's extension stands for (letter case ignored),
/// behind which a .gz may follow.
std::optional<Format> format_from_name(std::string_view name);

/// A format named by the user (letter case ignored).
std::optional<Format> format_from_word(std::string_view word);

/// The usual word of every format, as a list in words: "xyz, pdb, cif or mol".
std::string format_words();

/// Every extension, with its dot: ".xyz, .pdb, .ent, ...".
std::string format_extensions();

/// The records of a file in this format, one by one, unfiltered; at least
/// one. InputError, from the input, ends the reading.
void read_records(TextInput& in, Format format, const RecordSink& sink);

/// The same, all of them.
std::vector<Record> read_records(TextInput& in, Format format);

}  // namespace molconv
