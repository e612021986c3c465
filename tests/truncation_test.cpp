// The SSE path of the truncation against the x87 truncation it replaces, and
// the pixel byte of a colour component that rests on it.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "dice.h"
#include "scene/numeric.h"
#include "scene/pixel_byte.h"

namespace {

using molray::trunc_in_range;
using molray::wide;

// What the x87 unit gives when it truncates itself.
std::int32_t x87_trunc(wide v) { return static_cast<std::int32_t>(v); }

TEST(TruncInRange, EdgesOfIntegersAndOfTheRange) {
    const wide ulp_one = std::numeric_limits<wide>::epsilon();  // 2^-63
    const wide cases[] = {
        0.0L,
        -0.0L,
        1e-4000L,
        -1e-4000L,
        0.5L,
        -0.5L,
        1.0L,
        -1.0L,
        1.0L - ulp_one / 2,
        -(1.0L - ulp_one / 2),
        1.0L + ulp_one,
        -(1.0L + ulp_one),
        // Just beside an integer, closer than half a double's unit: the
        // nearest double is the integer itself.
        200.0L - 200 * ulp_one,
        200.0L + 200 * ulp_one,
        -200.0L + 200 * ulp_one,
        -200.0L - 200 * ulp_one,
        32767.0L - 32767 * ulp_one,
        -32768.0L + 32768 * ulp_one,
        254.99999999999999999L,
        2147483647.0L - 0.25L,
        -2147483647.0L + 0.25L,
        2147483646.5L,
        1e9L + 0.9999999999L,
    };
    for (const wide v : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<double>(v));
        EXPECT_EQ(trunc_in_range(v), x87_trunc(v));
    }
}

TEST(TruncInRange, ValuesBesideManyIntegers) {
    molray::testing::Dice engine(7);
    for (int i = 0; i < 200000; ++i) {
        const auto k = static_cast<std::int32_t>(engine() % 65536) - 32768;
        const wide step = std::ldexp(wide(1), -int(engine() % 70));
        const wide v = wide(k) + (engine() % 2 == 0 ? step : -step) * wide(engine() % 4);
        ASSERT_EQ(trunc_in_range(v), x87_trunc(v)) << static_cast<double>(v);
    }
}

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

TEST(TruncInRange, PixelBytesOfWorkedComponents) {
    for (const auto& c : byte_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(molray::component_byte(c.in), c.byte);
    }
}

TEST(TruncInRange, PixelBytesOfEveryProductNearAStep) {
    // component * 255 is exact in wide, so only components whose product lies
    // at or beside a whole number decide anything.
    for (int byte = 0; byte <= 255; ++byte) {
        const double exact = byte / 255.0;
        for (double c : {std::nextafter(exact, 0.0), exact, std::nextafter(exact, 2.0)}) {
            const wide product = wide(c) * 255;
            const int expected = !(product > 0) ? 0 : product >= 255 ? 255 : x87_trunc(product);
            EXPECT_EQ(molray::component_byte(c), expected) << c;
        }
    }
}

// The byte as the wide product alone gives it.
int byte_of_wide_product(double c) {
    const wide product = wide(c) * 255;
    return !(product > 0) ? 0 : product >= 255 ? 255 : x87_trunc(product);
}

TEST(TruncInRange, PixelBytesOfAnyComponent) {
    // Components at and beside every step, beside 0 and 1, of any exponent,
    // and not numbers, against the wide product.
    molray::testing::Dice engine(11);
    const double inf = std::numeric_limits<double>::infinity();
    const double specials[] = {0.0,
                               -0.0,
                               inf,
                               -inf,
                               std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::denorm_min(),
                               -std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::max(),
                               1.0,
                               std::nextafter(1.0, 0.0),
                               std::nextafter(1.0, 2.0),
                               255.0 / 256,
                               1.0 / 255};
    for (const double c : specials) EXPECT_EQ(molray::component_byte(c), byte_of_wide_product(c)) << c;
    for (int i = 0; i < 300000; ++i) {
        double c = 0;
        switch (engine() % 3) {
            case 0: {  // a few units beside a step
                c = double(engine() % 257) / 255.0;
                for (int k = int(engine() % 9) - 4; k != 0; k += k > 0 ? -1 : 1) {
                    c = std::nextafter(c, k > 0 ? 2.0 : -1.0);
                }
                break;
            }
            case 1:  // anywhere in [0, 1.1)
                c = engine.unit() * 1.1;
                break;
            default:  // any bits at all
                c = std::bit_cast<double>(engine());
                break;
        }
        ASSERT_EQ(molray::component_byte(c), byte_of_wide_product(c)) << c;
    }
}

}  // namespace
