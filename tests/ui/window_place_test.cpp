// Where the Preview first opens, beside the calculator, on screens of every width.
#include <gtest/gtest.h>

#include "preview/window_place.h"

namespace {

struct PlaceCase {
    const char* what;
    QRect calculator;
    QRect expected;
};

TEST(PreviewPlace, BesideTheCalculatorAndWholeOnTheScreen) {
    const QRect room(0, 0, 1280, 900);
    const QSize frame(490, 430);
    const int narrowest = 400;
    // Each expected frame stands 8 pixels off the calculator: 100 + 440 + 8 = 548 on its right,
    // 800 - 8 - 490 = 302 on its left. With only 1280 - 856 = 424 on the right, still at least
    // narrowest, the frame shrinks to that width, and one near the bottom is lifted to 900 - 430 =
    // 470.
    const PlaceCase cases[] = {
        {"room on the right", QRect(100, 200, 440, 225), QRect(548, 200, 490, 430)},
        {"near the right edge: on its left", QRect(800, 290, 436, 222), QRect(302, 290, 490, 430)},
        {"centred on a 1280 screen: narrower, on the right", QRect(412, 290, 436, 222), QRect(856, 290, 424, 430)},
        {"no side room enough: over the calculator's left", QRect(300, 100, 750, 300), QRect(0, 100, 400, 430)},
        {"near the bottom: lifted onto the screen", QRect(100, 700, 440, 225), QRect(548, 470, 490, 430)},
        {"above the top: pushed down", QRect(100, -50, 440, 225), QRect(548, 0, 490, 430)},
    };
    for (const PlaceCase& c : cases) {
        const QRect at = PlaceBeside(c.calculator, frame, narrowest, room);
        EXPECT_EQ(at, c.expected) << c.what << ": " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
        EXPECT_TRUE(room.contains(at)) << c.what;
        // Only a frame wider than narrowest must keep off the calculator; one at narrowest may
        // cover its left, as the fourth case does.
        if (at.width() > narrowest) EXPECT_FALSE(at.intersects(c.calculator)) << c.what;
    }
}

TEST(PreviewPlace, AFrameLargerThanTheScreenIsBoundedByIt) {
    const QRect room(0, 24, 800, 576);
    // Expected: narrowed to narrowest, cut to the room's height from its top at 24, ending at its
    // right edge (400 + 400 = 800).
    EXPECT_EQ(PlaceBeside(QRect(100, 100, 300, 200), QSize(1000, 700), 400, room), QRect(400, 24, 400, 576));
}

}  // namespace
