#include "engine/system/zrsystem.h"

#include <gtest/gtest.h>

struct SizingCase {
    zrwindowrect proposed;
    int32_t edges;
    zrwindowrect expected;
};

TEST(Sizing, OuterSizeSnapsTo16AndKeepsTheMinimumClient)
{
    const int fw = 16, fh = 38;   // a frame of 8 pixels each side and a 30-pixel caption
    const SizingCase cases[] = {
        // bottom-right corner dragged to 1000 x 700 outer: 992 x 688
        {{100, 100, 1100, 800}, zrsizing_right | zrsizing_bottom, {100, 100, 1092, 788}},
        // top-left corner: the right and bottom edges stay where they are
        {{100, 100, 1100, 800}, zrsizing_left | zrsizing_top, {108, 112, 1100, 800}},
        // too small: raised to frame + 640 x 480, only the dragged edge moves
        {{0, 0, 300, 200}, zrsizing_right, {0, 0, fw + 640, 200}},
        {{0, 0, 300, 200}, zrsizing_bottom, {0, 0, 300, fh + 480}},
        {{500, 500, 800, 700}, zrsizing_left | zrsizing_top, {800 - fw - 640, 700 - fh - 480, 800, 700}},
    };
    for (const auto& c : cases) {
        zrwindowrect r = zrsystem_sizingrect(c.proposed, c.edges, fw, fh);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}
