// Outline pixels on small grids drawn by hand, and the shortcut of whole
// stretches against the rule pixel by pixel on random ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dice.h"
#include "tracer/rows/outline.h"

namespace molray {
namespace {

// A grid given row by row, top row first as it reads: '.' a miss, a letter
// the sphere it shows (a = 0, b = 1, ...), at the depth of that letter's
// entry in `z`.
OutlineWindow grid(const std::vector<std::string>& rows, int radius, double range, const std::vector<int>& z = {}) {
    OutlineWindow window;
    const int count = int(rows.size());
    window.make(int(rows[0].size()), count, count, radius, range);
    for (int r = 0; r < count; ++r) {
        const std::string& text = rows[std::size_t(count - 1 - r)];
        for (std::size_t c = 0; c < text.size(); ++c) {
            const bool hit = text[c] != '.';
            const int sphere = hit ? text[c] - 'a' : -1;
            window.spheres_of(r)[c] = sphere;
            window.depths_of(r)[c] = std::int16_t(hit && !z.empty() ? z[std::size_t(sphere)] : 0);
        }
        window.finish_row(r);
    }
    return window;
}

// The outline pixels as the grid's rows read, '#' for one and '-' for
// none, by the rule and by the shortcut, which must agree.
std::vector<std::string> outlined(const OutlineWindow& window) {
    std::vector<std::string> rows;
    std::vector<std::uint8_t> marks(std::size_t(window.columns));
    for (int r = window.rows - 1; r >= 0; --r) {
        mark_outline_row(window, r, marks.data());
        std::string text;
        for (int c = 0; c < window.columns; ++c) {
            const bool outline = is_outline_pixel(window, r, c);
            EXPECT_EQ(marks[std::size_t(c)] == 1, outline) << "row " << r << " column " << c;
            text += outline ? '#' : '-';
        }
        rows.push_back(text);
    }
    return rows;
}

TEST(Outline, MissesBesideAHitWithinTheDisc) {
    const std::vector<std::string> one_hit = {".....", ".....", "..a..", ".....", "....."};
    // Radius 1: the four beside it; radius 2: every pixel with dc dc + dr dr
    // from 1 to 4, diagonals and the pixels two away included.
    EXPECT_EQ(outlined(grid(one_hit, 1, 10)), (std::vector<std::string>{"-----", "--#--", "-#-#-", "--#--", "-----"}));
    EXPECT_EQ(outlined(grid(one_hit, 2, 10)), (std::vector<std::string>{"--#--", "-###-", "##-##", "-###-", "--#--"}));
    // A depth range of 0 leaves the misses' outline.
    EXPECT_EQ(outlined(grid(one_hit, 1, 0)), (std::vector<std::string>{"-----", "--#--", "-#-#-", "--#--", "-----"}));
}

// Sphere a in front of sphere b by a jump in z, against a threshold of
// 0.03 x 1000 = 30: the line on b's side only, and only above 30.
TEST(Outline, DepthJumpsAboveTheThresholdOnTheFartherSide) {
    const std::vector<std::string> two = {"aaabbb", "aaabbb", "aaabbb"};
    const std::vector<std::string> none = {"------", "------", "------"};
    EXPECT_EQ(outlined(grid(two, 1, 1000, {100, 70})), none);  // 30: at the threshold
    EXPECT_EQ(outlined(grid(two, 1, 1000, {100, 69})), (std::vector<std::string>{"---#--", "---#--", "---#--"}));
    EXPECT_EQ(outlined(grid(two, 2, 1000, {69, 100})), (std::vector<std::string>{"-##---", "-##---", "-##---"}));
    // Without a depth range only misses are outline pixels.
    EXPECT_EQ(outlined(grid(two, 1, 0, {100, 0})), none);
}

// Within one sphere no jump counts, however steep.
TEST(Outline, DepthsWithinOneSphereNeverJump) {
    OutlineWindow window = grid({"aaaa"}, 1, 1000, {0});
    window.depths_of(0)[0] = 500;  // the rim's pixel far in front of the next
    EXPECT_EQ(outlined(window), (std::vector<std::string>{"----"}));
}

// Pixels outside the image do not count: a hit at the edge outlines the
// misses inside only, and the edge rows and columns are outlined as any.
TEST(Outline, TheImageEdgeBoundsTheDisc) {
    EXPECT_EQ(outlined(grid({"a..", "...", "..b"}, 1, 10)), (std::vector<std::string>{"-#-", "#-#", "-#-"}));
    EXPECT_EQ(outlined(grid({"a", "."}, 3, 10)), (std::vector<std::string>{"-", "#"}));
}

// Random grids of a few spheres in blobs and stripes, at random depths and
// radii: the shortcut marks exactly the pixels the rule does.
TEST(Outline, ShortcutMarksWhatTheRuleMarks) {
    testing::Dice dice(30);
    for (int round = 0; round < 300; ++round) {
        const int columns = 1 + dice.pick(40), rows = 1 + dice.pick(30);
        const int radius = 1 + dice.pick(6);
        const double range = dice.chance(0.1) ? 0 : dice.range(10, 2000);
        OutlineWindow window;
        window.make(columns, rows, rows, radius, range);
        const int spheres = 1 + dice.pick(5);
        std::vector<int> cx, cy, reach, z;
        for (int s = 0; s < spheres; ++s) {
            cx.push_back(dice.pick(columns));
            cy.push_back(dice.pick(rows));
            reach.push_back(1 + dice.pick(12));
            z.push_back(dice.pick(200) - 100);
        }
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                int shown = -1;
                for (int s = 0; s < spheres; ++s) {
                    const int dx = c - cx[std::size_t(s)], dy = r - cy[std::size_t(s)];
                    if (dx * dx + dy * dy <= reach[std::size_t(s)] * reach[std::size_t(s)]) shown = s;
                }
                window.spheres_of(r)[c] = shown;
                window.depths_of(r)[c] = std::int16_t(shown == -1 ? 0 : z[std::size_t(shown)] + dice.pick(5));
            }
            window.finish_row(r);
        }
        SCOPED_TRACE(round);
        outlined(window);
    }
}

}  // namespace
}  // namespace molray
