#include "placement/bonds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "scene/numeric.h"
#include "scene/scene.h"
#include "scene/split_work.h"

namespace molray {

bool bonded(std::int16_t code_a, double cov_a, const Vec3& pa, std::int16_t code_b, double cov_b, const Vec3& pb) {
    if (!(cov_a >= 0) || !(cov_b >= 0) || (code_a == 1 && code_b == 1)) return false;
    const double dx = double(wide(pb.x) - pa.x);
    const double dy = double(wide(pb.y) - pa.y);
    const double dz = double(wide(pb.z) - pa.z);
    const double d2 = double(wide(dx) * dx + wide(dy) * dy + wide(dz) * dz);
    const double lim = double(wide(cov_a) + cov_b + 0.45);
    const double most = double(wide(lim) * lim);
    return d2 >= 0.16 && d2 <= most;
}

namespace {

// The grid's cells are a little longer than the longest bond, so that two
// atoms a bond apart never lie two cells apart, whatever the rounding of
// their cell coordinates; and an atom whose cell coordinate would pass this
// bound, where that rounding grows, is tested against every atom instead.
constexpr double cell_margin = 1.0001;
constexpr double farthest_cell = 1073741824.0;  // 2^30

// Below this many atoms a part is not worth a thread of its own.
constexpr std::size_t atoms_per_part = 16384;

struct Cell {
    std::int32_t x, y, z;
    bool operator==(const Cell&) const = default;
};

// The cells that hold atoms, each once, by an open-addressed table.
class CellTable {
  public:
    explicit CellTable(std::size_t most) {
        std::size_t size = 16;
        while (size < 2 * most) size *= 2;
        slots_.assign(size, Slot{{0, 0, 0}, -1});
        mask_ = size - 1;
    }
    // The number of `cell`, numbering a new one `next`.
    std::int32_t add(const Cell& cell, std::int32_t next) {
        Slot* slot = find(cell);
        if (slot->id < 0) *slot = {cell, next};
        return slot->id;
    }
    // The number of `cell`, or -1 when no atom lies in it.
    std::int32_t id(const Cell& cell) const { return const_cast<CellTable*>(this)->find(cell)->id; }

  private:
    struct Slot {
        Cell cell;
        std::int32_t id;
    };
    Slot* find(const Cell& cell) {
        std::uint64_t h = std::uint64_t(std::uint32_t(cell.x)) * 0x9E3779B97F4A7C15u;
        h ^= std::uint64_t(std::uint32_t(cell.y)) * 0xC2B2AE3D27D4EB4Fu;
        h ^= std::uint64_t(std::uint32_t(cell.z)) * 0x165667B19E3779F9u;
        std::size_t at = std::size_t(h >> 20) & mask_;
        while (slots_[at].id >= 0 && !(slots_[at].cell == cell)) at = (at + 1) & mask_;
        return &slots_[at];
    }
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

// Where an atom stands in the grid.
enum class Place : std::uint8_t {
    none,   // no covalent radius: no bonds
    grid,   // in its cell
    loose,  // tested against every atom
};

}  // namespace

void find_bonds(int threads) {
    bonds.clear();
    const std::size_t count = std::size_t(num_spheres);
    if (count < 2 || sph_covalent.size() < count) return;

    // The longest bond any two of these atoms could make.
    double largest = -1.0;
    for (std::size_t i = 0; i < count; ++i) {
        if (sph_covalent[i] > largest) largest = sph_covalent[i];
    }
    if (largest < 0) return;
    const double longest = double(wide(largest) + largest + 0.45);
    const double side = double(wide(longest) * cell_margin);

    // 1. Each atom's cell, on the threads.
    std::vector<Cell> cells(count);
    std::vector<Place> places(count, Place::none);
    split_work(count, threads, atoms_per_part, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            if (!(sph_covalent[i] >= 0)) continue;
            const Vec3& c = spherray[i].center;
            const double fx = std::floor(c.x / side);
            const double fy = std::floor(c.y / side);
            const double fz = std::floor(c.z / side);
            // NaN fails every comparison, and so is loose too.
            if (!(std::fabs(fx) < farthest_cell && std::fabs(fy) < farthest_cell && std::fabs(fz) < farthest_cell)) {
                places[i] = Place::loose;
                continue;
            }
            places[i] = Place::grid;
            cells[i] = {std::int32_t(fx), std::int32_t(fy), std::int32_t(fz)};
        }
    });

