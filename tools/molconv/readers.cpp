/*
 * Turns XYZ and molfile or SD text into records of atoms, and holds the element, format-name,
 * file-name, centring, warning and output helpers that work with them. read_records picks the
 * reader for a format; the reader pulls lines from the TextInput and moves each record into the
 * sink as soon as it is complete. A bad record reaches the sink too, with an error and no atoms,
 * and reading goes on while the start of the next record can still be found, by the atom count in
 * XYZ and by "$$$$" in SD files. Fields are views into the current line or the kept block, so they
 * must be used before that text changes.
 */
#include "tools/molconv/readers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <utility>

namespace molconv {

namespace {

// What molray draws without its options: the first 200 atoms, and these six elements with a radius
// and colour (hydrogen, carbon, nitrogen, oxygen, phosphorus, sulfur).
constexpr std::size_t max_drawn = 200;
// drawing_warnings looks up each atom's code here and warns of those it does not find, so this
// list has to match what molray itself can draw.
constexpr std::array<int, 6> drawn_elements = {1, 6, 7, 8, 15, 16};

// The index is the atomic number, so symbols[6] is "C", and slot 0 holds "?" for no element.
// element_number, element_symbol and the tally in drawing_warnings rely on this order, and an
// entry missing or moved would shift every element after it.
constexpr std::array<std::string_view, 119> symbols = {
    "?",  "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",
    "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As",
    "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn",
    "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho",
    "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po",
    "At", "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md",
    "No", "Lr", "Rf", "Db", "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og",
};

// Compares without regard to case, so "CL", "cl" and "Cl" are equal. The casts matter because
// tolower is undefined for a negative char, which a byte above 127 can be.
bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char p, char q) {
               return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
           });
}

// The carriage return counts as blank, so lines from files with CRLF endings split and trim like
// others.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Columns first..last (counted from 1, as the formats' own documents count
// them) of a line, or less where the line is shorter.
std::string_view columns(std::string_view line, std::size_t first, std::size_t last) {
    // Without this test substr would throw for a line that ends well before the field. A line that
    // ends inside the field is cut by substr itself: columns 32-34 of a line of 33 characters give
    // two.
    if (line.size() < first) return {};
    return line.substr(first - 1, last - first + 1);
}

