// The kob3 main window: an MDI frame that opens a terminal in a child frame, with the
// commands that follow the terminal's state.
#include "shell/CTheApp.h"

#include "platform/framework/CMDIChildWnd.h"
#include "platform/framework/CStatusBar.h"
#include "shell/CAppTimer.h"
#include "shell/CCountDoc.h"
#include "shell/CCountView.h"
#include "shell/CMainFrame.h"

#include <QMdiArea>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

constexpr unsigned kClearWindow = 50025;

TEST(MainFrameTest, StartsWithOneTerminalInAChildFrameAndItsMenu)
{
    CTheApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 5000));
    EXPECT_EQ(frame->windowTitle().left(4), QStringLiteral("Kob3"));

    const auto children = frame->MdiArea()->subWindowList();
    ASSERT_EQ(children.size(), 1);
    auto* child = qobject_cast<CMDIChildWnd*>(children.front());
    ASSERT_NE(child, nullptr);
    auto* view = qobject_cast<CCountView*>(child->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(child->windowTitle(), QStringLiteral("Kob1"));
    EXPECT_EQ(frame->GetCurrentMenuId(), 11006u);
    EXPECT_EQ(frame->menuBar()->actions().size(), 7);
    EXPECT_EQ(frame->findChildren<QToolBar*>().size(), 3);
    EXPECT_EQ(frame->GetStatusBar()->GetCount(), 8);

    // Clear Window follows the count: disabled while empty, enabled after typing.
    EXPECT_FALSE(frame->QueryCommandState(kClearWindow).IsEnabled());
    QTest::keyClicks(view, QStringLiteral("AT"));
    EXPECT_EQ(view->GetDocument()->GetCount(), 2u);
    EXPECT_EQ(view->GetText(), QStringLiteral("2 characters typed"));
    EXPECT_TRUE(frame->QueryCommandState(kClearWindow).IsEnabled());
    EXPECT_TRUE(frame->ExecuteCommand(kClearWindow));
    EXPECT_EQ(view->GetDocument()->GetCount(), 0u);
    EXPECT_FALSE(frame->ExecuteCommand(kClearWindow));

    // New is not handled anywhere, so it stays disabled; the terminal button opens another.
    EXPECT_FALSE(frame->QueryCommandState(57600).IsEnabled());
    EXPECT_TRUE(frame->ExecuteCommand(32806));
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 2);

    // The open terminals are the application timer's targets.
    EXPECT_EQ(CAppTimer::Instance().Deliver(32810), 2u);

    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(frame->MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(CAppTimer::Instance().Deliver(32810), 0u);
    EXPECT_EQ(app.ExitInstance(), 0);
}

} // namespace
