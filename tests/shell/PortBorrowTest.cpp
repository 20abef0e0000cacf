// Lending a terminal's port to another program over the session bus, and taking it back.
#include "tests/shell/PortBorrowFixture.h"

#include "platform/ipc/CBusChannel.h"
#include "resources/ResourceIds.h"

#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Whether the test can open the port and take its lock: nobody else holds it.
bool PortIsFree(const std::string& path)
{
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal, and O_NONBLOCK keeps
    // the open from waiting for a carrier.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A flock lock belongs to the open file and not to the process, so this second open conflicts
    // even with a terminal in the same process. LOCK_NB makes that a failure instead of a wait.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
}

// Follows one loan from the query to the return, while a third connection listens to show that the
// reply goes to the sender alone.
TEST_F(PortBorrowTest, AQueryLendsTheHeldPortToItsSenderOnlyAndTheReturnTakesItBack)
{
    CMainFrame& frame = AddFrame();
    CTermView& terminal = AddTerminal(frame);
    // Another program of the user, listening for replies and for its own mark.
    CBusChannel bystander(std::string(CInterProcCommPortBorrow::kBusPath),
                          std::string(CInterProcCommPortBorrow::kBusInterface));
    ASSERT_TRUE(bystander.Open());
    const CInterProcMsg names(CInterProcCommPortBorrow::kChannelId);
    int seenReplies = 0;
    bool markSeen = false;
    bystander.Subscribe(CInterProcMsg::BusMemberName(names.ReplyName()), 2,
                        [&](const CBusSignal&) { ++seenReplies; });
    bystander.Subscribe("Mark", 0, [&](const CBusSignal&) { markSeen = true; });

    const std::uint64_t value = Query(PortOf(terminal));
    ASSERT_TRUE(WaitForReply(value));
    EXPECT_EQ(RepliesTo(value), 1);
    EXPECT_NE(m_replies.front().m_view, 0u);
    EXPECT_EQ(State(terminal), PS_GRANTED);
    EXPECT_EQ(terminal.GetPortMan().GetStatusText(), "Granted");
    // The terminal still exists and shows "Granted", but its descriptor and lock must be gone for
    // the borrower to use the port.
    EXPECT_TRUE(PortIsFree(PortOf(terminal)));
    // The mark goes out after the reply came: had the reply been broadcast, it came first.
    ASSERT_TRUE(bystander.Broadcast("Mark", {}));
    ASSERT_TRUE(WaitUntil([&] { return markSeen; }));
    EXPECT_EQ(seenReplies, 0);

    Return(PortOf(terminal));
    ASSERT_TRUE(WaitUntil([&] { return State(terminal) == PS_OPEN; }));
    // The lock is held again, so the terminal has really reopened the port and not just changed
    // its state.
    EXPECT_FALSE(PortIsFree(PortOf(terminal)));
    EXPECT_TRUE(DataFlows(terminal, "back"));
}

// One row sets up terminals in one or two frames, sends one message and gives the state each
// terminal must end in.
struct CBorrowCase {
    const char* m_what;
    // The frame of each terminal (0 or 1).
    std::vector<int> m_terminalFrames;
    // The first terminal is off line before the message.
    bool m_bFirstOffline;
    // A return in place of a query.
    bool m_bReturn;
    // The terminal whose port is named; -1: a port no terminal holds; -2: 1024 bytes of the
    // first terminal's port and more, without a zero.
    int m_named;
    // In the order of m_terminalFrames, one state for each terminal. A PS_GRANTED among them also
    // means that exactly one reply is expected.
    std::vector<int> m_states;
};

// The second row, for example, puts two terminals in frame 0 and names terminal 1: terminal 0
// stays PS_OPEN, terminal 1 becomes PS_GRANTED, and one reply comes.
const CBorrowCase kCases[] = {
    {"no holder, no reply", {0}, false, false, -1, {PS_OPEN}},
    {"of two terminals only the holder answers", {0, 0}, false, false, 1, {PS_OPEN, PS_GRANTED}},
    {"a return to a terminal that is not lent", {0}, true, true, 0, {PS_OFFLINE}},
    {"1024 bytes without a zero", {0}, false, false, -2, {PS_OPEN}},
    {"of two main frames only the holder's answers",
     {0, 1},
     false,
     false,
     1,
     {PS_OPEN, PS_GRANTED}},
};

