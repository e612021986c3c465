#include "input/number_scanner.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace molray {

namespace {

bool is_white(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_sign(int c) { return c == '+' || c == '-'; }

// Far beyond any 16-bit value, yet no overflow however many digits follow.
constexpr long long integer_cap = 1'000'000'000'000LL;

// Far beyond any power of ten a double reaches, yet no overflow when the
// digits dropped are added to it.
constexpr long long exponent_cap = 1'000'000'000LL;

// Beyond this power of ten even one significant digit is an infinity, and
// below minus it even `kept` + 1 digits are a zero.
constexpr long long power_limit = 100'000;

}  // namespace

int Scanner::look_further(std::size_t ahead) {
    while (looked_ <= ahead) {
        if (ended_) return EOF;
        int c = EOF;
        if (file_ != nullptr) {
            // Only the reader's own thread has the file.
            c = getc_unlocked(file_);
        } else if (text_pos_ < text_.size()) {
            c = static_cast<unsigned char>(text_[text_pos_++]);
        }
        if (c == EOF) {
            ended_ = true;
            return EOF;
        }
        look_[looked_++] = c;
    }
    return look_[ahead];
}

void Scanner::advance_further(std::size_t count) {
    for (; count > 0 && peek() != EOF; --count) {
        for (std::size_t i = 1; i < looked_; ++i) look_[i - 1] = look_[i];
        --looked_;
        if (++field_taken_ > field_limit) give_up();
        ++taken_;
    }
}

void Scanner::skip_white() {
    while (is_white(peek())) advance();
    field_taken_ = 0;
}

void Scanner::give_up() {
    ended_ = true;
    looked_ = 0;
    // A write to a stream opened for reading fails and sets its error
    // indicator (POSIX: EBADF), which is how the reader's caller learns that
    // what was read cannot be trusted.
    if (file_ != nullptr) std::fputc(0, file_);
}

void DecimalDigits::digit(char d, bool after_point) {
    seen_ = true;
    if (count_ == 0 && d == '0') {  // a leading zero only places the point
        if (after_point) --shift_;
        return;
    }
    if (count_ < kept) {
        digits_[count_++] = d;
        if (after_point) --shift_;
        return;
    }
    if (!after_point) ++shift_;  // dropped before the point, so the kept ones are worth more
    sticky_ = sticky_ || d != '0';
}

double DecimalDigits::value(bool negative) const {
    // sign, the kept digits, the sticky digit, "e", the power, the end
    char text[1 + kept + 1 + 1 + 24];
    std::size_t at = 0;
    if (negative) text[at++] = '-';
    if (count_ == 0) {
        text[at++] = '0';  // zero, with its sign
        text[at] = '\0';
        return std::strtod(text, nullptr);
    }
    std::memcpy(text + at, digits_, count_);
    at += count_;
    long long power = shift_ + exponent_;
    if (sticky_) {
        text[at++] = '1';
        --power;
    }
    power = power > power_limit ? power_limit : power < -power_limit ? -power_limit : power;
    std::snprintf(text + at, sizeof text - at, "e%lld", power);
    // Plain decimal digits and a power, so strtod rounds them and nothing else;
    // beyond the double range it gives an infinity, as a formatted read does.
    return std::strtod(text, nullptr);
}

namespace {

// The text of a number without its sign, as far as it is short; from the
// first character that does not fit, its digits go to DecimalDigits instead.
class RealText {
  public:
    // Short texts are converted by std::from_chars, which rounds correctly,
    // so to the same double as DecimalDigits, and far faster.
    static constexpr std::size_t short_size = 40;

    void digit(char d, bool after_point) {
        any_ = true;
        if (whole_ <= whole_limit) {
            whole_ = whole_ * 10 + std::uint64_t(d - '0');
            if (after_point) ++after_point_;
        } else {
            whole_ = exact_whole + 1;  // too long: never exact again
        }
        if (!spilled_ && !put(d)) spill();
        if (spilled_) digits_.digit(d, after_point);
    }
    void point() {
        if (!spilled_ && !put('.')) spill();
    }
    // The exponent's text, with the value bounded as DecimalDigits takes it.
    void exponent(bool negative, const char* text, std::size_t length, long long bounded) {
        if (!spilled_ && length + 2 <= short_size - length_) {
            text_[length_++] = 'e';
            if (negative) text_[length_++] = '-';
            std::memcpy(text_ + length_, text, length);
            length_ += length;
        } else if (!spilled_) {
            spill();
        }
        digits_.exponent(negative ? -bounded : bounded);
        written_power_ = negative ? -bounded : bounded;
    }
    bool any() const { return any_; }

