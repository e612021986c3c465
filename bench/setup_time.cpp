// Times the set-up of a run on the calling thread: reading the molecule,
// binding it, placing it, and the tracer's per-image tables, each the best
// of several rounds, with the atom limit given, so that the set-up of large
// molecules can be weighed without the pixels.
//
//   setup_time MOLECULE [ATOMS] [ROUNDS] [THREADS]
//
// Prints the atoms bound and the milliseconds of each step.

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "input/element_binding.h"
#include "input/molecule_file.h"
#include "placement/scaling.h"
#include "scene/scene.h"
#include "scene/view.h"
#include "tracer/rows/trace_row.h"

using namespace molray;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: setup_time MOLECULE [ATOMS] [ROUNDS] [THREADS]\n");
        return 2;
    }
    const long atoms = argc > 2 ? std::atol(argv[2]) : 200;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    const int threads = argc > 4 ? std::atoi(argv[4]) : 1;
    double best[4] = {0, 0, 0, 0};
    for (int round = 0; round < rounds; ++round) {
        load_scene_defaults();
        max_atoms = std::int32_t(atoms);
        filename1 = argv[1];
        place_eye();
        double step[4];
        auto start = Clock::now();
        get_sphere_vals();
        step[0] = ms_since(start);
        if (filehere == 0) return 1;
        start = Clock::now();
        load_pointers();
        step[1] = ms_since(start);
        start = Clock::now();
        if (get_multk(threads) != Fit::fitted) return 1;
        mov_spheres(threads);
        step[2] = ms_since(start);
        point_light_tables();
        start = Clock::now();
        prepare_image();  // threads once the tracer's set-up takes them
        step[3] = ms_since(start);
        for (int k = 0; k < 4; ++k) {
            if (round == 0 || step[k] < best[k]) best[k] = step[k];
        }
    }
    std::printf("%d atoms: read %.1f ms, bind %.1f ms, place %.1f ms, prepare_image %.1f ms\n", num_spheres, best[0],
                best[1], best[2], best[3]);
    return 0;
}
