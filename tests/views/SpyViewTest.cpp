// The spy view on two pseudo-terminals whose slaves are its two ports: what each port hears
// lands in one store in its direction, the spy sends nothing, the port commands reopen both
// ports without flow control, failures ask, off line stays off line, and the dialog.
#include "platform/framework/CCmdUI.h"
#include "platform/framework/CMessageBox.h"
#include "platform/framework/ResourceTexts.h"
#include "platform/serial/Termios2.h"
#include "platform/settings/SettingsPaths.h"
#include "portdialogs/CCommSpyParmDlg.h"
#include "portdialogs/CPortManGui.h"
#include "portlib/CPortList.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"
#include "terminal/CTermDoc.h"
#include "tests/support/CModalScript.h"
#include "tests/support/CPtyPair.h"
#include "tests/support/CTempDir.h"
#include "tests/support/GuiWait.h"
#include "tests/support/ThreadCount.h"
#include "views/CHexView.h"
#include "views/CSpyView.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace ResourceIds;

// Runs a spy view on two pseudo-terminals: the test writes to a master, the view reads the slave
// as its port, and the bytes reach the document's store marked DIR_RX for the first port and
// DIR_TX for the second. Bytes arrive while the test goes on, so it waits for the store to reach a
// content. Ports and flags are passed through the user settings, written before a view is opened
// and partly written back when it closes; the fixture clears them around each test. Dialogs and
// boxes are answered by scripts set up before they open.
constexpr std::string_view kPortSections[] = {CSpyView::kFirstPortSection,
                                              CSpyView::kSecondPortSection};

// The view fills in the enabled state, check and text for one command or pane, and the caller gets
// them as a copy.
CCmdUI Query(CSpyView& view, unsigned id)
{
    CCmdUI ui(id);
    view.OnCmdMsg(id, ECmdMsg::UpdateUI, &ui);
    return ui;
}

// A failed assertion leaves only this helper; the test goes on after the call.
void Execute(CSpyView& view, unsigned id)
{
    ASSERT_TRUE(view.OnCmdMsg(id, ECmdMsg::Command, nullptr));
}

// Keeps the end of every block each port delivered, counted in that port's bytes.
class CBlockRecordingSpyView : public CSpyView {
public:
    // The readers call OnSpyData until the ports close: they must not meet this class half
    // destroyed.
    ~CBlockRecordingSpyView() override
    {
        // Both ports are closed while the mutex and the lists below still exist, since the base
        // class destructor runs only after they are gone.
        GetPortMan(0).GoOffline();
        GetPortMan(1).GoOffline();
    }

    bool OnSpyData(int port, const unsigned char* bytes, unsigned count) override
    {
        {
            // Held for the list alone and released before the base class is called. The end is
            // noted before the bytes go on to the store, so a unit seen there has its block's end
            // in the list.
            std::lock_guard lock(m_mutex);
            auto& ends = m_blockEnds[static_cast<std::size_t>(port)];
            // Running totals and not sizes: blocks of 3 and 5 bytes give 3 and 8. The list
            // therefore stays sorted, which the binary search over it needs.
            ends.push_back((ends.empty() ? 0 : ends.back()) + count);
        }
        return CSpyView::OnSpyData(port, bytes, count);
    }

    // Hands out a copy made under the lock, so the caller can search it while the ports go on
    // delivering.
    std::vector<std::size_t> BlockEnds(int port)
    {
        std::lock_guard lock(m_mutex);
        return m_blockEnds[static_cast<std::size_t>(port)];
    }

private:
    std::mutex m_mutex;
    std::vector<std::size_t> m_blockEnds[2];
};

// The path serves as link and as display name, so a test can compare the name shown with the
// slave's path.
void WritePortNames(std::string_view section, const std::string& port)
{
    CSettingsStore& settings = UserSettings();
    settings.WriteString(section, "SymbolicLink", port);
    settings.WriteString(section, "DisplayName", port);
}

class SpyViewTest : public ::testing::Test {
protected:
    // Settings outlive a test, so they are cleared before it as well as after it.
    SpyViewTest() { Forget(); }
    ~SpyViewTest() override
    {
        // Closing writes settings, so the views must go before the sections are deleted; the other
        // way round would leave them for the next test.
        CloseViews();
        Forget();
    }

    static void Forget()
    {
        for (const std::string_view section :
             {CSpyView::kSection, CSpyView::kFirstPortSection, CSpyView::kSecondPortSection})
            UserSettings().DeleteSection(section);
    }

    // Both port sections are written before the spy exists: the default name would be the
    // console's port.
    void OpenViews(const std::string& firstPort, const std::string& secondPort)
    {
        WritePortNames(CSpyView::kFirstPortSection, firstPort);
        WritePortNames(CSpyView::kSecondPortSection, secondPort);
        OpenViews();
    }
    void OpenViewsOnPtys() { OpenViews(m_first.SlavePath(), m_second.SlavePath()); }