    double value(bool negative) {
        // The digits as a whole number below 2^53 times a power of ten of
        // at most 22 places: both exact doubles, so one rounded product or
        // quotient is the correctly rounded value of the text.
        const long long power = written_power_ - after_point_;
        if (whole_ <= exact_whole && power >= -22 && power <= 22) {
            const double v = power < 0 ? double(whole_) / powers_of_ten[-power] : double(whole_) * powers_of_ten[power];
            return negative ? -v : v;
        }
        if (!spilled_) {
            double v = 0;
            const auto [end, error] = std::from_chars(text_, text_ + length_, v);
            if (error == std::errc() && end == text_ + length_) return negative ? -v : v;
            // Beyond the double range from_chars gives no value: the
            // decimal digits give the infinity or the zero, with its sign.
            spill();
        }
        return digits_.value(negative);
    }

  private:
    bool put(char c) {
        if (length_ == short_size) return false;
        text_[length_++] = c;
        return true;
    }
    // The digits so far to DecimalDigits, which takes every later one; the
    // exponent, if any, it has already.
    void spill() {
        spilled_ = true;
        bool after_point = false;
        for (std::size_t i = 0; i < length_ && text_[i] != 'e'; ++i) {
            if (text_[i] == '.') {
                after_point = true;
            } else {
                digits_.digit(text_[i], after_point);
            }
        }
    }

    // Every digit as one whole number while it stays that small, and the
    // digits of it after the point.
    static constexpr std::uint64_t exact_whole = std::uint64_t{1} << 53;
    static constexpr std::uint64_t whole_limit = (exact_whole - 9) / 10;
    static constexpr double powers_of_ten[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::uint64_t whole_ = 0;
    long long after_point_ = 0;
    long long written_power_ = 0;

    char text_[short_size];
    std::size_t length_ = 0;
    bool spilled_ = false;
    bool any_ = false;
    DecimalDigits digits_;
};

}  // namespace

FieldResult scan_real(Scanner& in, double& out) {
    in.skip_white();
    if (in.peek() == EOF) return FieldResult::end_of_input;

    // 1. Sign, digits, point, digits: each taken while it can still begin a
    //    number, so a sign or point with no digit is consumed by the failure.
    bool negative = false;
    if (is_sign(in.peek())) {
        negative = in.peek() == '-';
        in.advance();
    }
    RealText digits;
    while (is_digit(in.peek())) {
        digits.digit(static_cast<char>(in.peek()), false);
        in.advance();
    }
    if (in.peek() == '.') {
        in.advance();
        digits.point();
        while (is_digit(in.peek())) {
            digits.digit(static_cast<char>(in.peek()), true);
            in.advance();
        }
    }
    if (!digits.any()) return FieldResult::no_match;

    // 2. An exponent only when a digit follows the e and its sign.
    if (in.peek() == 'e' || in.peek() == 'E') {
        const std::size_t digit_at = is_sign(in.peek(1)) ? 2 : 1;
        if (is_digit(in.peek(digit_at))) {
            const bool negative_power = in.peek(1) == '-';
            in.advance(digit_at);
            long long power = 0;
            char text[RealText::short_size];
            std::size_t length = 0;
            while (is_digit(in.peek())) {
                if (power < exponent_cap) power = power * 10 + (in.peek() - '0');
                // Beyond the room, the length alone sends it the long way.
                if (length < sizeof text) text[length] = static_cast<char>(in.peek());
                ++length;
                in.advance();
            }
            digits.exponent(negative_power, text, length, power);
        }
    }
    out = digits.value(negative);
    return FieldResult::stored;
}

FieldResult scan_integer(Scanner& in, long long& out) {
    in.skip_white();
    if (in.peek() == EOF) return FieldResult::end_of_input;
    bool negative = false;
    if (is_sign(in.peek())) {
        negative = in.peek() == '-';
        in.advance();
    }
    if (!is_digit(in.peek())) return FieldResult::no_match;

    long long value = 0;
    while (is_digit(in.peek())) {
        if (value < integer_cap) value = value * 10 + (in.peek() - '0');
        in.advance();
    }
    out = negative ? -value : value;
    return FieldResult::stored;
}

FieldResult scan_letter(Scanner& in) {
    if (in.peek() == EOF) return FieldResult::end_of_input;
    in.advance();
    return FieldResult::stored;
}

FieldResult scan_word(Scanner& in) {
    in.skip_white();
    if (in.peek() == EOF) return FieldResult::end_of_input;
    while (in.peek() != EOF && !is_white(in.peek())) in.advance();
    return FieldResult::stored;
}

bool RecordRead::field(FieldResult r) {
    if (stopped_) return false;
    if (r == FieldResult::stored) {
        ++stored_;
        return true;
    }
    stopped_ = true;
    ended_ = r == FieldResult::end_of_input;
    return false;
}

bool parse_leading_integer(std::string_view text, long long& out) {
    Scanner in(text);
    return scan_integer(in, out) == FieldResult::stored;
}

}  // namespace molray
