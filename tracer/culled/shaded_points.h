// The pixel bytes of the points one thread has shaded, by sphere and integer
// point, so that a pixel hitting a point shaded before takes its bytes
// without shading it again: the shading of a hit depends on the ray only
// through its origin, which every primary ray shares.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "scene/pixel_byte.h"
#include "scene/scene.h"

namespace molray {

/// What a hit's colour depends on: its sphere and its integer point. A miss
/// has its own, as its point is 0.
struct PointKey {
    std::uint64_t point;   // x, y, z in 16 bits each
    std::uint32_t sphere;  // the index, or all ones for a miss
    bool operator==(const PointKey&) const = default;
};

inline PointKey point_key(const Hit& hit) {
    return {std::uint64_t(std::uint16_t(hit.point.x)) | std::uint64_t(std::uint16_t(hit.point.y)) << 16 |
                std::uint64_t(std::uint16_t(hit.point.z)) << 32,
            std::uint32_t(hit.object)};
}

/// Whether two keys are equal, both halves compared without a branch: the
/// defaulted == stops at the first half that differs, a branch taken or not
/// as the picture goes.
inline bool same_key(const PointKey& a, const PointKey& b) { return (a.point == b.point) & (a.sphere == b.sphere); }

/// No hit has it: sphere -1 with a point other than 0.
inline constexpr PointKey no_key{~std::uint64_t{0}, ~std::uint32_t{0}};

/// Pixel bytes in one word, so that choosing among them needs no branch.
inline std::uint32_t packed(PixelBytes pixel) {
    return std::uint32_t(pixel.b) | std::uint32_t(pixel.g) << 8 | std::uint32_t(pixel.r) << 16;
}
inline PixelBytes unpacked(std::uint32_t pixel) {
    return {std::uint8_t(pixel), std::uint8_t(pixel >> 8), std::uint8_t(pixel >> 16)};
}

/// A fixed-size table of shaded points, each thread its own, forgotten
/// between images. It holds the points of a few rows, as a large image sees
/// most points again in the row below; at half this size, points lost to
/// collisions were shaded again at 4000 x 4000. Each point has a set of two
/// slots, one cache line: a new point takes the first, and the one there
/// moves to the second, so that two points that meet in a set, as points of
/// neighbouring rows do, are both kept.
class ShadedPoints {
  public:
    struct Entry {
        PointKey key;         // no_key: empty
        std::uint32_t pixel;  // packed
    };

    /// Empties the table unless it already holds the points of `image`.
    void start_image(unsigned image) {
        if (image_ == image) return;
        for (Entry& entry : entries_) entry.key = no_key;
        image_ = image;
    }

    /// The slot where `key` is kept, if anywhere (else one of its set's),
    /// chosen without a branch.
    const Entry& slot(const PointKey& key) const {
        const Entry* set = &entries_[2 * set_of(key)];
        return set[same_key(set[1].key, key) ? 1 : 0];
    }

    void remember(const PointKey& key, std::uint32_t pixel) {
        Entry* set = &entries_[2 * set_of(key)];
        set[1] = set[0];
        set[0] = {key, pixel};
    }

  private:
    static constexpr int bits = 12;  // of the set
    // The sphere's low 16 bits above the point, its high bits folded into
    // the low end; the product spreads them all over the set's bits.
    static std::size_t set_of(const PointKey& key) {
        const std::uint64_t word = (key.point | std::uint64_t(key.sphere) << 48) ^ std::uint64_t(key.sphere >> 16);
        return std::size_t((word * 0x9E3779B97F4A7C15u) >> (64 - bits));
    }
    alignas(64) std::array<Entry, std::size_t{2} << bits> entries_{};
    unsigned image_ = 0;  // the images counted from 1, so a new table holds none
};

}  // namespace molray
