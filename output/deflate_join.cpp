#include "output/deflate_join.h"

namespace molray {

namespace {

// Finding where the final block begins means walking every block before it,
// and a coded block ends only at its end-of-block code: the walk decodes
// every code of the stream, but copies nothing, so it costs a little of
// what compressing did.

// Deflate's bits, least significant first within each byte.
class BitReader {
  public:
    BitReader(const std::uint8_t* data, std::size_t size) : data_(data), limit_(8 * size) {}

    // The next `count` (up to 16) bits, the first as the lowest; past the
    // end it gives zeros and the reader is no longer good.
    unsigned take(int count) {
        if (count == 0) return 0;
        if (position_ + std::size_t(count) > limit_) {
            good_ = false;
            position_ = limit_;
            return 0;
        }
        unsigned value = 0;
        for (int i = 0; i < count; ++i, ++position_) {
            value |= unsigned(data_[position_ >> 3] >> (position_ & 7) & 1u) << i;
        }
        return value;
    }

    void skip_to_byte() { position_ = (position_ + 7) & ~std::size_t{7}; }

    void skip_bytes(std::size_t count) {
        if (count > (limit_ - position_) / 8) {
            good_ = false;
            position_ = limit_;
            return;
        }
        position_ += 8 * count;
    }

    std::size_t position() const { return position_; }
    bool good() const { return good_; }

  private:
    const std::uint8_t* data_;
    std::size_t limit_;
    std::size_t position_ = 0;
    bool good_ = true;
};

constexpr int max_code_bits = 15;

// A canonical Huffman code: how many codes each length has, and the symbols
// in code order.
struct Code {
    int counts[max_code_bits + 1] = {};
    int symbols[288] = {};
    bool valid = false;

    Code() = default;
    Code(const int* lengths, int count) {
        for (int s = 0; s < count; ++s) ++counts[lengths[s]];
        counts[0] = 0;
        int left = 1;
        for (int bits = 1; bits <= max_code_bits; ++bits) {
            left = 2 * left - counts[bits];
            if (left < 0) return;  // more codes than the lengths leave room for
        }
        int offsets[max_code_bits + 2] = {};
        for (int bits = 1; bits <= max_code_bits; ++bits) offsets[bits + 1] = offsets[bits] + counts[bits];
        for (int s = 0; s < count; ++s) {
            if (lengths[s] != 0) symbols[offsets[lengths[s]]++] = s;
        }
        valid = true;
    }

    // The next symbol, or -1 for a code this one does not have.
    int decode(BitReader& bits) const {
        int code = 0, first = 0, index = 0;
        for (int length = 1; length <= max_code_bits; ++length) {
            code |= int(bits.take(1));
            const int count = counts[length];
            if (code < first + count) return symbols[index + code - first];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }
};

constexpr int length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int distance_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct FixedCodes {
    Code literals, distances;
    FixedCodes() {
        int lengths[288];
        for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        literals = Code(lengths, 288);
        for (int s = 0; s < 30; ++s) lengths[s] = 5;
        distances = Code(lengths, 30);
    }
};

// Reads the codes of a dynamic block's header.
bool read_codes(BitReader& bits, Code& literals, Code& distances) {
    static constexpr int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    const int literal_count = int(bits.take(5)) + 257;
    const int distance_count = int(bits.take(5)) + 1;
    const int length_code_count = int(bits.take(4)) + 4;
    if (literal_count > 286 || distance_count > 30) return false;
    int lengths[286 + 30] = {};
    for (int i = 0; i < length_code_count; ++i) lengths[order[i]] = int(bits.take(3));
    const Code length_code(lengths, 19);
    if (!length_code.valid) return false;
    const int total = literal_count + distance_count;
    for (int i = 0; i < total;) {
        const int symbol = length_code.decode(bits);
        if (symbol < 0 || !bits.good()) return false;
        if (symbol < 16) {
            lengths[i++] = symbol;
            continue;
        }
        int repeated = 0, times = 0;
        if (symbol == 16) {
            if (i == 0) return false;
            repeated = lengths[i - 1];
            times = 3 + int(bits.take(2));
        } else if (symbol == 17) {
            times = 3 + int(bits.take(3));
        } else {
            times = 11 + int(bits.take(7));
        }
        if (i + times > total) return false;
        while (times-- > 0) lengths[i++] = repeated;
    }
    if (lengths[256] == 0) return false;  // no end-of-block code
    literals = Code(lengths, literal_count);
    distances = Code(lengths + literal_count, distance_count);
    return literals.valid && distances.valid;
}

// Walks a coded block's symbols up to its end-of-block code.
bool skip_coded(BitReader& bits, const Code& literals, const Code& distances) {
    for (;;) {
        const int symbol = literals.decode(bits);
        if (symbol < 0 || !bits.good()) return false;
        if (symbol < 256) continue;
        if (symbol == 256) return true;
        if (symbol - 257 >= 29) return false;
        bits.take(length_extra[symbol - 257]);
        const int distance = distances.decode(bits);
        if (distance < 0 || distance >= 30) return false;
        bits.take(distance_extra[distance]);
    }
}

}  // namespace

bool make_joinable(std::vector<std::uint8_t>& bytes, std::size_t start) {
    if (start > bytes.size()) return false;
    static const FixedCodes fixed;
    BitReader bits(bytes.data() + start, bytes.size() - start);
    std::size_t final_header = 0;
    for (;;) {
        const std::size_t header = bits.position();
        const bool final = bits.take(1) != 0;
        const unsigned type = bits.take(2);
        if (type == 0) {
            bits.skip_to_byte();
            const unsigned length = bits.take(16);
            const unsigned complement = bits.take(16);
            if (length != (~complement & 0xffffu)) return false;
            bits.skip_bytes(length);
        } else if (type == 1) {
            if (!skip_coded(bits, fixed.literals, fixed.distances)) return false;
        } else if (type == 2) {
            Code literals, distances;
            if (!read_codes(bits, literals, distances) || !skip_coded(bits, literals, distances)) return false;
        } else {
            return false;
        }
        if (!bits.good()) return false;
        if (final) {
            final_header = header;
            break;
        }
    }
    const std::size_t end = bits.position();
    bytes.resize(start + (end + 7) / 8);
    bytes[start + final_header / 8] &= std::uint8_t(~(1u << (final_header % 8)));
    // The empty stored block's three zero bits go where the stream ended,
    // in the last byte's spare bits if they are enough; the rest of that
    // byte is padding, then the block's length, 0, and its complement.
    const std::size_t used = end % 8;
    if (used != 0) bytes.back() &= std::uint8_t((1u << used) - 1);
    if (used == 0 || used > 5) bytes.push_back(0);
    static constexpr std::uint8_t empty_stored[4] = {0x00, 0x00, 0xff, 0xff};
    bytes.insert(bytes.end(), empty_stored, empty_stored + 4);
    return true;
}

}  // namespace molray
