// The terminal document in its template: saving and opening log files through the commands
// and the prompt, the standard reports for paths that fail, and closing without a question.
#include "tests/terminal/TermDocFixture.h"

#include "platform/framework/CAppTimer.h"
#include "platform/framework/CMDIChildWnd.h"
#include "resources/ResourceIds.h"
#include "terminal/CHintTermView.h"
#include "terminal/CTermDoc.h"
#include "tests/support/CTempDir.h"

#include <QMdiArea>
#include <QPointer>
#include <QTest>

#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the file in binary, so CR LF and the direction bytes come back unchanged. A file that
// cannot be opened gives an empty string, so a comparison with expected content fails.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the file is written out and closed when the statement ends, and a
// test may open it straight after the call. Existing content is replaced.
void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// Received O K CR LF, then sent A T CR.
const std::string kTraceFile =
    std::string(";KOB, Version=1, Size=00000007\r\n") + std::string("O\1K\1\r\1\n\1A\2T\2\r\2", 14);

class TermDocFileTest : public TermDocAppTest {
protected:
    // Records seven units, four received and three sent, the same ones kTraceFile holds; the
    // length -1 stops at the terminating NUL. The document is activated last so that file commands
    // sent to the main frame act on it.
    CTermDoc* OpenTrace()
    {
        CTermDoc* doc = OpenNew();
        doc->RecordRxBlock(Bytes("OK\r\n"), -1);
        doc->RecordTx(Bytes("AT\r"), -1);
        Activate(doc);
        return doc;
    }

    // The document must already have a view: its child frame is reached through the first one.
    void Activate(CTermDoc* doc)
    {
        m_frame->MdiArea()->setActiveSubWindow(ViewOf(doc)->GetParentFrame());
    }

    // As a member of the derived class this is destroyed before the base destructor closes the
    // documents, so closing must not depend on files in it.
    CTempDir m_dir;
};

TEST_F(TermDocFileTest, SaveAsSuggestsKobAndAddsTheExtensionToABareName)
{
    CTermDoc* doc = OpenTrace();
    // m_answer is still empty, which the scripted prompt treats as a cancel. The command returns
    // true all the same: it was handled, though nothing was saved, as the empty path name below
    // shows.
    EXPECT_TRUE(m_frame->ExecuteCommand(ResourceIds::kCmdFileSaveAs)); // cancelled
    ASSERT_EQ(m_manager->m_prompts.size(), 1u);
    // Valid only until another prompt is appended, because the vector may then move its elements;
    // the checks that use it come before the loop.
    const auto& prompt = m_manager->m_prompts[0];
    EXPECT_EQ(prompt.m_fileName, "Kob.kob");
    EXPECT_EQ(prompt.m_titleId, ResourceIds::kSaveFileTitle);
    EXPECT_FALSE(prompt.m_open);
    EXPECT_TRUE(prompt.m_flags & kPromptHideReadOnly);
    EXPECT_TRUE(prompt.m_flags & kPromptPathMustExist);
    EXPECT_TRUE(doc->GetPathName().empty());

    struct CCase {
        const char* m_answer;
        const char* m_saved;
    } cases[] = {
        {"trace", "trace.kob"},
        {"trace.txt", "trace.txt"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.m_answer);
        const std::string saved = m_dir.File(test.m_saved);
        m_manager->m_answer = m_dir.File(test.m_answer);
        EXPECT_TRUE(m_frame->ExecuteCommand(ResourceIds::kCmdFileSaveAs));
        EXPECT_EQ(ReadFile(saved), kTraceFile);
        EXPECT_EQ(doc->GetPathName(), saved);
        EXPECT_EQ(doc->GetTitle(), test.m_saved);
        EXPECT_FALSE(doc->IsModified());
    }
    // The next prompt suggests the current path.
    EXPECT_EQ(m_manager->m_prompts.back().m_fileName, m_dir.File("trace.kob"));
    EXPECT_TRUE(m_boxes.m_texts.empty());
}

TEST_F(TermDocFileTest, SaveWritesAWritableFileAgainWithoutAsking)
{
    CTermDoc* doc = OpenTrace();
    const std::string path = m_dir.File("trace.kob");
    ASSERT_TRUE(doc->DoSave(path));
    doc->RecordRxBlock(Bytes("X"), 1);
    EXPECT_TRUE(m_frame->ExecuteCommand(ResourceIds::kCmdFileSave));
    EXPECT_TRUE(m_manager->m_prompts.empty());
    // The header is 32 characters including CR LF. Its size counts units, not bytes: the eight
    // units take sixteen bytes after it, a character and a direction for each.
    EXPECT_EQ(ReadFile(path).substr(0, 32), ";KOB, Version=1, Size=00000008\r\n");
}

