// The port panes of the status bar and the port buttons, read from the running program's
// frame.
#include "tests/shell/RunningTerminalFixture.h"

#include "platform/framework/CMessageBox.h"
#include "platform/framework/CMessageEvent.h"
#include "platform/framework/CStatusBar.h"
#include "platform/framework/ResourceTexts.h"
#include "platform/settings/SettingsPaths.h"
#include "platform/serial/CommEvents.h"
#include "portdialogs/CPortDlg2.h"
#include "portdialogs/CPortManGui.h"
#include "portlib/CPortList.h"
#include "resources/ResourceIds.h"
#include "shell/CMainFrame.h"
#include "terminal/CTermDoc.h"
#include "tests/support/CFakeSerialDevice.h"
#include "tests/support/CModalScript.h"
#include "tests/support/CPtyPair.h"
#include "tests/support/GuiWait.h"
#include "util/CEditListBox.h"
#include "views/CTermView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ResourceIds;

// Runs port commands on the live frame and reads the outcome from three sides: the pane texts and
// colours, the check and enabled states of the commands, and the lines and bytes at the fake
// device and pseudo-terminals. Line settings are changed in the port manager and take effect in
// these tests through a reconnect. Pane texts are read after UpdateCommandStates, except where a
// test shows that the program refreshes them unasked. The small helpers wrap the lookups that the
// tests share.
class TermPanesTest : public RunningTerminalTest {
protected:
    // The status bar addresses its panes by position, so the command id is turned into an index
    // first.
    std::uint32_t PaneColor(unsigned id) const
    {
        const CStatusBar* bar = m_frame->GetStatusBar();
        return bar->GetPaneTextColor(bar->CommandToIndex(id));
    }
    // Edits the line settings under the fields lock and publishes them once the inner scope has
    // released it. Callers execute kCmdReconnect afterwards to have the port opened with the new
    // settings.
    void SetParameters(const std::function<void(CDcbRecord&)>& change)
    {
        CPortManGui& manager = m_view->GetPortMan();
        {
            CPortMan::CFieldsLock lock(manager);
            change(manager.m_dcb);
        }
        manager.PublishParameters();
    }

    // True only on line and when the published name means the same port. The port list compares
    // the names, not their spelling: after the slave path is typed into the dialog, COM5 still has
    // to match.
    bool OnPort(const std::string& name) const
    {
        const CPortManGui& manager = m_view->GetPortMan();
        return !m_view->IsOffline() &&
               manager.GetPortList().SameEntry(name, manager.GetSnapshot().m_displayName);
    }
    // Collects the received bytes only: units without DIR_RX are dropped, and the low eight bits
    // of the others are the data. The vector is cut to the count GetUnits returns, so no unfilled
    // unit is read.
    std::string Received() const
    {
        std::vector<TermUnit> units(m_document->GetUnitCount());
        units.resize(
            m_document->GetUnits(0, units.data(), static_cast<std::uint32_t>(units.size())));
        std::string bytes;
        for (const TermUnit unit : units)
            if (unit & DIR_RX)
                bytes.push_back(static_cast<char>(unit & 0xFF));
        return bytes;
    }
};

TEST_F(TermPanesTest, TheButtonOfThePortInUseTogglesOffLineAndBack)
{
    // The commands count from COM1, so first + 4 is COM5. First + 5 is COM6, which has no device
    // in this test and is therefore disabled.
    const unsigned com5 = kCmdComPortFirst + 4;
    EXPECT_TRUE(m_frame->QueryCommandState(com5).IsEnabled());
    EXPECT_EQ(m_frame->QueryCommandState(com5).GetCheck(), 1);
    EXPECT_FALSE(m_frame->QueryCommandState(kCmdComPortFirst + 5).IsEnabled());
    // Kept to be compared after the return on line; the pane shows something other than the plain
    // COM name.
    const QString shown = Pane(kPanePort);
    EXPECT_NE(shown, QStringLiteral("COM5"));

    ASSERT_TRUE(m_frame->ExecuteCommand(com5));
    m_frame->UpdateCommandStates();
    EXPECT_TRUE(m_view->IsOffline());
    EXPECT_EQ(Pane(kPanePort), QStringLiteral("OffLine"));
    EXPECT_EQ(m_frame->QueryCommandState(com5).GetCheck(), 0);

    ASSERT_TRUE(m_frame->ExecuteCommand(com5));
    m_frame->UpdateCommandStates();
    EXPECT_FALSE(m_view->IsOffline());
    EXPECT_EQ(Pane(kPanePort), shown);
}

