// The main window opens titled "Kob3" and closes cleanly.
#include "shell/CMainFrame.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(MainFrameTest, OpensTitledKob3AndCloses)
{
    CMainFrame frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, 5000));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Kob3"));
    EXPECT_TRUE(frame.close());
    QApplication::processEvents();
    EXPECT_FALSE(frame.isVisible());
}

} // namespace
