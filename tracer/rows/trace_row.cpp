#include "tracer/rows/trace_row.h"

#include "scene/pixel_byte.h"
#include "scene/scene.h"
#include "scene/view.h"
#include "tracer/camera.h"
#include "tracer/culled/bounded_shading.h"
#include "tracer/culled/culled_row.h"
#include "tracer/culled/light_cells.h"
#include "tracer/culled/lit_hits.h"
#include "tracer/culled/parallel_search.h"
#include "tracer/fog.h"
#include "tracer/lit_shading.h"
#include "tracer/ray_trace.h"
#include "tracer/scene_search.h"
#include "tracer/shading.h"

namespace molray {

namespace {

// Whether the rows go through the culled search: it serves the perspective
// camera's rays alone; the parallel search serves the orthographic
// camera's.
bool rows_culled() { return image_search() == Search::culled && camera_projection() == Projection::perspective; }
bool rows_parallel() { return image_search() == Search::culled && camera_projection() == Projection::orthographic; }

// Whether the image traces rays that neither kind of rows serves, which the
// grid then answers: the open sky's, and the ways to a light that has no
// cells of its own. Every camera's primary rays have rows of their own.
bool any_rays_traced() { return ao_samples > 0 || (cast_shadows && !every_light_has_cells()); }

// Each pixel of the row by its primary ray and the image's any-ray search.
void trace_row_by_pixel(std::int16_t y, std::uint8_t* bytes, std::int32_t* spheres, std::int16_t* depths) {
    const int columns = row_length();
    for (int x = 0; x < columns; ++x) {
        const Ray ray = primary_ray(std::int16_t(x), y);
        const Hit hit = nearest_hit(ray);
        if (bytes != nullptr) put_pixel_bytes(pixel_bytes(colour_of_hit(ray, hit)), bytes + 3 * x);
        if (spheres != nullptr) spheres[x] = hit.object;
        if (depths != nullptr) depths[x] = hit.point.z;
    }
}

}  // namespace

void prepare_tracing_thread() {
    // The culled search and the grid write no t: only the exhaustive search
    // sizes it.
    if (image_search() == Search::exhaustive) size_work_tables();
    if (rows_culled()) prepare_culled_thread();
}

void end_tracing_thread() { end_culled_thread(); }

void prepare_image(int threads, Search search) {
    prepare_shading();
    prepare_lit_shading();
    prepare_fog();
    prepare_lit_hits(search == Search::culled, threads);
    prepare_search(search, any_rays_traced(), threads);
    if (rows_parallel()) {
        prepare_parallel_search(threads);
        prepare_bounded_shading();
    } else {
        prepare_culled_image(threads);
    }
    // The calling thread's row scan is sized when it traces rows itself
    // (start_row_workers, or the first row's start), not while worker
    // threads trace them.
    if (search == Search::exhaustive) size_work_tables();
}

void trace_row(std::int16_t y, std::uint8_t* bytes, std::int32_t* spheres, std::int16_t* depths) {
    if (rows_culled()) {
        trace_row_culled(y, bytes, spheres, depths);
    } else if (rows_parallel()) {
        trace_row_parallel(y, bytes, spheres, depths);
    } else {
        trace_row_by_pixel(y, bytes, spheres, depths);
    }
}

int row_length() { return image_extent(width); }

}  // namespace molray
