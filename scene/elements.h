// The elements the program knows: the code a molecule file gives each and its
// entries in the element tables, in the order of the atomic data file's
// records.
#pragma once

#include <array>
#include <cstdint>

#include "scene/scene.h"

namespace molray {

struct Element {
    std::int16_t code;
    double& radius;
    Color& color;
};

inline constexpr std::array<Element, 6> elements = {{
    {1, hydrogen_radius, h_color},
    {6, carbon_radius, c_color},
    {7, nitrogen_radius, n_color},
    {8, oxygen_radius, o_color},
    {15, phosphorus_radius, p_color},
    {16, sulfur_radius, s_color},
}};

}  // namespace molray
