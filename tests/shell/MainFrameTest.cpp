// The kob3 main window: an MDI frame that opens a terminal in a child frame, with the
// commands that follow the terminal's state.
#include "shell/CTheApp.h"

#include "platform/framework/CAppTimer.h"
#include "platform/framework/CMDIChildWnd.h"
#include "platform/framework/CStatusBar.h"
#include "resources/ResourceIds.h"
#include "shell/CMainFrame.h"
#include "shell/CTermCountView.h"
#include "terminal/CTermDoc.h"
#include "tests/support/CTempDir.h"

#include <QMdiArea>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace ResourceIds;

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
    auto* view = qobject_cast<CTermCountView*>(child->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(child->windowTitle(), QStringLiteral("Kob1"));
    EXPECT_EQ(frame->GetCurrentMenuId(), kTermResource);
    EXPECT_EQ(frame->menuBar()->actions().size(), 7);
    EXPECT_EQ(frame->findChildren<QToolBar*>().size(), 3);
    EXPECT_EQ(frame->GetStatusBar()->GetCount(), 8);

    // Clear Window follows the store: disabled while empty, enabled after typing.
    EXPECT_FALSE(frame->QueryCommandState(kCmdClearWindow).IsEnabled());
    QTest::keyClicks(view, QStringLiteral("AT"));
    QTest::keyClick(view, Qt::Key_Return);
    CTermDoc* document = view->GetDocument();
    EXPECT_EQ(document->GetUnitCount(), 3u);
    EXPECT_EQ(view->GetText(), QStringLiteral("Bytes: 3  Lines: 2"));
    EXPECT_TRUE(frame->QueryCommandState(kCmdClearWindow).IsEnabled());
    EXPECT_TRUE(frame->ExecuteCommand(kCmdClearWindow));
    EXPECT_EQ(document->GetUnitCount(), 0u);
    EXPECT_FALSE(frame->ExecuteCommand(kCmdClearWindow));
    EXPECT_FALSE(document->IsModified());

    // New is not handled anywhere, so it stays disabled; the terminal button opens another.
    EXPECT_FALSE(frame->QueryCommandState(kCmdFileNew).IsEnabled());
    EXPECT_TRUE(frame->ExecuteCommand(kCmdNewTerminal));
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 2);

    // A terminal log file opens in a terminal of its own.
    CTempDir dir;
    const std::string path = dir.File("trace.kob");
    std::ofstream(path, std::ios::binary) << ";KOB, Version=1, Size=00000002\r\nO\1K\1";
    auto* loaded = static_cast<CTermDoc*>(app.OpenDocumentFile(path));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsLoadedFromFile());
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 3);
    EXPECT_EQ(frame->GetActiveView(), loaded->GetViews().front());
    EXPECT_EQ(static_cast<CTermCountView*>(loaded->GetViews().front())->GetText(),
              QStringLiteral("Bytes: 2  Lines: 1"));

    // The open terminals are the application timer's targets.
    EXPECT_EQ(CAppTimer::Instance().Deliver(kCmdAppTimer), 3u);

    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(frame->MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(CAppTimer::Instance().Deliver(kCmdAppTimer), 0u);
    EXPECT_EQ(app.ExitInstance(), 0);
}

} // namespace
