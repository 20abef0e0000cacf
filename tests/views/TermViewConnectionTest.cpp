// The terminal view's connection: a device behind a link that leaves and returns, a log
// file's terminal that leaves its device alone, a port that does not open, and the commands
// that take the terminal off line and back.
#include "tests/views/TermViewFixture.h"

#include "platform/framework/CCmdUI.h"
#include "portdialogs/CPortManGui.h"
#include "resources/ResourceIds.h"
#include "platform/settings/SettingsPaths.h"
#include "portlib/CPortList.h"
#include "tests/support/CFakeDeviceSource.h"
#include "tests/support/CFakeHidDevices.h"
#include "tests/support/CModalScript.h"
#include "tests/support/HidTestDescriptors.h"
#include "tests/support/CTempDir.h"

#include <QDialog>
#include <QTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace ResourceIds;

CCmdUI Query(CTermView& view, unsigned id)
{
    // The view fills in a local object that is returned by value, so a result keeps the state of
    // its moment; ask again after a command to see the change.
    CCmdUI ui(id);
    view.OnCmdMsg(id, ECmdMsg::UpdateUI, &ui);
    return ui;
}

void Execute(CTermView& view, unsigned id)
{
    // A failed ASSERT leaves this helper but not the test that called it, which goes on with its
    // next line.
    ASSERT_TRUE(view.OnCmdMsg(id, ECmdMsg::Command, nullptr));
}

// The terminal is opened by the link's path, so the device behind it can be exchanged while the
// name stays the same.
TEST_F(TermViewTest, ATerminalWhoseDeviceLeavesAndReturnsBehindItsLinkReconnects)
{
    CTempDir dir;
    const std::string link = dir.File("device");
    std::filesystem::create_symlink(m_pty.SlavePath(), link);
    OpenViews(link);
    ASSERT_TRUE(m_view->IsConfigured());
    ASSERT_FALSE(m_view->IsOffline());

    // This removes the name alone: the first pty pair stays open, so going off line has to come
    // from the missing path and not from a hang-up.
    std::filesystem::remove(link);
    EXPECT_TRUE(WaitUntil([&] { return m_view->IsOffline(); }));
    CPtyPair next;
    std::filesystem::create_symlink(next.SlavePath(), link);
    EXPECT_TRUE(WaitUntil([&] { return !m_view->IsOffline(); }, 15000));
    EXPECT_TRUE(m_view->IsConfigured());
    // The bytes are written to the second pair, so their arrival shows that the link was followed
    // anew and the old device was not kept.
    ASSERT_TRUE(next.MasterWrite("back"));
    EXPECT_TRUE(WaitUntil([&] { return StoredBytes(DIR_RX) == "back"; }));
}

TEST_F(TermViewTest, ALogFilesTerminalNeitherReadsNorWritesTheDevice)
{
    CTempDir dir;
    const std::string path = dir.File("trace.kob");
    // The two data bytes each have a byte 1 after them, and "OK" is what the document must store.
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the document opens it.
    std::ofstream(path, std::ios::binary) << ";KOB, Version=1, Size=00000002\r\nO\1K\1";
    m_doc = std::make_unique<CTermDoc>();
    // The unique_ptr owns the document, so it must not delete itself as well.
    m_doc->SetAutoDelete(false);
    ASSERT_TRUE(m_doc->OnOpenDocument(path));
    // Written before the views open, so a terminal that did read its device would find these bytes
    // waiting and store them behind "OK".
    ASSERT_TRUE(m_pty.MasterWrite("unread"));
    OpenViews();
    EXPECT_TRUE(m_view->IsOffline());
    EXPECT_EQ(StoredBytes(DIR_RX | DIR_TX), "OK");
    QTest::keyClick(m_view.get(), Qt::Key_X);
    // Runs the event loop for a while, giving a wrongly started read or write the time to show up
    // in the checks that follow.
    QTest::qWait(100);
    EXPECT_EQ(StoredBytes(DIR_RX | DIR_TX), "OK");
    EXPECT_EQ(FarEnd(1, 100), "");
    EXPECT_EQ(Query(*m_view, kPanePort).GetText(), "OffLine");
    EXPECT_FALSE(Query(*m_view, kCmdTransmitFileBinary).IsEnabled());
    EXPECT_FALSE(Query(*m_view, kCmdTransmitFileTranslated).IsEnabled());
}

