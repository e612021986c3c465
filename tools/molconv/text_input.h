// A molecule file read as a stream of lines, through gzip when its first
// bytes say so, whatever its name. Only a line at a time is held, so an
// endless input (/dev/zero, a gzip bomb) costs no more memory than one
// line of the longest any structure file has.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace molconv {

/// What ends the reading of a file: its line (0 for the file as a whole)
/// and why.
class InputError : public std::runtime_error {
  public:
    InputError(int where, const std::string& reason) : std::runtime_error(reason), line(where) {}
    int line;
};

class TextInput {
  public:
    /// No molecule file has longer lines; a longer one ends the reading.
    static constexpr std::size_t longest_line = std::size_t{1} << 20;

    TextInput() = default;
    ~TextInput();
    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;

    /// Opens a file, or standard input for "-". The reason when it cannot.
    std::optional<std::string> open(const std::string& name);

    /// Reads from `text` itself, as it is.
    void use_text(const std::string& text);

    /// The next line without its LF; `ended` says whether it had one. False
    /// at the end of the input. Throws InputError for a line longer than
    /// longest_line and for input that cannot be read or uncompressed.
    bool raw_line(std::string& line, bool& ended);

    /// The next line without its LF or CR LF.
    bool line(std::string& line);

    /// The number of the last line read, from 1.
    int number() const { return number_; }

    /// Everything not yet read, at most `limit` bytes; throws InputError
    /// when there is more.
    std::string rest(std::uint64_t limit);

    /// Up to the next `size` bytes, which stay to be read, to tell the
    /// format by. Empty when they cannot be read: reading says why.
    std::string_view peek(std::size_t size);

  private:
    // More bytes into the buffer; false at the end of the input.
    bool fill();
    // Bytes read from the file to `out`; 0 at its end. Throws InputError.
    std::size_t read_some(char* out, std::size_t size);

    gzFile file_ = nullptr;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    bool at_end_ = false;
    int number_ = 0;
};

}  // namespace molconv
