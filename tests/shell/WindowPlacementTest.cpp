// Placement texts: what is read back, what is refused, and the round trip through a window.
#include "shell/WindowPlacement.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Checks the text form of a window placement: ten comma-separated integers that parse to flags, a
// show command, two points and the normal rectangle, and format back to the same order. Parsing
// gives an empty optional for text it refuses, so the tests look at has_value before using a
// result. The last test passes parsed placements through a real QWidget.
TEST(WindowPlacementTest, TenNumbersGiveThePlacementWithTheTopKeptOnScreen)
{
    const auto placement = ParsePlacement("0,1,-1,-1,-1,-1,10,-20,800,600");
    ASSERT_TRUE(placement.has_value());
    EXPECT_EQ(placement->m_showCmd, CWindowPlacement::kShowNormal);
    // The text gives 10,-20 to 800,600 with right and bottom exclusive, hence the inclusive corner
    // 799,599. The top is raised to 0 while the bottom stays, so the window gets shorter and does
    // not move down.
    EXPECT_EQ(placement->m_normal, QRect(QPoint(10, 0), QPoint(799, 599)));
    EXPECT_FALSE(placement->IsMaximized());

    const auto maximized = ParsePlacement("2,3,-1,-1,-8,-8,100,50,900,650");
    ASSERT_TRUE(maximized.has_value());
    EXPECT_TRUE(maximized->IsMaximized());
    // The sixth number, -8, is raised to 0 as well, while the fifth keeps its -8.
    EXPECT_EQ(maximized->m_maxY, 0);
    EXPECT_EQ(FormatPlacement(*maximized), "2,3,-1,-1,-8,0,100,50,900,650");
    // Minimised restores as normal, or maximised when it was maximised before.
    EXPECT_FALSE(ParsePlacement("0,2,-1,-1,-1,-1,0,0,10,10")->IsMaximized());
    // The show command is 2 in both texts; the flags, 0 or 2, decide.
    EXPECT_TRUE(ParsePlacement("2,2,-1,-1,-1,-1,0,0,10,10")->IsMaximized());
}

TEST(WindowPlacementTest, AnythingButTenFittingNumbersAndARectangleIsIgnored)
{
    // Nearly all of these differ from an accepted text in a single respect, so each refusal points
    // to one rule.
    for (const char* text : {
             "",
             "0,1,-1,-1,-1,-1,10,20,800",                    // nine
             "0,1,-1,-1,-1,-1,10,20,800,600,7",              // eleven
             "0,1,-1,-1,-1,-1,10,20,800,60x",                // letters
             "0,1,-1,-1,-1,-1,10,20, 800,600",               // a space
             "0,1,-1,-1,-1,-1,10,20,800,",                   // an empty number
             "-1,1,-1,-1,-1,-1,10,20,800,600",               // negative flags
             "0,1,-1,-1,-1,-1,10,20,99999999999,600",        // overflow
             "0,1,-1,-1,-1,-1,-2147483648,0,2147483647,600", // width overflows
             "0,1,-1,-1,-1,-1,800,20,800,600",               // empty rectangle
             "0,1,-1,-1,-1,-1,10,600,800,20",                // upside down
         })
        EXPECT_FALSE(ParsePlacement(text).has_value()) << text;
}

TEST(WindowPlacementTest, AWindowsPlacementRoundTrips)
{
    QWidget window;
    const auto placement = ParsePlacement("0,1,-1,-1,-1,-1,40,30,440,330");
    ASSERT_TRUE(placement.has_value());
    ApplyPlacement(window, *placement);
    // 440 - 40 gives the width 400 and 330 - 30 the height 300.
    EXPECT_EQ(window.geometry(), QRect(40, 30, 400, 300));
    EXPECT_EQ(FormatPlacement(PlacementOf(window, window.geometry())),
              "0,1,-1,-1,-1,-1,40,30,440,330");
    ApplyPlacement(window, *ParsePlacement("2,3,-1,-1,-1,-1,40,30,440,330"));
    // The normal rectangle is handed in separately, since a maximised window's own geometry is not
    // the one to restore.
    EXPECT_EQ(FormatPlacement(PlacementOf(window, QRect(40, 30, 400, 300))),
              "2,3,-1,-1,-1,-1,40,30,440,330");
}

} // namespace