TEST_F(TermDocFileTest, OpeningAFileGivesATerminalThatStartsOffLineAndIsTicked)
{
    const std::string path = m_dir.File("trace.kob");
    WriteFile(path, kTraceFile);
    CTermDoc* fresh = OpenNew();
    EXPECT_FALSE(fresh->IsLoadedFromFile());
    // The timer is shared by the process, so its count is taken with the new terminal open and
    // compared later as a difference of one.
    const std::size_t ticked = CAppTimer::Instance().Deliver(ResourceIds::kCmdAppTimer);

    CTermDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsLoadedFromFile());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_EQ(doc->GetTitle(), "trace.kob");
    EXPECT_EQ(doc->GetUnitCount(), 7u);
    EXPECT_EQ(doc->GetLineCount(), 3u); // OK CR LF | AT CR | the empty line after it
    TermUnit units[7] = {};
    // Positions 0 to 3 are O K CR LF, so 4 is the first sent unit. The three units land at the
    // start of the array, which makes units[0] the A.
    ASSERT_EQ(doc->GetUnits(4, units, 3), 3u);
    EXPECT_EQ(units[0], 'A' | DIR_TX);
    EXPECT_EQ(CAppTimer::Instance().Deliver(ResourceIds::kCmdAppTimer), ticked + 1);

    // Its view saw the loaded store.
    const auto& updates = ViewOf(doc)->m_updates;
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back().m_hint, kHintDataChanged);
    EXPECT_EQ(updates.back().m_unitCount, 7u);

    // Saved again, it gives the same bytes.
    const std::string copy = m_dir.File("copy.kob");
    ASSERT_TRUE(doc->DoSave(copy));
    EXPECT_EQ(ReadFile(copy), kTraceFile);
    EXPECT_TRUE(m_boxes.m_texts.empty());
}

TEST_F(TermDocFileTest, ASavedLogKeepsItsTimesInItsCompanionAndOneWithoutLoadsWithout)
{
    CTermDoc* doc = OpenTrace();
    const std::string path = m_dir.File("timed.kob");
    ASSERT_TRUE(doc->DoSave(path));
    EXPECT_TRUE(std::filesystem::exists(m_dir.File("timed.kobt")));
    std::int64_t recorded[2] = {};
    ASSERT_TRUE(doc->GetLineTime(0, recorded[0]));
    ASSERT_TRUE(doc->GetLineTime(1, recorded[1]));

    CTermDoc* loaded = Open(path);
    ASSERT_NE(loaded, nullptr);
    for (std::uint32_t line = 0; line < 2; ++line) {
        std::int64_t time = 0;
        ASSERT_TRUE(loaded->GetLineTime(line, time)) << line;
        EXPECT_EQ(time, recorded[line]) << line;
    }

    // Written directly and not through a save, so no companion file is made beside it.
    WriteFile(m_dir.File("untimed.kob"), kTraceFile);
    CTermDoc* untimed = Open(m_dir.File("untimed.kob"));
    ASSERT_NE(untimed, nullptr);
    std::int64_t time = 0;
    EXPECT_FALSE(untimed->GetLineTime(0, time)) << "not the moment it was loaded";
    EXPECT_TRUE(m_boxes.m_texts.empty());
}