    // On the sections as they are; with a log file, the document is read from it.
    void OpenViews(const std::string& logPath = {})
    {
        m_doc = std::make_unique<CTermDoc>();
        // The fixture's own pointer owns the document, so it must not delete itself when its views
        // go.
        m_doc->SetAutoDelete(false);
        m_doc->SetWritesStringsBack(false);
        if (logPath.empty())
            m_doc->OnNewDocument();
        else
            ASSERT_TRUE(m_doc->OnOpenDocument(logPath));
        // Read only here: a test that wants the blocks recorded sets the flag before it opens the
        // views.
        if (m_recordBlocks)
            m_view = std::make_unique<CBlockRecordingSpyView>();
        else
            m_view = std::make_unique<CSpyView>();
        m_hex = std::make_unique<CHexView>();
        m_doc->AddView(m_view.get());
        m_doc->AddView(m_hex.get());
        m_view->resize(640, 340);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        m_view->OnInitialUpdate();
        m_hex->OnInitialUpdate();
        m_view->setFocus();
    }

    void CloseViews()
    {
        // The spy goes first, as its ports feed the store, then the other view, and last the
        // document both were added to.
        m_view.reset();
        m_hex.reset();
        m_doc.reset();
    }

    // The units of one direction as bytes.
    std::string Stored(unsigned directionMask) const
    {
        // Units that arrive after this count are left for the next call, and the loop goes only as
        // far as units were really copied.
        const std::uint32_t count = m_doc->GetUnitCount();
        std::vector<TermUnit> units(count);
        const std::uint32_t got = m_doc->GetUnits(0, units.data(), count);
        std::string bytes;
        // A unit carries its byte in the low eight bits and its direction in a flag above them.
        // Units of the other direction are skipped, so order within one port is kept while the
        // interleaving of the two is lost.
        for (std::uint32_t i = 0; i < got; ++i)
            if (units[i] & directionMask)
                bytes.push_back(static_cast<char>(units[i] & 0xFF));
        return bytes;
    }

    std::string LineText(unsigned directionMask, std::uint32_t line)
    {
        QString text;
        m_view->GetLineText(directionMask,
                            CTermBaseView::CLS_PRINTABLE | CTermBaseView::CLS_CONTROL, line, text);
        // Trimmed, so that a line holding nothing of the asked direction comes out as an empty
        // string.
        return text.trimmed().toStdString();
    }

    // Compares everything stored in that direction, not just its end: a lost, extra or doubled
    // byte makes the wait run out.
    bool StoredBecomes(unsigned directionMask, const std::string& bytes, int timeoutMs = 5000)
    {
        return WaitUntil([&] { return Stored(directionMask) == bytes; }, timeoutMs);
    }

    CPtyPair m_first;
    CPtyPair m_second;
    std::unique_ptr<CTermDoc> m_doc;
    // Must be set before OpenViews.
    bool m_recordBlocks = false;
    std::unique_ptr<CSpyView> m_view;
    std::unique_ptr<CHexView> m_hex;
};

TEST_F(SpyViewTest, TheFirstPortIsReceivedTheSecondTransmittedAndACrLfAcrossThemEndsOneLine)
{
    OpenViewsOnPtys();
    ASSERT_TRUE(m_view->IsConfigured());
    EXPECT_EQ(m_doc->GetTitle(), "Spy Window");
    ASSERT_TRUE(m_first.MasterWrite("AT\r"));
    // Waiting here fixes the order of the two ports in the store; written back to back, either
    // could come first.
    ASSERT_TRUE(StoredBecomes(DIR_RX, "AT\r"));
    ASSERT_TRUE(m_second.MasterWrite("OK\r\n"));
    ASSERT_TRUE(StoredBecomes(DIR_TX, "OK\r\n"));
    EXPECT_EQ(LineText(CTermBaseView::kMaskRx, 0), "AT^M");
    EXPECT_EQ(LineText(CTermBaseView::kMaskTx, 0), "");
    EXPECT_EQ(LineText(CTermBaseView::kMaskTx, 1), "OK^M^J");
    EXPECT_EQ(LineText(CTermBaseView::kMaskRx, 1), "");
    EXPECT_EQ(m_doc->GetCaretLine(), 2u);

    // A CR heard on one port and the LF on the other make one line end.
    ASSERT_TRUE(m_first.MasterWrite("x\r"));
    ASSERT_TRUE(StoredBecomes(DIR_RX, "AT\rx\r"));
    ASSERT_TRUE(m_second.MasterWrite("\ny"));
    ASSERT_TRUE(StoredBecomes(DIR_TX, "OK\r\n\ny"));
    EXPECT_EQ(m_doc->GetCaretLine(), 3u);
    EXPECT_EQ(LineText(CTermBaseView::kMaskBoth, 2), "x^M^J");
    EXPECT_EQ(LineText(CTermBaseView::kMaskTx, 3), "y");
}