TEST_F(TermViewTest, APortThatDoesNotOpenBringsUpThePortOptionsAndIsABadConfiguration)
{
    CTempDir dir;
    // A name in a fresh temporary directory, where no such file has been made, so the open must
    // fail.
    const std::string missing = dir.File("no-such-tty");
    CModalScript script;
    bool shown = false;
    // The step is queued before OpenViews because the dialog is modal and is answered from within
    // its own event loop. Rejecting it leaves the missing port in place.
    script.Then([&](QWidget* dialog) {
        shown = true;
        static_cast<QDialog*>(dialog)->reject();
    });
    OpenViews(missing);
    EXPECT_FALSE(m_view->IsConfigured());
    EXPECT_TRUE(WaitUntil([&] { return script.AllDone(); }));
    EXPECT_TRUE(shown);
    const CCmdUI port = Query(*m_view, kPanePort);
    EXPECT_EQ(port.GetText(), m_view->GetPortMan().GetSnapshot().m_displayName);
    EXPECT_EQ(m_doc->GetTitle(), "Bad Configuration");

    // A failed reconnect is no connection either.
    Execute(*m_view, kCmdReconnect);
    // Asked for its effect, with the result dropped: the title is checked after an update of the
    // port pane, as in idle time.
    Query(*m_view, kPanePort);
    EXPECT_EQ(m_doc->GetTitle(), "Bad Configuration");
}

TEST_F(TermViewTest, OfflineAndReconnectFollowTheCommandsAndBaudRatesWaitOffLine)
{
    OpenViews();
    Query(*m_view, kPanePort);
    EXPECT_EQ(m_doc->GetTitle(), "Connected to " + m_view->GetPortMan().GetStatusText());
    Execute(*m_view, kCmdOfflineMode);
    EXPECT_TRUE(m_view->IsOffline());
    EXPECT_EQ(Query(*m_view, kCmdOfflineMode).GetCheck(), 1);
    EXPECT_EQ(Query(*m_view, kPanePort).GetText(), "OffLine");
    EXPECT_EQ(m_doc->GetTitle(), "OffLine");
    EXPECT_FALSE(Query(*m_view, kCmdBaud115200).IsEnabled());

    // Off line a rate only changes the parameters; the reconnect opens with it.
    Execute(*m_view, kCmdBaud115200);
    // Execute sends the command straight to the view, so it arrives although the query above found
    // it disabled. The pane must show the new rate while the terminal stays off line.
    EXPECT_TRUE(m_view->IsOffline());
    EXPECT_EQ(Query(*m_view, kPaneBaudRate).GetText(), "115.2k");
    Execute(*m_view, kCmdReconnect);
    EXPECT_FALSE(m_view->IsOffline());
    EXPECT_EQ(Query(*m_view, kCmdBaud115200).GetCheck(), 1);
    EXPECT_EQ(Query(*m_view, kCmdBaud9600).GetCheck(), 0);
    // Checks that the reconnect opened the device again and did not just change the state shown.
    ASSERT_TRUE(m_pty.MasterWrite("on"));
    EXPECT_TRUE(WaitUntil([&] { return StoredBytes(DIR_RX) == "on"; }));

    // Both line-format marks test each value: 8 data bits with even parity checks both.
    {
        // The lock covers the change to the shared fields and ends with this block, before the
        // parameters are published.
        CPortMan::CFieldsLock lock(m_view->GetPortMan());
        m_view->GetPortMan().m_dcb.parity = kEvenParity;
    }
    // The queries read published values, so without this call they would still see the former
    // parity.
    m_view->GetPortMan().PublishParameters();
    EXPECT_EQ(Query(*m_view, kCmdFormat8N1).GetCheck(), 1);
    EXPECT_EQ(Query(*m_view, kCmdFormat7E2).GetCheck(), 1);
    Execute(*m_view, kCmdFormat7E2);
    // With 7 data bits, even parity and 2 stop bits no value of 8N1 is left, so its mark goes off.
    EXPECT_EQ(Query(*m_view, kPaneLineFormat).GetText(), "7E2");
    EXPECT_EQ(Query(*m_view, kCmdFormat8N1).GetCheck(), 0);
}