TEST_F(TermPanesTest, TheFlowPaneFollowsCtsWithoutOtherInput)
{
    m_fake.State().SetKernelWait(true);
    // CTS is off before the port is reopened, so the reconnect starts with output held by the
    // handshake.
    m_fake.State().SetModemStatus(0);
    SetParameters([](CDcbRecord& dcb) {
        dcb.flags |= kDcbOutxCtsFlow;
        dcb.SetRtsControl(kLineControlHandshake);
    });
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdReconnect));
    m_frame->UpdateCommandStates();
    // The exclamation marks stand for a handshake that is holding output; they go once CTS comes
    // on.
    EXPECT_EQ(Pane(kPaneFlowControl), QStringLiteral(" Rts/Cts !!!"));
    EXPECT_EQ(PaneColor(kPaneFlowControl), 0x0000FFu);
    EXPECT_EQ(Pane(kPaneCts), QStringLiteral("CTS"));
    EXPECT_EQ(PaneColor(kPaneCts), CCmdUI::kGrayTextColor);
    // Under handshake control RTS is not the user's to switch, so its command is disabled.
    EXPECT_FALSE(m_frame->QueryCommandState(kCmdToggleRts).IsEnabled());

    // The line may change only when the program is already waiting for it. Changed earlier, CTS
    // could be seen while the port opens, and the test would pass without the wait ever reporting
    // anything.
    ASSERT_TRUE(m_fake.State().WaitForLineWait(5000));
    m_fake.State().SetModemStatus(kMsCtsOn);
    // No UpdateCommandStates here: the event of the line alone has to bring the pane up to date.
    EXPECT_TRUE(WaitUntil([&] { return Pane(kPaneFlowControl) == QStringLiteral(" Rts/Cts"); }));
    EXPECT_NE(PaneColor(kPaneFlowControl), 0x0000FFu);
    EXPECT_EQ(PaneColor(kPaneCts), CCmdUI::kButtonTextColor);
}

TEST_F(TermPanesTest, RtsAndDtrToggleOnlyWhenTheyAreEnabledOutputs)
{
    SetParameters([](CDcbRecord& dcb) {
        // Both lines are plain outputs set to on, the mode in which the toggle commands may act,
        // unlike the handshake mode of the test before.
        dcb.SetRtsControl(kLineControlOn);
        dcb.SetDtrControl(kLineControlOn);
    });
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdReconnect));
    EXPECT_TRUE(WaitUntil([&] { return m_fake.State().IsRtsOn() && m_fake.State().IsDtrOn(); }));
    EXPECT_EQ(m_frame->QueryCommandState(kCmdToggleRts).GetCheck(), 1);
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdToggleRts));
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdToggleDtr));
    // Checked without a wait, so the toggle must have reached the device by the time the command
    // returns.
    EXPECT_FALSE(m_fake.State().IsRtsOn());
    EXPECT_FALSE(m_fake.State().IsDtrOn());
    EXPECT_EQ(m_frame->QueryCommandState(kCmdToggleRts).GetCheck(), 0);
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdToggleRts));
    EXPECT_TRUE(m_fake.State().IsRtsOn());
}

