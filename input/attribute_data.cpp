#include "input/attribute_data.h"

#include <cstdio>

#include "scene/numeric.h"
#include "scene/scene.h"
#include "input/data_file.h"
#include "input/input_files.h"
#include "input/number_scanner.h"
#include "input/switch_value.h"

namespace molray {

namespace {

void read_vec(RecordRead& record, Vec3& v) {
    record.real(v.x);
    record.real(v.y);
    record.real(v.z);
}

void read_color(RecordRead& record, Color& c) {
    record.real(c.r);
    record.real(c.g);
    record.real(c.b);
}

}  // namespace

void load_n_ks() {
    for (std::size_t i = 1; i < max_spheres; ++i) {
        n[i] = n[0];
        ks[i] = ks[0];
    }
}

bool load_attribute_data(const std::string& arg) {
    std::FILE* file = open_data_file(arg, "ATTRIBUTE", "image rendering", "attribute");
    if (file == nullptr) return true;  // the run goes on with the values in force

    // Eleven records, each a label word (dropped) and its numbers, found by
    // position alone. A record read stops at the first field that is not a
    // number, and the next record's label read starts at that field.
    Scanner in(file);
    {
        RecordRead record(in);  // 1. the eye; replaced when the eye is placed
        record.word();
        read_vec(record, viewer);
        record.skip_white();
    }
    {
        RecordRead record(in);  // 2. ambient light
        record.word();
        read_color(record, ambient_l);
        record.skip_white();
    }
    Vec3* const positions[max_lights] = {&light_s1, &light_s2, &light_s3, &light_s4, &light_s5};
    Color* const intensities[max_lights] = {&light_i1, &light_i2, &light_i3, &light_i4, &light_i5};
    for (std::size_t i = 0; i < max_lights; ++i) {
        RecordRead record(in);  // 3 to 7. weight, position, intensity of each light
        record.word();
        record.real(ff[i]);
        read_vec(record, *positions[i]);
        read_color(record, *intensities[i]);
        record.skip_white();
    }
    {
        RecordRead record(in);  // 8. specular coefficient; the binding sets its own
        record.word();
        record.real(ks[0]);
        record.skip_white();
    }
    {
        RecordRead record(in);  // 9. Phong exponent; the binding sets its own
        record.word();
        record.real(n[0]);
        record.skip_white();
    }
    {
        RecordRead record(in);  // 10. background
        record.word();
        read_color(record, background);
        record.skip_white();
    }
    {
        RecordRead record(in);  // 11. depth; one beyond 16 bits leaves it as it was
        record.word();
        long long depth = 0;
        if (record.integer(depth) && fits_i16(depth)) inscreen = static_cast<std::int16_t>(depth);
        record.skip_white();
    }
    if (!close_input_file(file, switch_value(arg))) return false;
    load_n_ks();
    return true;
}

}  // namespace molray