// The panes and command states come from what the manager published: they do not wait while
// another thread holds the manager, as an open or a device event does.
TEST_F(TermViewTest, IdleUpdatesDoNotWaitForTheManager)
{
    OpenViews();
    std::atomic<bool> held{false};
    std::atomic<bool> queried{false};
    std::atomic<bool> queriedWhileHeld{false};
    std::thread holder([&] {
        CPortMan::CFieldsLock lock(m_view->GetPortMan());
        held = true;
        // The deadline keeps a failure from hanging: if a query waits for the manager, the holder
        // gives up after five seconds, the lock is released and the flag below stays false.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!queried && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Read while the lock is still held, since it is released when the lambda ends; true
        // therefore means that the whole round of queries finished during the hold.
        queriedWhileHeld = queried.load();
    });
    // Without this wait the queries could be over before the other thread has the lock, and the
    // test would show nothing.
    while (!held)
        std::this_thread::yield();
    for (const unsigned id : {kPanePort, kPaneBaudRate, kPaneLineFormat, kPaneCts, kPaneDsr,
                              kPaneFlowControl, kCmdBaud9600, kCmdFormat8N1, kCmdToggleRts,
                              kCmdOfflineMode, kCmdComPortFirst, kCmdTransmitFileBinary})
        Query(*m_view, id);
    queried = true;
    // The thread uses the flags by reference and must be joined before they go; destroying a
    // joinable std::thread ends the program.
    holder.join();
    EXPECT_TRUE(queriedWhileHeld);
}

} // namespace

namespace {

// A HID serial device has no line settings: its panes are empty and the rate and format
// commands disabled.
TEST(TermViewHidTest, AHidTerminalShowsNoLineSettings)
{
    CFakeHidDevices hid;
    hid.Add("/dev/hidraw5", kHidComDescriptor, 0x2a1f, 0x0101, "Term", "S1");
    CFakeUsb usb;
    usb.serial = "S1";
    CFakeDeviceSource source({CFakeDeviceSource::UsbHidraw("hidraw5", usb, kHidComDescriptor)});
    CPortList list(source);
    // The list is filled here, before its display name for the device is looked up and stored in
    // the settings.
    ASSERT_TRUE(list.Refresh());
    CSettingsStore& settings = UserSettings();
    settings.WriteString(CLineView::kTermViewSection, "SymbolicLink", "/dev/hidraw5");
    settings.WriteString(CLineView::kTermViewSection, "DisplayName",
                         list.DisplayNameOf("/dev/hidraw5"));
    CTermDoc doc;
    // The document lives on the stack, so it must not delete itself when its view goes.
    doc.SetAutoDelete(false);
    doc.OnNewDocument();
    {
        // The inner block destroys the view before the document and before the settings section is
        // deleted.
        CTermView view(list, source);
        doc.AddView(&view);
        view.OnInitialUpdate();
        ASSERT_TRUE(view.IsConfigured());
        for (const unsigned pane : {kPaneBaudRate, kPaneLineFormat, kPaneCts, kPaneDsr}) {
            SCOPED_TRACE(pane);
            const CCmdUI ui = Query(view, pane);
            EXPECT_EQ(ui.GetText(), "");
            EXPECT_FALSE(ui.IsEnabled());
        }
        for (const unsigned command : {kCmdBaud9600, kCmdBaud115200, kCmdFormat8N1, kCmdFormat7E2})
            EXPECT_FALSE(Query(view, command).IsEnabled()) << command;
        // The contrast to the panes above: the port still has a name to show, though it has no
        // line settings.
        EXPECT_FALSE(Query(view, kPanePort).GetText()->empty());
    }
    // The settings are shared beyond this test, so the entries written above are taken out again.
    UserSettings().DeleteSection(CLineView::kTermViewSection);
}

} // namespace
