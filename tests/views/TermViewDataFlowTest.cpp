// The terminal view's data flow: bursts from a device reach the store complete, the reader
// never waits for the user interface, host echo, typing and file transfers.
#include "tests/views/TermViewFixture.h"

#include "platform/framework/CMessageBox.h"
#include "platform/framework/CMessageEvent.h"
#include "portdialogs/CPortManGui.h"
#include "portlib/PortNaming.h"
#include "resources/ResourceIds.h"
#include "tests/support/CModalScript.h"
#include "tests/support/CTempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Runs a terminal view against a device played by the test and compares both ends: the bytes the
// document's store recorded and the bytes that came out at the far end. Each test opens the views
// through the fixture, acts on the view, and then waits with WaitUntil or FarEnd before it
// compares. Where a device must act while the test thread is busy or waiting, a helper thread
// plays it and is joined, or its future awaited, before the result is judged. Bursts are numbered
// lines, so a lost or swapped piece shows in the comparison.
const auto* Bytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

// Numbered lines of eight bytes: "0000000\n", "0000001\n", ...
std::string NumberedLines(std::size_t totalBytes)
{
    // Each pass adds exactly eight bytes, so a total that is no multiple of eight is rounded up. 4
    // MiB give 524288 lines, far below the wrap at 10000000, so no line repeats within a burst.
    std::string text;
    text.reserve(totalBytes);
    char line[16];
    for (std::size_t i = 0; text.size() < totalBytes; ++i) {
        std::snprintf(line, sizeof line, "%07zu\n", i % 10000000);
        text += line;
    }
    return text;
}

// The store's received bytes must be the burst's tail, without a gap.
void ExpectKeptTail(const std::string& stored, const std::string& sent)
{
    // Must stop here on failure: with more stored than sent, the subtraction below would wrap and
    // substr would throw.
    ASSERT_LE(stored.size(), sent.size());
    // The store drops old data in steps; what it keeps is at most its capacity.
    EXPECT_GT(stored.size(), 0u);
    EXPECT_LE(stored.size(), CTermDataBag::MAX_UNITS);
    // Compared as a bool, so that a failure does not print megabytes of text.
    EXPECT_TRUE(stored == sent.substr(sent.size() - stored.size())) << "the kept tail differs";
}

// Counts the coalesced update messages the view receives.
class CUpdateCounter : public QObject {
public:
    int m_count = 0;

protected:
    // The type is tested before the cast, which is valid only for a CMessageEvent. Returning false
    // lets the event go on to the view, so counting changes nothing.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == CMessageEvent::EventType() &&
            static_cast<CMessageEvent*>(event)->m_message == UWM_UPDATE_VIEWS)
            ++m_count;
        return false;
    }
};

TEST_F(TermViewTest, BurstsFromAPtyAndTheLoopbackReachTheStoreCompleteAndInOrder)
{
    const std::string burst = NumberedLines(4U << 20);
    {
        SCOPED_TRACE("pty");
        OpenViews();
        ASSERT_TRUE(m_view->IsConfigured());
        // A pseudo-terminal buffers far less than 4 MiB, so the write can only finish while the
        // reader drains it; on this thread it would keep the wait below from starting.
        std::thread writer([&] { m_pty.MasterWrite(burst); });
        EXPECT_TRUE(WaitUntil([&] { return m_doc->GetRxByteCount() >= burst.size(); }, 60000));
        writer.join();
        // The wait ends at "at least"; the exact comparison shows that no byte was counted twice.
        EXPECT_EQ(m_doc->GetRxByteCount(), burst.size());
        EXPECT_EQ(m_doc->GetTxByteCount(), 0u);
        ExpectKeptTail(StoredBytes(DIR_RX), burst);
        CloseViews();
    }
    {
        SCOPED_TRACE("loopback");
        // OpenViews reuses an existing document. Without the reset the count would still stand at
        // the first burst's size and the wait below would end at once.
        m_doc.reset();
        OpenViews(std::string(kLoopbackDevicePath));
        ASSERT_TRUE(m_view->IsConfigured());
        // Sent from another thread through the manager: its write path takes two threads.
        CPortManGui& manager = m_view->GetPortMan();
        std::thread sender([&] {
            // 4 MiB in pieces of 4096 make 1024 writes, one after the other, so their order is the
            // burst's order. A failed assertion leaves only this lambda; the wait on the main
            // thread then runs into its timeout.
            for (std::size_t at = 0; at < burst.size(); at += 4096)
                ASSERT_TRUE(manager.Write(Bytes(burst) + at, static_cast<int>(std::min<std::size_t>(
                                                                 4096, burst.size() - at))));
        });
        EXPECT_TRUE(WaitUntil([&] { return m_doc->GetRxByteCount() >= burst.size(); }, 60000));
        sender.join();
        EXPECT_EQ(m_doc->GetRxByteCount(), burst.size());
        ExpectKeptTail(StoredBytes(DIR_RX), burst);
    }
}

