/*
 * Turns the frames of a text stream into records, passing each to the sink as soon as its last
 * line is read, so only one frame is held at a time. Every outcome, good or bad, goes through the
 * same sink, and an empty file still yields one failed record. An InputError thrown while reading
 * a line passes through to the caller, and the frame in progress is then not emitted.
 */
#include "tools/molconv/xyz_reader.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "tools/molconv/elements.h"
#include "tools/molconv/text_fields.h"

namespace molconv {

namespace {

// The element of an XYZ atom line: a symbol, a symbol with a number behind it
// as some programs write labels ("C12"), or an atomic number.
int xyz_element(std::string_view word) {
    // A whole number is decided here for good: 6 gives 6, while 0 or 119 gives 0, which the caller
    // takes as unknown.
    if (const auto number = to_int(word)) return *number >= 1 && *number <= 118 ? *number : 0;
    std::size_t letters = 0;
    while (letters < word.size() && std::isalpha(static_cast<unsigned char>(word[letters]))) ++letters;
    // For "C12" one letter is counted, the rest is "12" and "C" is looked up; "C1a" fails the
    // digit test.
    const std::string_view rest = word.substr(letters);
    if (!std::all_of(rest.begin(), rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return 0;
    return element_number(word.substr(0, letters));
}

}  // namespace

void read_xyz(TextInput& lines, const RecordSink& sink) {
    // While this is 0 the first frame is being read, and a blank line there is a bad count, not
    // skipped.
    std::size_t records = 0;
    const auto emit = [&](Record&& record) {
        ++records;
        sink(std::move(record));
    };
    std::string line;
    for (;;) {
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
        // Kept because number() moves on with each further line, while errors about the count must
        // name this one.
        const int count_line = lines.number();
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
        // The atom loop then runs no turns, and reading goes on with the next frame.
        if (*count == 0) record.error = ReadError{count_line, "the atom count is 0"};
        bool ended = false;
        for (int i = 0; i < *count; ++i) {
            if (!lines.line(line)) {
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
            // Fields past the fourth are ignored.
            if (fields.size() < 4) {
                fail("expected x, y and z after the element");
                continue;
            }
            const auto x = to_real(fields[1]), y = to_real(fields[2]), z = to_real(fields[3]);
            if (!x || !y || !z) {
                fail("x, y and z are not all numbers");
                continue;
            }
            // Grows with the lines really read, so a huge count alone reserves nothing.
            record.atoms.push_back({code, *x, *y, *z});
        }
        // A failed record keeps its title but none of the atoms read before the error.
        if (record.error) record.atoms.clear();
        emit(std::move(record));
        if (ended) break;
    }
}

}  // namespace molconv
