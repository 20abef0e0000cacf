// The frames' layout across runs: first-run defaults, everything the user changes coming back
// at the next start, and damaged settings falling back to the defaults.
#include "shell/CTheApp.h"

#include "platform/framework/CStatusBar.h"
#include "platform/settings/SettingsPaths.h"
#include "resources/ResourceIds.h"
#include "shell/CMainFrame.h"
#include "shell/CSpyWnd.h"
#include "tests/shell/LoopbackPreset.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <set>

namespace {

using namespace ResourceIds;

// Runs the whole application one or more times within a test and checks that the layout left by
// one run is what the next one shows. The runs are linked only through UserSettings(): closing the
// frame and exiting stores the layout, and the next CTheApp reads it while starting. A run
// therefore goes through Start and CloseAndExit in its own scope, and a test that needs particular
// stored values writes them before Start. The settings sections are wiped before and after a test,
// so no layout passes from one test to another.
class FrameLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clearing comes first, so that it cannot wipe anything the preset stores in these
        // sections.
        Forget();
        PresetLoopbackPort();
    }
    void TearDown() override { Forget(); }

    static void Forget()
    {
        CSettingsStore& settings = UserSettings();
        for (const char* section : {"Settings", "TermView", "SpyView"})
            settings.DeleteSection(section);
        ASSERT_TRUE(settings.Flush());
    }

    // Gives null for no child as well as for several, so a caller's null check also checks that
    // exactly one window is open.
    static QMdiSubWindow* OnlyChild(const CTheApp& app)
    {
        const auto children = app.GetMainFrame()->MdiArea()->subWindowList();
        return children.size() == 1 ? children.front() : nullptr;
    }

    static QToolBar* ToolsBar(const CMainFrame& frame)
    {
        return frame.findChild<QToolBar*>(QStringLiteral("ToolBar%1").arg(kToolsBar));
    }

    // Waits up to five seconds for the window to be exposed, so that sizes and positions are read
    // from a frame that is really on screen.
    static void Start(CTheApp& app)
    {
        ASSERT_TRUE(app.InitInstance());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.GetMainFrame(), 5000));
    }

    // The frame closes while the application is still up, and ExitInstance follows; the stored
    // settings are read only after both.
    static void CloseAndExit(CTheApp& app)
    {
        EXPECT_TRUE(app.GetMainFrame()->close());
        EXPECT_EQ(app.ExitInstance(), 0);
    }

    static void ExpectDefaults(const CTheApp& app)
    {
        const CMainFrame& frame = *app.GetMainFrame();
        EXPECT_FALSE(frame.isMaximized());
        EXPECT_EQ(frame.GetLook(), CMainFrame::kLook2003);
        EXPECT_TRUE(frame.IsStringBarWanted());
        EXPECT_FALSE(frame.GetStatusBar()->isHidden());
        for (const QToolBar* bar : frame.findChildren<QToolBar*>())
            EXPECT_EQ(frame.toolBarArea(const_cast<QToolBar*>(bar)), Qt::TopToolBarArea);
        QMdiSubWindow* child = OnlyChild(app);
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(child->isMaximized());
    }
};

TEST_F(FrameLayoutTest, AFirstRunHasTheDefaultLayout)
{
    CTheApp app;
    Start(app);
    ExpectDefaults(app);
    // Both reads below fall back to 0, so heights that were never stored fail the comparison as 0
    // > 0.
    CloseAndExit(app);
    // The heights stored at close are what the splitter had, from 300 over 100.
    EXPECT_GT(UserSettings().GetInt("TermView", "TextView", 0),
              UserSettings().GetInt("TermView", "HexView", 0));
}

