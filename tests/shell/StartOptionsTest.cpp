// The start options of the command line: the first terminal's port, line parameters and
// capture, the port that does not open, and the options that stop the start.
#include "shell/CTheApp.h"

#include "platform/framework/CMDIChildWnd.h"
#include "platform/framework/CMessageBox.h"
#include "platform/serial/CDcbRecord.h"
#include "platform/settings/SettingsPaths.h"
#include "portdialogs/CPortManGui.h"
#include "shell/CMainFrame.h"
#include "terminal/CTermDoc.h"
#include "tests/shell/LoopbackPreset.h"
#include "tests/support/CModalScript.h"
#include "tests/support/CPtyPair.h"
#include "tests/support/CTempDir.h"
#include "tests/support/GuiWait.h"
#include "views/CTermView.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// Gives the bytes unchanged, with no line-end translation. A file that cannot be opened gives an
// empty string, so a missing capture fails the comparison in the test instead of stopping it.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs one complete start of the program for each row of the table. A row with an exit code checks
// only the refused start; the others check port, line, capture and message boxes, then quit and
// read the capture file.
TEST(StartOptionsTest, TheOptionsOpenTheFirstTerminalAsAskedOrStopTheStart)
{
    PresetLoopbackPort();
    CPtyPair pty;
    CTempDir dir;
    const std::string port = pty.SlavePath();
    const std::string capture = dir.File("capture");
    const std::string missing = dir.File("no-such-tty");

    // Zero means "not checked". A zero m_dataBits also skips parity and stop bits, so {19200, 0,
    // 0, 0} compares the baud rate alone, and {0, 8, ...} compares all but the baud rate.
    struct CLine {
        unsigned m_baud;
        unsigned m_dataBits;
        unsigned m_parity;
        unsigned m_stopBits;
    };
    // The defaults describe a start that succeeds on line, with no capture and no message box, so
    // a row names only what differs from that.
    struct CCase {
        std::vector<std::string> m_words{};
        // Nothing: the start ends with this exit code.
        std::optional<int> m_exitCode{};
        // Compared with the beginning of the display name, so text that follows the name does not
        // matter.
        std::string m_portName{};
        bool m_offline = false;
        std::optional<CLine> m_line{};
        std::optional<ECaptureFormat> m_capture{};
        // A message box with this beginning was shown.
        std::string m_message{};
    };
    // The format word is data bits, parity letter and stop bits: "7E2" is expected as 7, even,
    // two, and "8o2" shows that a small letter works too. The rows also cover a value as the next
    // word, a value after "=", and a single dash.
    const CCase kCases[] = {
        {.m_words = {"--port", port, "--baud", "57600", "--format", "7E2", "--capture", capture},
         .m_portName = port,
         .m_line = CLine{57600, 7, kEvenParity, kTwoStopBits},
         .m_capture = ECaptureFormat::Raw},
        {.m_words = {"--port=" + port, "--format=8o2", "--capture-text", capture},
         .m_portName = port,
         .m_line = CLine{0, 8, kOddParity, kTwoStopBits},
         .m_capture = ECaptureFormat::Text},
        // Without --port the stored port opens with the options.
        {.m_words = {"-baud", "19200"}, .m_portName = "Loopback", .m_line = CLine{19200, 0, 0, 0}},
        // The usual port message; without a retry the terminal waits off line.
        {.m_words = {"--port", missing},
         .m_portName = missing,
         .m_offline = true,
         .m_message = "The com port could not be opened."},
        // Unknown switches are passed over.
        {.m_words = {"--bogus", "-x=1"}, .m_portName = "Loopback"},
        {.m_words = {"--baud", "fast"}, .m_exitCode = 2},
        {.m_words = {"--baud", "0"}, .m_exitCode = 2},
        {.m_words = {"--format", "9N1"}, .m_exitCode = 2},
        {.m_words = {"--format", "8X1"}, .m_exitCode = 2},
        {.m_words = {"--port"}, .m_exitCode = 2},
        {.m_words = {"--capture="}, .m_exitCode = 2},
        {.m_words = {"--capture", capture, dir.File("log.kob")}, .m_exitCode = 2},
        {.m_words = {"--help", "--port", port}, .m_exitCode = 0},
    };
    for (const CCase& test : kCases) {
        std::string words;
        for (const std::string& word : test.m_words)
            words += word + " ";
        SCOPED_TRACE(words);
        // A file left by an earlier row would otherwise be taken for the output of this one.
        std::remove(capture.c_str());
        // Each start on the loopback port: a terminal stores the port it had.
        UserSettings().DeleteSection("TermView");
        PresetLoopbackPort();
        QStringList arguments;
        for (const std::string& word : test.m_words)
            arguments << QString::fromStdString(word);
        // Must exist before InitInstance, because the message about the port appears during the
        // start.
        CBoxAnswers boxes({CMessageBox::kIdNo});
        CTheApp app;
        const bool started = app.InitInstance(arguments);
        // A refused start leaves no main frame, so there is nothing to close and the row ends
        // here.
        if (test.m_exitCode) {
            EXPECT_FALSE(started);
            EXPECT_EQ(app.GetStartExitCode(), *test.m_exitCode);
            EXPECT_EQ(app.GetMainFrame(), nullptr);
            continue;
        }
        ASSERT_TRUE(started);
        // The options shape the first terminal; they must not open a second one beside it.
        const auto children = app.GetMainFrame()->MdiArea()->subWindowList();
        ASSERT_EQ(children.size(), 1);
        auto* view = qobject_cast<CTermView*>(
            qobject_cast<CMDIChildWnd*>(children.front())->GetActiveView());
        ASSERT_NE(view, nullptr);
        const CPortManSnapshot snapshot = view->GetPortMan().GetSnapshot();
        // rfind with position 0 looks only at the start of the text, so 0 means "begins with" and
        // a name found further on does not count.
        EXPECT_EQ(snapshot.m_displayName.rfind(test.m_portName, 0), 0u) << snapshot.m_displayName;
        EXPECT_EQ(view->IsOffline(), test.m_offline);
        if (test.m_line) {
            if (test.m_line->m_baud) {
                EXPECT_EQ(snapshot.m_dcb.baudRate, test.m_line->m_baud);
            }
            if (test.m_line->m_dataBits) {
                EXPECT_EQ(snapshot.m_dcb.byteSize, test.m_line->m_dataBits);
                EXPECT_EQ(snapshot.m_dcb.parity, test.m_line->m_parity);
                EXPECT_EQ(snapshot.m_dcb.stopBits, test.m_line->m_stopBits);
            }
        }
        const CCaptureWriter& writer = view->GetDocument()->GetCapture();
        EXPECT_EQ(writer.IsRunning(), test.m_capture.has_value());
        if (test.m_capture) {
            EXPECT_EQ(writer.GetFormat(), *test.m_capture);
            // The two bytes must be counted by the document before the frame closes; otherwise the
            // capture could end without them.
            ASSERT_TRUE(pty.MasterWrite("hi"));
            EXPECT_TRUE(WaitUntil([&] { return view->GetDocument()->GetRxByteCount() == 2; }));
        }
        if (test.m_message.empty()) {
            EXPECT_TRUE(boxes.Asked().empty());
        } else {
            // Exactly one box: a port that fails to open must not be reported twice.
            ASSERT_EQ(boxes.Asked().size(), 1u);
            EXPECT_EQ(boxes.Asked().front().text.rfind(test.m_message, 0), 0u)
                << boxes.Asked().front().text;
        }
        EXPECT_TRUE(app.GetMainFrame()->close());
        EXPECT_EQ(app.ExitInstance(), 0);
        // Quitting ends the capture's file.
        if (test.m_capture == ECaptureFormat::Raw) {
            // A raw capture holds the received bytes and nothing else, so the whole file is
            // compared. A text capture puts more on the line before " RX hi", so only the end of
            // the line is looked for.
            EXPECT_EQ(ReadFile(capture), "hi");
        } else if (test.m_capture == ECaptureFormat::Text) {
            EXPECT_NE(ReadFile(capture).find(" RX hi\n"), std::string::npos);
        }
    }
    UserSettings().DeleteSection("TermView");
}

} // namespace
