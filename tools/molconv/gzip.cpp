/*
 * Inflates a whole gzip buffer from memory into a string, in chunks of 64 KiB, and recognises such
 * a buffer by its two leading bytes. One zlib stream serves the whole input: it is refilled when
 * it runs dry and reset between members. No return value means success; with a reason returned,
 * the text is empty.
 */
#include "tools/molconv/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstddef>

namespace molconv {

bool is_gzip(std::string_view bytes) {
    // The size test comes first so that shorter input is never indexed. Without the casts 0x8b
    // would be negative where char is signed, and never match.
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

std::optional<std::string> gunzip(std::string_view bytes, std::string& text) {
    text.clear();
    z_stream stream{};
    // 16 + the largest window: gzip wrapping only, no raw or zlib data.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::string("the decompressor cannot start");
    auto* next = reinterpret_cast<const Bytef*>(bytes.data());
    std::size_t left = bytes.size();
    char buffer[1 << 16];
    std::optional<std::string> problem;
    for (;;) {
        if (stream.avail_in == 0 && left > 0) {
            // zlib counts in unsigned int; larger inputs go in pieces.
            const std::size_t piece = std::min<std::size_t>(left, UINT_MAX);
            stream.next_in = const_cast<Bytef*>(next);
            stream.avail_in = static_cast<uInt>(piece);
            next += piece;
            left -= piece;
        }
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        const int status = inflate(&stream, Z_NO_FLUSH);
        // Appended before the status is looked at, since the call that ends a member can also
        // deliver its last bytes.
        text.append(buffer, sizeof buffer - stream.avail_out);
        if (status == Z_STREAM_END) {
            // Members may follow one another (as `cat a.gz b.gz` makes them).
            if (stream.avail_in == 0 && left == 0) break;
            // The reset keeps the unread input, so the next member starts right where this one
            // stopped.
            if (inflateReset(&stream) != Z_OK) {
                problem = "the decompressor cannot go on to the next member";
                break;
            }
            continue;
        }
        // No progress with no input left means a cut-off member, and empty input ends here too.
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && left == 0) {
            problem = "the compressed data ends too early";
            break;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            problem = std::string("the compressed data is damaged") + (stream.msg ? std::string(" (") + stream.msg + ")" : "");
            break;
        }
    }
    inflateEnd(&stream);
    if (problem) text.clear();
    return problem;
}

}  // namespace molconv
