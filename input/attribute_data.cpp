#include "input/attribute_data.h"

#include <cstdint>
#include <cstdio>
#include <variant>
#include <vector>

#include "input/data_file.h"
#include "input/input_files.h"
#include "input/number_scanner.h"
#include "input/switch_value.h"
#include "scene/numeric.h"
#include "scene/scene.h"

namespace molray {

namespace {

void read_field(RecordRead& record, double& v) { record.real(v); }

void read_field(RecordRead& record, Vec3& v) {
    record.real(v.x);
    record.real(v.y);
    record.real(v.z);
}

void read_field(RecordRead& record, Color& c) {
    record.real(c.r);
    record.real(c.g);
    record.real(c.b);
}

// The depth: one beyond 16 bits leaves it as it was.
void read_field(RecordRead& record, std::int16_t& depth) {
    long long value = 0;
    if (record.integer(value) && fits_i16(value)) depth = static_cast<std::int16_t>(value);
}

// A table entry that a record's numbers go to.
using Field = std::variant<double*, Vec3*, Color*, std::int16_t*>;

}  // namespace

void load_n_ks() {
    for (std::size_t i = 1; i < n.size() && i < ks.size(); ++i) {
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
    const std::vector<Field> records[] = {
        {&viewer},                       // 1. the eye; replaced when the eye is placed
        {&ambient_l},                    // 2. ambient light
        {&ff[0], &light_s1, &light_i1},  // 3 to 7. weight, position, intensity of each light
        {&ff[1], &light_s2, &light_i2},
        {&ff[2], &light_s3, &light_i3},
        {&ff[3], &light_s4, &light_i4},
        {&ff[4], &light_s5, &light_i5},
        {&ks[0]},       // 8. specular coefficient; the binding sets its own
        {&n[0]},        // 9. Phong exponent; the binding sets its own
        {&background},  // 10. background
        {&inscreen},    // 11. depth
    };
    Scanner in(file);
    for (const std::vector<Field>& fields : records) {
        RecordRead record(in);
        record.word();
        for (const Field& field : fields) std::visit([&](auto* target) { read_field(record, *target); }, field);
        record.skip_white();
    }
    if (!close_input_file(file, switch_value(arg))) return false;
    load_n_ks();
    return true;
}

}  // namespace molray
