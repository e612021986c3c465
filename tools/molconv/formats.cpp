/*
 * Ties each input format to its words, file extensions, message texts and reader through one
 * constant table, and answers lookups by scanning it from the top. The small functions before the
 * table give four readers the signature its function pointers need; read_pqr and read_gro fit it
 * as they are. A lookup by word or file name can come back empty, while one by Format value gives
 * a row. The two read_records overloads run a row's reader with a default Filter, the second by
 * collecting what the first hands out.
 */
#include "tools/molconv/formats.h"

#include <array>
#include <utility>
#include <vector>

#include "tools/molconv/gro_reader.h"
#include "tools/molconv/mol2_reader.h"
#include "tools/molconv/molfile_reader.h"
#include "tools/molconv/pqr_reader.h"
#include "tools/molconv/structure.h"
#include "tools/molconv/text_fields.h"
#include "tools/molconv/xyz_reader.h"

namespace molconv {

namespace {

// The request goes unused, so no filter is applied here. The row's `structure` flag is false for
// that reason, and read_filtered_records then drops hydrogens itself.
std::optional<ReadError> xyz(TextInput& in, const ReadRequest&, const RecordSink& sink) {
    read_xyz(in, sink);
    return std::nullopt;
}

std::optional<ReadError> molfiles(TextInput& in, const ReadRequest&, const RecordSink& sink) {
    read_molfiles(in, sink);
    return std::nullopt;
}

// Shared by the PDB, mmCIF and PDBQT rows; request.format tells read_structure which of them it is
// given.
std::optional<ReadError> structure(TextInput& in, const ReadRequest& request, const RecordSink& sink) {
    return read_structure(in, request.format, request.name, request.filter, request.max_input_size, sink);
}

std::optional<ReadError> mol2(TextInput& in, const ReadRequest&, const RecordSink& sink) {
    read_mol2(in, sink);
    return std::nullopt;
}

// The initialisers follow the field order of FormatRow. `words` must hold at least one word, since
// format_words takes the first, and `structure` must be true just for readers that apply the
// filter themselves.
constexpr std::array<FormatRow, 8> rows = {{
    {Format::xyz, "xyz", "xyz", "XYZ", "an XYZ file", "frame", "frames", false, xyz},
    {Format::pdb, "pdb ent", "pdb ent", "PDB", "a PDB file", "model", "models", true, structure},
    {Format::cif, "cif mmcif", "cif mmcif", "mmCIF", "a CIF file", "model", "models", true, structure},
    {Format::mol, "mol sdf sd", "mol sdf", "an MDL molfile/SDF", "an MDL molfile or SD file", "record", "records",
     false, molfiles},
    {Format::pqr, "pqr", "pqr", "PQR", "a PQR file", "model", "models", true, read_pqr},
    {Format::pdbqt, "pdbqt", "pdbqt", "PDBQT", "a PDBQT file", "model", "models", true, structure},
    {Format::mol2, "mol2", "mol2", "MOL2", "a MOL2 file", "molecule", "molecules", false, mol2},
    {Format::gro, "gro", "gro", "GROMACS .gro", "a GROMACS .gro file", "frame", "frames", true, read_gro},
}};

bool listed_in(std::string_view list, std::string_view word) {
    for (const std::string_view w : words(list)) {
        if (same_letters(w, word)) return true;
    }
    return false;
}

std::string in_words(const std::vector<std::string>& items, std::string_view last_joint) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? last_joint : ", ";
        out += items[i];
    }
    return out;
}

}  // namespace

std::span<const FormatRow> format_rows() { return rows; }

// Each enumerator has its row, so the first row is a fallback only for a value outside the
// enumeration.
const FormatRow& format_row(Format format) {
    for (const FormatRow& row : rows) {
        if (row.format == format) return row;
    }
    return rows.front();
}

std::optional<Format> format_from_word(std::string_view word) {
    for (const FormatRow& row : rows) {
        if (listed_in(row.words, word)) return row.format;
    }
    return std::nullopt;
}

// For "set.v2/1abc.CIF.gz" the directory goes first, so its dot does not count, then ".gz", and
// "CIF" finds the mmCIF row.
std::optional<Format> format_from_name(std::string_view name) {
    const std::size_t slash = name.find_last_of('/');
    std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    // The compression says nothing of the format: 1abc.cif.gz is mmCIF.
    if (base.size() > 3 && same_letters(base.substr(base.size() - 3), ".gz")) base.remove_suffix(3);
    const std::size_t dot = base.find_last_of('.');
    // A name whose only dot leads it, such as ".pdb", has no extension.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view extension = base.substr(dot + 1);
    for (const FormatRow& row : rows) {
        if (listed_in(row.extensions, extension)) return row.format;
    }
    return std::nullopt;
}

std::string format_words() {
    std::vector<std::string> usual;
    for (const FormatRow& row : rows) usual.emplace_back(words(row.words).front());
    return in_words(usual, " or ");
}

std::string format_extensions() {
    std::vector<std::string> all;
    for (const FormatRow& row : rows) {
        // Built by appending: g++ 12 gives a false -Wrestrict warning for "." + s.
        for (const std::string_view extension : words(row.extensions)) all.emplace_back(1, '.').append(extension);
    }
    return in_words(all, ", ");
}

void read_records(TextInput& in, Format format, const RecordSink& sink) {
    // ReadRequest holds references to the filter and the name, so both are locals that outlive the
    // call.
    const Filter none;
    const std::string name = "input";
    if (const auto unread = format_row(format).read(in, {format, name, none, default_max_cif_size}, sink)) {
        sink(failure(unread->line, unread->reason));
    }
}

// An InputError thrown midway passes through, and the records gathered so far are lost with it.
std::vector<Record> read_records(TextInput& in, Format format) {
    std::vector<Record> records;
    read_records(in, format, [&](Record&& record) { records.push_back(std::move(record)); });
    return records;
}

}  // namespace molconv
