// Whole deflate streams made joinable: compressed apart, joined end to end,
// they inflate as one stream to the pieces' bytes one after the other.
#include "output/deflate_join.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace molray {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes compressed(const Bytes& data, int level) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    Bytes out(libdeflate_deflate_compress_bound(compressor, data.size()));
    out.resize(libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size()));
    libdeflate_free_compressor(compressor);
    return out;
}

// Inflates `stream` as one raw deflate stream that must end at its last
// byte; empty when it does not.
Bytes inflated(const Bytes& stream, std::size_t expected) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return {};
    Bytes out(expected + 1);
    z.next_in = const_cast<std::uint8_t*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int result = inflate(&z, Z_FINISH);
    const bool whole = result == Z_STREAM_END && z.avail_in == 0;
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return whole ? out : Bytes{};
}

// Kinds of band: nothing, a byte, text (fixed codes), noise (stored
// blocks), a shaded ramp over many blocks, and one long run.
Bytes sample(int kind) {
    Bytes data;
    std::uint32_t state = 12345;
    switch (kind) {
        case 0: break;
        case 1: data = {0x2a}; break;
        case 2:
            for (char c : std::string("the rows of a picture, and then the rows again; "))
                data.push_back(std::uint8_t(c));
            break;
        case 3:
            for (int i = 0; i < 70000; ++i) {
                state = state * 1103515245u + 12345u;
                data.push_back(std::uint8_t(state >> 24));
            }
            break;
        case 4:
            for (int i = 0; i < 1 << 20; ++i) {
                state = state * 1103515245u + 12345u;
                data.push_back(std::uint8_t((i / 7 % 300) + (state >> 30)));
            }
            break;
        default: data.assign(600000, 0);
    }
    return data;
}

constexpr int kinds = 6;

TEST(DeflateJoin, PiecesJoinIntoOneStream) {
    Bytes samples[kinds];
    for (int kind = 0; kind < kinds; ++kind) samples[kind] = sample(kind);
    for (int level : {0, 1, 6, 7, 12}) {
        Bytes streams[kinds];
        for (int kind = 0; kind < kinds; ++kind) streams[kind] = compressed(samples[kind], level);
        for (int first = 0; first < kinds; ++first) {
            for (int second = 0; second < kinds; ++second) {
                SCOPED_TRACE("level " + std::to_string(level) + ", kinds " + std::to_string(first) + " then " +
                             std::to_string(second));
                // Three pieces, the last left whole: a further kind makes
                // sure the one before ends where a stream may begin.
                const int order[3] = {first, second, (first + second) % kinds};
                Bytes joined, expected;
                for (int p = 0; p < 3; ++p) {
                    const std::size_t start = joined.size();
                    const Bytes& piece = streams[order[p]];
                    joined.insert(joined.end(), piece.begin(), piece.end());
                    if (p < 2) {
                        ASSERT_TRUE(make_joinable(joined, start));
                        // The end of a sync flush: an empty stored block.
                        ASSERT_GE(joined.size() - start, 4u);
                        EXPECT_EQ(Bytes(joined.end() - 4, joined.end()), (Bytes{0x00, 0x00, 0xff, 0xff}));
                    }
                    expected.insert(expected.end(), samples[order[p]].begin(), samples[order[p]].end());
                }
                EXPECT_TRUE(inflated(joined, expected.size()) == expected);
            }
        }
    }
}

TEST(DeflateJoin, RefusesWhatIsNotOneWholeStream) {
    const Bytes whole = compressed(sample(4), 7);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes cut(whole.begin(), whole.end() - 1);
    Bytes reserved = whole;
    reserved[0] = std::uint8_t(reserved[0] | 0x06);  // block type 3
    Bytes stored_mismatch = {0x01, 0x05, 0x00, 0xfa, 0xfe, 1, 2, 3, 4, 5};
    const Case cases[] = {
        {"no bytes", {}},
        {"the last byte cut off", cut},
        {"the reserved block type", reserved},
        {"a stored length that its complement denies", stored_mismatch},
        {"a stored block longer than the bytes", {0x01, 0x05, 0x00, 0xfa, 0xff, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = c.bytes;
        EXPECT_FALSE(make_joinable(bytes, 0));
        EXPECT_EQ(bytes, c.bytes);
    }
    Bytes offset = whole;
    EXPECT_FALSE(make_joinable(offset, whole.size() + 1));
}

}  // namespace
}  // namespace molray
