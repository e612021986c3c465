#include "input/element_table.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "input/input_files.h"
#include "input/number_scanner.h"
#include "input/standard_elements.h"
#include "input/text_matching.h"
#include "scene/elements.h"
#include "scene/scene.h"

namespace molray {

namespace {

// Far longer than any record with its comment: a file that is no table (a
// device of endless bytes, a huge file without line ends) ends the reading
// at this length, its line end not counted, instead of filling the memory.
constexpr std::size_t longest_line = std::size_t{1} << 20;

// A field as a message shows it: bytes outside printable ASCII escaped, so
// that a NUL cuts nothing short and a carriage return or an escape sequence
// never reaches the terminal.
std::string shown(std::string_view field) {
    std::string text;
    for (const char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            text += c;
        } else {
            constexpr char hex[] = "0123456789abcdef";
            text += "\\x";
            text += hex[byte >> 4];
            text += hex[byte & 0xF];
        }
    }
    return text;
}

// The code of an element named by its symbol, in any case, or by its
// code in plain digits, up to the largest a molecule file holds (codes above
// the elements stand for what a converter made them: an element in a
// colour of its own); 0 for anything else.
std::size_t element_code(std::string_view field) {
    std::int64_t number = 0;
    if (read_plain_digits(field, std::int64_t(max_table_code) + 1, number)) {
        return number > std::int64_t(max_table_code) ? 0 : std::size_t(number);
    }
    for (std::size_t code = 1; code <= max_element_code; ++code) {
        if (field.size() == element_symbols[code].size() && ends_with_nocase(field, element_symbols[code])) {
            return code;
        }
    }
    return 0;
}

// A whole field as one decimal number, read as the molecule file's numbers
// are, so that the same text gives the same double; no infinity.
bool read_number(std::string_view field, double& out) {
    Scanner in(field);
    if (scan_real(in, out) != FieldResult::stored || in.peek() != EOF) return false;
    return std::isfinite(out);
}

// The words of a message, appended one by one: g++ 12 warns falsely on a
// chain of string + string.
std::string words(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) text.append(part);
    return text;
}

// What is wrong with one line of the table, or nothing, with its record
// stored.
std::string take_record(std::string_view line) {
    const std::size_t comment = line.find('#');
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    const std::vector<std::string_view> fields = words_of(line, " \t");
    if (fields.empty()) return {};
    const std::size_t code = element_code(fields[0]);
    if (code >= element_table.size()) element_table.resize(code + 1, ElementEntry{false, 0.0, {0, 0, 0}});
    if (code == 0) {
        return words({"not an element: '", shown(fields[0]), "' (a symbol such as Fe, or a code from 1 to ",
                      std::to_string(max_table_code), ")"});
    }
    if (fields.size() < 5) {
        return words(
            {"too few fields: an element, its radius, and red, green and blue, not ", std::to_string(fields.size())});
    }
    if (fields.size() > 6) {
        return words({"too many fields: an element, its radius, red, green and blue, and its covalent radius, not ",
                      std::to_string(fields.size())});
    }
    double values[5] = {};
    for (std::size_t i = 0; i + 1 < fields.size(); ++i) {
        if (!read_number(fields[i + 1], values[i])) {
            return words({"not a number: '", shown(fields[i + 1]), "' (decimal numbers only, such as 1.7 or 5e-1)"});
        }
    }
    if (values[0] < 0) return words({"negative radius: ", shown(fields[1])});
    for (std::size_t i = 1; i < 4; ++i) {
        if (!(values[i] >= 0 && values[i] <= 1)) return words({"colour outside 0 to 1: ", shown(fields[i + 1])});
    }
    if (fields.size() == 6 && values[4] < 0) return words({"negative covalent radius: ", shown(fields[5])});
    // Without its sixth field an element keeps the covalent radius it has
    // without the table, so that a table written for colours alone still
    // gives the same bonds.
    const double covalent = fields.size() == 6 ? values[4] : standard_covalent_radius(code);
    element_table[code] = {true, values[0], {values[1], values[2], values[3]}, covalent};
    return {};
}

}  // namespace

bool read_element_table(const std::string& name) {
    errno = 0;
    std::FILE* file = open_input_file(name);
    if (file == nullptr) {
        // A directory opens, and is refused after; nothing sets errno then.
        const int error = errno != 0 ? errno : EISDIR;
        std::fprintf(stderr, "molray: --elements: cannot open '%s' (%s)\n", name.c_str(), std::strerror(error));
        return false;
    }
    std::string line;
    long number = 0;
    bool ended = false;
    while (!ended) {
        line.clear();
        int c = 0;
        // One byte more than the longest, for a carriage return before the
        // line end.
        while (line.size() <= longest_line + 1 && (c = std::getc(file)) != EOF && c != '\n') {
            line += static_cast<char>(c);
        }
        ended = c == EOF;
        if (ended && line.empty()) break;
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > longest_line) {
            std::fclose(file);
            std::fprintf(stderr, "molray: %s:%ld: line too long (more than %zu bytes)\n", name.c_str(), number,
                         longest_line);
            return false;
        }
        const std::string wrong = take_record(line);
        if (!wrong.empty()) {
            std::fclose(file);
            std::fprintf(stderr, "molray: %s:%ld: %s\n", name.c_str(), number, wrong.c_str());
            return false;
        }
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) std::fprintf(stderr, "molray: %s: error reading the element table\n", name.c_str());
    return !failed;
}

double standard_covalent_radius(std::size_t code) {
    return code >= 1 && code <= standard_elements.size() ? standard_elements[code - 1].covalent : no_covalent_radius;
}

void load_standard_elements() {
    for (std::size_t code = 1; code <= max_element_code; ++code) {
        const StandardElement& e = standard_elements[code - 1];
        element_table[code] = {true, e.radius, e.color, e.covalent};
    }
}

}  // namespace molray