TEST_F(SpyViewTest, TwoStreamsAtOnceAreRecordedWholeInOrderAndInWholeBlocks)
{
    constexpr std::size_t kStreamBytes = 256 * 1024;
    // A fixed seed, so a failing run can be repeated with the same bytes.
    std::mt19937 random(20261221);
    std::string streams[2];
    // Random bytes cover every value, control characters included, so a port that translated or
    // swallowed any would be found out.
    for (std::string& stream : streams) {
        stream.resize(kStreamBytes);
        for (char& byte : stream)
            byte = static_cast<char>(random() & 0xFF);
    }
    // Before the views are opened, which is when the recording class is chosen.
    m_recordBlocks = true;
    OpenViewsOnPtys();
    ASSERT_TRUE(m_view->IsConfigured());

    CPtyPair* masters[] = {&m_first, &m_second};
    std::atomic<bool> written[2] = {false, false};
    std::vector<std::thread> writers;
    for (int port = 0; port < 2; ++port)
        writers.emplace_back([&, port] {
            std::mt19937 sizes(static_cast<unsigned>(port + 7));
            const std::string& stream = streams[port];
            bool ok = true;
            // Sends chunks of 1 to 6000 bytes, the last cut to what is left, and stops at the
            // first write that fails.
            for (std::size_t at = 0; ok && at < stream.size();) {
                const std::size_t chunk =
                    std::min<std::size_t>(1 + sizes() % 6000, stream.size() - at);
                ok = masters[port]->MasterWrite(stream.data() + at, chunk);
                at += chunk;
            }
            written[port] = ok;
        });
    // At least and not exactly, so surplus units end the wait too and are reported by the exact
    // count below.
    const bool complete =
        WaitUntil([&] { return m_doc->GetUnitCount() >= 2 * kStreamBytes; }, 60000);
    // Joined before anything is asserted: an assertion leaves the test, and destroying a thread
    // still joinable would end the process.
    for (std::thread& writer : writers)
        writer.join();
    ASSERT_TRUE(written[0] && written[1]);
    ASSERT_TRUE(complete) << m_doc->GetUnitCount() << " units";
    EXPECT_EQ(m_doc->GetUnitCount(), 2 * kStreamBytes);
    // Compared inside EXPECT_TRUE so that a difference does not print 256 KiB of binary.
    EXPECT_TRUE(Stored(DIR_RX) == streams[0]) << "the received units are not the first stream";
    EXPECT_TRUE(Stored(DIR_TX) == streams[1]) << "the transmitted units are not the second";

    // Every run of one direction ends where one of that port's blocks ended.
    const std::uint32_t count = m_doc->GetUnitCount();
    std::vector<TermUnit> units(count);
    ASSERT_EQ(m_doc->GetUnits(0, units.data(), count), count);
    // The cast holds because the flag set above made OpenViews create this class.
    auto& recorder = static_cast<CBlockRecordingSpyView&>(*m_view);
    const std::vector<std::size_t> blockEnds[] = {recorder.BlockEnds(0), recorder.BlockEnds(1)};
    const auto portOf = [&](std::uint32_t i) { return (units[i] & DIR_RX) ? 0 : 1; };
    std::size_t seen[2] = {0, 0};
    std::size_t splitRuns = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const int port = portOf(i);
        ++seen[port];
        // The last unit always ends a run, and testing for it first keeps the look at the next
        // unit inside the vector.
        const bool runEnds = i + 1 == count || portOf(i + 1) != port;
        // With blocks of 3 and 5 bytes the ends are 3 and 8. A run that stops after byte 2 because
        // the other port cut in finds no 2 in the list and counts as a split.
        if (runEnds &&
            !std::binary_search(blockEnds[port].begin(), blockEnds[port].end(), seen[port]))
            ++splitRuns;
    }
    EXPECT_EQ(splitRuns, 0u);
}

