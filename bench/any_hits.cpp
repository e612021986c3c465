// Times the any-ray search alone, on the calling thread: rays from the hit
// points of an image's primary rays in random directions of the hemisphere
// above each (as ambient occlusion casts them), and toward the first light
// (as a shadow ray goes), each asked whether an object other than the one
// hit lies more than 2 units along it; and the nearest object of the same
// rays. Prints the best of several rounds in millions of rays a second.
//
//   any_hits MOLECULE SIZE [ROUNDS] [ATOMS] [ELEMENT_TABLE] [RAYS_A_HIT]
//
// SIZE is the image's side, whose pixels, every fourth a side, give the hit
// points; ATOMS and ELEMENT_TABLE as trace_rows takes them. Also prints the
// grid's set-up time and size, and a count of the rays blocked, so that two
// builds can be seen to give the same answers.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "input/element_binding.h"
#include "input/element_table.h"
#include "input/molecule_file.h"
#include "placement/scaling.h"
#include "scene/scene.h"
#include "scene/view.h"
#include "tracer/camera.h"
#include "tracer/culled/object_grid.h"
#include "tracer/scene_search.h"
#include "tracer/vector_ops.h"

using namespace molray;

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: any_hits MOLECULE SIZE [ROUNDS] [ATOMS] [ELEMENT_TABLE] [RAYS_A_HIT]\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    if (argc > 4) max_atoms = std::int32_t(std::atol(argv[4]));
    if (argc > 5 && std::string(argv[5]) != "-" && !read_element_table(argv[5])) return 1;
    const int per_hit = argc > 6 ? std::atoi(argv[6]) : 16;
    filename1 = argv[1];
    width = height = size;
    place_eye();
    get_sphere_vals();
    if (filehere == 0) return 1;
    load_pointers();
    if (get_multk() != Fit::fitted) return 1;
    mov_spheres();
    point_light_tables();

    // The grid's set-up on one thread, then on every core.
    const int cores = int(std::thread::hardware_concurrency());
    double setup = 0, setup_all = 0;
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        prepare_object_grid(cores);
        const double all = seconds_since(start);
        start = std::chrono::steady_clock::now();
        prepare_object_grid(1);
        const double s = seconds_since(start);
        if (round == 0 || s < setup) setup = s;
        if (round == 0 || all < setup_all) setup_all = all;
    }
    const ObjectGridSummary grid = object_grid_summary();

    // The rays: from the hit point of every fourth pixel a side, per_hit
    // directions above the surface and one toward the first light.
    struct Query {
        Ray ray;
        double to;
        Excluded skip;
    };
    std::vector<Query> queries, toward_light;
    std::mt19937_64 engine(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    int hits = 0;
    for (int y = 0; y < size; y += 4) {
        for (int x = 0; x < size; x += 4) {
            const Hit hit = grid_nearest_hit(primary_ray(std::int16_t(x), std::int16_t(y)));
            if (hit.object == -1) continue;
            ++hits;
            Vec3 normal = hit.normal;
            normalize(normal);
            for (int k = 0; k < per_hit;) {
                Vec3 d = {unit(engine), unit(engine), unit(engine)};
                const double square = d.x * d.x + d.y * d.y + d.z * d.z;
                if (square > 1 || square < 1e-6 || dot(d, normal) <= 0) continue;
                normalize(d);
                queries.push_back({{hit.point, d}, std::numeric_limits<double>::infinity(), excluded_by(hit)});
                ++k;
            }
            Vec3 l = {light_s1.x - hit.point.x, light_s1.y - hit.point.y, light_s1.z - hit.point.z};
            const double distance = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
            normalize(l);
            queries.push_back({{hit.point, l}, distance, excluded_by(hit)});
            toward_light.push_back(queries.back());
        }
    }

    double any_best = 0, nearest_best = 0;
    long long blocked = 0, found = 0;
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        long long b = 0;
        for (const Query& q : queries) b += grid_any_hit(q.ray, 2, q.to, q.skip) ? 1 : 0;
        const double any = seconds_since(start);
        start = std::chrono::steady_clock::now();
        long long f = 0;
        for (const Query& q : queries) f += grid_nearest_hit(q.ray).object != -1 ? 1 : 0;
        const double nearest = seconds_since(start);
        if (round == 0 || any < any_best) any_best = any;
        if (round == 0 || nearest < nearest_best) nearest_best = nearest;
        blocked = b;
        found = f;
    }
    // The shadow rays alone, in the pixels' order, as the rows cast them.
    double light_best = 0;
    long long light_blocked = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        long long b = 0;
        for (const Query& q : toward_light) b += grid_any_hit(q.ray, 2, q.to, q.skip) ? 1 : 0;
        const double s = seconds_since(start);
        if (round == 0 || s < light_best) light_best = s;
        light_blocked = b;
    }
    const double rays = double(queries.size());
    std::printf(
        "%d atoms, %d hit points, %.0f rays: grid %d x %d x %d (cell %.2f), %lld entries, %d unfiled, "
        "set-up %.1f ms (%.1f ms on %d threads)\n",
        num_spheres, hits, rays, grid.cells_x, grid.cells_y, grid.cells_z, grid.cell,
        static_cast<long long>(grid.entries), grid.unfiled, setup * 1e3, setup_all * 1e3, cores);
    std::printf("any_hit: %.2f million rays/s (%lld blocked); nearest_hit: %.2f million rays/s (%lld hit)\n",
                rays / any_best / 1e6, blocked, rays / nearest_best / 1e6, found);
    std::printf("any_hit toward the light alone, in the pixels' order: %.2f million rays/s (%lld of %zu blocked)\n",
                double(toward_light.size()) / light_best / 1e6, light_blocked, toward_light.size());
    return 0;
}
