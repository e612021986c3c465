// Times the finding of bonds alone, the best of several rounds, on the
// threads given: the molecule read and bound once, for ball-and-stick.
//
//   bond_time MOLECULE [ATOMS] [ROUNDS] [THREADS]
//
// Prints the atoms, the bonds and the milliseconds.

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "input/element_binding.h"
#include "input/element_table.h"
#include "input/molecule_file.h"
#include "placement/bonds.h"
#include "scene/scene.h"

using namespace molray;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bond_time MOLECULE [ATOMS] [ROUNDS] [THREADS]\n");
        return 2;
    }
    load_scene_defaults();
    max_atoms = std::int32_t(argc > 2 ? std::atol(argv[2]) : 200);
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    const int threads = argc > 4 ? std::atoi(argv[4]) : 1;
    filename1 = argv[1];
    style = Style::ball_and_stick;
    load_standard_elements();
    get_sphere_vals();
    if (filehere == 0) return 1;
    load_pointers();
    double best = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        find_bonds(threads);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (round == 0 || ms < best) best = ms;
    }
    std::printf("%d atoms, %zu bonds: %.1f ms on %d threads\n", num_spheres, bonds.size(), best, threads);
    return 0;
}