TEST_F(SpyViewTest, ARateReopensBothPortsWithoutFlowControlAndTheChecksFollowTheFirstPort)
{
    // The stored settings ask for flow control of both kinds, so finding it off later shows that
    // the spy left it out.
    for (const std::string_view section : kPortSections) {
        CSettingsStore& settings = UserSettings();
        settings.WriteInt(section, "Cts", 1);
        settings.WriteInt(section, "RxXonXoff", 1);
        settings.WriteInt(section, "TxXonXoff", 1);
    }
    OpenViewsOnPtys();
    ASSERT_TRUE(m_view->IsConfigured());

    Execute(*m_view, kCmdBaud115200);
    ASSERT_TRUE(m_view->IsConfigured());
    for (const CPtyPair* pty : {&m_first, &m_second}) {
        // Terminal settings belong to the device and not to a descriptor, so the test's own
        // descriptor of the slave shows what the view has set.
        termios attributes{};
        ASSERT_EQ(tcgetattr(pty->SlaveFd(), &attributes), 0);
        unsigned rate = 0;
        int error = 0;
        ASSERT_TRUE(ReadBaudRate(pty->SlaveFd(), rate, error)) << error;
        EXPECT_EQ(rate, 115200u);
        EXPECT_EQ(attributes.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(attributes.c_iflag & (IXON | IXOFF), 0u);
    }
    EXPECT_EQ(Query(*m_view, kCmdBaud115200).GetCheck(), 1);
    EXPECT_EQ(Query(*m_view, kCmdBaud9600).GetCheck(), 0);
    EXPECT_EQ(Query(*m_view, kPaneBaudRate).GetText(), "115.2k");
    // Bytes from both masters show that the reopened ports are being read again.
    ASSERT_TRUE(m_first.MasterWrite("one"));
    ASSERT_TRUE(m_second.MasterWrite("two"));
    EXPECT_TRUE(StoredBecomes(DIR_RX, "one"));
    EXPECT_TRUE(StoredBecomes(DIR_TX, "two"));

    // Each format value is checked on its own, on the first port alone.
    struct CFormat {
        std::uint8_t dataBits, parity, stopBits;
        int check7E2, check8N1;
        const char* pane;
    };
    // 8E1 checks both commands: it shares only even parity with 7E2, but the data bits and the
    // stop bit with 8N1. 6O1.5 shares nothing with either and checks neither.
    const CFormat formats[] = {
        {8, kEvenParity, kOneStopBit, 1, 1, "8E1"},
        {7, kEvenParity, kTwoStopBits, 1, 0, "7E2"},
        {8, kNoParity, kOneStopBit, 0, 1, "8N1"},
        {6, kOddParity, kOne5StopBits, 0, 0, "6O1.5"},
    };
    // The second port is set to 7N2, a format no row expects, so a pane or check taken from it
    // would show.
    CPortManGui& second = m_view->GetPortMan(1);
    {
        CPortMan::CFieldsLock lock(second);
        second.m_dcb.byteSize = 7;
        second.m_dcb.parity = kNoParity;
        second.m_dcb.stopBits = kTwoStopBits;
    }
    // The fields are changed under the lock and published after it is released; the first port
    // goes through the same steps in each round.
    second.PublishParameters();
    for (const CFormat& format : formats) {
        SCOPED_TRACE(format.pane);
        CPortManGui& first = m_view->GetPortMan(0);
        {
            CPortMan::CFieldsLock lock(first);
            first.m_dcb.byteSize = format.dataBits;
            first.m_dcb.parity = format.parity;
            first.m_dcb.stopBits = format.stopBits;
        }
        first.PublishParameters();
        EXPECT_EQ(Query(*m_view, kCmdFormat7E2).GetCheck(), format.check7E2);
        EXPECT_EQ(Query(*m_view, kCmdFormat8N1).GetCheck(), format.check8N1);
        EXPECT_EQ(Query(*m_view, kPaneLineFormat).GetText(), format.pane);
    }

    // The format command sets both ports alike.
    Execute(*m_view, kCmdFormat7E2);
    // Until the command the ports differed, the first at 6O1.5 and the second at 7N2. The rate set
    // earlier must survive the change of format.
    for (int port = 0; port < 2; ++port) {
        const CDcbRecord dcb = m_view->GetPortMan(port).GetSnapshot().m_dcb;
        EXPECT_EQ(dcb.byteSize, 7);
        EXPECT_EQ(dcb.parity, kEvenParity);
        EXPECT_EQ(dcb.stopBits, kTwoStopBits);
        EXPECT_EQ(dcb.baudRate, 115200u);
    }
}

TEST_F(SpyViewTest, TheSpySendsNothingAndOffersNoSending)
{
    OpenViewsOnPtys();
    ASSERT_TRUE(m_view->IsConfigured());
    // Letters, Return, Tab and Ctrl+C: plain text and keys that stand for control characters.
    QTest::keyClicks(m_view.get(), "AT");
    QTest::keyClick(m_view.get(), Qt::Key_Return);
    QTest::keyClick(m_view.get(), Qt::Key_Tab);
    QTest::keyClick(m_view.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(m_first.MasterRead(1, 200), "");
    EXPECT_EQ(m_second.MasterRead(1, 200), "");
    // Nothing typed is echoed into the store either.
    EXPECT_EQ(m_doc->GetUnitCount(), 0u);

    std::vector<unsigned> sending = {
        kCmdCommandCenter,      kCmdInspectStrings,         kCmdNextGroup, kCmdPreviousGroup,
        kCmdTransmitFileBinary, kCmdTransmitFileTranslated, kCmdEchoMode,  kCmdHostEcho};
    // The last identifier belongs to the range.
    for (unsigned id = kCmdSendStringFirst; id <= kCmdSendStringLast; ++id)
        sending.push_back(id);
    for (const unsigned id : sending) {
        SCOPED_TRACE(id);
        // The view and the document are both asked, since either of them could handle a command.
        EXPECT_FALSE(m_view->OnCmdMsg(id, ECmdMsg::HasHandler, nullptr));
        EXPECT_FALSE(m_doc->OnCmdMsg(id, ECmdMsg::HasHandler, nullptr));
    }
    // The modem-line and flow panes are empty and disabled.
    for (const unsigned pane : {kPaneDsr, kPaneCts, kPaneFlowControl}) {
        const CCmdUI ui = Query(*m_view, pane);
        EXPECT_FALSE(ui.IsEnabled()) << pane;
        EXPECT_EQ(ui.GetText(), "") << pane;
    }
}

// A port that does not open: the box tells which and why; No ends, Yes runs the dialog again,
// whose Cancel ends as No does.
TEST_F(SpyViewTest, ASecondPortThatDoesNotOpenIsReportedAndTheFirstRecordsAlone)
{
    CTempDir dir;
    struct CCase {
        const char* name;
        bool samePort;
        int answer;
        int dialogs;
        unsigned messageId;
    };
    // A dialog comes first and is accepted as it stands, then the box reports the failure. No
    // makes that the only dialog; Yes brings a second, which is cancelled, so the box is asked
    // once in every row. A message of 0 means that the start of the text is not compared.
    const CCase cases[] = {
        {"missing, No", false, CMessageBox::kIdNo, 1, 0},
        {"missing, Yes then Cancel", false, CMessageBox::kIdYes, 2, 0},
        {"the first port again, No", true, CMessageBox::kIdNo, 1, kDeviceInUse},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string secondPort = test.samePort ? m_first.SlavePath() : dir.File("no-tty");
        CBoxAnswers boxes({test.answer});
        CModalScript script;
        int dialogs = 0;
        std::string secondShown;
        script.Then([&](QWidget* dialog) {
            ++dialogs;
            // Read before the dialog is accepted, while it still shows what it was opened with.
            secondShown = static_cast<CCommSpyParmDlg*>(dialog)
                              ->SecondPortCombo()
                              ->currentText()
                              .toStdString();
            static_cast<QDialog*>(dialog)->accept();
        });
        // Scripted only where a second dialog is due; a step that never ran would keep the script
        // from being done.
        if (test.dialogs > 1)
            script.Then([&](QWidget* dialog) {
                ++dialogs;
                static_cast<QDialog*>(dialog)->reject();
            });
        OpenViews(m_first.SlavePath(), secondPort);
        // The dialog may open only after OpenViews has returned, so the script's end is waited
        // for.
        ASSERT_TRUE(WaitUntil([&] { return script.AllDone(); }));
        EXPECT_EQ(dialogs, test.dialogs);
        // The dialog shows the port's name, not the failed manager's status word.
        EXPECT_EQ(secondShown, m_view->GetPortMan(1).GetSnapshot().m_displayName);
        EXPECT_NE(secondShown, m_view->GetPortMan(1).GetStatusText());
        ASSERT_EQ(boxes.Asked().size(), 1u);
        EXPECT_EQ(boxes.Asked()[0].text,
                  m_view->GetPortMan(1).OpenFailureText().toLatin1().toStdString());
        if (test.messageId != 0) {
            const std::string message(LoadResourceString(test.messageId));
            // Only the beginning is compared, as the box may go on after the message.
            EXPECT_EQ(boxes.Asked()[0].text.substr(0, message.size()), message);
        }
        EXPECT_EQ(boxes.Asked()[0].type, CMessageBox::kYesNo | CMessageBox::kIconWarning);
        EXPECT_FALSE(m_view->IsConfigured());
        // The answer is dropped: the pane is asked for the sake of the title checked next.
        Query(*m_view, kPanePort);
        EXPECT_EQ(m_doc->GetTitle(), "Bad Configuration");
        ASSERT_TRUE(m_first.MasterWrite("alone"));
        EXPECT_TRUE(StoredBecomes(DIR_RX, "alone"));
        // Closed in each round, so the next one opens the first port anew with its own box and
        // script.
        CloseViews();
    }
}

TEST_F(SpyViewTest, AnOffLineSpyUsesNoPortUntilTheDialogsOkAndKeepsItsFlag)
{
    // Written before the views are opened, as the spy takes the flag from the settings when it
    // starts.
    UserSettings().WriteInt(CSpyView::kSection, "OffLine", 1);
    OpenViewsOnPtys();
    EXPECT_TRUE(m_view->IsOffline());
    for (int port = 0; port < 2; ++port)
        EXPECT_NE(m_view->GetPortMan(port).GetState(), PS_OPEN) << port;
    Query(*m_view, kPanePort);
    EXPECT_EQ(m_doc->GetTitle(), "OffLine");
    EXPECT_EQ(Query(*m_view, kPaneStringGroup).GetText(), "OffLine");
    EXPECT_EQ(Query(*m_view, kPanePort).GetText(), "OffLine");
    EXPECT_FALSE(Query(*m_view, kCmdBaud115200).IsEnabled());
    EXPECT_FALSE(Query(*m_view, kCmdFormat8N1).IsEnabled());
    // Written while no port is open; the store must still be empty further down.
    ASSERT_TRUE(m_first.MasterWrite("unheard"));

    // Off line a rate only changes the parameters.
    Execute(*m_view, kCmdBaud38400);
    // The command takes effect although its query above gave it as disabled, and it opens nothing.
    EXPECT_TRUE(m_view->IsOffline());
    EXPECT_EQ(m_view->GetPortMan(1).GetSnapshot().m_dcb.baudRate, 38400u);

    // Cancel leaves it off line; the dialog shows the names, not "OffLine".
    {
        CModalScript script;
        std::string shown[2];
        script.Then([&](QWidget* dialog) {
            auto* spyDialog = static_cast<CCommSpyParmDlg*>(dialog);
            shown[0] = spyDialog->FirstPortCombo()->currentText().toStdString();
            shown[1] = spyDialog->SecondPortCombo()->currentText().toStdString();
            spyDialog->reject();
        });
        Execute(*m_view, kCmdPortOptions);
        // The dialog is modal, so the command returns only after it was cancelled and no wait is
        // needed.
        EXPECT_TRUE(script.AllDone());
        EXPECT_EQ(shown[0], m_first.SlavePath());
        EXPECT_EQ(shown[1], m_second.SlavePath());
        EXPECT_TRUE(m_view->IsOffline());
        EXPECT_NE(m_view->GetPortMan(0).GetState(), PS_OPEN);
    }
    EXPECT_EQ(m_doc->GetUnitCount(), 0u);

    // Ended off line: the flag is kept and the ports' parameters are not written.
    UserSettings().DeleteSection(CSpyView::kFirstPortSection);
    // The view read the section long ago, so if closing wrote the parameters the deleted section
    // would be back.
    CloseViews();
    EXPECT_EQ(UserSettings().GetInt(CSpyView::kSection, "OffLine", 0), 1);
    EXPECT_FALSE(UserSettings().SectionExists(CSpyView::kFirstPortSection));

    // OK opens both and clears the flag, which the spy's end writes with the parameters.
    WritePortNames(CSpyView::kFirstPortSection, m_first.SlavePath());
    OpenViews();
    // The flag kept by the previous spy is what puts this one off line.
    ASSERT_TRUE(m_view->IsOffline());
    {
        CModalScript script;
        script.Then([](QWidget* dialog) { static_cast<QDialog*>(dialog)->accept(); });
        Execute(*m_view, kCmdSelectPort);
        EXPECT_TRUE(script.AllDone());
    }
    EXPECT_FALSE(m_view->IsOffline());
    EXPECT_TRUE(m_view->IsConfigured());
    Query(*m_view, kPanePort);
    EXPECT_EQ(m_doc->GetTitle(), "Spy Window");
    // Once on line, the string group's pane shows the first port's name and the port pane the
    // second's.
    EXPECT_EQ(Query(*m_view, kPaneStringGroup).GetText(),
              m_view->GetPortMan(0).GetSnapshot().m_displayName);
    EXPECT_EQ(Query(*m_view, kPanePort).GetText(),
              m_view->GetPortMan(1).GetSnapshot().m_displayName);
    ASSERT_TRUE(m_second.MasterWrite("heard"));
    EXPECT_TRUE(StoredBecomes(DIR_TX, "heard"));
    Execute(*m_view, kCmdBaud38400);
    ASSERT_TRUE(m_view->IsConfigured());
    // Deleted just before closing, so the values read below can only have been written by the
    // spy's end.
    for (const std::string_view section : kPortSections)
        UserSettings().DeleteSection(section);
    CloseViews();
    // The fallback is the opposite of the value expected, so a flag that was never written fails
    // the check.
    EXPECT_EQ(UserSettings().GetInt(CSpyView::kSection, "OffLine", 1), 0);
    for (const std::string_view section : kPortSections) {
        EXPECT_EQ(UserSettings().GetInt(section, "BaudRate", 0), 38400) << section;
        EXPECT_EQ(UserSettings().GetInt(section, "OffLine", 1), 0) << section;
    }
    EXPECT_EQ(UserSettings().GetString(CSpyView::kSecondPortSection, "SymbolicLink"),
              m_second.SlavePath());
}

TEST_F(SpyViewTest, WithoutPortSectionsTheSpyNamesTwoDifferentPorts)
{
    // Off line, so that neither default port is opened here.
    UserSettings().WriteInt(CSpyView::kSection, "OffLine", 1);
    // The fixture has deleted the port sections, so the names come from the spy's defaults.
    OpenViews();
    EXPECT_EQ(m_view->GetPortMan(0).GetSnapshot().m_displayName, "COM1");
    EXPECT_EQ(m_view->GetPortMan(1).GetSnapshot().m_displayName, "COM2");
    for (int port = 0; port < 2; ++port)
        EXPECT_NE(m_view->GetPortMan(port).GetState(), PS_OPEN) << port;
}

TEST_F(SpyViewTest, ALoadedLogUsesNoPortAndLeavesTheStoredOffLineFlagAsItWas)
{
    CTempDir dir;
    const std::string log = dir.File("trace.kob");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is opened. After the header come four bytes, which load as two units.
    std::ofstream(log, std::ios::binary) << ";KOB, Version=1, Size=00000002\r\nO\1K\1";
    const struct {
        std::optional<int> m_stored;
        int m_kept;
    } cases[] = {{std::nullopt, 0}, {0, 0}, {1, 1}};
    // Without a stored flag the spy is off line because of the log, yet it writes 0: being off
    // line for a log is not kept as the user's choice. A stored 0 or 1 comes back unchanged.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.m_stored.value_or(-1));
        // Takes away what the round before wrote, so that each starts with just its own flag.
        Forget();
        if (test.m_stored)
            UserSettings().WriteInt(CSpyView::kSection, "OffLine", *test.m_stored);
        WritePortNames(CSpyView::kFirstPortSection, m_first.SlavePath());
        WritePortNames(CSpyView::kSecondPortSection, m_second.SlavePath());
        OpenViews(log);
        EXPECT_TRUE(m_view->IsOffline());
        EXPECT_EQ(m_doc->GetUnitCount(), 2u);
        for (int port = 0; port < 2; ++port)
            EXPECT_NE(m_view->GetPortMan(port).GetState(), PS_OPEN) << port;
        CloseViews();
        // The fallback -1 matches no row, so a missing flag cannot pass as 0.
        EXPECT_EQ(UserSettings().GetInt(CSpyView::kSection, "OffLine", -1), test.m_kept);
    }
}

TEST_F(SpyViewTest, TheDialogsOkGivesBothPortsOneRateAndFormatAndEachItsOwnPort)
{
    OpenViewsOnPtys();
    ASSERT_TRUE(m_view->IsConfigured());
    CModalScript script;
    script.Then([&](QWidget* dialog) {
        auto* spyDialog = static_cast<CCommSpyParmDlg*>(dialog);
        // Swapped, by typing; "9600 7E2" then sets the rate and format.
        spyDialog->FirstPortCombo()->setEditText(QString::fromStdString(m_second.SlavePath()));
        spyDialog->SecondPortCombo()->setEditText(QString::fromStdString(m_first.SlavePath()));
        // One click sets the rate and format that are expected on both ports below.
        spyDialog->findChild<QPushButton*>("preset9600_7E2")->click();
        spyDialog->accept();
    });
    Execute(*m_view, kCmdPortOptions);
    ASSERT_TRUE(script.AllDone());
    ASSERT_TRUE(m_view->IsConfigured());
    const CPortList& list = m_view->GetPortMan(0).GetPortList();
    // Typed paths come back as display names, so the expectation asks the port list for them. The
    // order is swapped, as in the dialog.
    const std::string expectedNames[] = {list.DisplayNameOf(m_second.SlavePath()),
                                         list.DisplayNameOf(m_first.SlavePath())};
    for (int port = 0; port < 2; ++port) {
        const CPortManSnapshot snapshot = m_view->GetPortMan(port).GetSnapshot();
        EXPECT_EQ(snapshot.m_displayName, expectedNames[port]);
        EXPECT_EQ(snapshot.m_dcb.baudRate, 9600u);
        EXPECT_EQ(snapshot.m_dcb.byteSize, 7);
        EXPECT_EQ(snapshot.m_dcb.parity, kEvenParity);
        EXPECT_EQ(snapshot.m_dcb.stopBits, kTwoStopBits);
    }
    // The terminal that was second now feeds the first port, so its bytes are stored as received.
    ASSERT_TRUE(m_second.MasterWrite("now first"));
    EXPECT_TRUE(StoredBecomes(DIR_RX, "now first"));

    // Cancel changes nothing; what the ports hear goes on arriving.
    CModalScript cancel;
    cancel.Then([](QWidget* dialog) {
        auto* spyDialog = static_cast<CCommSpyParmDlg*>(dialog);
        // A preset and another port are entered before the cancel, so a dialog that applied
        // changes as they were made would show here.
        spyDialog->findChild<QPushButton*>("preset115200_8N1")->click();
        spyDialog->FirstPortCombo()->setEditText("elsewhere");
        spyDialog->reject();
    });
    Execute(*m_view, kCmdPortOptions);
    ASSERT_TRUE(cancel.AllDone());
    for (int port = 0; port < 2; ++port) {
        const CPortManSnapshot snapshot = m_view->GetPortMan(port).GetSnapshot();
        EXPECT_EQ(snapshot.m_displayName, expectedNames[port]);
        EXPECT_EQ(snapshot.m_dcb.baudRate, 9600u);
        // Still open on the same terminals: the bytes sent next arrive without another dialog.
        EXPECT_EQ(snapshot.m_state, PS_OPEN);
    }
    ASSERT_TRUE(m_first.MasterWrite("still second"));
    EXPECT_TRUE(StoredBecomes(DIR_TX, "still second"));
}

TEST_F(SpyViewTest, TheComButtonsShowThePortsInUseAndChangeNothing)
{
    CSettingsStore& settings = UserSettings();
    // Gives the second terminal the name COM5; the refresh makes the port list take up the setting
    // before the spy is opened.
    settings.WriteString("ComPorts", "COM5", m_second.SlavePath());
    ThePortList().Refresh();
    OpenViewsOnPtys();
    ASSERT_TRUE(m_view->IsConfigured());
    // The buttons count from COM1, so COM5 is the first identifier plus 4.
    const unsigned com5 = kCmdComPortFirst + 4;
    EXPECT_TRUE(Query(*m_view, com5).IsEnabled());
    EXPECT_EQ(Query(*m_view, com5).GetCheck(), 1);
    EXPECT_EQ(Query(*m_view, com5 + 1).GetCheck(), 0);
    Execute(*m_view, com5);
    // The command was accepted, but both ports are still open as before.
    EXPECT_EQ(m_view->GetPortMan(1).GetState(), PS_OPEN);
    EXPECT_EQ(m_view->GetPortMan(0).GetState(), PS_OPEN);
    // The fixture does not clear this section. The refresh then drops the name from the list,
    // which later tests use too.
    settings.DeleteSection("ComPorts");
    ThePortList().Refresh();
}

TEST(SpyParmDlgTest, PresetsTakeTheControlsAndSetTheirValues)
{
    struct CCase {
        const char* button;
        unsigned rate;
        std::uint8_t dataBits, parity, stopBits;
    };
    // Each from 57600 baud, 8 data bits, odd parity, one stop bit.
    const CCase cases[] = {
        {"preset7E2", 57600, 7, kEvenParity, kTwoStopBits},
        {"preset8N1", 57600, 8, kNoParity, kOneStopBit},
        {"preset9600_7E2", 9600, 7, kEvenParity, kTwoStopBits},
        {"preset9600_8N1", 9600, 8, kNoParity, kOneStopBit},
        {"preset38400_8N1", 38400, 8, kNoParity, kOneStopBit},
        {"preset115200_8N1", 115200, 8, kNoParity, kOneStopBit},
    };
    // The start values differ from every row in the parity at least, so a preset that did nothing
    // fails. The two presets without a rate in their name must leave 57600 as it is.
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.button);
        CCommSpyParmDlg dialog;
        dialog.m_firstPortName = "/dev/first-port";
        dialog.m_secondPortName = "/dev/second-port";
        dialog.m_baudRate = 57600;
        dialog.m_dataBits = 8;
        dialog.m_parity = kOddParity;
        dialog.m_stopBits = kOneStopBit;
        CModalScript script;
        QString shownRate;
        script.Then([&](QWidget* shown) {
            shown->findChild<QPushButton*>(test.button)->click();
            // Read after the click, so it is the rate the preset has put into the control.
            shownRate = dialog.BaudCombo()->currentText();
            // An emptied port list keeps its port.
            dialog.SecondPortCombo()->setEditText("");
            static_cast<QDialog*>(shown)->accept();
        });
        ASSERT_EQ(dialog.DoModal(), CMessageBox::kIdOk);
        EXPECT_EQ(shownRate.toStdString(), CPortManGui::BaudRateText(test.rate));
        EXPECT_EQ(dialog.m_baudRate, test.rate);
        EXPECT_EQ(dialog.m_dataBits, test.dataBits);
        EXPECT_EQ(dialog.m_parity, test.parity);
        EXPECT_EQ(dialog.m_stopBits, test.stopBits);
        EXPECT_EQ(dialog.m_firstPortName, "/dev/first-port");
        // The list was emptied before OK, so this is the name the dialog was opened with.
        EXPECT_EQ(dialog.m_secondPortName, "/dev/second-port");
    }
}