    // 2. The cells numbered, and the atoms listed cell by cell, each cell's
    //    in ascending order.
    CellTable table(count);
    std::vector<std::int32_t> cell_of(count, -1);
    std::vector<std::int32_t> loose;
    std::int32_t cell_count = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (places[i] == Place::loose) loose.push_back(std::int32_t(i));
        if (places[i] != Place::grid) continue;
        cell_of[i] = table.add(cells[i], cell_count);
        if (cell_of[i] == cell_count) ++cell_count;
    }
    std::vector<std::int32_t> first(std::size_t(cell_count) + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        if (cell_of[i] >= 0) ++first[std::size_t(cell_of[i]) + 1];
    }
    for (std::size_t c = 0; c < std::size_t(cell_count); ++c) first[c + 1] += first[c];
    const auto listed = std::size_t(first[std::size_t(cell_count)]);
    std::vector<std::int32_t> members(listed);
    {
        std::vector<std::int32_t> fill(first.begin(), first.end() - 1);
        for (std::size_t i = 0; i < count; ++i) {
            if (cell_of[i] >= 0) members[std::size_t(fill[std::size_t(cell_of[i])]++)] = std::int32_t(i);
        }
    }
    std::vector<Place>().swap(places);

    // 3. Each atom's partners of higher index, from the cells about it (and
    //    the loose atoms), in ascending order; parts of the atoms side by
    //    side, then their bonds in the atoms' order.
    const auto test = [&](std::size_t i, std::int32_t j) {
        return bonded(spherray[i].code, sph_covalent[i], spherray[i].center, spherray[std::size_t(j)].code,
                      sph_covalent[std::size_t(j)], spherray[std::size_t(j)].center);
    };
    std::vector<std::pair<std::size_t, std::vector<Bond>>> parts;
    std::mutex parts_lock;
    split_work(count, threads, atoms_per_part, [&](std::size_t begin, std::size_t end) {
        std::vector<Bond> found;
        std::vector<std::int32_t> partners;
        for (std::size_t i = begin; i < end; ++i) {
            if (!(sph_covalent[i] >= 0)) continue;
            partners.clear();
            if (cell_of[i] < 0) {
                // A loose atom: every later atom.
                for (std::size_t j = i + 1; j < count; ++j) {
                    if (test(i, std::int32_t(j))) partners.push_back(std::int32_t(j));
                }
            } else {
                const Cell& at = cells[i];
                for (std::int32_t dx = -1; dx <= 1; ++dx) {
                    for (std::int32_t dy = -1; dy <= 1; ++dy) {
                        for (std::int32_t dz = -1; dz <= 1; ++dz) {
                            const std::int32_t c = table.id({at.x + dx, at.y + dy, at.z + dz});
                            if (c < 0) continue;
                            for (std::int32_t k = first[std::size_t(c)]; k < first[std::size_t(c) + 1]; ++k) {
                                const std::int32_t j = members[std::size_t(k)];
                                if (std::size_t(j) > i && test(i, j)) partners.push_back(j);
                            }
                        }
                    }
                }
                for (std::int32_t j : loose) {
                    if (std::size_t(j) > i && test(i, j)) partners.push_back(j);
                }
                std::sort(partners.begin(), partners.end());
            }
            for (std::int32_t j : partners) found.push_back({std::int32_t(i), j});
        }
        const std::lock_guard<std::mutex> held(parts_lock);
        parts.emplace_back(begin, std::move(found));
    });
    std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t total = 0;
    for (const auto& part : parts) total += part.second.size();
    bonds.reserve(total);
    for (auto& part : parts) {
        bonds.insert(bonds.end(), part.second.begin(), part.second.end());
        std::vector<Bond>().swap(part.second);
    }
}

}  // namespace molray
