#include "driver/banner.h"

#include <cstdio>

#include "scene/scene.h"

namespace molray {

void display_opening() {
    std::printf("\n\n\n");
    std::printf("                       Ixo's Molecule Ray Tracer \n");
    std::printf("                       ************************* \n");
    std::printf("molray - written by the molray developers\n");
    // No line end: the two that open the version line end this one.
    std::printf("Copyright (c) 2026 the molray developers, MIT License (see LICENSE)");
    std::printf("\n\n           *************  VERSION   1.20 *************\n");
    std::printf("\t\t\t   Limited to first %ld atoms.\n", static_cast<long>(max_atoms));
}

}  // namespace molray
