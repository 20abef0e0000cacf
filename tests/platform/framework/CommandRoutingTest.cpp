// Command routing, update handlers at idle and on the kick request, and the rule that a
// disabled command runs from no source.
#include "tests/platform/framework/FrameworkFixture.h"

#include "platform/framework/CCmdUI.h"
#include "platform/framework/CMDIChildWnd.h"
#include "platform/framework/CMessageEvent.h"
#include "platform/framework/CStatusBar.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

constexpr unsigned kClearWindow = 50025; // Del in the terminal's accelerator table
constexpr unsigned kSendString2 = 32779; // F2 in the main frame's table

std::vector<QAction*> ActionsOf(const QWidget& frame, unsigned id)
{
    std::vector<QAction*> actions;
    for (QAction* action : frame.findChildren<QAction*>())
        if (action->data().toUInt() == id)
            actions.push_back(action);
    return actions;
}

class CommandRoutingTest : public FrameworkTest {
protected:
    CommandRoutingTest()
    {
        m_doc = OpenNew(AddTemplate());
        m_view = ViewOf(m_doc);
        m_child = m_view->GetParentFrame();
        m_frame->MdiArea()->setActiveSubWindow(m_child);
    }

    // The clear command, handled by the document and enabled by its flag.
    void MapClearOnDocument()
    {
        m_doc->MapCommand(kClearWindow, [this] { ++m_runs; });
        m_doc->MapUpdate(kClearWindow, [this](CCmdUI& ui) { ui.Enable(m_bClearEnabled); });
    }

    CRecordingDoc* m_doc = nullptr;
    CRecordingView* m_view = nullptr;
    CMDIChildWnd* m_child = nullptr;
    bool m_bClearEnabled = false;
    int m_runs = 0;
};

TEST_F(CommandRoutingTest, TheFirstTargetOnTheRouteWithAHandlerTakesTheCommand)
{
    std::vector<CCmdTarget*> route = {m_view, m_doc, m_child, m_frame.get(), &m_app};
    const char* names[] = {"view", "document", "child frame", "main frame", "application"};
    std::string reached;
    // Command 1000 + k is handled by target k and by every target after it on the route.
    for (std::size_t k = 0; k < route.size(); ++k)
        for (std::size_t t = k; t < route.size(); ++t)
            route[t]->MapCommand(1000 + static_cast<unsigned>(k),
                                 [&reached, name = names[t]] { reached = name; });
    for (std::size_t k = 0; k < route.size(); ++k) {
        SCOPED_TRACE(names[k]);
        reached.clear();
        EXPECT_TRUE(m_frame->ExecuteCommand(1000 + static_cast<unsigned>(k)));
        EXPECT_EQ(reached, names[k]);
    }
    // Nobody handles it: disabled, and not carried out.
    EXPECT_FALSE(m_frame->QueryCommandState(1999).IsEnabled());
    EXPECT_FALSE(m_frame->ExecuteCommand(1999));
}

TEST_F(CommandRoutingTest, UpdateHandlersFollowTheRouteAndCanSetCheckAndText)
{
    m_app.MapCommand(2000, [] {});
    m_app.MapUpdate(2000, [](CCmdUI& ui) { ui.SetText("from the application"); });
    m_view->MapUpdate(2000, [](CCmdUI& ui) {
        ui.SetCheck(1);
        ui.SetText("from the view");
    });
    const CCmdUI state = m_frame->QueryCommandState(2000);
    EXPECT_TRUE(state.IsEnabled()); // the view did not say; the application has a handler
    EXPECT_EQ(state.GetCheck(), 1);
    EXPECT_EQ(state.GetText(), "from the view");
}

TEST_F(CommandRoutingTest, MenuItemsFollowTheUpdateHandlerAtIdleAndOnTheKickRequest)
{
    MapClearOnDocument();
    const auto actions = ActionsOf(*m_frame, kClearWindow);
    ASSERT_FALSE(actions.empty());
    RunUntilIdle();
    for (QAction* action : actions)
        EXPECT_FALSE(action->isEnabled());

    m_bClearEnabled = true;
    RunUntilIdle();
    for (QAction* action : actions)
        EXPECT_TRUE(action->isEnabled());

    // The kick request refreshes at once, without waiting for the loop to go idle.
    m_bClearEnabled = false;
    m_app.PostToMainWindow(kWmKickIdle);
    QCoreApplication::sendPostedEvents(m_frame.get(), CMessageEvent::EventType());
    for (QAction* action : actions)
        EXPECT_FALSE(action->isEnabled());
}