// The words are views into `line`, not copies, so they are valid only as long as that text is
// alive and unchanged.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !is_blank(line[i])) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// A whole field as a finite real number, with blanks around it allowed.
std::optional<double> to_real(std::string_view text) {
    text = trim(text);
    // from_chars accepts a minus but no leading plus, so "+1.5" has to lose its sign first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses a number with something behind it, such as "1.5abc". A value out of
    // range fails through ec, and "nan" and "inf", which from_chars does accept, fail through
    // isfinite.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The whole field has to be an integer that fits an int: " 12 " gives 12, while "3.0", "12a", an
// empty field and an overflowing number give nothing.
std::optional<int> to_int(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The braces follow the order title, atoms, error, so this record has neither title nor atoms.
// Readers that already know the title build theirs in the same order.
Record failure(int line, std::string reason) { return {{}, {}, ReadError{line, std::move(reason)}}; }

// Built by appending: g++ 12 gives a false -Wrestrict warning for "'" + s + "'".
std::string quoted(std::string_view text) {
    std::string out(1, '\'');
    out.append(text);
    out += '\'';
    return out;
}

// The element of an XYZ atom line: a symbol, a symbol with a number behind it
// as some programs write labels ("C12"), or an atomic number.
int xyz_element(std::string_view word) {
    // The number is tried first, so "8" is oxygen. A number outside 1 to 118 gives 0, which the
    // caller reports as an unknown element.
    if (const auto number = to_int(word)) return *number >= 1 && *number <= 118 ? *number : 0;
    std::size_t letters = 0;
    while (letters < word.size() && std::isalpha(static_cast<unsigned char>(word[letters]))) ++letters;
    const std::string_view rest = word.substr(letters);
    // Only digits may follow the letters: "C12" is carbon, but "C1a" and "C-1" give 0 rather than
    // a guess.
    if (!std::all_of(rest.begin(), rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return 0;
    return element_number(word.substr(0, letters));
}

}  // namespace

// The hydrogen isotopes D and T count as element 1, since the table has no entry for them. The
// search starts at 1 so that "?" does not match, which leaves 0 free to mean unknown.
int element_number(std::string_view symbol) {
    if (same_letters(symbol, "D") || same_letters(symbol, "T")) return 1;
    for (std::size_t i = 1; i < symbols.size(); ++i) {
        if (same_letters(symbol, symbols[i])) return static_cast<int>(i);
    }
    return 0;
}

// Takes any int: a code outside 1 to 118 gives "?" instead of reading past the table.
std::string_view element_symbol(int code) {
    return code >= 1 && code <= 118 ? symbols[static_cast<std::size_t>(code)] : symbols[0];
}

std::optional<Format> format_from_word(std::string_view word) {
    if (same_letters(word, "xyz")) return Format::xyz;
    if (same_letters(word, "pdb") || same_letters(word, "ent")) return Format::pdb;
    if (same_letters(word, "cif") || same_letters(word, "mmcif")) return Format::cif;
    if (same_letters(word, "mol") || same_letters(word, "sdf") || same_letters(word, "sd")) return Format::mol;
    return std::nullopt;
}

// Judges by the last extension of the base name alone, so a dot in a folder name plays no part.
// Nothing is opened or read.
std::optional<Format> format_from_name(std::string_view name) {
    const std::size_t slash = name.find_last_of('/');
    std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    // The compression says nothing of the format: 1abc.cif.gz is mmCIF.
    if (base.size() > 3 && same_letters(base.substr(base.size() - 3), ".gz")) base.remove_suffix(3);
    const std::size_t dot = base.find_last_of('.');
    // A name whose only dot comes first, such as ".xyz", is a hidden file without an extension.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view extension = base.substr(dot + 1);
    // "sd" is accepted as a format word but not as a file extension, so this has to come before
    // format_from_word, which would take it for a molfile.
    if (same_letters(extension, "sd")) return std::nullopt;
    return format_from_word(extension);
}

// Each frame is a count line, a comment line and then exactly that many atom lines. Nothing marks
// where a frame starts, so the count alone leads to the next one, and a bad atom line must still
// be consumed.
void read_xyz(TextInput& lines, const RecordSink& sink) {
    std::size_t records = 0;
    const auto emit = [&](Record&& record) {
        ++records;
        sink(std::move(record));
    };
    std::string line;
    for (;;) {
        // Blank lines are skipped only between frames. In the first frame the very first line has
        // to be the count, so a file that opens with a blank line fails there.
        if (records == 0) {
            if (!lines.line(line)) {
                emit(failure(1, "the file is empty"));
                break;
            }
        } else {
            // Blank lines after a frame are tolerated, and the file may end there.
            bool more = false;
            while (lines.line(line)) {
                if (!trim(line).empty()) {
                    more = true;
                    break;
                }
            }
            if (!more) break;
        }
        const int count_line = lines.number();
        // These views point into `line`, so the count has to be taken out of them before the
        // comment line overwrites it.
        const auto head = words(line);
        const auto count = head.empty() ? std::nullopt : to_int(head[0]);
        if (!count || *count < 0) {
            // Without a count the next frame cannot be found.
            emit(failure(count_line, "expected the number of atoms, found " + quoted(trim(line))));
            break;
        }
        if (!lines.line(line)) {
            emit(failure(count_line + 1, "the file ends before the comment line"));
            break;
        }
        Record record;
        record.title = std::string(trim(line));
        // An empty frame is an error of its own, but its end is known, so the frames after it are
        // still read.
        if (*count == 0) record.error = ReadError{count_line, "the atom count is 0"};
        bool ended = false;
        for (int i = 0; i < *count; ++i) {
            if (!lines.line(line)) {
                // Running out of lines replaces an error found earlier in the same frame. `ended`
                // then leaves the outer loop once the record has been handed on.
                record.error = ReadError{lines.number() + 1, "the file ends after " + std::to_string(i) + " of " +
                                                                 std::to_string(*count) + " atoms"};
                ended = true;
                break;
            }
            // The rest of a bad frame is only counted, to find the next one.
            if (record.error) continue;
            const auto fields = words(line);
            const auto fail = [&](std::string reason) { record.error = ReadError{lines.number(), std::move(reason)}; };
            if (fields.empty()) {
                fail("expected an atom, found an empty line");
                continue;
            }
            const int code = xyz_element(fields[0]);
            if (code == 0) {
                fail("unknown element " + quoted(fields[0]));
                continue;
            }
            if (fields.size() < 4) {
                fail("expected x, y and z after the element");
                continue;
            }
            const auto x = to_real(fields[1]), y = to_real(fields[2]), z = to_real(fields[3]);
            if (!x || !y || !z) {
                fail("x, y and z are not all numbers");
                continue;
            }
            record.atoms.push_back({code, *x, *y, *z});
        }
        // The atoms read before the bad line are dropped, so a record with an error cannot pass
        // for a smaller molecule.
        if (record.error) record.atoms.clear();
        emit(std::move(record));
        if (ended) break;
    }
}

namespace {

// One molfile: its lines without the "$$$$" that ends it in an SD file, and
// the file's line number of the first of them.
struct MolfileText {
    // A reference, so the block has to outlive this view and stay unchanged while the view is in
    // use; read_molfiles clears it only after the record is parsed.
    const std::vector<std::string>& lines;
    int first;
    int number(std::size_t index) const { return first + static_cast<int>(index); }
};

// The R-group label of a molfile: where a substituent is attached, not an
// atom of its own.
constexpr std::string_view r_group = "R#";

// Only the first label is described, while the count takes in each one, so a molecule with many
// labels still gives a single message.
void leave_out(Record& record, int line) {
    if (record.left_out_count++ == 0) {
        record.left_out = ReadError{line, "the R-group label R# is an attachment point, not an atom"};
    }
}

// `record` arrives with its title and gains one atom per line. Each error path builds a new record
// from the title alone, which also discards what leave_out had noted.
Record read_v2000_atoms(const MolfileText& mol, int count, Record record) {
    for (int i = 0; i < count; ++i) {
        // Three header lines and the counts line come first, so atom i stands at index 4 + i.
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
        // The label is tested before the code, because element_number knows no "R#" and gives 0,
        // which would fail the whole record. Its coordinates have been checked by now, as for any
        // atom.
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
    // Captures the record by reference and copies its title, so the failed record keeps the name
    // but not the atoms gathered so far.
    const auto fail = [&](int line, std::string reason) {
        return Record{record.title, {}, ReadError{line, std::move(reason)}};
    };
    std::optional<int> count;
    bool in_atoms = false;
    std::size_t r_groups = 0;
    std::size_t stop = mol.lines.size();
    for (std::size_t i = 4; i < mol.lines.size(); ++i) {
        // Taken before continuation lines are joined, so an error in a joined line names the first
        // of its physical lines.
        const int number = mol.number(i);
        std::string_view line = mol.lines[i];
        if (line.substr(0, 6) == "M  END") {
            stop = i;
            break;
        }
        if (line.substr(0, 7) != "M  V30 ") continue;
        std::string content(trim(line.substr(7)));
        // Joins for as long as the text ends in "-" and another "M  V30 " line follows, moving i
        // along so that the outer loop does not read a joined line twice. "1 C 0 0 -" followed by
        // "0 0" becomes "1 C 0 0 0 0": the blank before the hyphen stays and keeps the fields
        // apart.
        while (!content.empty() && content.back() == '-' && i + 1 < mol.lines.size() &&
               std::string_view(mol.lines[i + 1]).substr(0, 7) == "M  V30 ") {
            content.pop_back();
            content += trim(std::string_view(mol.lines[++i]).substr(7));
        }
        const auto fields = words(content);
        if (fields.empty()) continue;
        if (!in_atoms) {
            // Only the first COUNTS line is used. Everything else before the atom block is passed
            // over, apart from the BEGIN ATOM line that opens it.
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
            // R-group labels are lines of the block, so they count towards the declared number
            // although they yield no atom: 5 atoms and 1 label match a count of 6.
            if (static_cast<int>(record.atoms.size() + r_groups) != *count) {
                return fail(number, "the atom block holds " + std::to_string(record.atoms.size() + r_groups) +
                                        " atoms, the COUNTS line says " + std::to_string(*count));
            }
            // The first complete atom block settles the record; the bonds and whatever else
            // follows are not looked at.
            return record;
        }
        // index, type, x, y, z, atom-atom mapping, then properties.
        if (fields.size() < 5) return fail(number, "expected an atom's index, element, x, y and z");
        const int code = element_number(fields[1]);
        // As in the V2000 reader, the label has to be caught before the unknown-element error.
        // Here it is passed over before its coordinates are parsed.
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
    // Reached when the table ends without END ATOM. The line named is that of "M  END", or the one
    // after the last kept line when that is absent too, and the checks go from the earliest
    // missing part to the latest.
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
    // V3000 is settled before the count is read, because such a file keeps its real count on a
    // COUNTS line further down.
    if (counts.find("V3000") != std::string_view::npos) return read_v3000_atoms(mol, std::move(record));
    // Fixed columns again: with 120 atoms and 130 bonds the line starts "120130", which splitting
    // at blanks would read as one number.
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
    // The first four lines are kept whatever they hold, since the counts line among them decides
    // how many more are needed.
    if (block.size() < 4) return true;
    if (block[3].find("V3000") != std::string::npos) return block.back().substr(0, 6) != "M  END";
    const auto count = to_int(columns(block[3], 1, 3));
    // With a count of 3 the block grows to 7 lines and stops. A count that is unreadable or not
    // positive keeps just the four lines, enough for read_one_molfile to report it. Once this is
    // false the block no longer changes, so the answer stays false and the kept lines are an
    // unbroken run from the record's start.
    return count && *count > 0 && block.size() < 4 + static_cast<std::size_t>(*count);
}

}  // namespace

// Reads up to each "$$$$" and parses what was kept, so a bad molfile costs only itself and the
// next starts at a known place. A plain molfile without "$$$$" is the last record, ended by the
// end of the input.
void read_molfiles(TextInput& lines, const RecordSink& sink) {
    std::size_t records = 0;
    std::vector<std::string> block;
    std::string line;
    for (;;) {
        block.clear();
        // Taken before anything of the record is read, so it is the number of its first line, and
        // MolfileText counts on from there.
        const int first = lines.number() + 1;
        bool closed = false;
        bool blank = true;
        while (lines.line(line)) {
            if (line.substr(0, 4) == "$$$$") {
                closed = true;
                break;
            }
            // Looks at every line, including those not kept, so text anywhere after the last
            // "$$$$" makes a record. With records still at 0 even an empty input reaches the
            // parser and gives an error instead of silence.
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

void read_records(TextInput& in, Format format, const RecordSink& sink) {
    switch (format) {
        case Format::xyz: return read_xyz(in, sink);
        case Format::mol: return read_molfiles(in, sink);
        case Format::pdb:
        case Format::cif: break;
    }
    sink(failure(0, "PDB and mmCIF files are read through gemmi, not here"));
}

// Gathers the same records into a vector, bad ones included, so the whole input is in memory at
// the end; the sink form avoids that for large files.
std::vector<Record> read_records(TextInput& in, Format format) {
    std::vector<Record> records;
    read_records(in, format, [&](Record&& record) { records.push_back(std::move(record)); });
    return records;
}

std::optional<std::string> safe_file_name(std::string_view title) {
    title = trim(title);
    // A leading dot would make a hidden file or "..", and a leading hyphen looks like an option to
    // the command given the name. A title that fails is refused, not repaired, and the caller
    // picks another name.
    if (title.empty() || title.size() > 100 || title.front() == '.' || title.front() == '-') return std::nullopt;
    const bool safe = std::all_of(title.begin(), title.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '+' || c == '-';
    });
    if (!safe) return std::nullopt;
    return std::string(title);
}

// The centre is the plain mean of the positions, without masses. Atoms at x = 1 and x = 4 have it
// at 2.5 and end up at -1.5 and 1.5.
void centre_on_centroid(std::vector<Atom>& atoms) {
    if (atoms.empty()) return;
    double sx = 0, sy = 0, sz = 0;
    for (const Atom& a : atoms) {
        sx += a.x;
        sy += a.y;
        sz += a.z;
    }
    const auto count = static_cast<double>(atoms.size());
    const double cx = sx / count, cy = sy / count, cz = sz / count;
    // Rounded to a millionth of the unit, far below a pixel, so that the file
    // reads 1.5 rather than 1.5000000000000002; adding 0.0 turns -0 into 0.
    const auto place = [](double v) { return std::round(v * 1e6) / 1e6 + 0.0; };
    for (Atom& a : atoms) {
        a.x = place(a.x - cx);
        a.y = place(a.y - cy);
        a.z = place(a.z - cz);
    }
}

// Judges the atoms as they will be written, so any centring has to come first. The atoms are left
// unchanged, and an empty list gives no warnings.
std::vector<std::string> drawing_warnings(const std::vector<Atom>& atoms) {
    std::vector<std::string> out;
    if (atoms.size() > max_drawn) {
        out.push_back("the molecule has " + std::to_string(atoms.size()) + " atoms; molray draws only the first " +
                      std::to_string(max_drawn) + " (molray --atoms=" + std::to_string(atoms.size()) +
                      " draws them all)");
    }
    // Per element, in the order of the periodic table.
    std::array<std::size_t, symbols.size()> unknown{};
    // The code is used as an index, so it has to lie within 0 to 118, as the codes from
    // element_number do.
    for (const Atom& a : atoms) {
        if (std::find(drawn_elements.begin(), drawn_elements.end(), a.code) == drawn_elements.end()) {
            ++unknown[static_cast<std::size_t>(a.code)];
        }
    }
    for (std::size_t code = 1; code < unknown.size(); ++code) {
        if (unknown[code] == 0) continue;
        out.push_back(std::to_string(unknown[code]) + (unknown[code] == 1 ? " atom" : " atoms") + " of " +
                      std::string(symbols[code]) + " (" + std::to_string(code) +
                      "): molray has no radius or colour for it and draws it with radius 0, so it does not show "
                      "(molray --elements gives it one)");
    }
    // Far off the origin: molray would draw it off the image centre, or partly
    // outside the picture.
    if (!atoms.empty()) {
        // Centres a copy to get the extent, the distance from the centroid to the farthest atom.
        std::vector<Atom> centred = atoms;
        centre_on_centroid(centred);
        double extent = 0;
        for (const Atom& a : centred) extent = std::max(extent, std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z));
        const Atom& first = atoms.front();
        const Atom& moved = centred.front();
        // Every atom is shifted alike, so the first atom's shift gives the centroid back, apart
        // from the rounding in centre_on_centroid.
        const double cx = first.x - moved.x, cy = first.y - moved.y, cz = first.z - moved.z;
        const double offset = std::sqrt(cx * cx + cy * cy + cz * cz);
        // Atoms at x = 9 and x = 11 have extent 1 and offset 10, so they are warned about; at -1
        // and 1.4 the offset is 0.2 and they are not. The fixed 0.5 matters for a single atom,
        // whose extent is 0 and which would otherwise be warned about for the slightest shift.
        if (offset > 0.25 * extent && offset > 0.5) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "the molecule's centre lies %.1f from the origin, which molray scales and turns it "
                          "about, so it is drawn off the image centre; --centre moves it there",
                          offset);
            out.emplace_back(text);
        }
    }
    return out;
}

// One line per atom, the code and then x, y and z: carbon at (0, 1.5, -2) gives "6 0 1.5 -2".
std::string format_record(const Atom& atom) {
    std::string out = std::to_string(atom.code);
    for (const double v : {atom.x, atom.y, atom.z}) {
        char buffer[32];
        // to_chars writes the shortest text that reads back as the same double, with a point as
        // decimal sign whatever the locale. That takes at most 24 characters, so the buffer has
        // room to spare.
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
        out += ' ';
        out.append(buffer, ec == std::errc() ? end : buffer);
    }
    out += '\n';
    return out;
}

}  // namespace molconv
