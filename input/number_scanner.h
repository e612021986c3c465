// Formatted text input as the three input files are read: white space
// separates fields, a field takes every character that can continue it and
// leaves only the first one that cannot unread, and a record read stops at the
// first field that converts nothing. A field that converts nothing still
// consumes what it took: "-x" loses the "-", "+." both characters. Numbers are
// plain decimal only ("inf", "nan" and hexadecimal forms stop a read like any
// other non-number), the same on every platform, which the C library's scanf
// is not. A number of any length is read in bounded memory, and a field longer
// than Scanner::field_limit ends the reading as a read error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace molray {

// Characters of a file or a text, with the few characters of look-ahead that
// deciding where a number ends needs ("1e+x" is the number 1; "e+x" stays).
// The end of a file is final: once a read has failed, by end or by error, no
// later peek reads again.
class Scanner {
  public:
    explicit Scanner(std::FILE* file) : file_(file) {}
    explicit Scanner(std::string_view text) : text_(text) {}

    // A character as unsigned char, or EOF. Inline where the character is
    // looked at already, as nearly every time: a molecule file is read a
    // character at a time.
    int peek(std::size_t ahead = 0) {
        if (ahead < looked_) return look_[ahead];
        if (ahead == 0 && file_ != nullptr && !ended_) {
            // The file's next character, as look_further would take it.
            const int c = getc_unlocked(file_);
            if (c == EOF) {
                ended_ = true;
                return EOF;
            }
            look_[0] = c;
            looked_ = 1;
            return c;
        }
        return look_further(ahead);
    }
    void advance(std::size_t count = 1) {
        if (count == 1 && looked_ == 1 && field_taken_ < field_limit) {
            looked_ = 0;
            ++field_taken_;
            ++taken_;
        } else {
            advance_further(count);
        }
    }
    void skip_white();                              // the blanks, tabs and line ends ahead
    std::uint64_t taken() const { return taken_; }  // characters advanced over so far

    // No label or number of a real file is this long, only an endless input
    // (/dev/zero, a pipe that never closes): a field that passes it ends the
    // reading as a read error, which the file's error state then reports.
    // Far above the longest numbers still read (200 million digits).
    static constexpr std::size_t field_limit = std::size_t{256} << 20;

  private:
    int look_further(std::size_t ahead);
    void advance_further(std::size_t count);
    void give_up();

    static constexpr std::size_t look_size = 4;
    std::FILE* file_ = nullptr;
    std::string_view text_;
    std::size_t text_pos_ = 0;
    int look_[look_size] = {};
    std::size_t looked_ = 0;
    std::size_t field_taken_ = 0;  // characters taken since white space was last skipped
    bool ended_ = false;
    std::uint64_t taken_ = 0;
};

// The significant digits of a decimal number, as many as decide its double.
// A double is the rounding of a decimal text, and every point that decides
// that rounding (a double, or the midpoint of two neighbours, the largest and
// 2^1024 included) has at most 768 significant digits. So the first `kept` digits, one non-zero digit
// standing for all later digits that are not zero, and the exponent adjusted
// for the digits dropped, lie on the same side of every such point as the
// whole text and round to the same double, however long the text is.
class DecimalDigits {
  public:
    static constexpr std::size_t kept = 800;

    void digit(char d, bool after_point);          // the next digit of the text
    void exponent(long long e) { exponent_ = e; }  // the written one, already bounded
    bool any() const { return seen_; }             // a digit at all, zero or not
    double value(bool negative) const;             // correctly rounded, or an infinity

  private:
    char digits_[kept];      // the first count_ are in use
    std::size_t count_ = 0;  // significant digits kept
    long long shift_ = 0;    // the kept digits as an integer times ten to this
    long long exponent_ = 0;
    bool sticky_ = false;  // a non-zero digit was dropped
    bool seen_ = false;
};

enum class FieldResult { stored, no_match, end_of_input };

// One field each, in the sense of a formatted-input conversion. A field that
// converts nothing consumes the skipped white space and the sign or point
// that began it; the character that ended it stays.
FieldResult scan_real(Scanner& in, double& out);        // "%lf"
FieldResult scan_integer(Scanner& in, long long& out);  // "%d", saturating far outside 16 bits
FieldResult scan_letter(Scanner& in);                   // "%c", dropped
FieldResult scan_word(Scanner& in);                     // "%s", dropped whatever its length

// One record read: its fields in order, each skipped once an earlier one
// failed, and the count of stored fields that a formatted read returns.
class RecordRead {
  public:
    static constexpr int end_of_file = -1;
    explicit RecordRead(Scanner& in) : in_(in) {}

    // Once a field has failed, the later ones are not even scanned: a code
    // that stops at ".5" must not let the next field read the ".5".
    bool real(double& out) { return !stopped_ && field(scan_real(in_, out)); }
    bool integer(long long& out) { return !stopped_ && field(scan_integer(in_, out)); }
    bool letter() { return !stopped_ && field(scan_letter(in_)); }
    bool word() { return !stopped_ && field(scan_word(in_)); }
    void skip_white() {
        if (!stopped_) in_.skip_white();
    }  // a closing "\n"

    // The fields stored, or end_of_file when the input ended before the first.
    int result() const { return stored_ == 0 && ended_ ? end_of_file : stored_; }

  private:
    bool field(FieldResult r);
    Scanner& in_;
    int stored_ = 0;
    bool stopped_ = false;
    bool ended_ = false;
};

// A "%d" read of a switch value: true with the value when the text starts,
// after white space, with an optional sign and a digit.
bool parse_leading_integer(std::string_view text, long long& out);

}  // namespace molray