// Nothing pumps messages inside a reconnect: a port command that arrives while the port
// closes and opens again runs after it, on the reopened port. "Select Port" switches to the
// name typed in its dialog.
TEST_F(TermPanesTest, APortCommandQueuedDuringAReconnectRunsAfterIt)
{
    CPtyPair other;
    // Ties COM6 to a second pseudo-terminal in the settings; the port list has to be refreshed
    // before it knows the new entry.
    ASSERT_TRUE(UserSettings().WriteString("ComPorts", "COM6", other.SlavePath()));
    ThePortList().Refresh();
    ASSERT_TRUE(OnPort("COM5"));

    // Posted and not executed, so it lies in the queue while the reconnect runs on this same
    // thread. Were messages handled during the reconnect, the port would already be COM6 at the
    // next check.
    PostWindowMessage(m_frame, kWmCommand, kCmdComPortFirst + 5);
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdReconnect));
    EXPECT_TRUE(OnPort("COM5"));
    // WaitUntil lets the event loop run, and only then is the queued command carried out.
    EXPECT_TRUE(WaitUntil([&] { return OnPort("COM6"); }));
    ASSERT_TRUE(other.MasterWrite("six"));
    // Only the end is compared, since the window may hold earlier bytes.
    EXPECT_TRUE(WaitUntil([&] { return Received().ends_with("six"); }));

    CModalScript script;
    // The step is registered before the command, because the command opens a modal dialog and
    // comes back only after it has closed.
    script.Then([&](QWidget* dialog) {
        auto* ports = static_cast<CPortDlg2*>(dialog);
        // Types the device path instead of COM5, so the switch depends on the dialog's text and
        // not on a list entry.
        ports->PortList()->Edit()->setText(QString::fromStdString(m_pty.SlavePath()));
        FindControl<QPushButton>(ports, kIdOkButton)->click();
    });
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdSelectPort));
    // Fails if the dialog never appeared, in which case the step would not have run.
    EXPECT_TRUE(script.AllDone());
    EXPECT_TRUE(OnPort("COM5"));
    ASSERT_TRUE(m_pty.MasterWrite("five"));
    EXPECT_TRUE(WaitUntil([&] { return Received().ends_with("five"); }));
}

// However long the port's name, the prompts keep their pane and the short panes show whole.
TEST_F(TermPanesTest, APortsLongNameLeavesThePromptAndTheShortPanesWhole)
{
    m_frame->resize(700, 500);
    m_frame->UpdateCommandStates();
    CStatusBar* bar = m_frame->GetStatusBar();
    // Put into the pane directly and after the update, so the test needs no device with such a
    // name.
    bar->SetPaneText(bar->CommandToIndex(kPanePort),
                     QStringLiteral("ttyUSB0 FTDI FT232R USB UART, serial number A10KZ8DX"));
    // Lets the event loop lay the bar out again before the widths are measured.
    QTest::qWait(50);
    const auto* prompt = bar->findChild<QLabel*>(QStringLiteral("PromptPane"));
    ASSERT_NE(prompt, nullptr);
    EXPECT_GE(prompt->width(), prompt->fontMetrics().horizontalAdvance(QStringLiteral("Ready")));
    // Holds the right edge of the pane before. The panes are visited from left to right, so both
    // an overlap and a wrong order fail. QRect's right edge is inclusive: a pane covering 0 to 99
    // has right 99, and its neighbour may start at 100.
    int right = prompt->geometry().right();
    for (const unsigned id :
         {kPaneStringGroup, kPaneBaudRate, kPaneLineFormat, kPaneCts, kPaneDsr, kPaneFlowControl}) {
        const auto* pane = bar->findChild<QLabel*>(QStringLiteral("Pane%1").arg(id));
        ASSERT_NE(pane, nullptr) << id;
        EXPECT_GE(pane->width(), pane->fontMetrics().horizontalAdvance(pane->text())) << id;
        EXPECT_GT(pane->geometry().left(), right) << id;
        right = pane->geometry().right();
    }
}

} // namespace
