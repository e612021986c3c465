/*
 * Reads plain or gzip-compressed text through zlib and gives it out by line, as a look ahead, or
 * whole. The bytes from begin_ to end_ in buffer_ are those not yet consumed: raw_line() and
 * rest() use them up and call fill() for more, while peek() leaves them in place. Text in memory
 * goes the same way, with at_end_ set from the start so that no read is tried. Failed reads leave
 * read_some() as exceptions.
 */
#include "tools/molconv/text_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace molconv {

namespace {

constexpr std::size_t chunk = std::size_t{1} << 16;

}  // namespace

TextInput::~TextInput() {
    if (file_ != nullptr) gzclose(file_);
}

std::optional<std::string> TextInput::open(const std::string& name) {
    // zlib closes the descriptor it is given: standard input gets a copy.
    const int fd = name == "-" ? ::dup(0) : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string(std::strerror(errno));
    file_ = gzdopen(fd, "rb");
    if (file_ == nullptr) {
        ::close(fd);
        // It fails only for want of memory.
        throw std::bad_alloc();
    }
    // zlib accepts a buffer size only before the first read.
    gzbuffer(file_, chunk);
    buffer_.resize(chunk);
    return std::nullopt;
}

// The text is copied, so the caller's string need not outlive this call.
void TextInput::use_text(const std::string& text) {
    buffer_.assign(text.begin(), text.end());
    begin_ = 0;
    end_ = buffer_.size();
    at_end_ = true;
}

// Returns 0 only at the end of the data; every failure throws.
std::size_t TextInput::read_some(char* out, std::size_t size) {
    const int got = gzread(file_, out, static_cast<unsigned>(size));
    int status = Z_OK;
    const char* message = gzerror(file_, &status);
    // zlib puts its name for the file ("<fd:3>") before its words.
    if (message != nullptr && std::strncmp(message, "<fd:", 4) == 0) {
        if (const char* words = std::strstr(message, ": ")) message = words + 2;
    }
    if (got < 0 || status != Z_OK) {
        // gzread stops at a cut as at the end, and says so only here.
        if (status == Z_BUF_ERROR) throw InputError(0, "the compressed data ends too early");
        if (status == Z_ERRNO) throw InputError(0, std::string("cannot be read: ") + std::strerror(errno));
        if (status == Z_MEM_ERROR) throw std::bad_alloc();
        throw InputError(0, std::string("the compressed data is damaged") +
                                (message != nullptr && *message != '\0' ? std::string(" (") + message + ")" : ""));
    }
    return static_cast<std::size_t>(got);
}

// Overwrites the buffer from its start, so call it only when begin_ == end_, or unread bytes are
// lost. The range is emptied before the read, so it stays valid if read_some() throws.
bool TextInput::fill() {
    if (at_end_ || file_ == nullptr) return false;
    begin_ = 0;
    end_ = 0;
    const std::size_t got = read_some(buffer_.data(), buffer_.size());
    if (got == 0) {
        at_end_ = true;
        return false;
    }
    end_ = got;
    return true;
}

// The view points into buffer_ and holds only until the next read. It is shorter than `size` when
// the input ends first.
std::string_view TextInput::peek(std::size_t size) {
    if (file_ != nullptr && end_ - begin_ < size && !at_end_) {
        // Unread bytes move to the front to make room behind them: with 10 left and 16 wanted, 6
        // more are read. The copy runs towards lower addresses, so the overlap does no harm.
        std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
        end_ -= begin_;
        begin_ = 0;
        if (buffer_.size() < size) buffer_.resize(size);
        try {
            while (end_ < size) {
                const std::size_t got = read_some(buffer_.data() + end_, size - end_);
                if (got == 0) {
                    at_end_ = true;
                    break;
                }
                end_ += got;
            }
        } catch (const InputError&) {
            // What was read stays; the reading meets the fault again.
            return {};
        }
    }
    return {buffer_.data() + begin_, std::min(size, end_ - begin_)};
}

// Joins pieces from as many buffers as the line spans. `ended` tells whether a newline closed it:
// "a\nb" gives "a" with true, then "b" with false, then the function returns false.
bool TextInput::raw_line(std::string& line, bool& ended) {
    line.clear();
    ended = false;
    for (;;) {
        if (begin_ == end_ && !fill()) {
            if (line.empty()) return false;
            ++number_;
            return true;
        }
        const char* start = buffer_.data() + begin_;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
        const std::size_t take = newline != nullptr ? static_cast<std::size_t>(newline - start) : end_ - begin_;
        // Tested before appending, so a file without newlines cannot fill the memory. number_
        // counts finished lines, so the line at fault is one further.
        if (line.size() + take > longest_line) {
            throw InputError(number_ + 1, "the line is longer than 1 MiB (1048576 bytes), which no molecule file's is");
        }
        line.append(start, take);
        begin_ += take;
        if (newline != nullptr) {
            // Steps over the newline, which is not part of `line`.
            ++begin_;
            ended = true;
            ++number_;
            return true;
        }
    }
}

bool TextInput::line(std::string& line) {
    bool ended = false;
    if (!raw_line(line, ended)) return false;
    // Lines ending in CR LF come out the same as those ending in LF; only one CR is dropped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// Starts at the first unconsumed byte, so peeked text is included and lines already taken are not.
// Exactly `limit` bytes pass; one more throws before it is appended.
std::string TextInput::rest(std::uint64_t limit) {
    std::string out;
    for (;;) {
        if (begin_ == end_ && !fill()) return out;
        if (out.size() + (end_ - begin_) > limit) {
            throw InputError(0, "the file holds more than " + std::to_string(limit) +
                                    " bytes, the most read of an mmCIF file (--max-input-size=BYTES changes it)");
        }
        out.append(buffer_.data() + begin_, end_ - begin_);
        begin_ = end_;
    }
}

}  // namespace molconv
