#include "output/deflate_join.h"

namespace molray {

namespace {

// Finding where the final block begins means walking every block before it,
// and a coded block ends only at its end-of-block code: the walk decodes
// every code of the stream, but copies nothing, so it costs a little of
// what compressing did.

// Deflate's bits, least significant first within each byte, through a
// buffer of up to 64 of them.
class BitReader {
  public:
    BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // The next `count` (up to 16) bits, the first as the lowest, left in
    // place; zeros past the end.
    unsigned peek(int count) {
        while (held_ <= 56 && next_ < size_) {
            buffer_ |= std::uint64_t{data_[next_++]} << held_;
            held_ += 8;
        }
        return unsigned(buffer_ & ((std::uint64_t{1} << count) - 1));
    }

    // Past the end the reader is no longer good.
    void drop(int count) {
        if (count > held_) {
            good_ = false;
            buffer_ = 0;
            held_ = 0;
            return;
        }
        buffer_ >>= count;
        held_ -= count;
    }

    unsigned take(int count) {
        const unsigned value = peek(count);
        drop(count);
        return value;
    }

    void skip_to_byte() { drop(held_ % 8); }

    // Whole bytes, once at a byte boundary.
    void skip_bytes(std::size_t count) {
        const std::size_t buffered = std::size_t(held_) / 8;
        if (count <= buffered) {
            drop(int(8 * count));
            return;
        }
        count -= buffered;
        buffer_ = 0;
        held_ = 0;
        if (count > size_ - next_) {
            good_ = false;
            next_ = size_;
            return;
        }
        next_ += count;
    }

    std::size_t position() const { return 8 * next_ - std::size_t(held_); }
    bool good() const { return good_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t next_ = 0;  // the first byte not yet in the buffer
    std::uint64_t buffer_ = 0;
    int held_ = 0;
    bool good_ = true;
};

constexpr int max_code_bits = 15;
// Codes up to this long decode by one look-up; longer ones, which are rare,
// bit by bit.
constexpr int quick_bits = 9;

// A canonical Huffman code: how many codes each length has, the symbols in
// code order, and for each value of the next quick_bits bits the symbol
// and length of a code that short.
struct Code {
    int counts[max_code_bits + 1] = {};
    int symbols[288] = {};
    std::uint16_t quick[1 << quick_bits] = {};  // symbol << 4 | length, 0 for none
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
        // Each code's bits come first bit first, the reverse of how it
        // counts; a short code fills every entry that it begins.
        int code = 0, index = 0;
        for (int bits = 1; bits <= quick_bits; ++bits) {
            for (int k = 0; k < counts[bits]; ++k, ++code, ++index) {
                int reversed = 0;
                for (int b = 0; b < bits; ++b) reversed |= (code >> b & 1) << (bits - 1 - b);
                for (int fill = reversed; fill < (1 << quick_bits); fill += 1 << bits) {
                    quick[fill] = std::uint16_t(symbols[index] << 4 | bits);
                }
            }
            code <<= 1;
        }
        valid = true;
    }

    // The next symbol, or -1 for a code this one does not have.
    int decode(BitReader& bits) const {
        const std::uint16_t entry = quick[bits.peek(quick_bits)];
        if (entry != 0) {
            bits.drop(entry & 15);
            return entry >> 4;
        }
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