TEST_F(FrameLayoutTest, WhatTheUserChangesComesBackAtTheNextStart)
{
    // Shared by the runs: the first puts the spy window here, and the second expects it, and then
    // the terminal replacing it, at the same place.
    const QRect spyPlace(10, 20, 300, 200);
    {
        CTheApp app;
        Start(app);
        CMainFrame* frame = app.GetMainFrame();
        frame->resize(700, 500);
        frame->addToolBar(Qt::LeftToolBarArea, ToolsBar(*frame));
        // These commands toggle. The first run starts with both bars on, so one call each turns
        // them off.
        ASSERT_TRUE(frame->ExecuteCommand(kCmdViewStatusBar));
        ASSERT_TRUE(frame->ExecuteCommand(kCmdViewStringBar));
        ASSERT_TRUE(frame->ExecuteCommand(kCmdLookXp));
        ASSERT_TRUE(frame->ExecuteCommand(kCmdNewSpyWindow));
        // The spy window has replaced the terminal of the start; with both open, this would be
        // null.
        QMdiSubWindow* spy = OnlyChild(app);
        ASSERT_NE(qobject_cast<CSpyWnd*>(spy), nullptr);
        // Leaves the maximized state first, so that the geometry set next is that of a normal
        // window.
        spy->showNormal();
        spy->setGeometry(spyPlace);
        auto* splitter = spy->findChild<QSplitter*>();
        ASSERT_NE(splitter, nullptr);
        const QList<int> sizes = splitter->sizes();
        // Keeps the sum of the two panes, so the splitter has nothing to redistribute and the
        // lower one gets exactly 90: 300 and 100 become 310 and 90.
        splitter->setSizes({sizes[0] + sizes[1] - 90, 90});
        CloseAndExit(app);
    }
    // The spy window's heights have a section of their own, apart from TermView.
    EXPECT_EQ(UserSettings().GetInt("SpyView", "HexView", 0), 90);
    {
        CTheApp app;
        Start(app);
        CMainFrame* frame = app.GetMainFrame();
        EXPECT_EQ(frame->size(), QSize(700, 500));
        EXPECT_EQ(frame->toolBarArea(ToolsBar(*frame)), Qt::LeftToolBarArea);
        EXPECT_TRUE(frame->GetStatusBar()->isHidden());
        EXPECT_FALSE(frame->IsStringBarWanted());
        EXPECT_EQ(frame->GetLook(), CMainFrame::kLookXp);
        EXPECT_EQ(frame->QueryCommandState(kCmdLookXp).GetCheck(), 1);
        EXPECT_EQ(frame->QueryCommandState(kCmdLook2003).GetCheck(), 0);
        QMdiSubWindow* spy = OnlyChild(app);
        ASSERT_NE(qobject_cast<CSpyWnd*>(spy), nullptr);
        EXPECT_FALSE(spy->isMaximized());
        EXPECT_EQ(spy->geometry(), spyPlace);
        // The terminal that follows takes the spy frame's place.
        ASSERT_TRUE(frame->ExecuteCommand(kCmdNewTerminal));
        QMdiSubWindow* terminal = OnlyChild(app);
        ASSERT_NE(terminal, nullptr);
        EXPECT_EQ(qobject_cast<CSpyWnd*>(terminal), nullptr);
        EXPECT_EQ(terminal->geometry(), spyPlace);
        // Maximized only now, after the checks of the normal size, and left to the third run to
        // find.
        frame->showMaximized();
        CloseAndExit(app);
    }
    {
        CTheApp app;
        Start(app);
        EXPECT_TRUE(app.GetMainFrame()->isMaximized());
        CloseAndExit(app);
    }
}

TEST_F(FrameLayoutTest, StringBarChoiceInSpyModeChangesOnlyTheChoice)
{
    CTheApp app;
    Start(app);
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(frame->ExecuteCommand(kCmdNewSpyWindow));
    // Wanted is the stored choice, shown is what is on screen. A spy window hides the bar without
    // touching the choice, and the menu check follows what is shown.
    EXPECT_FALSE(frame->IsStringBarShown());
    EXPECT_EQ(frame->QueryCommandState(kCmdViewStringBar).GetCheck(), 0);
    // Two toggles take the choice from on to off and back to on, while the bar stays hidden
    // throughout.
    ASSERT_TRUE(frame->ExecuteCommand(kCmdViewStringBar));
    ASSERT_TRUE(frame->ExecuteCommand(kCmdViewStringBar));
    EXPECT_TRUE(frame->IsStringBarWanted());
    EXPECT_FALSE(frame->IsStringBarShown());
    ASSERT_TRUE(frame->ExecuteCommand(kCmdNewTerminal));
    EXPECT_TRUE(frame->IsStringBarShown());
    EXPECT_EQ(frame->QueryCommandState(kCmdViewStringBar).GetCheck(), 1);
    CloseAndExit(app);
}

