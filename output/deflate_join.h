// The image data of a PNG file is one zlib stream, but its bands are
// compressed side by side, each as a whole raw deflate stream of its own.
// A whole stream ends in a block marked final, at any bit of its last byte;
// to let another follow it, that mark comes off and an empty stored block
// brings the stream to a byte boundary, as zlib's sync flush ends a piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace molray {

/// Turns the whole raw deflate stream in bytes[start ..] into one that a
/// further stream can follow byte for byte: its last block no longer final,
/// then an empty stored block. False, the bytes left as they were, when they
/// are not one whole deflate stream.
[[nodiscard]] bool make_joinable(std::vector<std::uint8_t>& bytes, std::size_t start);

}  // namespace molray
