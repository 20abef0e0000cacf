// "Capture to File..." of the terminal view: the prompt's file type chooses the format, the
// check mark follows the capture, and the file holds what the terminal recorded, also through
// an unplug and return of its device.
#include "tests/views/TermViewFixture.h"

#include "platform/framework/CCmdUI.h"
#include "platform/framework/CMessageBox.h"
#include "resources/ResourceIds.h"
#include "tests/support/CModalScript.h"
#include "tests/support/CTempDir.h"
#include "util/CHistoryFileDialog.h"

#include <QFileDialog>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace ResourceIds;

int CaptureCheck(CTermView& view)
{
    CCmdUI ui(kCmdCaptureToFile);
    view.OnCmdMsg(kCmdCaptureToFile, ECmdMsg::UpdateUI, &ui);
    // A handler that sets no check gives -1, which differs from both unchecked (0) and checked
    // (1).
    return ui.GetCheck().value_or(-1);
}

void ChooseCapture(CTermView& view)
{
    ASSERT_TRUE(view.OnCmdMsg(kCmdCaptureToFile, ECmdMsg::Command, nullptr));
}

std::string ReadFile(const std::string& path)
{
    // Binary mode, so that the carriage returns and line feeds are compared exactly as written.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The text of a capture's lines after their time stamps.
std::string TextWithoutTimes(const std::string& capture)
{
    std::string text;
    std::size_t at = 0;
    while (at < capture.size()) {
        const std::size_t end = capture.find('\n', at);
        // A time stamp with its separator takes 24 characters. For a line starting at 0 with its
        // newline at 40, this keeps the 16 characters from 24 on. Each line must be at least that
        // long and end in a newline, from which the next one is reached.
        text += capture.substr(at + 24, end - at - 24) + "\n";
        at = end + 1;
    }
    return text;
}

TEST_F(TermViewTest, CaptureToFileWritesTheChosenFormatThroughAnUnplugAndReturn)
{
    struct CCase {
        int m_filter;
        // The prompt adds the file type's extension to a bare name.
        std::string m_extension;
        // The file after "one\r\n", "two" sent, the unplug and "back\r\n".
        std::string m_expected;
    };
    // The raw format keeps only the received bytes, so "two" is absent from it. The text format
    // marks each line with its direction and shows control characters in caret form.
    const CCase kCases[] = {
        {0, ".bin", "one\r\nback\r\n"},
        {1, ".txt", "RX one^M^J\nTX two\nRX back^M^J\n"},
    };
    for (const CCase& test : kCases) {
        SCOPED_TRACE(test.m_filter);
        CTempDir dir;
        // The views open this link rather than the terminal's own path, so a second terminal can
        // later return under the same name.
        const std::string link = dir.File("device");
        CPtyPair first;
        std::filesystem::create_symlink(first.SlavePath(), link);
        OpenViews(link);
        ASSERT_FALSE(m_view->IsOffline());
        // The text case depends on this format, as its expected lines contain ^M^J.
        ASSERT_EQ(m_view->GetControlFormat(), FMT_CARET);

        const std::string path = dir.File("capture");
        CModalScript script;
        script.Then([&](QWidget* dialog) {
            auto* files = static_cast<QFileDialog*>(dialog);
            files->selectNameFilter(
                CHistoryFileDialog::NameFilters(CCaptureCommand::kFilter).value(test.m_filter));
            files->selectFile(QString::fromStdString(path));
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(files, "accept");
        });
        ChooseCapture(*m_view);
        ASSERT_TRUE(script.AllDone());
        EXPECT_EQ(CaptureCheck(*m_view), 1);
        // The prompt was given the bare "capture", so the extension shows which file type was
        // chosen.
        ASSERT_EQ(m_doc->GetCapture().GetPath(), path + test.m_extension);

        const std::uint64_t before = m_doc->GetRxByteCount();
        ASSERT_TRUE(first.MasterWrite("one\r\n"));
        // Waiting for all five bytes before sending fixes the order of the lines: "one" is
        // recorded ahead of "two".
        ASSERT_TRUE(WaitUntil([&] { return m_doc->GetRxByteCount() == before + 5; }));
        ASSERT_TRUE(m_view->TransmitBytes(reinterpret_cast<const unsigned char*>("two"), 3));
        // The link goes first, so the path no longer leads to a device when the terminal closes.
        std::filesystem::remove(link);
        first.CloseMaster();
        ASSERT_TRUE(WaitUntil([&] { return m_view->IsOffline(); }));
        CPtyPair next;
        std::filesystem::create_symlink(next.SlavePath(), link);
        ASSERT_TRUE(WaitUntil([&] { return !m_view->IsOffline(); }, 15000));
        ASSERT_TRUE(next.MasterWrite("back\r\n"));
        // 5 bytes of "one" and 6 of "back", each with its line end, make 11. The sent bytes do not
        // count.
        ASSERT_TRUE(WaitUntil([&] { return m_doc->GetRxByteCount() == before + 11; }));

        // Chosen again, the command stops the capture.
        ChooseCapture(*m_view);
        EXPECT_EQ(CaptureCheck(*m_view), 0);
        const std::string file = ReadFile(path + test.m_extension);
        EXPECT_EQ(test.m_filter == 0 ? file : TextWithoutTimes(file), test.m_expected);
        // The unplug and the capture leave the document's own record of received bytes complete.
        EXPECT_EQ(StoredBytes(DIR_RX), "one\r\nback\r\n");
        CloseViews();
    }
}

TEST_F(TermViewTest, ACaptureThatCannotStartIsReportedAndStaysUnchecked)
{
    CTempDir dir;
    // A regular file used as a folder below, so creating a file under it fails with "Not a
    // directory".
    std::ofstream(dir.File("plain")) << "x";
    OpenViews();
    // The answer must be in place before Start, which reports the failure in a message box.
    CBoxAnswers boxes({CMessageBox::kIdOk});
    const std::string path = dir.File("plain/capture.bin");
    EXPECT_FALSE(m_view->GetCaptureCommand().Start(path, ECaptureFormat::Raw));
    ASSERT_EQ(boxes.Asked().size(), 1u);
    EXPECT_EQ(boxes.Asked().front().text, "Could not capture to " + path + ".\nNot a directory.");
    // A failed start must not leave the command checked.
    EXPECT_EQ(CaptureCheck(*m_view), 0);
}

} // namespace