TEST_F(TermDocFileTest, FailuresShowTheStandardReportWithPathAndCause)
{
    WriteFile(m_dir.File("plain"), "a regular file");
    WriteFile(m_dir.File("negative.kob"), ";KOB, Version=1, Size=-5\r\nAB");
    // Thirty characters of header followed by thirty spaces: the size is well formed, but no line
    // end closes the header.
    WriteFile(m_dir.File("nolf.kob"), ";KOB, Version=1, Size=00000001" + std::string(30, ' '));
    CTermDoc* doc = OpenTrace();
    const std::size_t ticked = CAppTimer::Instance().Deliver(ResourceIds::kCmdAppTimer);

    // A folder below a regular file cannot be written, even by root.
    const std::string unwritable = m_dir.File("plain/trace.kob");
    // The missing extension is added before the save is tried, so the command and the direct
    // DoSave call fail on the same path and leave two identical reports.
    m_manager->m_answer = m_dir.File("plain/trace");
    EXPECT_TRUE(m_frame->ExecuteCommand(ResourceIds::kCmdFileSaveAs));
    EXPECT_FALSE(doc->DoSave(unwritable));
    EXPECT_TRUE(doc->GetPathName().empty());
    const std::string saveReport =
        "The document could not be saved as " + unwritable + ".\nNot a directory.";
    EXPECT_EQ(m_boxes.m_texts, (std::vector<std::string>{saveReport, saveReport}));

    struct CCase {
        const char* m_file;
        const char* m_cause;
    } cases[] = {
        {"missing.kob", "No such file or directory."},
        {"negative.kob", "Unexpected file format."},
        {"nolf.kob", "Unexpected file format."},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.m_file);
        // Emptied for each case, so the comparison below also proves that one failure brings
        // exactly one box.
        m_boxes.m_texts.clear();
        const std::string path = m_dir.File(test.m_file);
        EXPECT_EQ(Open(path), nullptr);
        EXPECT_EQ(m_boxes.m_texts,
                  std::vector<std::string>{"The document " + path + " could not be opened.\n" +
                                           test.m_cause});
        // The failed document is gone, from the template and from the timer.
        EXPECT_EQ(OpenDocumentCount(), 1u);
        EXPECT_EQ(CAppTimer::Instance().Deliver(ResourceIds::kCmdAppTimer), ticked);
    }
}

// A link another user planted in a folder all may write, such as /tmp, must not lead the save
// to a file of ours: it is refused with the standard report. Root gives the link another owner.
TEST_F(TermDocFileTest, ASaveThroughAnotherUsersLinkInASharedFolderIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a link another owner needs root";
    const std::string target = m_dir.File("mine.kob");
    WriteFile(target, "old");
    const std::string shared = m_dir.File("shared");
    // mkdir applies the umask to its mode, so chmod sets the final one: writable by all, with the
    // sticky bit.
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string link = shared + "/trace.kob";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    // lchown changes the link itself and leaves mine.kob with its owner; a plain chown would
    // follow the link. The group -1 means unchanged.
    ASSERT_EQ(::lchown(link.c_str(), ::geteuid() + 4321, static_cast<gid_t>(-1)), 0);

    CTermDoc* doc = OpenTrace();
    EXPECT_FALSE(doc->DoSave(link));
    EXPECT_EQ(m_boxes.m_texts, std::vector<std::string>{"The document could not be saved as " +
                                                        link + ".\nPermission denied."});
    // The old content proves that the target was not even truncated before the refusal.
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_TRUE(doc->GetPathName().empty());
}

TEST_F(TermDocFileTest, AFileOfAnotherProgramOpensAsAnEmptyTerminalWithoutAMessage)
{
    const std::string path = m_dir.File("notes.kob");
    // The text has no ;KOB header, so it is not taken as a log. A file with the header but a bad
    // size or no line end is refused instead, as the failure test shows.
    WriteFile(path, "Meeting notes\r\n");
    CTermDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetUnitCount(), 0u);
    EXPECT_TRUE(doc->IsLoadedFromFile());
    EXPECT_TRUE(m_boxes.m_texts.empty());
}

TEST_F(TermDocFileTest, ClosingATerminalWithDataDoesNotAskToSave)
{
    const std::string path = m_dir.File("trace.kob");
    WriteFile(path, kTraceFile);
    // Both documents are opened before the loop body first runs, so the first is closed while the
    // second is still there. One has never been saved and the other came from a file.
    for (CTermDoc* doc : {OpenTrace(), Open(path)}) {
        ASSERT_NE(doc, nullptr);
        doc->RecordRxBlock(Bytes("more"), -1);
        doc->RecordTxChar('x');
        // The pointer turns null when the frame is destroyed. That may happen after close()
        // returns, so the wait below runs the event loop for up to five seconds. The document is
        // not used after the close.
        QPointer<CMDIChildWnd> frame = ViewOf(doc)->GetParentFrame();
        frame->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame.isNull(); }, 5000));
    }
    EXPECT_EQ(OpenDocumentCount(), 0u);
    EXPECT_TRUE(m_boxes.m_texts.empty());
}

} // namespace