TEST_F(SpyViewTest, AnUnpluggedPortGoesOffLineWhileTheOtherRecordsAndComesBack)
{
    CTempDir dir;
    const std::string link = dir.File("first");
    // The port is opened through a link, which stands for the device's name and can be removed
    // while the terminal itself lives on.
    std::filesystem::create_symlink(m_first.SlavePath(), link);
    OpenViews(link, m_second.SlavePath());
    ASSERT_TRUE(m_view->IsConfigured());

    std::filesystem::remove(link);
    // Removing the name alone takes the port off line; its terminal is still there.
    ASSERT_TRUE(WaitUntil([&] { return m_view->GetPortMan(0).GetState() == PS_OFFLINE; }));
    EXPECT_EQ(Query(*m_view, kPaneStringGroup).GetText(), "OffLine");
    ASSERT_TRUE(m_second.MasterWrite("other"));
    EXPECT_TRUE(StoredBecomes(DIR_TX, "other"));

    CPtyPair next;
    // Another terminal under the old name, as when a device is plugged in again.
    std::filesystem::create_symlink(next.SlavePath(), link);
    // Three times the 5 seconds StoredBecomes waits by default, as the port has to be found again
    // and reopened.
    ASSERT_TRUE(WaitUntil([&] { return m_view->GetPortMan(0).GetState() == PS_OPEN; }, 15000));
    ASSERT_TRUE(next.MasterWrite("back"));
    EXPECT_TRUE(StoredBecomes(DIR_RX, "back"));
    EXPECT_TRUE(m_view->IsConfigured());
}

