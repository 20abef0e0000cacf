// The kob3 main window: an MDI frame that opens a terminal in a child frame, with the
// commands that follow the terminal's state.
#include "shell/CTheApp.h"

#include "platform/framework/CAppTimer.h"
#include "platform/framework/CMDIChildWnd.h"
#include "platform/framework/CStatusBar.h"
#include "platform/settings/SettingsPaths.h"
#include "resources/ResourceIds.h"
#include "shell/CMainFrame.h"
#include "terminal/CTermDoc.h"
#include "views/CHexView.h"
#include "views/CTermView.h"
#include "tests/shell/LoopbackPreset.h"
#include "tests/support/CTempDir.h"

#include <QMdiArea>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace ResourceIds;

// One run through the main window's life: start, the first terminal, recorded data, a replaced
// terminal, a loaded log, and closing. The steps build on each other; the two child frames after
// the log opens are the replaced terminal and the loaded one.
TEST(MainFrameTest, StartsWithOneTerminalInAChildFrameAndItsMenu)
{
    // Must come before InitInstance, which opens the first terminal with the port from these
    // settings.
    PresetLoopbackPort();
    CTheApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 5000));
    EXPECT_EQ(frame->windowTitle().left(4), QStringLiteral("Kob3"));

    const auto children = frame->MdiArea()->subWindowList();
    ASSERT_EQ(children.size(), 1);
    auto* child = qobject_cast<CMDIChildWnd*>(children.front());
    ASSERT_NE(child, nullptr);
    // The terminal view above the hex view of the same document; the terminal view is active.
    auto* view = qobject_cast<CTermView*>(child->GetActiveView());
    ASSERT_NE(view, nullptr);
    CTermDoc* document = view->GetDocument();
    ASSERT_EQ(document->GetViews().size(), 2u);
    auto* hexView = qobject_cast<CHexView*>(document->GetViews().back());
    ASSERT_NE(hexView, nullptr);
    EXPECT_EQ(hexView->GetParentFrame(), child);
    // Both origins are mapped into the child frame, as positions in different parents could not be
    // compared; the smaller y is the higher view.
    EXPECT_LT(view->mapTo(child, QPoint(0, 0)).y(), hexView->mapTo(child, QPoint(0, 0)).y());
    EXPECT_EQ(child->windowTitle(), QStringLiteral("Kob1"));
    EXPECT_EQ(frame->GetCurrentMenuId(), kTermResource);
    EXPECT_EQ(frame->menuBar()->actions().size(), 8);
    EXPECT_EQ(frame->findChildren<QToolBar*>().size(), 3);
    EXPECT_EQ(frame->GetStatusBar()->GetCount(), 9)
        << "the prompt, seven terminal panes, the traffic";

    // Both views show what the document records.
    document->RecordTx(reinterpret_cast<const unsigned char*>("AT\r"), 3);
    // Three recorded characters give four on screen, because the carriage return 0x0D is shown as
    // ^M (0x0D + 0x40 = 0x4D, the letter M).
    QString text;
    view->GetLineText(CTermBaseView::kMaskBoth, 3, 0, text);
    EXPECT_EQ(text, QStringLiteral("AT^M"));
    hexView->GetLineText(CTermBaseView::kMaskBoth, 3, 0, text);
    // Ten blanks and the eight characters of "41 54 0D" make the 18 compared here.
    EXPECT_EQ(text.left(18), QStringLiteral("          41 54 0D"));
    EXPECT_EQ(hexView->GetRowCount(), 1u);
    EXPECT_FALSE(document->IsModified());

    // New is not handled anywhere, so it stays disabled; the terminal button replaces the
    // active terminal with a new one.
    EXPECT_FALSE(frame->QueryCommandState(kCmdFileNew).IsEnabled());
    EXPECT_TRUE(frame->ExecuteCommand(kCmdNewTerminal));
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);

    // A terminal log file opens in a terminal of its own.
    CTempDir dir;
    const std::string path = dir.File("trace.kob");
    // The size in the header is the number of units and not of bytes: two units follow, each a
    // character and a byte 1. The temporary stream closes at the end of the statement, so the file
    // is complete before it is opened.
    std::ofstream(path, std::ios::binary) << ";KOB, Version=1, Size=00000002\r\nO\1K\1";
    auto* loaded = static_cast<CTermDoc*>(app.OpenDocumentFile(path));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsLoadedFromFile());
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 2);
    // The terminal view is the first of the document's views and the hex view the last, as in the
    // first child frame.
    EXPECT_EQ(frame->GetActiveView(), loaded->GetViews().front());
    EXPECT_EQ(static_cast<CHexView*>(loaded->GetViews().back())->GetRowCount(), 1u);

    // The open terminals are the application timer's targets.
    EXPECT_EQ(CAppTimer::Instance().Deliver(kCmdAppTimer), 2u);

    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(frame->MdiArea()->subWindowList().isEmpty());
    // Closing the frame must also take the terminals off the timer's list; a target left behind
    // would be counted here.
    EXPECT_EQ(CAppTimer::Instance().Deliver(kCmdAppTimer), 0u);
    EXPECT_EQ(app.ExitInstance(), 0);
}

TEST(MainFrameTest, ALookSwitchLeavesTheTerminalViewActive)
{
    PresetLoopbackPort();
    CTheApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.GetMainFrame();
    // The focus moves only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 5000));
    // Two different looks in turn, so at least one is a real change, whatever look the application
    // started with.
    for (const unsigned look : {kCmdLookXp, kCmdLook2003}) {
        SCOPED_TRACE(look);
        ASSERT_TRUE(frame->ExecuteCommand(look));
        // Lets what the switch has posted run first, since a late focus change could still move
        // the active view.
        QCoreApplication::processEvents();
        // The cast gives null for no active view as well as for a view of another type, so both
        // fail here.
        EXPECT_NE(qobject_cast<CTermView*>(frame->GetActiveView()), nullptr);
        EXPECT_TRUE(frame->QueryCommandState(kCmdPortOptions).IsEnabled());
    }
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(app.ExitInstance(), 0);
}

TEST(MainFrameTest, AChildShownAtAStoredNormalPlaceHasItsUpperViewActive)
{
    PresetLoopbackPort();
    CSettingsStore& settings = UserSettings();
    // The position has to be stored before the child frame that uses it is created.
    ASSERT_TRUE(settings.WriteString("Settings", "TermWindowPos", "0,1,-1,-1,-1,-1,10,20,400,300"));
    CTempDir dir;
    const std::string path = dir.File("trace.kob");
    std::ofstream(path, std::ios::binary) << ";KOB, Version=1, Size=00000002\r\nO\1K\1";
    {
        // The block destroys the application before the section is deleted, so nothing it stores
        // on its way out is left for later tests.
        CTheApp app;
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* frame = app.GetMainFrame();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 5000));
        CDocument* loaded = app.OpenDocumentFile(path);
        ASSERT_NE(loaded, nullptr);
        // A precondition of the case: with a maximized child the stored normal place would not be
        // tested.
        ASSERT_FALSE(frame->MDIGetActive()->isMaximized());
        EXPECT_EQ(frame->GetActiveView(), loaded->GetViews().front());
        EXPECT_TRUE(frame->close());
        EXPECT_EQ(app.ExitInstance(), 0);
    }
    settings.DeleteSection("Settings");
}

} // namespace
