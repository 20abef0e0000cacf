// kob-borrow run as a child process against terminals in main frames on a private bus.
#include "tests/shell/PortBorrowFixture.h"

#include "platform/sys/CChildProcess.h"
#include "tests/support/CTempDir.h"

#include <QElapsedTimer>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the kob-borrow tool as a real child process and judges it from both sides: by its exit
// status and error text, and by the state of the terminal whose port it borrows. CBorrowTool
// builds the command line and waits through WaitUntil, because the terminals live in the test
// process and need its event loop to answer the tool. Marker files written by the borrowed command
// show whether it started. The argument test works without a bus or a terminal.
constexpr int kToolWaitMs = 20000;

// kob-borrow with its standard input and output on /dev/null, its standard error read.
class CBorrowTool {
public:
    CBorrowTool() : m_null(::open("/dev/null", O_RDWR | O_CLOEXEC)) {}
    ~CBorrowTool() { ::close(m_null); }

    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& prefix = {})
    {
        // The prefix goes before the tool's path, so a wrapper can start it: setpriv and its
        // options, then kob-borrow, then the arguments.
        std::vector<std::string> argv = prefix;
        argv.push_back(KOB3_BORROW_TOOL);
        argv.insert(argv.end(), args.begin(), args.end());
        return m_child.Start(argv, m_null, "");
    }
    // The exit status once it ended, the event loop running meanwhile; -1 after the bound.
    int Wait()
    {
        if (!WaitUntil([&] { return m_child.Poll(0); }, kToolWaitMs))
            return -1;
        // Appended and not assigned, since WaitForError may already have taken the first part of
        // the text.
        m_error += m_child.ReadError();
        return m_child.ExitStatus();
    }
    bool WaitForError(const std::string& text)
    {
        // The text is gathered over the polls, so a message that arrives in two pieces is still
        // found.
        return WaitUntil([&] {
            m_error += m_child.ReadError();
            return m_error.find(text) != std::string::npos;
        });
    }
    CChildProcess& Child() { return m_child; }
    const std::string& Error() const { return m_error; }

private:
    int m_null;
    CChildProcess m_child;
    std::string m_error;
};

bool FileHasText(const std::string& path)
{
    std::ifstream file(path);
    std::string text;
    // The shell creates the file at the redirection, before echo writes to it, so the file's
    // existence alone would be too early a sign.
    return std::getline(file, text) && !text.empty();
}

// Gone, or a zombie that is about to be reaped.
bool ProcessIsGone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    // The command name stands in parentheses and may itself hold one, hence the search from the
    // end. In "123 (sleep) Z" the last one is at 10 and the state letter at 12.
    const auto state = text.rfind(')');
    return state != std::string::npos && text.compare(state + 2, 1, "Z") == 0;
}

struct CToolCase {
    const char* m_what;
    // The command after "--"; PORT stands for the terminal's port.
    std::vector<std::string> m_command;
    int m_status;
    // What the pty's master side must receive from the command; empty where the command writes
    // nothing to the port.
    std::string m_farEnd;
};

// The cases share one terminal, so each later case also depends on the port having come back from
// the one before.
TEST_F(PortBorrowTest, KobBorrowRunsTheCommandOnTheLentPortAndGivesItBack)
{
    CMainFrame& frame = AddFrame();
    CTermView& terminal = AddTerminal(frame);
    CTempDir dir;
    // A plain stream creates the file without execute permission, which gives the 126 below, as in
    // a shell.
    const std::string notExecutable = dir.File("not-executable");
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    const CToolCase cases[] = {
        // flock fails with 9 unless the terminal let the port go.
        {"the command has the port",
         {"flock", "-n", "-E", "9", "PORT", "sh", "-c", "printf X > \"$0\"", "PORT"},
         0,
         "X"},
        {"its exit status", {"sh", "-c", "exit 3"}, 3, ""},
        {"a missing command", {"kob3-no-such-command"}, 127, ""},
        {"a command that is not executable", {notExecutable}, 126, ""},
    };
    for (const CToolCase& testCase : cases) {
        SCOPED_TRACE(testCase.m_what);
        std::vector<std::string> args{PortOf(terminal), "--"};
        // Only a word that is exactly PORT is replaced; the sh script gets the port as its $0
        // instead of inside its text.
        for (const std::string& word : testCase.m_command)
            args.push_back(word == "PORT" ? PortOf(terminal) : word);
        CBorrowTool tool;
        ASSERT_TRUE(tool.Start(args));
        EXPECT_EQ(tool.Wait(), testCase.m_status) << tool.Error();
        EXPECT_EQ(PtyOf(terminal).MasterRead(testCase.m_farEnd.size(), 2000), testCase.m_farEnd);
        // The tool's exit and the terminal's reopening are separate events, so the state is waited
        // for.
        ASSERT_TRUE(WaitUntil([&] { return State(terminal) == PS_OPEN; }));
        EXPECT_TRUE(DataFlows(terminal, "on line"));
    }
}

