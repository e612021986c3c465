// Times the tracing alone, on the calling thread: the pixel bytes of one
// image's rows, as the program makes them, without the file, the
// console or the process around them. The whole process's times on a shared
// machine vary by tenths; this, the best of several rounds, by a few
// percent, enough to weigh one change to the tracer against another.
//
//   trace_rows MOLECULE SIZE [ROUNDS] [ATOMS] [ELEMENT_TABLE|-] [FOG]
//
// ATOMS is the atom limit (200 unless given, as without --atoms),
// ELEMENT_TABLE a table file as --elements=FILE reads it (- for none), and
// FOG a percentage as --fog=FOG takes it. Prints the best round's milliseconds and a hash of every pixel byte in
// row order, so that two builds can be seen to give the same image.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/long_options.h"
#include "driver/prepare_scene.h"
#include "input/element_table.h"
#include "input/molecule_file.h"
#include "scene/scene.h"
#include "scene/view.h"
#include "tracer/rows/trace_row.h"

using namespace molray;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: trace_rows MOLECULE SIZE [ROUNDS] [ATOMS] [ELEMENT_TABLE|-] [FOG]\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    if (argc > 4) max_atoms = std::int32_t(std::atol(argv[4]));
    if (argc > 5 && std::string(argv[5]) != "-" && !read_element_table(argv[5])) return 1;
    if (argc > 6) figure_options.fog = std::int32_t(std::atol(argv[6]));
    // What /I, /W and /H set, without their echoes.
    filename1 = argv[1];
    width = height = size;
    if (scale_view(1) != ScaledView::fits) return 1;
    get_sphere_vals();
    if (filehere == 0) return 1;
    if (prepare_scene(1) != SceneOutcome::ready) return 1;

    std::vector<std::uint8_t> bytes(3 * std::size_t(row_length()));
    double best = 0;
    std::uint64_t hash = 0;
    for (int round = 0; round < rounds; ++round) {
        // Each round from a fresh image, so that no round finds the points
        // another one shaded.
        prepare_image();
        hash = 0xcbf29ce484222325u;  // FNV-1a, outside the time
        double ms = 0;
        for (int y = 0; y < size; ++y) {
            const auto start = std::chrono::steady_clock::now();
            trace_row(std::int16_t(y), bytes.data());
            ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            for (const std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3u;
        }
        if (round == 0 || ms < best) best = ms;
    }
    std::printf("%d x %d: %.1f ms (pixel bytes %016llx)\n", size, size, best, static_cast<unsigned long long>(hash));
    return 0;
}
