#include "tracer/rows/trace_row.h"

#include "scene/pixel_byte.h"
#include "scene/scene.h"
#include "scene/view.h"
#include "tracer/camera.h"
#include "tracer/culled/culled_row.h"
#include "tracer/ray_trace.h"
#include "tracer/shading.h"

namespace molray {

void prepare_tracing_thread() {
#ifdef MOLRAY_EXHAUSTIVE_SEARCH
    size_work_tables();
#endif
    prepare_culled_thread();
}

void prepare_image(int threads) {
    prepare_shading();
    prepare_culled_image(threads);
    // The culled search writes no root table: the exhaustive one alone sizes
    // it, which a million atoms would make 8 MB. The calling thread's row
    // scan is sized when it traces rows itself (start_row_workers, or the
    // first row's start), not while worker threads trace them.
#ifdef MOLRAY_EXHAUSTIVE_SEARCH
    size_work_tables();
#endif
}

void trace_row(std::int16_t y, std::uint8_t* bytes, std::int32_t* spheres) {
#ifdef MOLRAY_EXHAUSTIVE_SEARCH
    for (int x = 0; x < row_length(); ++x) {
        put_pixel_bytes(pixel_bytes(ray_trace(get_ray(std::int16_t(x), y, 0))), bytes + 3 * x);
        if (spheres != nullptr) spheres[x] = inted;
    }
#else
    trace_row_culled(y, bytes, spheres);
#endif
}

int row_length() { return image_extent(width); }

}  // namespace molray