TEST_F(FrameLayoutTest, TheWindowMenuListsTheChildrenAndTheTilingsDiffer)
{
    CTheApp app;
    Start(app);
    CMainFrame* frame = app.GetMainFrame();
    // With the terminal of the start, the two new windows make three. subWindowList() gives them
    // in creation order, which the index comparisons below rely on.
    ASSERT_TRUE(frame->ExecuteCommand(kCmdWindowNew));
    ASSERT_TRUE(frame->ExecuteCommand(kCmdWindowNew));
    const auto children = frame->MdiArea()->subWindowList();
    ASSERT_EQ(children.size(), 3);
    const QSize area = frame->MdiArea()->viewport()->size();

    // The Window menu lists the three after its items, the active one checked.
    QMenu* windowMenu = nullptr;
    for (QAction* popup : frame->menuBar()->actions())
        if (popup->menu() && popup->text() == QStringLiteral("&Window"))
            windowMenu = popup->menu();
    ASSERT_NE(windowMenu, nullptr);
    const auto listed = [&] {
        // Emitting the signal makes the menu refresh its window entries without popping up. The
        // entries are the checkable actions, and they are collected again after the active window
        // changes.
        emit windowMenu->aboutToShow();
        QList<QAction*> items;
        for (QAction* action : windowMenu->actions())
            if (action->isCheckable())
                items.push_back(action);
        return items;
    };
    auto items = listed();
    ASSERT_EQ(items.size(), 3);
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(items[index]->isChecked(),
                  children[index] == frame->MdiArea()->activeSubWindow());
    EXPECT_TRUE(items[1]->text().contains(children[1]->windowTitle()));
    items[1]->trigger();
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), children[1]);
    items = listed();
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[1]->isChecked());

    // Rows: all children start at the left edge with the full width, and three distinct tops show
    // that no two share a row.
    ASSERT_TRUE(frame->ExecuteCommand(kCmdWindowTileHorz));
    std::set<int> tops;
    for (const QMdiSubWindow* child : children) {
        EXPECT_EQ(child->x(), 0);
        EXPECT_EQ(child->width(), area.width());
        tops.insert(child->y());
    }
    EXPECT_EQ(tops.size(), 3u);

    // Columns: the same check turned round, with the full height and three distinct left edges.
    ASSERT_TRUE(frame->ExecuteCommand(kCmdWindowTileVert));
    std::set<int> lefts;
    for (const QMdiSubWindow* child : children) {
        EXPECT_EQ(child->y(), 0);
        EXPECT_EQ(child->height(), area.height());
        lefts.insert(child->x());
    }
    EXPECT_EQ(lefts.size(), 3u);

    children[0]->showMinimized();
    children[1]->showMinimized();
    ASSERT_TRUE(frame->ExecuteCommand(kCmdWindowArrange));
    // QRect::bottom() is the last row inside the rectangle, hence the minus one: in an area 400
    // high, a minimized window on the lower edge has its bottom at 399.
    for (const QMdiSubWindow* child : {children[0], children[1]})
        EXPECT_EQ(child->geometry().bottom(), area.height() - 1);
    EXPECT_NE(children[0]->x(), children[1]->x());
    CloseAndExit(app);
}

TEST_F(FrameLayoutTest, DamagedSettingsGiveTheDefaults)
{
    CSettingsStore& settings = UserSettings();
    // Each value is damaged in its own way: text that is no layout, a placement with a letter
    // among its numbers, and a well-formed one whose rectangle from 10,20 to 10,20 is empty. The
    // look must fall back to kLook2003, and the run must also start and close with a negative and
    // a huge pane height.
    ASSERT_TRUE(settings.WriteString("Settings", "BarState", "not a layout at all"));
    ASSERT_TRUE(settings.WriteString("Settings", "WindowPos", "0,1,x,-1,-1,-1,10,20,800,600"));
    ASSERT_TRUE(settings.WriteString("Settings", "TermWindowPos", "0,1,-1,-1,-1,-1,10,20,10,20"));
    ASSERT_TRUE(settings.WriteInt("Settings", "Look", 12345));
    ASSERT_TRUE(settings.WriteInt("TermView", "TextView", -300));
    ASSERT_TRUE(settings.WriteInt("TermView", "HexView", 2000000000));
    {
        CTheApp app;
        Start(app);
        ExpectDefaults(app);
        CloseAndExit(app);
    }
    // A placement off every screen comes back onto one.
    ASSERT_TRUE(
        settings.WriteString("Settings", "WindowPos", "0,1,-1,-1,-1,-1,90000,90000,90700,90500"));
    {
        CTheApp app;
        Start(app);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(screen.intersects(app.GetMainFrame()->geometry()));
        // The last four numbers are left, top, right and bottom, so the size is 90700 - 90000 by
        // 90500 - 90000, or 700 by 500. It survives the move, cut down only where the screen is
        // smaller.
        EXPECT_EQ(app.GetMainFrame()->size(), QSize(700, 500).boundedTo(screen.size()));
        CloseAndExit(app);
    }
    // A layout of another version is passed over as well.
    CMainFrame other;
    ASSERT_TRUE(other.Create());
    std::string state = other.SaveBarState();
    // The unchanged state must be accepted first; otherwise the refusal below could have another
    // cause.
    EXPECT_TRUE(other.RestoreBarState(state));
    // Swaps one character for a different one whatever it was, and keeps the length.
    state[8] = state[8] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(other.RestoreBarState(state));
}

} // namespace
