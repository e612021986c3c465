#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

#include "scene/scene.h"
#include "output/targa.h"

namespace molray {
namespace {

struct ByteCase {
    const char* name;
    double in;
    int byte;
};
constexpr ByteCase byte_cases[] = {
    {"third_kept_wide", 1.0 / 3.0, 84},  // 84.99999999999999 before truncation
    {"point_six_kept_wide", 0.6, 152},   // 152.99999999999999
    {"almost_one", 0.999, 254},
    {"one", 1.0, 255},
    {"half", 0.5, 127},
    {"quarter", 0.25, 63},
    {"zero", 0.0, 0},
    {"clamped", 2.5, 255},
    {"far_above_one", 200.0, 255},
    {"infinite", std::numeric_limits<double>::infinity(), 255},
    {"negative", -0.5, 0},
    {"negative_infinite", -std::numeric_limits<double>::infinity(), 0},
    {"not_a_number", std::numeric_limits<double>::quiet_NaN(), 0},
};

TEST(WriteIxoFile, ComponentToByte) {
    for (const auto& c : byte_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(component_byte(c.in), c.byte);
    }
}

// What the writers put into a scratch stream, as bytes.
template <class F>
std::string written(F body) {
    file3 = std::tmpfile();
    body();
    std::string bytes;
    std::rewind(file3);
    for (int c; (c = std::fgetc(file3)) != EOF;) bytes += static_cast<char>(c);
    std::fclose(file3);
    file3 = nullptr;
    return bytes;
}

TEST(WriteIxoFile, BlueGreenRed) {
    struct Case {
        const char* name;
        Color colour;
        std::string bytes;
    };
    const Case cases[] = {
        {"half_green", {1, 0.5, 0}, std::string("\x00\x7F\xFF", 3)},
        {"red_almost_one", {0.999, 1, 1}, "\xFF\xFF\xFE"},
        {"red_clamped", {2.5, 1, 0.25}, "\x3F\xFF\xFF"},
        {"far_above_one", {200, 0, 0}, std::string("\x00\x00\xFF", 3)},
        {"line_end_byte_unchanged", {10.5 / 255, 0, 0}, std::string("\x00\x00\x0A", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written([&] { write_ixo_file(c.colour); }), c.bytes);
    }
}

TEST(PutTargaHeader, Bytes) {
    struct Case {
        const char* name;
        double w, h;
        std::string size_bytes;  // offsets 12 to 15
    };
    const Case cases[] = {
        {"default", 400, 400, "\x90\x01\x90\x01"},
        {"three_by_two", 3, 2, std::string("\x03\x00\x02\x00", 4)},
        {"width_zero", 0, 2, std::string("\x00\x00\x02\x00", 4)},
        {"width_negative_low_bits", -5, 2, std::string("\xFB\xFF\x02\x00", 4)},
        {"largest", 32767, 1, std::string("\xFF\x7F\x01\x00", 4)},
    };
    const std::string before(12, '\0');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load_scene_defaults();
        width = c.w;
        height = c.h;
        std::string expected = before + c.size_bytes + std::string("\x18\x00", 2);
        expected[2] = '\x02';
        EXPECT_EQ(written([] { put_targa_header(); }), expected);
    }
}

}  // namespace
}  // namespace molray