TEST_F(TermViewTest, TheReaderNeverWaitsForTheUserInterface)
{
    OpenViews();
    CUpdateCounter counter;
    m_view->installEventFilter(&counter);
    const std::string burst = NumberedLines(1U << 20);

    // This thread dispatches nothing while the burst arrives: the whole of it still lands.
    auto written = std::async(std::launch::async, [&] { return m_pty.MasterWrite(burst); });
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Sleeps instead of using an event-loop wait: if recording needed this thread, the count would
    // stall below 1 MiB until the deadline.
    while (m_doc->GetRxByteCount() < burst.size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(m_doc->GetRxByteCount(), burst.size());
    // Checked before get(), which would block without limit if the write were stuck.
    ASSERT_EQ(written.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(written.get());
    // Delivers what was posted to the view during the burst. However many blocks arrived, at most
    // one update may be waiting.
    QCoreApplication::sendPostedEvents(m_view.get());
    EXPECT_LE(counter.m_count, 1);

    // Input posted during a burst is handled while the burst still runs.
    std::atomic<bool> handled{false};
    std::atomic<bool> handledInTime{false};
    auto second = std::async(std::launch::async, [&] {
        m_pty.MasterWrite(burst.substr(0, burst.size() / 2));
        // Queued to the view's thread, so it runs only when that thread's event loop gets to it,
        // which happens in the WaitUntil below.
        QMetaObject::invokeMethod(
            m_view.get(), [&] { handled = true; }, Qt::QueuedConnection);
        const auto wait = std::chrono::steady_clock::now() + 5s;
        while (!handled && std::chrono::steady_clock::now() < wait)
            std::this_thread::sleep_for(1ms);
        // Taken before the second half is written: true means that the posted call ran within five
        // seconds while half of the burst was still to come.
        handledInTime = handled.load();
        m_pty.MasterWrite(burst.substr(burst.size() / 2));
    });
    // The count runs on from the first burst, hence twice the size: 2097152 bytes.
    EXPECT_TRUE(WaitUntil([&] { return m_doc->GetRxByteCount() >= 2 * burst.size(); }, 30000));
    ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(handledInTime);
}

// One block handed to the view and what the far end must then receive; an empty echo means that
// the block has to wait in the buffer.
struct CEchoStep {
    std::string m_block;
    std::string m_echo;
};
struct CEchoCase {
    const char* m_name;
    CHostEchoSettings m_settings;
    std::vector<CEchoStep> m_steps;
};

TEST_F(TermViewTest, HostEchoAnswersBlocksByItsSettingsAndRecordsNoEcho)
{
    const std::string a150(150, 'a');
    const std::string b4000(4000, 'b');
    const std::string c2000(2000, 'c');
    // With "after 10", 4 and 8 bytes wait, and the third block makes 12, which go out whole, not
    // cut at 10. With "after CR or 100", 150 bytes release the first 100 and the other 50 wait for
    // the next CR. With "after 5000", 4000 wait, 6000 go out together, and the "x" starts a new
    // wait.
    const std::vector<CEchoCase> cases = {
        {"at once", {}, {{"AB", "AB"}, {"\r", "\r"}}},
        {"after CR or 100",
         {false, true, 100, 13},
         {{"A", ""},
          {"B", ""},
          {"\r", "AB\r"},
          {a150, a150.substr(0, 100)},
          {"\r", a150.substr(0, 50) + "\r"}}},
        {"after 10", {true, false, 10, 13}, {{"1234", ""}, {"5678", ""}, {"9abc", "123456789abc"}}},
        {"after 5000", {true, false, 5000, 13}, {{b4000, ""}, {c2000, b4000 + c2000}, {"x", ""}}},
    };
    OpenViews();
    m_view->SetHostEchoOn(true);
    for (const CEchoCase& test : cases) {
        SCOPED_TRACE(test.m_name);
        m_view->SetHostEcho(test.m_settings);
        for (const CEchoStep& step : test.m_steps) {
            // Blocks go straight into the callback, since a device could merge or split them and
            // the steps depend on their exact boundaries.
            m_view->GetDataCallback()(Bytes(step.m_block),
                                      static_cast<unsigned>(step.m_block.size()));
            // The write is done when the callback returns.
            EXPECT_EQ(FarEnd(step.m_echo.size() + 1, step.m_echo.empty() ? 50 : 150), step.m_echo);
        }
        // Whatever waits in the buffer goes with the next settings' first block: empty it.
        m_view->SetHostEcho({});
        // The default settings echo at once, so this block pushes out any rest, such as the "x" of
        // the last case, and the read below discards it before the next case starts.
        m_view->GetDataCallback()(Bytes(std::string("\n")), 1);
        FarEnd(10000, 100);
    }
    EXPECT_EQ(m_doc->GetTxByteCount(), 0u);
}

TEST_F(TermViewTest, TheHostEchoDialogTakesAllFourValuesOnOk)
{
    OpenViews();
    // Starts with the character condition off and other values than the script enters, so each
    // value but the count condition has to change.
    m_view->SetHostEcho({true, false, 10, 13});
    CModalScript script;
    script.Then([](QWidget* dialog) {
        dialog->findChild<QCheckBox*>("afterChar")->setChecked(true);
        // The field takes the character's code as a number: "10" is the line feed, not the digits.
        dialog->findChild<QLineEdit*>("character")->setText("10");
        dialog->findChild<QLineEdit*>("count")->setText("20");
        dialog->findChild<QPushButton*>("okButton")->click();
    });
    ASSERT_TRUE(m_view->OnCmdMsg(ResourceIds::kCmdConfigureHostEcho, ECmdMsg::Command, nullptr));
    EXPECT_TRUE(script.AllDone());
    const CHostEchoSettings expected{true, true, 20, 10};
    const CHostEchoSettings taken = m_view->GetHostEcho();
    EXPECT_EQ(taken.m_bAfterCount, expected.m_bAfterCount);
    EXPECT_EQ(taken.m_bAfterChar, expected.m_bAfterChar);
    EXPECT_EQ(taken.m_count, expected.m_count);
    EXPECT_EQ(taken.m_char, expected.m_char);
}

TEST_F(TermViewTest, TypedKeysGoOutAsTheirBytesAndShowOnlyWithEcho)
{
    OpenViews();
    // A known text, so that the check after the loop can tell that Ctrl+C sent its byte 0x03 and
    // copied nothing.
    QApplication::clipboard()->setText("before");
    struct CKey {
        Qt::Key m_key;
        Qt::KeyboardModifiers m_modifiers;
        std::string m_bytes;
    };
    // Ctrl with a letter gives the letter's place in the alphabet: A is 1, Z is 26 or 0x1a.
    const CKey keys[] = {
        {Qt::Key_A, Qt::NoModifier, "a"},          {Qt::Key_Return, Qt::NoModifier, "\r"},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r"}, {Qt::Key_Backspace, Qt::NoModifier, "\b"},
        {Qt::Key_Tab, Qt::NoModifier, "\t"},       {Qt::Key_Escape, Qt::NoModifier, "\x1b"},
        {Qt::Key_A, Qt::ControlModifier, "\x01"},  {Qt::Key_Z, Qt::ControlModifier, "\x1a"},
        {Qt::Key_C, Qt::ControlModifier, "\x03"},
    };
    std::string expected;
    for (const CKey& key : keys) {
        SCOPED_TRACE(key.m_bytes);
        QTest::keyClick(m_view.get(), key.m_key, key.m_modifiers);
        EXPECT_EQ(FarEnd(key.m_bytes.size()), key.m_bytes);
        expected += key.m_bytes;
    }
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    // Latin-1 characters as their byte, from keys and from an input method; others not at all.
    for (const QString& text : {QString::fromUtf8("\u00e9"), QString::fromUtf8("\u0100")}) {
        // An unknown key code leaves only the text to go by: U+00E9 fits into one byte and goes
        // out as 0xE9, U+0100 does not fit.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(m_view.get(), &key);
    }
    QInputMethodEvent composed;
    composed.setCommitString(QString::fromUtf8("\u00fc\u20ac"));
    QApplication::sendEvent(m_view.get(), &composed);
    // Three bytes are asked for where two are due, so a byte sent for U+0100 or the euro sign
    // would show.
    EXPECT_EQ(FarEnd(3, 300), "\xe9\xfc");
    expected += "\xe9\xfc";
    EXPECT_EQ(StoredBytes(DIR_TX), expected);

    // Echo off: sent, not shown.
    ASSERT_TRUE(m_view->OnCmdMsg(ResourceIds::kCmdEchoMode, ECmdMsg::Command, nullptr));
    QTest::keyClick(m_view.get(), Qt::Key_B);
    EXPECT_EQ(FarEnd(1), "b");
    EXPECT_EQ(StoredBytes(DIR_TX), expected);

    // Off line: neither.
    ASSERT_TRUE(m_view->OnCmdMsg(ResourceIds::kCmdEchoMode, ECmdMsg::Command, nullptr));
    // The echo has just been switched on again, so only the off-line state can keep the key from
    // being shown.
    ASSERT_TRUE(m_view->OnCmdMsg(ResourceIds::kCmdOfflineMode, ECmdMsg::Command, nullptr));
    ASSERT_TRUE(m_view->IsOffline());
    QTest::keyClick(m_view.get(), Qt::Key_C);
    EXPECT_EQ(FarEnd(1, 100), "");
    EXPECT_EQ(StoredBytes(DIR_TX), expected);
}

TEST_F(TermViewTest, FilesGoOutUnchangedOrTranslatedUpToTheirFirstZero)
{
    CTempDir dir;
    std::string everyByte;
    // 40 rounds of 256 values make 10240 bytes, with zeros, line ends and control characters among
    // them.
    for (int round = 0; round < 40; ++round)
        for (int value = 0; value < 256; ++value)
            everyByte.push_back(static_cast<char>(value));
    const std::string binary = dir.File("all.bin");
    std::ofstream(binary, std::ios::binary) << everyByte;
    const std::string text = dir.File("escapes.txt");
    // The length is given because the text holds a zero: ten bytes of text and escapes, the zero,
    // then "never" make 16. The ten translate to the five bytes expected below.
    std::ofstream(text, std::ios::binary) << std::string("AT\\r\\x41\\n\0never", 16);

    OpenViews();
    ASSERT_TRUE(m_view->TransmitFileBinary(binary));
    EXPECT_TRUE(FarEnd(everyByte.size(), 5000) == everyByte);
    // The far end can have the last byte before the transmitter has finished, and the next
    // transfer should start only after that.
    EXPECT_TRUE(WaitUntil([&] { return !m_view->GetTransmitter().IsRunning(); }));
    ASSERT_TRUE(m_view->TransmitFileTranslated(text));
    EXPECT_EQ(FarEnd(5, 2000), "AT\rA\n");
    EXPECT_TRUE(WaitUntil([&] { return !m_view->GetTransmitter().IsRunning(); }));
    EXPECT_EQ(FarEnd(1, 200), "") << "more than the bytes before the zero went out";
    EXPECT_TRUE(WaitUntil([&] { return !m_view->GetTransmitter().IsRunning(); }));
    EXPECT_TRUE(StoredBytes(DIR_TX) == everyByte + "AT\rA\n");
}

TEST_F(TermViewTest, FilesThatAreNoRegularFilesOrTooBigAreReportedAndNothingIsSent)
{
    CTempDir dir;
    const std::string fifo = dir.File("fifo");
    // A blocking open of a fifo that has no writer does not return, so the refusal must come
    // without one.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = dir.File("big.txt");
    std::ofstream(big, std::ios::binary) << "x";
    // One byte over the limit, the smallest size that must be refused, without writing the
    // content.
    std::filesystem::resize_file(big, CFileTransmitter::kMaxTranslatedSize + 1);
    OpenViews();
    struct CCase {
        std::string m_path;
        bool m_translated;
        const char* m_report;
    };
    const CCase cases[] = {
        {fifo, false, "could not be opened"},
        {fifo, true, "could not be opened"},
        {dir.Path(), false, "could not be opened"},
        {"/dev/zero", false, "could not be opened"},
        {dir.File("missing"), true, "could not be opened"},
        {big, true, "too big"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.m_path);
        // Made anew for each case, so that the count of one box belongs to this case alone.
        CBoxAnswers boxes({CMessageBox::kIdOk});
        EXPECT_FALSE(test.m_translated ? m_view->TransmitFileTranslated(test.m_path)
                                       : m_view->TransmitFileBinary(test.m_path));
        ASSERT_EQ(boxes.Asked().size(), 1u);
        EXPECT_NE(boxes.Asked().front().text.find(test.m_report), std::string::npos)
            << boxes.Asked().front().text;
        EXPECT_FALSE(m_view->GetTransmitter().IsRunning());
    }
    EXPECT_EQ(FarEnd(1, 100), "");
}

TEST_F(TermViewTest, ATransferStopsWithAMessageWhenTheDeviceLeaves)
{
    CTempDir dir;
    const std::string binary = dir.File("long.bin");
    // 8 MiB are far more than the device takes before it leaves, so the transfer is still under
    // way then.
    std::ofstream(binary, std::ios::binary) << std::string(8U << 20, 'z');
    OpenViews();
    CBoxAnswers boxes({CMessageBox::kIdOk});
    ASSERT_TRUE(m_view->TransmitFileBinary(binary));
    // The device takes a part, then leaves.
    std::atomic<std::size_t> taken{0};
    std::atomic<bool> leave{false};
    std::thread device([&] {
        while (!leave)
            taken += m_pty.MasterRead(4096, 5).size();
    });
    EXPECT_TRUE(WaitUntil([&] { return taken >= 1000; }));
    leave = true;
    // The thread reads from the master, so it has to end before the master is closed.
    device.join();
    m_pty.CloseMaster();
    EXPECT_TRUE(WaitUntil([&] { return !m_view->GetTransmitter().IsRunning(); }, 20000));
    ASSERT_EQ(boxes.Asked().size(), 1u);
    EXPECT_NE(boxes.Asked().front().text.find("stopped"), std::string::npos);
    EXPECT_LT(m_view->GetTransmitter().GetBytesSent(), 8U << 20);
}

TEST_F(TermViewTest, ClosingWhileDataStreamAndATransferRunsEndsCleanly)
{
    CTempDir dir;
    const std::string binary = dir.File("long.bin");
    std::ofstream(binary, std::ios::binary) << std::string(4U << 20, 'q');
    OpenViews();
    std::atomic<bool> stop{false};
    std::thread device([&] {
        const std::string block(4096, 'd');
        // Writing and reading in turn keeps both directions busy; a failed write ends the loop
        // too.
        while (!stop && m_pty.MasterWrite(block)) {
            m_pty.MasterRead(4096, 1);
        }
    });
    // Under load a write can time out while the device is busy: its report is answered.
    CBoxAnswers boxes({CMessageBox::kIdOk});
    ASSERT_TRUE(m_view->TransmitFileBinary(binary));
    QTest::qWait(100);
    // The device thread still runs here, as stop is set only afterwards: the views go while data
    // arrives and the file is being sent.
    CloseViews();
    stop = true;
    device.join();
    // CloseViews leaves the document alive, so its count can still be read.
    EXPECT_GT(m_doc->GetRxByteCount(), 0u);
}

} // namespace