// Two ends of the same long command: first the tool gets SIGTERM, then the tool is killed.
TEST_F(PortBorrowTest, KobBorrowPassesSigtermOnAndItsDeathEndsTheCommand)
{
    CMainFrame& frame = AddFrame();
    CTermView& terminal = AddTerminal(frame);
    CTempDir dir;
    const std::string started = dir.File("started");
    // The exec lets sleep take over the shell's process, so the number written from $$ is the pid
    // of the sleep itself.
    const std::vector<std::string> args{
        PortOf(terminal), "--", "sh", "-c", "echo $$ > \"$0\"; exec sleep 30", started};
    {
        CBorrowTool tool;
        ASSERT_TRUE(tool.Start(args));
        // Signalling before the command has started would test something else.
        ASSERT_TRUE(WaitUntil([&] { return FileHasText(started); }));
        EXPECT_EQ(State(terminal), PS_GRANTED);
        tool.Child().Signal(SIGTERM);
        // The shell's convention for a death by signal: 128 + 15 = 143.
        EXPECT_EQ(tool.Wait(), 128 + SIGTERM);
        ASSERT_TRUE(WaitUntil([&] { return State(terminal) == PS_OPEN; }));
    }
    // Otherwise the next wait would be satisfied at once by the first command's file, and its old
    // pid would be read.
    std::filesystem::remove(started);
    CBorrowTool tool;
    ASSERT_TRUE(tool.Start(args));
    ASSERT_TRUE(WaitUntil([&] { return FileHasText(started); }));
    pid_t command = 0;
    std::ifstream(started) >> command;
    ASSERT_GT(command, 0);
    // The test sends nothing to the command itself, so its end has to follow from the tool's
    // death.
    tool.Child().Kill();
    EXPECT_TRUE(WaitUntil([&] { return ProcessIsGone(command); }));
    EXPECT_TRUE(WaitUntil([&] { return State(terminal) == PS_OPEN; }));
    EXPECT_TRUE(DataFlows(terminal, "back"));
}

// The frame's sentinel holds another port, so a Kob3 is present on the bus but has no reason to
// answer.
TEST_F(PortBorrowTest, WithNoHolderKobBorrowRunsTheCommandAfterTheTimeOut)
{
    AddFrame();
    CPtyPair unheld;
    CBorrowTool tool;
    QElapsedTimer timer;
    // Started before the tool, so a slow process start can only lengthen the measured time, and
    // the lower bound of 500 ms holds.
    timer.start();
    ASSERT_TRUE(tool.Start({"--timeout", "0.5", unheld.SlavePath(), "--", "true"}));
    EXPECT_EQ(tool.Wait(), 0);
    EXPECT_GE(timer.elapsed(), 500);
}