TEST_F(PortBorrowTest, OnlyTheTerminalThatHoldsTheNamedPortAnswers)
{
    for (const CBorrowCase& testCase : kCases) {
        SCOPED_TRACE(testCase.m_what);
        // The rows share one fixture. Emptying m_frames also makes the row's frame numbers 0 and 1
        // valid indexes again.
        ClearFrames();
        m_replies.clear();
        AddFrame();
        if (std::ranges::count(testCase.m_terminalFrames, 1) > 0)
            AddFrame();
        std::vector<CTermView*> terminals;
        for (const int frame : testCase.m_terminalFrames)
            terminals.push_back(&AddTerminal(*m_frames[static_cast<std::size_t>(frame)]));
        if (testCase.m_bFirstOffline) {
            ASSERT_TRUE(
                terminals[0]->OnCmdMsg(ResourceIds::kCmdOfflineMode, ECmdMsg::Command, nullptr));
            ASSERT_EQ(State(*terminals[0]), PS_OFFLINE);
        }
        // A real port that no terminal has opened, for the row with no holder.
        CPtyPair unheld;
        std::string name = testCase.m_named >= 0
                               ? PortOf(*terminals[static_cast<std::size_t>(testCase.m_named)])
                               : unheld.SlavePath();
        // Read before the message is posted, as both ways of querying use this value and then step
        // it. A return does not use it, so no reply can match.
        const std::uint64_t value = m_nextValue;
        if (testCase.m_named == -2) {
            name = PortOf(*terminals[0]);
            // The block then begins with a port that is held but has no terminating zero within
            // the bytes read, and such a name must not match.
            name.resize(CInterProcCommPortBorrow::kReadSize, 'x');
            std::ofstream(NameBlockPath(), std::ios::binary) << name;
            ASSERT_TRUE(m_pBorrower->PostQuery(7, m_nextValue++));
        } else if (testCase.m_bReturn) {
            Return(name);
        } else {
            Query(name);
        }
        // From here on a missing reply means that the frames handled the message without
        // answering, not that they are late.
        Sync();
        for (std::size_t i = 0; i < terminals.size(); ++i)
            EXPECT_EQ(State(*terminals[i]), testCase.m_states[i]) << "terminal " << i;
        // No row expects more than one lent terminal, so the number of replies is one or none.
        const bool lent = std::ranges::count(testCase.m_states, PS_GRANTED) > 0;
        EXPECT_EQ(RepliesTo(value), lent ? 1 : 0);
    }
}

// The second borrower names the right port in both messages, so only its being another sender sets
// it apart from the holder of the loan.
TEST_F(PortBorrowTest, ALentPortAnswersNoSecondBorrowerAndComesBackOnlyFromItsOwn)
{
    CMainFrame& frame = AddFrame();
    CTermView& terminal = AddTerminal(frame);
    ASSERT_TRUE(WaitForReply(Query(PortOf(terminal))));

    CInterProcCommPortBorrow second;
    int secondReplies = 0;
    second.ListenForReplies(
        [&](const std::string&, std::uint64_t, std::uint64_t) { ++secondReplies; });
    ASSERT_TRUE(second.WritePortName(PortOf(terminal)));
    ASSERT_TRUE(second.PostQuery(8, 1));
    // Without a check of the sender this would take the port away from the first borrower.
    ASSERT_TRUE(second.PostReturn());
    // The second borrower has a connection of its own, so its messages have to be flushed as well
    // before the sentinels' connection goes.
    Sync({&second});
    EXPECT_EQ(secondReplies, 0);
    EXPECT_EQ(State(terminal), PS_GRANTED);

    Return(PortOf(terminal));
    ASSERT_TRUE(WaitUntil([&] { return State(terminal) == PS_OPEN; }));
}

