// Where the first window opens on screens of different sizes.
#include "platform/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

// Rectangles are x, y, width and height in one coordinate space shared by all screens. On the 1280
// by 770 area, 670 + 707 = 1377 overshoots by 97, so x becomes 573, and 274 + 521 = 795 overshoots
// by 25, so y becomes 249.
TEST(PlaceInside, FitsStaysOtherwiseMovesTheLeastWayInside)
{
    struct Case {
        const char* what;
        QRect frame;
        // An empty rectangle means no known area: the frame must come back unchanged, not shrunk
        // to nothing.
        QRect available;
        // Shrinking stops here even if the area is smaller: 1000 by 752 on 800 by 600 with minimum
        // 706 by 700 ends as 800 by 700, its last 100 pixels below the area.
        QSize minimum;
        QRect placed;
    };
    const QRect wide(0, 0, 1920, 1040);
    const Case cases[] = {
        {"fits as designed", {670, 274, 707, 521}, wide, {}, {670, 274, 707, 521}},
        {"1280 wide: 97 px off the right edge",
         {670, 274, 707, 521},
         {0, 0, 1280, 770},
         {},
         {573, 249, 707, 521}},
        {"off the bottom only", {100, 600, 700, 500}, {0, 0, 1280, 1000}, {}, {100, 500, 700, 500}},
        {"a panel on the left and at the top",
         {-20, 5, 700, 500},
         {48, 32, 1232, 968},
         {},
         {48, 32, 700, 500}},
        {"exactly the area", {0, 0, 800, 600}, {0, 0, 800, 600}, {}, {0, 0, 800, 600}},
        {"a second screen right of the first",
         {2100, 100, 707, 521},
         {1920, 0, 1280, 1024},
         {},
         {2100, 100, 707, 521}},
        {"off the second screen's right edge",
         {2600, 100, 707, 521},
         {1920, 0, 1280, 1024},
         {},
         {2493, 100, 707, 521}},
        {"larger than the area: made as small",
         {670, 274, 1000, 752},
         {0, 0, 800, 600},
         {},
         {0, 0, 800, 600}},
        {"larger than the area and its minimum: the top-left corner stays reachable",
         {670, 274, 1000, 752},
         {0, 0, 800, 600},
         {706, 700},
         {0, 0, 800, 700}},
        {"no area known: left alone", {670, 274, 707, 521}, {}, {}, {670, 274, 707, 521}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceInside(c.frame, c.available, c.minimum), c.placed) << c.what;
    }
}

// Only the frame's size counts, not where it was. Halves round down and the area's origin is
// added: x = (1280 - 709) / 2 = 285, and under the 32 pixel panel y = 32 + (736 - 583) / 2 = 108.
TEST(CentreInside, MiddleOfTheAreaStillInsideWhenTooBig)
{
    struct Case {
        const char* what;
        QRect frame;
        QRect available;
        QRect placed;
    };
    const Case cases[] = {
        {"1280x800", {670, 274, 709, 583}, {0, 0, 1280, 800}, {285, 108, 709, 583}},
        {"a panel at the top", {0, 0, 709, 583}, {0, 32, 1024, 736}, {157, 108, 709, 583}},
        {"a second screen", {0, 0, 709, 583}, {1920, 0, 1280, 1024}, {2205, 220, 709, 583}},
        {"larger than the area", {670, 274, 1000, 752}, {0, 0, 800, 600}, {0, 0, 800, 600}},
    };
    for (const Case& c : cases) {
        // No minimum is passed, so a frame that is too big shrinks to the whole area.
        EXPECT_EQ(CentreInside(c.frame, c.available), c.placed) << c.what;
    }
}

} // namespace