TEST(KobBorrowArgumentsTest, WrongArgumentsExitWith125WithoutRunningAnything)
{
    CTempDir dir;
    const std::string ran = dir.File("ran");
    // One mistake in each row: no "--", no command, no port, a time-out that is not a number, an
    // unknown option.
    const std::vector<std::string> cases[] = {
        {"/dev/null", "touch", ran},
        {"/dev/null", "--"},
        {"--", "touch", ran},
        {"--timeout", "soon", "/dev/null", "--", "touch", ran},
        {"--frobnicate", "/dev/null", "--", "touch", ran},
    };
    for (const std::vector<std::string>& args : cases) {
        CBorrowTool tool;
        ASSERT_TRUE(tool.Start(args));
        EXPECT_EQ(tool.Wait(), 125) << args.front();
        EXPECT_NE(tool.Error().find("Usage: kob-borrow"), std::string::npos) << tool.Error();
    }
    EXPECT_FALSE(std::filesystem::exists(ran));
}

class OtherUserBorrowTest : public PortBorrowTest {
protected:
    // The bus admits other users, so a missing reply is not due to the bus turning the tool away.
    OtherUserBorrowTest() : PortBorrowTest(CPrivateBus::EUsers::All) {}
};

TEST_F(OtherUserBorrowTest, AnotherUsersQueryGetsNoReply)
{
    CMainFrame& frame = AddFrame();
    CTermView& terminal = AddTerminal(frame);
    // Our name block names the port, so only the sender's user tells the query apart.
    ASSERT_TRUE(m_pBorrower->WritePortName(PortOf(terminal)));
    CBorrowTool tool;
    // Changing to uid 65534 needs a privileged test process. The 30 seconds keep the tool waiting
    // until the SIGTERM below.
    ASSERT_TRUE(tool.Start({"--verbose", "--timeout", "30", PortOf(terminal), "--", "true"},
                           {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}));
    // Sync proves something only about a query that has already been sent, so the tool's own
    // report is awaited first.
    ASSERT_TRUE(tool.WaitForError("asked for")) << tool.Error();
    Sync();
    EXPECT_EQ(State(terminal), PS_OPEN);
    tool.Child().Signal(SIGTERM);
    EXPECT_EQ(tool.Wait(), 128 + SIGTERM);
    EXPECT_NE(tool.Error().find("no Kob3 answered"), std::string::npos) << tool.Error();
    ::shm_unlink("/MapFile_C3D3BC02-282A-4A98-9BA5-DC1DD196CE22-65534");
}

TEST_F(PortBorrowTest, KobBorrowRefusesANameBlockThatIsNotTheUsersOwn)
{
    CMainFrame& frame = AddFrame();
    CTermView& terminal = AddTerminal(frame);
    struct CBlockCase {
        const char* m_what;
        uid_t m_owner;
        mode_t m_mode;
        const char* m_message;
    };
    // Each row breaks one rule alone: 0600 with a foreign owner, then our own block with a read
    // bit for the group (040) or for others (004).
    const CBlockCase cases[] = {
        {"another user's", 65534, 0600, "belongs to another user"},
        {"open to group", ::geteuid(), 0640, "open to group or others"},
        {"open to others", ::geteuid(), 0604, "open to group or others"},
    };
    CTempDir dir;
    const std::string ran = dir.File("ran");
    for (const CBlockCase& testCase : cases) {
        SCOPED_TRACE(testCase.m_what);
        // A group of -1 leaves the group unchanged.
        ASSERT_EQ(::chown(NameBlockPath().c_str(), testCase.m_owner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(NameBlockPath().c_str(), testCase.m_mode), 0);
        CBorrowTool tool;
        ASSERT_TRUE(tool.Start({PortOf(terminal), "--", "touch", ran}));
        // Kept until the block is restored, so that a failed expectation does not leave the next
        // case with a foreign block.
        const int status = tool.Wait();
        ::chown(NameBlockPath().c_str(), ::geteuid(), static_cast<gid_t>(-1));
        ::chmod(NameBlockPath().c_str(), 0600);
        EXPECT_EQ(status, 125);
        EXPECT_NE(tool.Error().find(testCase.m_message), std::string::npos) << tool.Error();
        EXPECT_FALSE(std::filesystem::exists(ran));
        EXPECT_EQ(State(terminal), PS_OPEN);
    }
}

} // namespace