TEST_F(PortBorrowTest, SignalsWithWrongArgumentsAreIgnored)
{
    CMainFrame& frame = AddFrame();
    CTermView& terminal = AddTerminal(frame);
    CBusChannel raw(std::string(CInterProcCommPortBorrow::kBusPath),
                    std::string(CInterProcCommPortBorrow::kBusInterface));
    ASSERT_TRUE(raw.Open());
    const CInterProcMsg names(CInterProcCommPortBorrow::kChannelId);
    const std::string query = CInterProcMsg::BusMemberName(names.QueryName());
    // The block names a held port, so a query would succeed but for its number of arguments.
    ASSERT_TRUE(m_pBorrower->WritePortName(PortOf(terminal)));
    // None, one and three numbers, where a query carries two: the view and the value.
    for (const std::vector<std::uint64_t>& args : {std::vector<std::uint64_t>{}, {1}, {1, 2, 3}})
        ASSERT_TRUE(raw.Broadcast(query, args));
    // Flushed and sent before the fixture's own messages.
    ASSERT_TRUE(raw.Flush());
    Sync();
    EXPECT_EQ(State(terminal), PS_OPEN);
}

TEST_F(PortBorrowTest, AHundredRoundsLeaveTheTerminalWorking)
{
    CMainFrame& frame = AddFrame();
    CTermView& terminal = AddTerminal(frame);
    // Each round waits for both the reply and the reopened port, so the next query meets an open
    // terminal and the name is not overwritten too early.
    for (int round = 0; round < 100; ++round) {
        ASSERT_TRUE(WaitForReply(Query(PortOf(terminal)))) << "round " << round;
        Return(PortOf(terminal));
        ASSERT_TRUE(WaitUntil([&] { return State(terminal) == PS_OPEN; })) << "round " << round;
    }
    EXPECT_TRUE(DataFlows(terminal, "still here"));
}

TEST_F(PortBorrowTest, ThePortComesBackWhenTheBorrowerOrTheBusGoes)
{
    CMainFrame& frame = AddFrame();
    CTermView& terminal = AddTerminal(frame);
    ASSERT_TRUE(WaitForReply(Query(PortOf(terminal))));
    // Destroying the borrower ends its connection without a return being posted; the terminal has
    // to notice the departure itself.
    m_pBorrower.reset();
    ASSERT_TRUE(WaitUntil([&] { return State(terminal) == PS_OPEN; }));

    m_pBorrower = std::make_unique<CInterProcCommPortBorrow>();
    bool replied = false;
    // The fixture's listener went with the old borrower, so this one needs its own, and
    // WaitForReply would see nothing.
    m_pBorrower->ListenForReplies(
        [&](const std::string&, std::uint64_t, std::uint64_t) { replied = true; });
    ASSERT_TRUE(m_pBorrower->WritePortName(PortOf(terminal)));
    ASSERT_TRUE(m_pBorrower->PostQuery(7, 1));
    ASSERT_TRUE(WaitUntil([&] { return replied; }));
    // The port is lent at this moment, and with the bus stopped no return can arrive any more.
    m_pBus->Stop();
    ASSERT_TRUE(WaitUntil([&] { return State(terminal) == PS_OPEN; }));
    EXPECT_TRUE(DataFlows(terminal, "on line"));
}

TEST_F(PortBorrowTest, AReturnWhoseReopenFailsLeavesTheTerminalOffLine)
{
    CMainFrame& frame = AddFrame();
    CTermView& terminal = AddTerminal(frame);
    ASSERT_TRUE(WaitForReply(Query(PortOf(terminal))));
    // The borrower keeps the port locked, as a device that is not back yet would fail.
    const int held = ::open(PortOf(terminal).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // Succeeds only because the terminal has given up its own lock, and then makes the terminal's
    // reopening fail.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    Return(PortOf(terminal));
    // Waits for any state but granted, so a wrong one is reported by the next line instead of as a
    // time-out.
    ASSERT_TRUE(WaitUntil([&] { return State(terminal) != PS_GRANTED; }));
    EXPECT_EQ(State(terminal), PS_OFFLINE);
    ::close(held);
}

TEST(PortBorrowNoBusTest, WithoutASessionBusTheChannelIsAbsentAndTerminalsWork)
{
    // The test environment names no bus; nor is there a user's bus in a runtime folder.
    ::unsetenv("XDG_RUNTIME_DIR");
    // Constructed after the variable is removed, so that the channel finds no bus. The name block
    // is shared memory and opens regardless.
    CInterProcCommPortBorrow channel;
    EXPECT_FALSE(channel.IsChannelOpen());
    EXPECT_TRUE(channel.GetNameBlock().IsOpen());
    CMainFrame frame;
    EXPECT_TRUE(frame.Create());
}

} // namespace
