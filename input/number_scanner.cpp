#include "input/number_scanner.h"

#include <cstdlib>

namespace molray {

namespace {

bool is_white(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_sign(int c) { return c == '+' || c == '-'; }

// Far beyond any 16-bit value, yet no overflow however many digits follow.
constexpr long long integer_cap = 1'000'000'000'000LL;

}  // namespace

int Scanner::peek(std::size_t ahead) {
    while (looked_ <= ahead) {
        int c = EOF;
        if (file_ != nullptr) {
            c = std::getc(file_);
        } else if (text_pos_ < text_.size()) {
            c = static_cast<unsigned char>(text_[text_pos_++]);
        }
        if (c == EOF) return EOF;
        look_[looked_++] = c;
    }
    return look_[ahead];
}

void Scanner::advance(std::size_t count) {
    for (; count > 0 && peek() != EOF; --count) {
        for (std::size_t i = 1; i < looked_; ++i) look_[i - 1] = look_[i];
        --looked_;
    }
}

void Scanner::skip_white() {
    while (is_white(peek())) advance();
}

FieldResult scan_real(Scanner& in, double& out) {
    in.skip_white();
    if (in.peek() == EOF) return FieldResult::end_of_input;

    // 1. Decide that a number starts here: [sign] digit, or [sign] point digit.
    std::size_t at = is_sign(in.peek()) ? 1 : 0;
    if (!is_digit(in.peek(at)) && !(in.peek(at) == '.' && is_digit(in.peek(at + 1)))) {
        return FieldResult::no_match;
    }

    // 2. Take the longest number from here: sign, digits, point, digits.
    std::string& text = in.token();
    text.clear();
    if (at == 1) {
        text += static_cast<char>(in.peek());
        in.advance();
    }
    while (is_digit(in.peek())) {
        text += static_cast<char>(in.peek());
        in.advance();
    }
    if (in.peek() == '.') {
        text += '.';
        in.advance();
        while (is_digit(in.peek())) {
            text += static_cast<char>(in.peek());
            in.advance();
        }
    }

    // 3. An exponent only when a digit follows the e and its sign.
    if (in.peek() == 'e' || in.peek() == 'E') {
        const std::size_t digit_at = is_sign(in.peek(1)) ? 2 : 1;
        if (is_digit(in.peek(digit_at))) {
            for (std::size_t i = 0; i < digit_at; ++i) {
                text += static_cast<char>(in.peek());
                in.advance();
            }
            while (is_digit(in.peek())) {
                text += static_cast<char>(in.peek());
                in.advance();
            }
        }
    }

    // The text is plain decimal by now, so strtod rounds it and nothing else;
    // beyond the double range it gives an infinity, as a formatted read does.
    out = std::strtod(text.c_str(), nullptr);
    return FieldResult::stored;
}

FieldResult scan_integer(Scanner& in, long long& out) {
    in.skip_white();
    if (in.peek() == EOF) return FieldResult::end_of_input;
    const bool sign = is_sign(in.peek());
    if (!is_digit(in.peek(sign ? 1 : 0))) return FieldResult::no_match;

    const bool negative = in.peek() == '-';
    if (sign) in.advance();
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
