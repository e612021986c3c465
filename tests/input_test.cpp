#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "dice.h"
#include "input/atomic_data.h"
#include "input/attribute_data.h"
#include "input/element_binding.h"
#include "input/molecule_file.h"
#include "input/number_scanner.h"
#include "input/text_matching.h"
#include "scene/scene.h"
#include "test_support.h"

namespace molray {
namespace {

// The sniffing splits at every blank of a line; the element table at
// blanks and tabs only, so that another control character stays in its
// field and the field is refused.
TEST(LineWords, SplitAndTrimmedAtTheBlanksAsked) {
    using Words = std::vector<std::string_view>;
    EXPECT_EQ(words_of("  6  1.5\t0 \r"), (Words{"6", "1.5", "0"}));
    EXPECT_EQ(words_of("\v\f"), Words{});
    EXPECT_EQ(words_of(""), Words{});
    EXPECT_EQ(words_of("Fe\v1.2 x", " \t"), (Words{"Fe\v1.2", "x"}));
    EXPECT_EQ(words_of("\tC 1\t", " \t"), (Words{"C", "1"}));
    EXPECT_EQ(trim(" \t data_x \r"), "data_x");
    EXPECT_EQ(trim(" \r\v "), "");
    EXPECT_EQ(trim("a b"), "a b");
    EXPECT_EQ(trim("\ra\r", " \t"), "\ra\r");
}

// Plain digits are the only numbers the options, MOLRAY_THREADS and the
// element table's atomic numbers take: a sign, a blank or a fraction is no
// number, and a longer number than the cap reads as the cap.
TEST(PlainDigits, DigitsOnlySaturatedAtTheCap) {
    struct Case {
        const char* text;
        bool digits;
        std::int64_t number;
    };
    const Case cases[] = {
        {"0", true, 0},     {"7", true, 7},     {"007", true, 7},
        {"100", true, 100}, {"101", true, 100}, {"99999999999999999999999", true, 100},
        {"", false, -1},    {"+7", false, -1},  {"-7", false, -1},
        {" 7", false, -1},  {"7 ", false, -1},  {"7.0", false, -1},
        {"1e3", false, -1}, {"x", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::int64_t number = -1;
        EXPECT_EQ(read_plain_digits(c.text, 100, number), c.digits);
        EXPECT_EQ(number, c.number);
    }
}

using testing::captured_stdout;
using testing::TempDir;
using testing::write_file;

// What the next field read starts with.
std::string rest(Scanner& in) {
    std::string left;
    while (in.peek() != EOF) {
        left += static_cast<char>(in.peek());
        in.advance();
    }
    return left;
}

TEST(ScanReal, DecimalNumbersOnly) {
    struct Case {
        const char* name;
        const char* text;
        FieldResult result;
        double value;
        std::string left;  // what the next field read starts with
    };
    const Case cases[] = {
        {"integer", "  42 x", FieldResult::stored, 42, " x"},
        {"point_first", ".5,", FieldResult::stored, 0.5, ","},
        {"point_last", "5.x", FieldResult::stored, 5, "x"},
        {"signed", "-2.25e1", FieldResult::stored, -22.5, ""},
        {"plus_exponent", "+1E+2;", FieldResult::stored, 100, ";"},
        {"e_without_digit_stays", "1e", FieldResult::stored, 1, "e"},
        {"e_sign_without_digit_stays", "1e+x", FieldResult::stored, 1, "e+x"},
        {"second_point_stops", "1.2.3", FieldResult::stored, 1.2, ".3"},
        {"point_then_exponent", "5.e2 ", FieldResult::stored, 500, " "},
        {"negative_zero", "-0.000", FieldResult::stored, -0.0, ""},
        // A field that converts nothing keeps what could still have begun a
        // number, and leaves only the character that ended it.
        {"lone_sign", "-x", FieldResult::no_match, 0, "x"},
        {"lone_sign_at_the_end", "+", FieldResult::no_match, 0, ""},
        {"sign_then_sign", "+-1", FieldResult::no_match, 0, "-1"},
        {"lone_point", ". 5", FieldResult::no_match, 0, " 5"},
        {"point_at_the_end", ".", FieldResult::no_match, 0, ""},
        {"sign_point", "-.", FieldResult::no_match, 0, ""},
        {"sign_point_then_letter", "+.x1", FieldResult::no_match, 0, "x1"},
        {"point_then_exponent_letter", ".e5", FieldResult::no_match, 0, "e5"},
        {"two_points", "..5", FieldResult::no_match, 0, ".5"},
        {"infinity_is_a_word", "inf", FieldResult::no_match, 0, "inf"},
        {"signed_infinity", "-inf", FieldResult::no_match, 0, "inf"},
        {"nan_is_a_word", "nan", FieldResult::no_match, 0, "nan"},
        {"letter_first", "x-1", FieldResult::no_match, 0, "x-1"},
        {"hex_stops_after_zero", "0x1p3", FieldResult::stored, 0, "x1p3"},
        {"beyond_double_range", "1e400", FieldResult::stored, HUGE_VAL, ""},
        {"below_double_range", "-1e400", FieldResult::stored, -HUGE_VAL, ""},
        {"many_digits", "0.1000000000000000055511151231257827021181583404541015625", FieldResult::stored, 0.1, ""},
        {"only_white_space", " \t\r\n", FieldResult::end_of_input, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scanner in{std::string_view(c.text)};
        double v = 0;
        EXPECT_EQ(scan_real(in, v), c.result);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(std::signbit(v), std::signbit(c.value));
        EXPECT_EQ(rest(in), c.left);
    }
}

// Short fields take the quick conversion, long ones or those beyond the
// double range the digit by digit one: every field, on either side of the
// length where they part and at the edges of the range, must give the double
// of the C library's conversion of the same text.
TEST(ScanReal, ShortAndLongFieldsRoundAlike) {
    std::vector<std::string> texts = {
        "2.2250738585072011e-308",
        "2.2250738585072012e-308",
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "1.7976931348623159e308",
        "-1.7976931348623159e308",
        "4.9406564584124654e-324",
        "2.4703282292062328e-324",
        "2.4703282292062327e-324",
        "-2.4703282292062327e-324",
        "9007199254740993",
        "9007199254740995",
        "1e-400",
        "1e308",
        "1e309",
        "0.0e-99999",
        "+.5e+00000000000000000001",
        "5.e-1",
        std::string(39, '1'),
        std::string(40, '1'),
        std::string(41, '1'),
        "0." + std::string(37, '0') + "1",
        "1." + std::string(38, '0') + "1e-3",
        "1" + std::string(30, '0') + "e-3000000000000000",
        "1e22",
        "1e23",
        "1e-22",
        "1e-23",
        "9007199254740991e-22",
        "9007199254740992e22",
        "-0.000e5",
        "0.1",
        "0.3",
        "2.675",
        "1.0000000000000002",
    };
    testing::Dice dice(7);
    for (int i = 0; i < 20000; ++i) {
        std::string text = dice.chance(0.2) ? "-" : "";
        const int whole = dice.pick(20), fraction = dice.pick(dice.chance(0.1) ? 40 : 20);
        for (int d = 0; d < whole; ++d) text += char('0' + dice.pick(10));
        if (fraction > 0 || whole == 0) text += '.';
        for (int d = 0; d < fraction || (whole == 0 && d == 0); ++d) text += char('0' + dice.pick(10));
        if (dice.chance(0.6)) {
            text += 'e';
            text += std::to_string(dice.pick(700) - 350);
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        Scanner in{std::string_view(text)};
        double v = 0;
        ASSERT_EQ(scan_real(in, v), FieldResult::stored);
        EXPECT_EQ(rest(in), "");
        const double expected = std::strtod(text.c_str(), nullptr);
        ASSERT_EQ(std::memcmp(&v, &expected, sizeof v), 0) << v << " against " << expected;
    }
}

TEST(ScanInteger, SignAndDigits) {
    struct Case {
        const char* text;
        FieldResult result;
        long long value;
        std::string left;
    };
    const Case cases[] = {
        {" -45abc", FieldResult::stored, -45, "abc"}, {"+7", FieldResult::stored, 7, ""},
        {"12.5", FieldResult::stored, 12, ".5"},      {"- 4", FieldResult::no_match, 0, " 4"},
        {"+-4", FieldResult::no_match, 0, "-4"},      {"-", FieldResult::no_match, 0, ""},
        {".5", FieldResult::no_match, 0, ".5"},  // a point never begins an integer
        {"x4", FieldResult::no_match, 0, "x4"},       {"\n", FieldResult::end_of_input, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Scanner in{std::string_view(c.text)};
        long long v = 0;
        EXPECT_EQ(scan_integer(in, v), c.result);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(rest(in), c.left);
    }

    long long v = 0;
    EXPECT_TRUE(parse_leading_integer(" -45abc", v));
    EXPECT_EQ(v, -45);
    EXPECT_TRUE(parse_leading_integer("+7", v));
    EXPECT_EQ(v, 7);
    EXPECT_TRUE(parse_leading_integer(std::string(400, '9'), v));
    EXPECT_GT(v, 32767);  // saturates, never wraps
    EXPECT_FALSE(parse_leading_integer("- 4", v));
    EXPECT_FALSE(parse_leading_integer("x4", v));
    EXPECT_FALSE(parse_leading_integer("", v));
}

// The exact decimal text of significand * 2^e, worked out digit by digit.
std::string exact_text(std::uint64_t significand, int e) {
    std::vector<int> digits;  // least significant first
    for (; significand > 0; significand /= 10) digits.push_back(static_cast<int>(significand % 10));
    for (int i = 0; i < (e < 0 ? -e : e); ++i) {
        int carry = 0;
        for (int& d : digits) {
            const int x = d * (e < 0 ? 5 : 2) + carry;
            d = x % 10;
            carry = x / 10;
        }
        if (carry > 0) digits.push_back(carry);
    }
    const std::size_t after_point = e < 0 ? static_cast<std::size_t>(-e) : 0;
    while (digits.size() <= after_point) digits.push_back(0);
    std::string text;
    for (std::size_t i = digits.size(); i-- > 0;) {
        text += static_cast<char>('0' + digits[i]);
        if (i == after_point && after_point > 0) text += '.';
    }
    return text;
}

// The same text, a little less: its last digit one lower and 9s after it.
std::string just_below(std::string text, std::size_t nines) {
    if (text.back() <= '0') return "last digit is 0";
    --text.back();
    if (text.find('.') == std::string::npos) text += '.';
    return text + std::string(nines, '9');
}

// The same text, a little more: a 1 after many zeros.
std::string just_above(std::string text, std::size_t zeros) {
    if (text.find('.') == std::string::npos) text += '.';
    return text + std::string(zeros, '0') + "1";
}

// Long fields on the points where rounding to a double changes: midpoints
// between neighbouring doubles, and the same a digit thousands of places
// later above or below. Each is read in bounded memory and must give exactly
// the double of the whole text, by strtod and by hand.
TEST(ScanReal, LongFieldsRoundAsTheWholeText) {
    const double one_up = std::nextafter(1.0, 2.0);
    const double min_normal = std::numeric_limits<double>::min();
    const double max_subnormal = std::nextafter(min_normal, 0.0);
    const double max = std::numeric_limits<double>::max();
    const double two_53 = 9007199254740992.0;
    const std::string one_half_up = exact_text((1ULL << 53) + 1, -53);      // 1 + 2^-53
    const std::string zero_half_up = exact_text(1, -1075);                  // 2^-1075
    const std::string subnormal_top = exact_text((1ULL << 53) - 1, -1075);  // 768 digits
    const std::string overflow_edge = exact_text((1ULL << 54) - 1, 970);    // DBL_MAX + half an ulp
    const std::string integer_tie = "9007199254740993";                     // 2^53 + 1

    struct Case {
        const char* name;
        std::string text;
        double value;
    };
    const Case cases[] = {
        {"tie_near_one_goes_to_even", one_half_up, 1.0},
        {"tie_near_one_with_zeros_after", one_half_up + std::string(5000, '0'), 1.0},
        {"a_one_5000_digits_later_rounds_up", just_above(one_half_up, 5000), one_up},
        {"nines_5000_digits_long_round_down", just_below(one_half_up, 5000), 1.0},
        // The dropped digit that decides is not the last one dropped.
        {"a_one_dropped_before_a_zero_rounds_up", one_half_up + std::string(800, '0') + "10", one_up},
        {"negative", "-" + just_above(one_half_up, 5000), -one_up},
        {"tie_above_zero_goes_to_zero", zero_half_up, 0.0},
        {"a_one_after_the_tie_above_zero", just_above(zero_half_up, 4000), std::numeric_limits<double>::denorm_min()},
        {"tie_below_the_least_normal_goes_up", subnormal_top, min_normal},
        {"just_below_that_tie", just_below(subnormal_top, 4000), max_subnormal},
        {"just_above_that_tie", just_above(subnormal_top, 4000), min_normal},
        {"tie_above_the_largest_is_infinite", overflow_edge, HUGE_VAL},
        {"just_below_that_tie_is_the_largest", just_below(overflow_edge, 4000), max},
        {"integer_tie_with_3000_zeros", integer_tie + std::string(3000, '0') + "e-3000", two_53},
        {"integer_tie_with_a_one_after", integer_tie + std::string(3000, '0') + "1e-3001", two_53 + 2},
        {"digits_dropped_before_the_point", "1" + std::string(5000, '0') + "e-5000", 1.0},
        {"zeros_before_the_first_digit", "0." + std::string(5000, '0') + "15e5001", 1.5},
        {"leading_zeros_of_the_integer", std::string(5000, '0') + "2.5", 2.5},
        {"huge_written_exponent", "1e99999999999999999999", HUGE_VAL},
        {"huge_negative_written_exponent", "-1e-99999999999999999999", -0.0},
        {"zero_with_a_huge_exponent", "0e99999999999999999999", 0.0},
        {"many_digits_beyond_the_range", std::string(5000, '7'), HUGE_VAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scanner in{std::string_view(c.text)};
        double v = 0;
        ASSERT_EQ(scan_real(in, v), FieldResult::stored);
        EXPECT_EQ(rest(in), "");
        EXPECT_EQ(v, std::strtod(c.text.c_str(), nullptr));
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(std::signbit(v), std::signbit(c.value));
    }
}

// Reads `text` as the molecule file and binds it.
struct MoleculeFile : ::testing::Test {
    void SetUp() override { load_scene_defaults(); }
    std::string read(const std::string& text) {
        write_file(dir / "m.mol", text);
        filename1 = (dir / "m.mol").string();
        const std::string out = captured_stdout([] { get_sphere_vals(); });
        load_pointers();
        return out;
    }
    void expect_atom(std::size_t i, int code, double x, double y, double z) {
        SCOPED_TRACE(i);
        ASSERT_LT(i, spherray.size());
        EXPECT_EQ(spherray[i].code, code);
        EXPECT_EQ(spherray[i].center.x, x);
        EXPECT_EQ(spherray[i].center.y, y);
        EXPECT_EQ(spherray[i].center.z, z);
    }
    TempDir dir;
};

std::string records(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "6 " + std::to_string(i) + " 0 0\n";
    return text;
}

TEST_F(MoleculeFile, Layouts) {
    struct Case {
        const char* name;
        std::string text;
        int atoms;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"white_space_only", " \n\t\r\n", 0},
        {"no_line_end_at_the_end", "1 0 0 1\n8 1 2 3", 2},
        {"blank_lines_at_the_end", "1 0 0 1\n\n\n\n", 1},
        {"crlf_line_ends", "1 0 0 1\r\n8 1 2 3\r\n", 2},
        {"records_across_lines", "1\n0 0\n1 8 1\t2 3", 2},
        {"header_word_first", "water\n8 0 0 0\n", 0},
        {"bad_field_keeps_atoms_before", "1 0 0 1\n6 1 x 3\n7 1 1 1\n", 2},
        {"code_zero_ends_the_molecule", "1 0 0 1\n0 5 5 5\n7 1 1 1\n", 1},
        {"exactly_200", records(200), 200},
        {"more_than_200", records(250), 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.text), "");
        EXPECT_EQ(num_spheres, c.atoms);
    }
    expect_atom(199, 6, 199, 0, 0);  // from the last case: the 200th record
}

// The limit decides how many records are read, and the tables take only
// what was read: a limit far above the file's atoms costs nothing, and a bad
// field ends the reading at once instead of after the limit's reads.
TEST_F(MoleculeFile, ReadsUpToTheLimit) {
    struct Case {
        const char* name;
        std::int32_t limit;
        std::string text;
        int atoms;
        std::size_t entries;  // records the table keeps
    };
    const Case cases[] = {
        {"one", 1, records(5), 1, 1},
        {"exactly_the_limit", 3, records(3), 3, 3},
        {"past_200", 201, records(250), 201, 201},
        {"highest_limit", 2147483647, records(20), 20, 20},
        {"highest_limit_bad_field", 2147483647, "1 0 0 1\n6 1 x 3\n7 1 1 1\n", 2, 3},
        {"highest_limit_code_zero", 2147483647, "1 0 0 1\n0 5 5 5\n7 1 1 1\n", 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        max_atoms = c.limit;
        EXPECT_EQ(read(c.text), "");
        EXPECT_EQ(num_spheres, c.atoms);
        EXPECT_EQ(spherray.size(), c.entries);
        EXPECT_EQ(sph_radius.size(), std::size_t(c.atoms));
    }
    expect_atom(2, 7, 1, 1, 1);  // read, though after the end of the molecule
}

TEST_F(MoleculeFile, FieldsOutOfStep) {
    read("6 1.0 2.0");  // z missing at the end of the file
    EXPECT_EQ(num_spheres, 1);
    expect_atom(0, 6, 1, 2, 0);

    // "%d" takes the 6, the first real takes ".0", so every later field shifts.
    read("6.0 1 2 3\n8 0 0 0\n");
    expect_atom(0, 6, 0.0, 1, 2);
    expect_atom(1, 3, 8, 0, 0);
    expect_atom(2, 0, 0, 0, 0);  // "0" is the code and ends the molecule
    EXPECT_EQ(num_spheres, 2);

    read("6 1 x 3\n");  // the fields before the bad one stand
    expect_atom(0, 6, 1, 0, 0);
}

// A field that converts nothing takes its sign or point with it; the record
// after it starts at the character that ended the field.
TEST_F(MoleculeFile, FailedFieldTakesItsSignOrPoint) {
    struct Atom {
        int code;
        double x, y, z;
    };
    struct Case {
        const char* name;
        const char* text;
        std::vector<Atom> atoms;  // entries 0, 1, ... as stored
        int bound;
    };
    const Case cases[] = {
        {"point_for_z", "6 1 0 .\n6 5 0 0\n", {{6, 1, 0, 0}, {6, 5, 0, 0}}, 2},
        {"plus_for_z", "6 1 0 +-1 5 0 0\n", {{6, 1, 0, 0}, {-1, 5, 0, 0}}, 2},
        {"minus_for_y", "6 1 - 2 3\n7 0 0 1\n", {{6, 1, 0, 0}, {2, 3, 7, 0}, {0, 1, 0, 0}}, 2},
        {"sign_point_for_x", "6 -. 2 3\n", {{6, 0, 0, 0}, {2, 3, 0, 0}}, 2},
        // The failed code stores nothing, so its entry keeps code 0 and ends
        // the molecule, though the record after it is read.
        {"minus_for_a_code", "8 1 2 3 - 6 4 5 6\n", {{8, 1, 2, 3}, {0, 0, 0, 0}, {6, 4, 5, 6}}, 1},
        // A point cannot begin an integer: it stays, and every read stops at it.
        {"point_for_a_code", "7 1 1 1 .\n8 2 2 2\n", {{7, 1, 1, 1}, {0, 0, 0, 0}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        read(c.text);
        for (std::size_t i = 0; i < c.atoms.size(); ++i) {
            expect_atom(i, c.atoms[i].code, c.atoms[i].x, c.atoms[i].y, c.atoms[i].z);
        }
        EXPECT_EQ(num_spheres, c.bound);
    }
}

TEST_F(MoleculeFile, CodesBeyondSixteenBitsStayUnknown) {
    read("65536 1 0 0\n-65542 0 1 0\n99999999999999999999 0 0 1\n");
    EXPECT_EQ(num_spheres, 3);  // 65536 must not wrap to 0, the end of the molecule
    EXPECT_EQ(spherray[0].code, 32767);
    EXPECT_EQ(spherray[1].code, -32768);  // must not wrap to 6, carbon
    EXPECT_EQ(sph_radius[1], 0.0);
    EXPECT_EQ(spherray[2].code, 32767);
}

TEST_F(MoleculeFile, RereadClearsTheTable) {
    read(records(10));
    read("1 0 0 1\n");
    EXPECT_EQ(num_spheres, 1);
    EXPECT_EQ(spherray.size(), 1u);
}

TEST_F(MoleculeFile, CannotOpen) {
    filename1 = (dir / "missing.mol").string();
    const std::string out = captured_stdout([] { get_sphere_vals(); });
    EXPECT_EQ(out,
              "cannot open " + filename1 + " !\n\nMAKE SURE THE FILE SPECIFIED IS IN THE PRESENT DIRECTORY.....\n");
    EXPECT_EQ(filehere, 0);
}

TEST_F(MoleculeFile, ElementBinding) {
    read("1 0 0 0\n6 0 0 0\n7 0 0 0\n8 0 0 0\n15 0 0 0\n16 0 0 0\n2 0 0 0\n-1 0 0 0\n6 0 0 0\n");
    EXPECT_EQ(num_spheres, 9);
    const double radii[] = {0.5, 1, 1, 1, 1, 1, 0, 0, 1};
    const Color colours[] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1},
                             {0, 1, 1}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}};
    for (std::size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sph_radius[i], radii[i]);
        EXPECT_EQ(kd_ptr[i], &spherray[i].color);  // each refers to its own record
        EXPECT_EQ(kd_ptr[i]->r, colours[i].r);
        EXPECT_EQ(kd_ptr[i]->g, colours[i].g);
        EXPECT_EQ(kd_ptr[i]->b, colours[i].b);
        EXPECT_EQ(n[i], 100.0);
        EXPECT_EQ(ks[i], 0.9);
    }
    EXPECT_EQ(n.size(), 9u);  // sized by the molecule, whatever the limit
    EXPECT_EQ(sph_radius.size(), 9u);
    EXPECT_EQ(spherray.size(), 9u);
}

// Reads `text` as the atomic data file through its switch.
struct AtomicData : ::testing::Test {
    void SetUp() override { load_scene_defaults(); }
    std::string read(const std::string& text, const std::string& name = "a.dat") {
        write_file(dir / name, text);
        return captured_stdout([&] { EXPECT_TRUE(read_atom_data("/F" + (dir / name).string())); });
    }
    TempDir dir;
};

void expect_element(double radius, const Color& colour, double r, double red, double green, double blue) {
    EXPECT_EQ(radius, r);
    EXPECT_EQ(colour.r, red);
    EXPECT_EQ(colour.g, green);
    EXPECT_EQ(colour.b, blue);
}

const char* const six_records =
    "H 0.1 0.11 0.12 0.13\n"
    "C 0.2 0.21 0.22 0.23\n"
    "N 0.3 0.31 0.32 0.33\n"
    "O 0.4 0.41 0.42 0.43\n"
    "P 0.5 0.51 0.52 0.53\n"
    "S 0.6 0.61 0.62 0.63\n";

TEST_F(AtomicData, SixRecordsByPosition) {
    const std::string layouts[] = {
        six_records,
        "H0.1 0.11 0.12 0.13\r\nC0.2 0.21 0.22 0.23\r\nN0.3 0.31 0.32 0.33\r\n"
        "O0.4 0.41 0.42 0.43\r\nP0.5 0.51 0.52 0.53\r\nS0.6 0.61 0.62 0.63\r\n",
        "x 0.1 0.11 0.12 0.13 x 0.2 0.21 0.22 0.23 1 0.3 0.31 0.32 0.33 "
        "1 0.4 0.41 0.42 0.43 C 0.5 0.51 0.52 0.53 H 0.6 0.61 0.62 0.63",
    };
    for (const auto& text : layouts) {
        SCOPED_TRACE(text);
        load_scene_defaults();
        EXPECT_EQ(read(text), (dir / "a.dat").string() + " is opened for radius and color attributes !\n");
        expect_element(hydrogen_radius, h_color, 0.1, 0.11, 0.12, 0.13);
        expect_element(carbon_radius, c_color, 0.2, 0.21, 0.22, 0.23);
        expect_element(nitrogen_radius, n_color, 0.3, 0.31, 0.32, 0.33);
        expect_element(oxygen_radius, o_color, 0.4, 0.41, 0.42, 0.43);
        expect_element(phosphorus_radius, p_color, 0.5, 0.51, 0.52, 0.53);
        expect_element(sulfur_radius, s_color, 0.6, 0.61, 0.62, 0.63);
    }
}

TEST_F(AtomicData, ShortAndOutOfStepFiles) {
    read("");
    expect_element(hydrogen_radius, h_color, 0.5, 0, 1, 0);

    read("H 0.1 0.11 0.12 0.13\nC 0.2 0.21 0.22 0.23\n");
    expect_element(carbon_radius, c_color, 0.2, 0.21, 0.22, 0.23);
    expect_element(nitrogen_radius, n_color, 1, 0, 0, 1);

    // A leading blank is hydrogen's letter: every record lands one element late.
    load_scene_defaults();
    read(std::string(" ") + six_records);
    expect_element(hydrogen_radius, h_color, 0.5, 0, 1, 0);
    expect_element(carbon_radius, c_color, 0.1, 0.11, 0.12, 0.13);
    expect_element(sulfur_radius, s_color, 0.5, 0.51, 0.52, 0.53);

    // Whole names: each read takes one letter of "Hydrogen" and stops.
    load_scene_defaults();
    read("Hydrogen 0.1 0.11 0.12 0.13\nCarbon 0.2 0.21 0.22 0.23\n");
    expect_element(hydrogen_radius, h_color, 0.5, 0, 1, 0);
    expect_element(carbon_radius, c_color, 1, 1, 0, 0);
    expect_element(sulfur_radius, s_color, 1, 0, 1, 1);
}

TEST_F(AtomicData, FailedFieldTakesItsSignOrPoint) {
    // Hydrogen's red is a sign or point written against the next letter: the
    // failed field takes it, so the next read's letter is the C and every
    // record stays in step.
    for (const char* lone : {"-", "+", ".", "-.", "+."}) {
        SCOPED_TRACE(lone);
        load_scene_defaults();
        std::string text = six_records;
        text.replace(0, text.find("C "), std::string("H 0.1 ") + lone);
        read(text);
        expect_element(hydrogen_radius, h_color, 0.1, 0, 1, 0);
        expect_element(carbon_radius, c_color, 0.2, 0.21, 0.22, 0.23);
        expect_element(sulfur_radius, s_color, 0.6, 0.61, 0.62, 0.63);
    }
    // A letter stays unread: it becomes carbon's letter, carbon's radius
    // read stops at the C, and every later record lands one element late.
    load_scene_defaults();
    std::string text = six_records;
    text.replace(0, text.find("C "), "H 0.1 x");
    read(text);
    expect_element(hydrogen_radius, h_color, 0.1, 0, 1, 0);
    expect_element(carbon_radius, c_color, 1, 1, 0, 0);
    expect_element(nitrogen_radius, n_color, 0.2, 0.21, 0.22, 0.23);
    expect_element(sulfur_radius, s_color, 0.5, 0.51, 0.52, 0.53);
}

TEST_F(AtomicData, TwoFilesAndAMissingOne) {
    read(six_records, "first.dat");
    read("H 0.9 1 1 1\n", "second.dat");
    expect_element(hydrogen_radius, h_color, 0.9, 1, 1, 1);
    expect_element(carbon_radius, c_color, 0.2, 0.21, 0.22, 0.23);

    const std::string out = captured_stdout([] { EXPECT_TRUE(read_atom_data("/Fmissing.dat")); });
    EXPECT_EQ(out,
              "cannot open missing.dat !\n\nTHE ATOMIC DATA FILE IS NOT IN THE PRESENT DIRECTORY.....\n"
              "....Using the default radius and color values \n");
    expect_element(hydrogen_radius, h_color, 0.9, 1, 1, 1);  // the earlier file's values stay

    EXPECT_EQ(captured_stdout([] { EXPECT_TRUE(read_atom_data("/F")); }).substr(0, 14), "cannot open  !");
}

// Reads `text` as the attribute data file through its switch.
struct AttributeData : ::testing::Test {
    // The tables as a 200-atom molecule bound earlier left them, so that
    // what load_n_ks spreads shows.
    void SetUp() override {
        load_scene_defaults();
        n.resize(200);
        ks.resize(200);
    }
    std::string read(const std::string& text) {
        write_file(dir / "c.dat", text);
        return captured_stdout([&] { EXPECT_TRUE(load_attribute_data("/C" + (dir / "c.dat").string())); });
    }
    TempDir dir;
};

const char* const eleven_records =
    "viewer 1 2 3\n"
    "ambient 0.1 0.2 0.3\n"
    "light1 0.5 10 20 30 0.7 0.8 0.9\n"
    "light2 0.25 40 50 60 0.1 0.2 0.3\n"
    "light3 0 1 1 1 1 1 1\n"
    "light4 0 2 2 2 1 1 1\n"
    "light5 1 3 3 3 0.5 0.5 0.5\n"
    "specular 0.7\n"
    "exponent 33\n"
    "background 0.25 0.5 0.75\n"
    "depth 500\n";

TEST_F(AttributeData, ElevenRecords) {
    EXPECT_EQ(read(eleven_records), (dir / "c.dat").string() + " is opened for image rendering attributes !\n");
    EXPECT_EQ(viewer.z, 3);
    EXPECT_EQ(ambient_l.b, 0.3);
    EXPECT_EQ(ff, (std::array<double, 5>{0.5, 0.25, 0, 0, 1}));
    EXPECT_EQ(light_s1.y, 20);
    EXPECT_EQ(light_i1.b, 0.9);
    EXPECT_EQ(light_s2.z, 60);
    EXPECT_EQ(light_i5.r, 0.5);
    EXPECT_EQ(ks[0], 0.7);
    EXPECT_EQ(ks[199], 0.7);
    EXPECT_EQ(n[0], 33);
    EXPECT_EQ(n[1], 33);
    EXPECT_EQ(background.g, 0.5);
    EXPECT_EQ(inscreen, 500);
}

TEST_F(AttributeData, ShortFiles) {
    read("");
    EXPECT_EQ(n[1], 20.0);  // load_n_ks still spreads the values in force
    EXPECT_EQ(ks[199], 0.9);
    EXPECT_EQ(inscreen, 700);

    read("v 1 2 3\na 0.1 0.2 0.3\nl 0.5 10 20 30 0.7 0.8 0.9\r\n");
    EXPECT_EQ(light_i1.g, 0.8);
    EXPECT_EQ(ff[1], 0);
    EXPECT_EQ(light_s2.x, 1000);
    EXPECT_EQ(background.r, 0);
}

TEST_F(AttributeData, OutOfStepRecords) {
    // Without its label only that record shifts: its last number meets the
    // next label, and the next read takes that label as its label.
    std::string text = eleven_records;
    text.replace(text.find("ambient "), 8, "");
    read(text);
    EXPECT_EQ(ambient_l.r, 0.2);
    EXPECT_EQ(ambient_l.g, 0.3);
    EXPECT_EQ(ambient_l.b, 0.15);
    EXPECT_EQ(ff[0], 0.5);
    EXPECT_EQ(inscreen, 500);

    // A label of two words: its record stores nothing, the next starts one
    // word late, and since a light record holds seven numbers every later
    // record stays out of step to the end of the file.
    load_scene_defaults();
    text = eleven_records;
    text.replace(text.find("ambient"), 7, "ambient light");
    read(text);
    EXPECT_EQ(ambient_l.r, 0.15);
    EXPECT_EQ(ff[0], 0.1);
    EXPECT_EQ(light_s1.x, 0.2);
    EXPECT_EQ(light_s1.y, 0.3);
    EXPECT_EQ(light_s1.z, 1000);  // stopped at the label "light1"
    EXPECT_EQ(ff[1], 0.5);        // record 4 read record 3's values
    EXPECT_EQ(ks[0], 1);          // light5's weight
    EXPECT_EQ(n[0], 3);           // a light5 coordinate
    EXPECT_EQ(background.r, 0.5);
    EXPECT_EQ(inscreen, 0);  // "%d" of "0.7", the specular coefficient
}

TEST_F(AttributeData, FailedFieldTakesItsSignOrPoint) {
    // The ambient blue is a lone sign or point: the failed field takes it and
    // the next label read finds "light1", so the records stay in step.
    for (const char* lone : {"+", "-", ".", "+."}) {
        SCOPED_TRACE(lone);
        load_scene_defaults();
        std::string text = eleven_records;
        text.replace(text.find("0.3\nlight1"), 3, lone);
        read(text);
        EXPECT_EQ(ambient_l.g, 0.2);
        EXPECT_EQ(ambient_l.b, 0.15);
        EXPECT_EQ(ff[0], 0.5);
        EXPECT_EQ(light_i5.r, 0.5);
        EXPECT_EQ(inscreen, 500);
    }
}

TEST_F(AttributeData, Depth) {
    struct Case {
        const char* text;
        int depth;
    };
    const Case cases[] = {{"700.5", 700}, {"-300", -300}, {"40000", 700}, {"-99999999999", 700},
                          {"x", 700},     {"+x", 700},    {"-.5", 700},   {"+ 5", 700}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        load_scene_defaults();
        std::string text = eleven_records;
        text.replace(text.find("500"), 3, c.text);
        read(text);
        EXPECT_EQ(inscreen, c.depth);
    }
}

TEST_F(AttributeData, MissingFileKeepsValues) {
    read(eleven_records);
    const std::string out = captured_stdout([] { EXPECT_TRUE(load_attribute_data("/Cmissing.dat")); });
    EXPECT_EQ(out,
              "cannot open missing.dat !\n\nTHE ATTRIBUTE DATA FILE IS NOT IN THE PRESENT DIRECTORY.....\n"
              "....Using the default attribute values \n");
    EXPECT_EQ(inscreen, 500);
}

// Reading /proc/self/mem from its start fails with EIO on Linux: a file
// that opens and then fails on its first read.
bool first_read_fails(const char* name) {
    std::FILE* f = std::fopen(name, "r");
    if (f == nullptr) return false;
    const bool fails = std::fgetc(f) == EOF && std::ferror(f) != 0;
    std::fclose(f);
    return fails;
}

// A read that fails is not the end of the file: every reader says so and
// reports it, where it would otherwise go on with what it read.
TEST(ReadError, EndsEveryReader) {
    const char* const mem = "/proc/self/mem";
    if (!first_read_fails(mem)) GTEST_SKIP() << "no file here fails on its first read";
    const std::string error = "error reading file /proc/self/mem \n";

    load_scene_defaults();
    filename1 = mem;
    EXPECT_EQ(captured_stdout([] { get_sphere_vals(); }), error);
    EXPECT_EQ(filehere, 0);

    bool whole = true;
    EXPECT_EQ(captured_stdout([&] { whole = read_atom_data(std::string("/F") + mem); }),
              "/proc/self/mem is opened for radius and color attributes !\n" + error);
    EXPECT_FALSE(whole);

    whole = true;
    n.assign(2, 0.0);
    n[0] = 55;
    EXPECT_EQ(captured_stdout([&] { whole = load_attribute_data(std::string("/C") + mem); }),
              "/proc/self/mem is opened for image rendering attributes !\n" + error);
    EXPECT_FALSE(whole);
    EXPECT_NE(n[1], 55.0);  // nothing is spread from a file that failed
}

}  // namespace
}  // namespace molray
