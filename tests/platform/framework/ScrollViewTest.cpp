// The scroll bars of a scrolling view: what reaches the screen matches a plain bar in the same
// state after every kind of change, also those that skip a repaint.
#include "platform/framework/CScrollView.h"
#include "tests/support/GuiWait.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// The bar as the window shows it: the backing store's pixels, not a fresh rendering.
QImage ShownBar(CScrollView& view)
{
    QScrollBar* bar = view.verticalScrollBar();
    const QRect area(bar->mapTo(&view, QPoint(0, 0)), bar->size());
    // Both pictures are brought to one format because QImage compares images of different formats
    // as unequal.
    return view.screen()
        ->grabWindow(view.winId(), area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Draws a fresh bar with the size and state of the shown one. The range goes in before the value,
// since setValue clamps to the current range and a new bar's range ends at 99.
QImage PlainBar(const QScrollBar& shown)
{
    QScrollBar plain(Qt::Vertical);
    plain.resize(shown.size());
    plain.setRange(shown.minimum(), shown.maximum());
    plain.setPageStep(shown.pageStep());
    plain.setSingleStep(shown.singleStep());
    plain.setValue(shown.value());
    return plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

struct CBarCase {
    const char* m_name;
    int m_startHeight;
    int m_startPosition;
    // Runs once the window is on screen, so its effect has to reach pixels already painted.
    std::function<void(CScrollView&)> m_change;
};

TEST(ScrollViewTest, TheShownBarMatchesAPlainBarAfterEveryChange)
{
    constexpr int kLine = 17;
    // With 20,000,000 pixels of content and a bar under 400 pixels long, one line of 17 moves the
    // slider by less than a thousandth of a pixel.
    constexpr int kHuge = 20'000'000;
    const QSize page(100, 10 * kLine);
    const QSize line(10, kLine);
    const CBarCase cases[] = {
        {"growing content moves the slider", 2000, 0,
         [&](CScrollView& view) { view.SetScrollSizes(QSize(0, 4000), page, line); }},
        {"a step too small to move the slider", kHuge, kHuge / 2,
         [&](CScrollView& view) { view.ScrollToPosition(QPoint(0, kHuge / 2 + kLine)); }},
        {"following to the end of a grown area in one change", kHuge, kHuge,
         [&](CScrollView& view) {
             // Being a named local, this lives to the end of the lambda and spans both calls; a
             // temporary would end before the first. The area grows first because the new position
             // lies beyond the old range.
             const CScrollView::CBarChanges changes(view);
             view.SetScrollSizes(QSize(0, kHuge + 10 * kLine), page, line);
             view.ScrollToPosition(QPoint(0, kHuge + 10 * kLine));
         }},
        {"leaving the end by one line", kHuge, kHuge,
         [&](CScrollView& view) {
             // The start position asked for, kHuge, lies past the last reachable one, which is
             // content height less client height. The step is therefore taken from the position
             // the view reports.
             view.ScrollToPosition(QPoint(0, view.GetScrollPosition().y() - kLine));
         }},
        {"back to the start", kHuge, kHuge / 2,
         [&](CScrollView& view) { view.ScrollToPosition(QPoint(0, 0)); }},
    };
    for (const CBarCase& test : cases) {
        SCOPED_TRACE(test.m_name);
        CScrollView view;
        view.resize(300, 400);
        view.SetScrollSizes(QSize(0, test.m_startHeight), page, line);
        view.ScrollToPosition(QPoint(0, test.m_startPosition));
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Lets the first paint finish, so that the picture before the change is really on screen.
        QApplication::processEvents();
        test.m_change(view);
        QScrollBar* bar = view.verticalScrollBar();
        // Taken from the bar's state after the change: the test compares pixels with that state
        // and does not check the state itself.
        const QImage expected = PlainBar(*bar);
        // The repaint may arrive later, so the bar is grabbed again until it matches or two
        // seconds pass.
        EXPECT_TRUE(WaitUntil([&] { return ShownBar(view) == expected; }, 2000));
    }
}

// The area lays its bars out itself when one comes or goes; the viewport follows.
TEST(ScrollViewTest, BarsComeAndGoWithTheContent)
{
    // The two flags give the bars expected after the second size; the first size only sets the
    // starting point.
    struct CSizeCase {
        const char* m_name;
        QSize m_first;
        QSize m_second;
        bool m_bHorizontal;
        bool m_bVertical;
    };
    const CSizeCase cases[] = {
        {"content grows taller than the client", QSize(100, 100), QSize(100, 5000), false, true},
        {"content grows wider than the client", QSize(100, 100), QSize(5000, 100), true, false},
        {"tall content shrinks to fit", QSize(100, 5000), QSize(100, 100), false, false},
        {"wide and tall content", QSize(100, 100), QSize(5000, 5000), true, true},
        {"no content at all", QSize(5000, 5000), QSize(0, 0), false, false},
    };
    for (const CSizeCase& test : cases) {
        SCOPED_TRACE(test.m_name);
        CScrollView view;
        view.resize(300, 400);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const QSize step(10, 10);
        view.SetScrollSizes(test.m_first, step, step);
        // Handling events here settles the bars for the first size. Without it both sizes could
        // merge into one layout, and no bar would be seen to come or go.
        QApplication::processEvents();
        view.SetScrollSizes(test.m_second, step, step);
        QApplication::processEvents();
        EXPECT_EQ(view.horizontalScrollBar()->isVisible(), test.m_bHorizontal);
        EXPECT_EQ(view.verticalScrollBar()->isVisible(), test.m_bVertical);
        // The viewport gives way to each shown bar, and the ranges are taken from it.
        const QSize client = view.GetClientSize();
        // The checks cross over: a vertical bar takes width from the viewport, a horizontal one
        // takes height.
        EXPECT_EQ(client.width() < view.contentsRect().width(), test.m_bVertical);
        EXPECT_EQ(client.height() < view.contentsRect().height(), test.m_bHorizontal);
        // Content 5000 high in a client 380 high would give a maximum of 4620; content 100 high
        // gives a negative difference, held at 0.
        EXPECT_EQ(view.verticalScrollBar()->maximum(),
                  std::max(0, test.m_second.height() - client.height()));
        EXPECT_EQ(view.horizontalScrollBar()->maximum(),
                  std::max(0, test.m_second.width() - client.width()));
    }
}

} // namespace
