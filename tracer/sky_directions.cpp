#include "tracer/sky_directions.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "scene/numeric.h"

namespace molray {

namespace {

// The golden angle, pi (3 - sqrt 5), as the double that every user of the
// set writes; computing it here could round differently.
constexpr double golden_angle = 2.399963229728653;

// A fixed table: the most directions cost 24 KB, the same for any molecule.
std::array<Vec3, std::size_t(max_ao_samples)> directions{};
std::int32_t direction_count = 0;

}  // namespace

void prepare_sky_directions(std::int32_t count) {
    direction_count = count >= 1 && count <= max_ao_samples ? count : 0;
    for (std::int32_t k = 0; k < direction_count; ++k) {
        const double z = double(wide(1) - wide(2 * k + 1) / count);
        const double rho = std::sqrt(double(wide(1) - wide(z) * z));
        const double phi = double(wide(k) * golden_angle);
        directions[std::size_t(k)] = {double(wide(rho) * std::cos(phi)), double(wide(rho) * std::sin(phi)), z};
    }
}

std::int32_t count_sky_directions() { return direction_count; }

const Vec3& sky_direction(std::int32_t k) { return directions[std::size_t(k)]; }

const Vec3* sky_directions() { return directions.data(); }

}  // namespace molray