// While events keep coming the loop hardly goes idle for long: the states still follow, at
// the latest one interval after the last refresh.
TEST_F(CommandRoutingTest, UnderAStreamOfEventsTheStatesFollowWithinTheInterval)
{
    MapClearOnDocument();
    const auto actions = ActionsOf(*m_frame, kClearWindow);
    ASSERT_FALSE(actions.empty());
    RunUntilIdle();
    QTimer stream;
    stream.start(1);
    m_bClearEnabled = true;
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (actions.front()->isEnabled() || waited.elapsed() > 5000)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    EXPECT_TRUE(actions.front()->isEnabled());
}

TEST_F(CommandRoutingTest, ADisabledCommandRunsFromNoSource)
{
    MapClearOnDocument();
    QToolBar* bar = m_frame->CreateToolBar(1, 15059, std::vector<unsigned>{kClearWindow});
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(bar->actions().front()));
    ASSERT_NE(button, nullptr);
    const auto menuActions = ActionsOf(*m_frame, kClearWindow);

    // Enabled at the last idle pass, disabled since: the shown state is stale.
    m_bClearEnabled = true;
    RunUntilIdle();
    ASSERT_TRUE(button->isEnabled());
    m_bClearEnabled = false;

    QTest::keyClick(m_view, Qt::Key_Delete);
    m_app.PostToMainWindow(kWmCommand, kClearWindow); // as a view posts a command
    QCoreApplication::sendPostedEvents();
    button->click();
    for (QAction* action : menuActions)
        action->trigger();
    EXPECT_EQ(m_runs, 0);

    m_bClearEnabled = true;
    QTest::keyClick(m_view, Qt::Key_Delete);
    EXPECT_TRUE(WaitUntil([this] { return m_runs == 1; }));
    button->click();
    EXPECT_EQ(m_runs, 2);
}

TEST_F(CommandRoutingTest, TheTerminalTableIsTriedFirstThenTheMainFrameTable)
{
    int sent = 0;
    m_view->MapCommand(kSendString2, [&sent] { ++sent; });
    m_bClearEnabled = true;
    MapClearOnDocument();

    QTest::keyClick(m_view, Qt::Key_F2); // only in the main frame's table
    QTest::keyClick(m_view, Qt::Key_Delete);
    EXPECT_TRUE(WaitUntil([&] { return sent == 1 && m_runs == 1; }));

    // Without a terminal only the main frame's table applies.
    m_doc->OnCloseDocument();
    QTest::keyClick(m_frame->MdiArea(), Qt::Key_Delete);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(m_runs, 1);
}

TEST_F(CommandRoutingTest, TheMenuSwitchesWithTheActiveChild)
{
    EXPECT_EQ(m_frame->GetCurrentMenuId(), 11006u);
    m_doc->OnCloseDocument();
    RunUntilIdle();
    EXPECT_EQ(m_frame->GetCurrentMenuId(), 128u);
}

TEST_F(CommandRoutingTest, StatusPanesShowTextAndColourOfTheirUpdateHandler)
{
    const unsigned panes[] = {0, 59155};
    CStatusBar* bar = m_frame->CreateStatusBar(panes);
    m_view->MapUpdate(59155, [](CCmdUI& ui) {
        ui.SetText(" Rts/Cts !!!");
        ui.SetTextColor(0x0000FF);
    });
    m_frame->UpdateCommandStates();
    EXPECT_EQ(bar->GetPaneText(1), QStringLiteral(" Rts/Cts !!!"));
    EXPECT_EQ(bar->GetPaneTextColor(1), 0x0000FFu);
    EXPECT_EQ(bar->GetPaneText(0), QStringLiteral("Ready"));

    // Without a terminal nobody fills the pane.
    m_doc->OnCloseDocument();
    m_frame->UpdateCommandStates();
    EXPECT_EQ(bar->GetPaneText(1), QString());
}

} // namespace