TEST_F(SpyViewTest, ClosingWhileBothStreamLeavesNoThreadBehind)
{
    // Qt's painting hands work to its pool, whose idle threads linger for a while: they are
    // ended before each count.
    QThreadPool& pool = *QThreadPool::globalInstance();
    // Once before counting: the process's shared device monitor starts with the first port.
    OpenViewsOnPtys();
    CloseViews();
    pool.waitForDone();
    // Taken after one full round of opening and closing, so threads that start once and stay are
    // already counted.
    const int baseline = BaselineThreadCount();
    OpenViewsOnPtys();
    ASSERT_TRUE(m_view->IsConfigured());
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (CPtyPair* pty : {&m_first, &m_second})
        writers.emplace_back([fd = pty->MasterFd(), &stop] {
            const std::string block(1000, 'x');
            // Non-blocking: once the spy is gone nobody reads, and the writer must still end.
            while (!stop)
                if (::write(fd, block.data(), block.size()) < 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    // An expectation and not an assertion, so that the test always reaches the join. Both
    // directions must be flowing before the view is closed in the middle of them.
    EXPECT_TRUE(
        WaitUntil([&] { return Stored(DIR_RX).size() > 10000 && Stored(DIR_TX).size() > 10000; }));
    // Only the spy view goes here; the document and the hex view stay, so what is left of the
    // threads shows what the spy's ports did.
    m_view.reset();
    pool.waitForDone();
    // The two writers are still running and account for the 2, so one port reader left over would
    // show as a third.
    EXPECT_EQ(ThreadCountSettlingAt(baseline + 2), baseline + 2) << "the writers alone";
    stop = true;
    for (std::thread& writer : writers)
        writer.join();
    CloseViews();
}

TEST_F(SpyViewTest, ASpysDocumentLeavesTheStoredStringsAlone)
{
    CSettingsStore& settings = UserSettings();
    settings.WriteString(CTermDoc::kStringsSection, "StringFilename", "before.str");
    {
        // Made while "before.str" is stored. Had it written its own name back at its end, the name
        // stored in between would be lost.
        CTermDoc spyDocument;
        spyDocument.SetWritesStringsBack(false);
        // Meanwhile a terminal closed and stored its own.
        settings.WriteString(CTermDoc::kStringsSection, "StringFilename", "terminal.str");
    }
    EXPECT_EQ(settings.GetString(CTermDoc::kStringsSection, "StringFilename"), "terminal.str");
    {
        // The counterpart, a document left to write back: it takes up "terminal.str" when it is
        // made and at its end stores that over "other.str".
        CTermDoc terminalDocument;
        settings.WriteString(CTermDoc::kStringsSection, "StringFilename", "other.str");
    }
    EXPECT_EQ(settings.GetString(CTermDoc::kStringsSection, "StringFilename"), "terminal.str");
    // This section is not among those the fixture clears.
    settings.DeleteSection(CTermDoc::kStringsSection);
}

} // namespace
