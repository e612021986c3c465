#include "tools/molconv/molfile_reader.h"

#include <cstddef>
#include <utility>

#include "tools/molconv/elements.h"
#include "tools/molconv/text_fields.h"

namespace molconv {

namespace {

// One molfile: its lines without the "$$$$" that ends it in an SD file, and
// the file's line number of the first of them.
struct MolfileText {
    const std::vector<std::string>& lines;
    int first;
    int number(std::size_t index) const { return first + static_cast<int>(index); }
};

// The R-group label of a molfile: where a substituent is attached, not an
// atom of its own.
constexpr std::string_view r_group = "R#";

void leave_out(Record& record, int line) {
    if (record.left_out_count++ == 0) {
        record.left_out = ReadError{line, "the R-group label R# is an attachment point, not an atom"};
    }
}

Record read_v2000_atoms(const MolfileText& mol, int count, Record record) {
    for (int i = 0; i < count; ++i) {
        const std::size_t index = 4 + static_cast<std::size_t>(i);
        if (index >= mol.lines.size()) {
            return {record.title,
                    {},
                    ReadError{mol.number(index),
                              "the file ends after " + std::to_string(i) + " of " + std::to_string(count) + " atoms"}};
        }
        const int number = mol.number(index);
        // Fixed columns: a coordinate of -1000 or less fills its ten columns
        // and touches the one before it, so splitting at blanks would fail.
        const std::string_view atom = mol.lines[index];
        if (atom.size() < 32) {
            return {
                record.title, {}, ReadError{number, "the atom line ends before its element symbol (columns 32-34)"}};
        }
        const auto x = to_real(columns(atom, 1, 10));
        const auto y = to_real(columns(atom, 11, 20));
        const auto z = to_real(columns(atom, 21, 30));
        if (!x || !y || !z)
            return {record.title, {}, ReadError{number, "the coordinates in columns 1-30 are not numbers"}};
        const std::string_view symbol = trim(columns(atom, 32, 34));
        const int code = element_number(symbol);
        if (symbol == r_group) {
            leave_out(record, number);
            continue;
        }
        if (code == 0) {
            return {record.title, {}, ReadError{number, "unknown element " + quoted(symbol) + " in columns 32-34"}};
        }
        record.atoms.push_back({code, *x, *y, *z});
    }
    return record;
}

// The V3000 connection table: "M  V30 " lines, a trailing "-" continuing one
// onto the next; the atoms stand between BEGIN ATOM and END ATOM.
Record read_v3000_atoms(const MolfileText& mol, Record record) {
    const auto fail = [&](int line, std::string reason) {
        return Record{record.title, {}, ReadError{line, std::move(reason)}};
    };
    std::optional<int> count;
    bool in_atoms = false;
    std::size_t r_groups = 0;
    std::size_t stop = mol.lines.size();
    for (std::size_t i = 4; i < mol.lines.size(); ++i) {
        const int number = mol.number(i);
        std::string_view line = mol.lines[i];
        if (line.substr(0, 6) == "M  END") {
            stop = i;
            break;
        }
        if (line.substr(0, 7) != "M  V30 ") continue;
        std::string content(trim(line.substr(7)));
        while (!content.empty() && content.back() == '-' && i + 1 < mol.lines.size() &&
               std::string_view(mol.lines[i + 1]).substr(0, 7) == "M  V30 ") {
            content.pop_back();
            content += trim(std::string_view(mol.lines[++i]).substr(7));
        }
        const auto fields = words(content);
        if (fields.empty()) continue;
        if (!in_atoms) {
            if (fields[0] == "COUNTS" && !count) {
                count = fields.size() > 1 ? to_int(fields[1]) : std::nullopt;
                if (!count || *count < 0) return fail(number, "the atom count of the COUNTS line is not a number");
                if (*count == 0) return fail(number, "the atom count is 0");
            } else if (fields.size() >= 2 && fields[0] == "BEGIN" && fields[1] == "ATOM") {
                if (!count) return fail(number, "the atom block comes before the COUNTS line");
                in_atoms = true;
            }
            continue;
        }
        if (fields.size() >= 2 && fields[0] == "END" && fields[1] == "ATOM") {
            if (static_cast<int>(record.atoms.size() + r_groups) != *count) {
                return fail(number, "the atom block holds " + std::to_string(record.atoms.size() + r_groups) +
                                        " atoms, the COUNTS line says " + std::to_string(*count));
            }
            return record;
        }
        // index, type, x, y, z, atom-atom mapping, then properties.
        if (fields.size() < 5) return fail(number, "expected an atom's index, element, x, y and z");
        const int code = element_number(fields[1]);
        if (fields[1] == r_group) {
            leave_out(record, number);
            ++r_groups;
            continue;
        }
        if (code == 0) return fail(number, "unknown element " + quoted(fields[1]));
        const auto x = to_real(fields[2]), y = to_real(fields[3]), z = to_real(fields[4]);
        if (!x || !y || !z) return fail(number, "x, y and z are not all numbers");
        record.atoms.push_back({code, *x, *y, *z});
    }
    const int end = mol.number(stop);
    if (!count) return fail(end, "no COUNTS line in the V3000 connection table");
    if (!in_atoms) return fail(end, "no atom block (M  V30 BEGIN ATOM) in the V3000 connection table");
    return fail(end, "the atom block has no END ATOM line");
}

Record read_one_molfile(const MolfileText& mol) {
    // Three header lines: name, program, comment; then the counts line.
    if (mol.lines.size() < 3)
        return failure(mol.number(mol.lines.size()), "the file ends within the three header lines");
    Record record;
    record.title = std::string(trim(mol.lines[0]));
    if (mol.lines.size() < 4)
        return {record.title, {}, ReadError{mol.number(3), "the file ends before the counts line"}};
    const std::string_view counts = mol.lines[3];
    if (counts.find("V3000") != std::string_view::npos) return read_v3000_atoms(mol, std::move(record));
    const auto count = to_int(columns(counts, 1, 3));
    if (!count || *count < 0) {
        return {record.title,
                {},
                ReadError{mol.number(3), "the atom count in columns 1-3 of the counts line is not a number"}};
    }
    if (*count == 0) return {record.title, {}, ReadError{mol.number(3), "the atom count is 0"}};
    return read_v2000_atoms(mol, *count, std::move(record));
}

// Whether the lines of a molfile read so far may still be needed for its
// atoms: those up to the atom block's end (V2000) or to "M  END" (V3000).
// The properties and SD data after them are only passed over, so that a
// record's memory is that of its atoms, however long its data is.
bool holds_atoms_still(const std::vector<std::string>& block) {
    if (block.size() < 4) return true;
    if (block[3].find("V3000") != std::string::npos) return block.back().substr(0, 6) != "M  END";
    const auto count = to_int(columns(block[3], 1, 3));
    return count && *count > 0 && block.size() < 4 + static_cast<std::size_t>(*count);
}

}  // namespace

void read_molfiles(TextInput& lines, const RecordSink& sink) {
    std::size_t records = 0;
    std::vector<std::string> block;
    std::string line;
    for (;;) {
        block.clear();
        const int first = lines.number() + 1;
        bool closed = false;
        bool blank = true;
        while (lines.line(line)) {
            if (line.substr(0, 4) == "$$$$") {
                closed = true;
                break;
            }
            if (blank && !trim(line).empty()) blank = false;
            if (holds_atoms_still(block)) block.push_back(line);
        }
        // What follows the last "$$$$" is a record only when it holds text.
        if (closed || !blank || records == 0) {
            ++records;
            sink(read_one_molfile({block, first}));
        }
        if (!closed) break;
    }
}

}  // namespace molconv
