// Send Break and the traffic pane of the running program's terminal, whose port is a
// pseudo-terminal named COM5 behind the fake serial device (which records the break).
#include "tests/shell/RunningTerminalFixture.h"

#include "platform/framework/CStatusBar.h"
#include "platform/settings/SettingsPaths.h"
#include "portdialogs/CPortManGui.h"
#include "portlib/CPortList.h"
#include "resources/ResourceIds.h"
#include "shell/CMainFrame.h"
#include "terminal/CTermDoc.h"
#include "tests/support/CFakeSerialDevice.h"
#include "tests/support/CPtyPair.h"
#include "tests/support/GuiWait.h"
#include "views/CFindBar.h"
#include "views/CTermView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ResourceIds;

// Drives the frame through command ids and through key events sent to the view, then checks the
// effect at the far end: the breaks the fake line recorded, the document's byte and unit counts,
// or the text of a pane. Received data comes in by writing to the master side of the
// pseudo-terminal. Effects that need time or the event loop are awaited with WaitUntil, while
// command states are queried at once.
class TermExtrasTest : public RunningTerminalTest {
protected:
    // Updates the command states first, so that the text read shows the counters of this moment
    // and not those of an earlier update.
    QString TrafficPane()
    {
        m_frame->UpdateCommandStates();
        return Pane(kPaneTraffic);
    }
    bool IsEnabled(unsigned id) { return m_frame->QueryCommandState(id).IsEnabled(); }
};

TEST_F(TermExtrasTest, SendBreakHoldsTheLineForItsLengthAndWaitsForNobody)
{
    ASSERT_TRUE(IsEnabled(kCmdSendBreak));
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdSendBreak));
    // Asked right after the command returns: had it waited for the break to end, the command would
    // be enabled again and the history would hold two entries.
    EXPECT_FALSE(IsEnabled(kCmdSendBreak)) << "one break at a time";
    ASSERT_EQ(m_fake.State().BreakHistory().size(), 1u) << "on at once, off later";

    ASSERT_TRUE(WaitUntil([&] { return m_fake.State().BreakHistory().size() == 2; }));
    const std::vector<CFakeLineState::CBreakChange> history = m_fake.State().BreakHistory();
    EXPECT_TRUE(history[0].on);
    EXPECT_FALSE(history[1].on);
    // Only the shortest length is checked, as a busy machine may end the break late.
    EXPECT_GE(history[1].at - history[0].at, std::chrono::milliseconds(250));
    EXPECT_TRUE(IsEnabled(kCmdSendBreak));

    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdOfflineMode));
    EXPECT_FALSE(IsEnabled(kCmdSendBreak)) << "off line";
}

TEST_F(TermExtrasTest, CtrlBreakSendsABreakWhetherQtNamesTheKeyOrNot)
{
    // As Pause with Ctrl, through the accelerator; as the bare Break keysym, which Qt may leave
    // without a key.
    QKeyEvent pause(QEvent::KeyPress, Qt::Key_Pause, Qt::ControlModifier);
    // The key code is 0, so the keysym 0xFF6B travels only as the native virtual key.
    QKeyEvent breakKey(QEvent::KeyPress, 0, Qt::ControlModifier, 0, 0xFF6B, 0);
    for (QKeyEvent* key : {&pause, &breakKey}) {
        SCOPED_TRACE(key->key());
        // The history grows from round to round, 0 to 2 and then 2 to 4. Waiting for both changes
        // also lets the first break end, without which the second key would meet a disabled
        // command.
        const std::size_t before = m_fake.State().BreakHistory().size();
        m_view->setFocus();
        QApplication::sendEvent(m_view, key);
        ASSERT_TRUE(WaitUntil([&] { return m_fake.State().BreakHistory().size() == before + 2; }));
    }
}

TEST_F(TermExtrasTest, TheTrafficPaneCountsABurstExactlyAndClearWindowResetsIt)
{
    constexpr std::size_t kBurst = 1 << 20;
    const std::string burst(kBurst, 'x');
    // A megabyte is more than a pseudo-terminal buffers, so it is written on a second thread while
    // this one waits and handles events.
    std::thread device([&] { m_pty.MasterWrite(burst); });
    const bool arrived = WaitUntil([&] { return m_document->GetRxByteCount() >= kBurst; });
    // Joined before the assertion, which may leave the function: destroying a thread that is still
    // joinable ends the process.
    device.join();
    ASSERT_TRUE(arrived);
    ASSERT_TRUE(m_view->TransmitBytes(reinterpret_cast<const unsigned char*>("ab"), 2));

    const QString counted = TrafficPane();
    EXPECT_TRUE(counted.startsWith(QStringLiteral("Rx 1048576 Tx 2 "))) << counted.toStdString();
    // The blank before the 0 matters: " 0 B/s" matches a rate of nothing, while "10 B/s" would
    // pass.
    EXPECT_FALSE(counted.endsWith(QStringLiteral(" 0 B/s"))) << counted.toStdString();

    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdClearWindow));
    EXPECT_EQ(TrafficPane(), QStringLiteral("Rx 0 Tx 0 0 B/s"));
}

TEST_F(TermExtrasTest, CtrlShiftFOpensTheFindBarWhoseKeysReachNoAccelerator)
{
    // Puts five units in the window, so that a Del taken as Clear Window would show as a changed
    // count.
    m_document->RecordRxBlock(reinterpret_cast<const unsigned char*>("abc\r\n"), 5);
    const std::uint32_t units = m_document->GetUnitCount();
    m_view->setFocus();
    QTest::keyClick(m_view, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(
        WaitUntil([&] { return m_view->GetFindBar() && m_view->GetFindBar()->isVisible(); }));
    EXPECT_EQ(m_document->GetUnitCount(), units) << "no Ctrl+F byte went to the device";

    QLineEdit* field = m_view->GetFindBar()->TextField();
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClicks(field, "bc");
    // With the cursor before the b, Del turns "bc" into "c"; at the end of the text it would
    // change nothing and prove nothing.
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_Delete);
    // Gives a command that a key might have queued the chance to run before the counts are
    // compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(field->text(), QStringLiteral("c")) << "Del edits the field";
    EXPECT_EQ(m_document->GetUnitCount(), units) << "and does not clear the window";
}

} // namespace
