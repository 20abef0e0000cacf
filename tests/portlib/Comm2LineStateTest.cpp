// What a pseudo-terminal cannot show, through a fake device: modem lines, line errors,
// permission failures, DSR flow control.
#include "portlib/CDcb.h"
#include "portlib/CPortCom.h"
#include "portlib/CThreadMan.h"

#include "platform/serial/CommEvents.h"
#include "resources/ResourceIds.h"
#include "tests/support/CFakeSerialDevice.h"
#include "tests/portlib/CPortSinks.h"
#include "tests/support/CPtyPair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sys/ioctl.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Tests the condition before the clock, so a condition that already holds succeeds whatever the
// limit. It is called repeatedly from the test's thread and must stand being repeated.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class Comm2LineStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pty.IsValid());
        m_threadMan.SetPort(&m_port);
        m_port.SetThreadMan(&m_threadMan);
    }
    void TearDown() override
    {
        // The port is closed while its worker manager still knows it; the link is cut after that.
        m_port.Close();
        m_threadMan.SetPort(nullptr);
    }

    bool Open(CPortEventCallback* events = nullptr, std::uint32_t mask = 0)
    {
        return m_port.Open(m_pty.SlavePath(), m_data.Callback(), 4096, events, mask);
    }

    // Declared first: the port takes its device from it when it is constructed.
    CFakeSerialDeviceScope m_fake;
    CPtyPair m_pty;
    CDcb m_owner;
    CThreadMan m_threadMan;
    CPortCom m_port{&m_owner};
    // Callbacks live as long as the test: TearDown closes the port before they go.
    CDataSink m_data;
    CEventSink m_events;
};

// The same line state whether the kernel waits for the modem lines or the reader samples them.
class Comm2LineWatchTest : public Comm2LineStateTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        Comm2LineStateTest::SetUp();
        // Set before the test opens the port, so the reader starts in the wanted mode.
        m_fake.State().SetKernelWait(GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(KernelWaitOrSampling, Comm2LineWatchTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             // Gives the two runs readable names in place of indices.
                             return info.param ? "KernelWait" : "Sampling";
                         });

TEST_F(Comm2LineStateTest, DtrFollowsTheParametersAndAlwaysFallsAtClose)
{
    // Off must leave DTR low at open, while on and handshake both raise it. After the close it has
    // to be low in the three modes alike.
    for (unsigned control : {kLineControlOff, kLineControlOn, kLineControlHandshake}) {
        SCOPED_TRACE(control);
        m_owner.m_dcb.SetDtrControl(control);
        ASSERT_TRUE(Open());
        EXPECT_EQ(m_fake.State().IsDtrOn(), control != kLineControlOff);
        ASSERT_TRUE(m_port.Close());
        EXPECT_FALSE(m_fake.State().IsDtrOn());
    }
    // The loop leaves the handshake setting behind, so the manual calls below are checked under
    // it.
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_port.ClearDtr());
    EXPECT_FALSE(m_fake.State().IsDtrOn());
    EXPECT_TRUE(m_port.SetDtr());
    EXPECT_TRUE(m_fake.State().IsDtrOn());
    EXPECT_TRUE(m_port.ClearRts());
    EXPECT_FALSE(m_fake.State().IsRtsOn());
    EXPECT_TRUE(m_port.SetRts());
    EXPECT_TRUE(m_fake.State().IsRtsOn());
    m_port.Close();
    // The history is looked at after the close: its last entry shows that the final change was a
    // fall.
    const std::vector<bool> history = m_fake.State().DtrHistory();
    ASSERT_FALSE(history.empty());
    EXPECT_FALSE(history.back());
}

TEST_F(Comm2LineStateTest, ABreakReachesTheDeviceAndNeverOutlivesTheOpenPort)
{
    // A closed port must refuse and leave no entry in the break history compared at the end.
    EXPECT_FALSE(m_port.SetBreak(true)) << "closed";
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_port.CanSendBreak());
    EXPECT_TRUE(m_port.SetBreak(true));
    EXPECT_TRUE(m_port.SetBreak(false));
    EXPECT_TRUE(m_port.SetBreak(true));
    ASSERT_TRUE(m_port.Close());
    ASSERT_TRUE(Open());
    ASSERT_TRUE(m_port.Close());
    std::vector<bool> states;
    for (const CFakeLineState::CBreakChange& change : m_fake.State().BreakHistory())
        states.push_back(change.on);
    // The first session gives on, off, on, and its close adds the final off. The second session
    // sends no break and adds nothing, so four entries remain.
    EXPECT_EQ(states, (std::vector<bool>{true, false, true, false}))
        << "the close lets a break go, a close without one touches nothing";
}

TEST_F(Comm2LineStateTest, PermissionFailureIsToldApartFromInUse)
{
    // Both codes mean missing rights and share one message. EBUSY gets the in-use message, and
    // ENODEV stands for the remaining failures with the general one.
    for (int error : {EACCES, EPERM}) {
        m_fake.State().FailNextOpen(error);
        EXPECT_FALSE(Open());
        EXPECT_EQ(m_port.GetErrorMessageId(), int(ResourceIds::kPortPermissionDenied));
    }
    m_fake.State().FailNextOpen(EBUSY);
    EXPECT_FALSE(Open());
    EXPECT_EQ(m_port.GetErrorMessageId(), int(ResourceIds::kDeviceInUse));
    m_fake.State().FailNextOpen(ENODEV);
    EXPECT_FALSE(Open());
    EXPECT_EQ(m_port.GetErrorMessageId(), int(ResourceIds::kComPortNotOpened));
}

TEST_P(Comm2LineWatchTest, ModemChangesRefreshTheStatusAndReachTheEventCallback)
{
    ASSERT_TRUE(Open(m_events.Callback(), kEvCts | kEvDsr | kEvRing | kEvRlsd));
    struct Case {
        std::uint32_t status;
        std::uint32_t event;
    };
    // The first four cases add one line at a time and expect just the event of the new line, not
    // of those already on. The last drops all four at once: one event carries CTS, DSR and RLSD
    // together, while the fall of RING is not reported.
    const Case cases[] = {{kMsCtsOn, kEvCts},
                          {kMsCtsOn | kMsDsrOn, kEvDsr},
                          {kMsCtsOn | kMsDsrOn | kMsRingOn, kEvRing},
                          {kMsCtsOn | kMsDsrOn | kMsRingOn | kMsRlsdOn, kEvRlsd},
                          {0, kEvCts | kEvDsr | kEvRlsd}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Events from earlier cases stay in the sink, so the new one is recognised by the count.
        const std::size_t before = m_events.Events().size();
        // With kernel waiting the change is made once the reader is back in its wait, so it ends a
        // wait in progress. Sampling has no such wait to look for.
        if (GetParam())
            ASSERT_TRUE(m_fake.State().WaitForLineWait(10000));
        m_fake.State().SetModemStatus(c.status);
        const auto seen = m_events.WaitFor(before + 1);
        // Exactly one more event: lines that change together must not be split into several.
        ASSERT_EQ(seen.size(), before + 1);
        EXPECT_EQ(seen.back().word, c.event);
        EXPECT_EQ(m_port.IsCtsOn(), (c.status & kMsCtsOn) != 0);
        EXPECT_EQ(m_port.IsDsrOn(), (c.status & kMsDsrOn) != 0);
        EXPECT_EQ(m_port.IsRingOn(), (c.status & kMsRingOn) != 0);
        // Starts with a value no case uses, so a call that succeeds without writing the status is
        // caught, also in the last case, where 0 is expected.
        std::uint32_t status = 0xFFFF;
        ASSERT_TRUE(m_port.GetModemStatus(&status));
        EXPECT_EQ(status, c.status);
    }
}

// The mask decides about the callback alone. CTS and DSR are not in it, yet their state must reach
// the port's queries.
TEST_P(Comm2LineWatchTest, UnmaskedModemChangesOnlyRefreshTheStatus)
{
    ASSERT_TRUE(Open(m_events.Callback(), kEvErr));
    m_fake.State().SetModemStatus(kMsCtsOn | kMsDsrOn);
    // Once the port shows the new lines the reader has handled the change, so the empty event list
    // checked next means something.
    EXPECT_TRUE(WaitUntil([&] { return m_port.IsCtsOn() && m_port.IsDsrOn(); }));
    EXPECT_TRUE(m_events.Events().empty());
}

TEST_P(Comm2LineWatchTest, LineErrorsAreCountedClearedAndMapped)
{
    ASSERT_TRUE(Open(m_events.Callback(), kEvErr | kEvBreak));
    struct Case {
        CLineCounts delta;
        std::uint32_t event;
        unsigned message;
    };
    // Each case raises one counter by one. The second gives a frame error, the third an overrun,
    // the fourth a parity error and the fifth a break; the sixth shares the overrun message with
    // the third.
    const Case cases[] = {
        {{0, 1, 0, 0, 0, 0}, kEvErr, ResourceIds::kFrameError},
        {{0, 0, 1, 0, 0, 0}, kEvErr, ResourceIds::kOverrunError},
        {{0, 0, 0, 1, 0, 0}, kEvErr, ResourceIds::kParityError},
        {{0, 0, 0, 0, 0, 1}, kEvErr, ResourceIds::kOverrunError},
        {{0, 0, 0, 0, 1, 0}, kEvBreak, ResourceIds::kUnknownCommError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::size_t before = m_events.Events().size();
        m_fake.State().AddCounts(c.delta);
        const auto seen = m_events.WaitFor(before + 1);
        ASSERT_EQ(seen.size(), before + 1);
        EXPECT_EQ(seen.back().word, c.event);
        // The reader queries the errors on EV_ERR; a break waits for the caller's query.
        if (c.event == kEvBreak)
            m_port.GetOutQueueCount();
        // Polled, because on EV_ERR the query runs on the reader's side and may finish after the
        // callback was seen.
        EXPECT_TRUE(WaitUntil([&] { return m_port.GetErrorMessageId() == int(c.message); }));
        // The next error query finds nothing: the errors were cleared.
        EXPECT_EQ(m_port.GetOutQueueCount(), 0);
        // With no error pending the message falls back to the general one, although the port is
        // open.
        EXPECT_EQ(m_port.GetErrorMessageId(), int(ResourceIds::kComPortNotOpened));
    }
}

// A pulse that is over before anyone looks at the line still shows in the change counters.
TEST_P(Comm2LineWatchTest, ALinePulseBetweenTwoLooksReachesTheEventCallback)
{
    ASSERT_TRUE(Open(m_events.Callback(), kEvCts | kEvDsr));
    struct Case {
        std::uint32_t line;
        std::uint32_t event;
    };
    for (const Case& c : {Case{kMsCtsOn, kEvCts}, Case{kMsDsrOn, kEvDsr}}) {
        SCOPED_TRACE(c.event);
        const std::size_t before = m_events.Events().size();
        m_fake.State().SetModemStatus(c.line);
        // Both changes are made back to back, so the line is usually low again before the reader
        // looks, and the level alone would show nothing.
        m_fake.State().SetModemStatus(0);
        // A look between the two changes may see the line high: then two events come.
        EXPECT_TRUE(WaitUntil([&] {
            const auto seen = m_events.Events();
            // The search begins after the events of earlier rounds, so the CTS pulse cannot
            // satisfy the DSR round.
            return std::any_of(seen.begin() + static_cast<std::ptrdiff_t>(before), seen.end(),
                               [&](const CEventSink::CRecord& r) { return r.word == c.event; });
        }));
        // Lets the port settle with both lines low before the next pulse begins.
        EXPECT_TRUE(WaitUntil([&] { return !m_port.IsCtsOn() && !m_port.IsDsrOn(); }));
    }
}

// Bytes announced and not read yet are not announced again; more that come are.
TEST_P(Comm2LineWatchTest, UnreadAnnouncedBytesAreAnnouncedAgainOnlyWhenMoreCome)
{
    ASSERT_TRUE(Open(m_events.Callback(), kEvRxChar));
    ASSERT_TRUE(m_pty.MasterWrite("ab"));
    ASSERT_GE(m_events.WaitFor(1).size(), 1u);
    // Two queued bytes on the slave side show that the announcement did not consume them.
    ASSERT_TRUE(WaitUntil([&] {
        int queued = 0;
        return ::ioctl(m_pty.SlaveFd(), FIONREAD, &queued) == 0 && queued == 2;
    }));
    // The bytes may come in two pieces, each announced once; announcing them on every tick
    // would give several events meanwhile.
    const std::size_t announced = m_events.Events().size();
    std::this_thread::sleep_for(200ms);
    // If one event had come for "ab", a second may still follow for the other byte, so up to two
    // are accepted. An announcement repeated on every tick would go beyond that within the 200 ms.
    EXPECT_LE(m_events.Events().size(), std::max<std::size_t>(announced, 2));
    // Counted anew, because a late second piece may have come during the pause.
    const std::size_t quiet = m_events.Events().size();
    ASSERT_TRUE(m_pty.MasterWrite("cd"));
    const auto seen = m_events.WaitFor(quiet + 1);
    // At least one more event, not exactly one, as "cd" may arrive in two pieces as well.
    ASSERT_GT(seen.size(), quiet);
    EXPECT_EQ(seen.back().word, kEvRxChar);
    std::string received;
    ASSERT_TRUE(WaitUntil([&] {
        unsigned char buffer[8];
        const int n = m_port.ReadAvailable(buffer, sizeof buffer);
        // A negative result is treated as no bytes; cast to size_t unchanged it would become a
        // huge length.
        received.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(std::max(n, 0)));
        return received.size() >= 4;
    }));
    EXPECT_EQ(received, "abcd");
    EXPECT_EQ(m_data.Data(), "") << "the caller reads what EV_RXCHAR announced";
}

// While the kernel waits for the modem lines an idle port leaves them alone: on ftdi_sio and
// cp210x each look is a USB control transfer.
TEST_F(Comm2LineStateTest, AnIdlePortWhoseLinesTheKernelWatchesDoesNotQueryThem)
{
    m_fake.State().SetKernelWait(true);
    ASSERT_TRUE(Open(m_events.Callback(), kEvCts));
    m_fake.State().SetModemStatus(kMsCtsOn);
    ASSERT_EQ(m_events.WaitFor(1).size(), 1u);
    // Taken after the event has arrived, so the looks that belong to the first change are mostly
    // behind it and the count should stand still from here.
    const int queries = m_fake.State().ModemQueryCount();
    // Long enough for a sampling reader to raise the count.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(m_fake.State().ModemQueryCount(), queries);
    // And the next change still comes through, and a close ends the wait.
    m_fake.State().SetModemStatus(0);
    // Shows that the quiet reader was still waiting and had not simply stopped.
    ASSERT_EQ(m_events.WaitFor(2).size(), 2u);
    EXPECT_FALSE(m_port.IsCtsOn());
    EXPECT_TRUE(m_port.Close());
}

TEST_F(Comm2LineStateTest, EveryEleventhErrorEventCostsAPause)
{
    ASSERT_TRUE(Open(m_events.Callback(), kEvErr));
    // Waiting for each event before raising the next error keeps errors from being merged into
    // one. 23 is the smallest number that shows an event after the second pause.
    for (std::size_t i = 0; i < 23; ++i) {
        m_fake.State().AddCounts({0, 1, 0, 0, 0, 0});
        ASSERT_EQ(m_events.WaitFor(i + 1).size(), i + 1);
    }
    const auto seen = m_events.Events();
    // Indices start at 0, so seen[10] is the 11th event and the pause lies before the 12th. Eleven
    // events later it lies between the 22nd and the 23rd, seen[21] and seen[22]. Only a lower
    // bound is checked, as a busy machine can stretch the gaps.
    EXPECT_GE(seen[11].when - seen[10].when, 95ms) << "after the 11th";
    EXPECT_GE(seen[22].when - seen[21].when, 95ms) << "the count started again at 0";
}

TEST_F(Comm2LineStateTest, ReadAvailableReturnsZeroOnTheCallThatFindsErrors)
{
    // Without a worker nothing else queries the errors.
    CDcb owner;
    CPortCom port(&owner);
    // The fixture's own port stays closed in this test, so its worker does not touch the error
    // counters either.
    ASSERT_TRUE(port.Open(m_pty.SlavePath(), nullptr, 4096, nullptr, 0));
    ASSERT_TRUE(m_pty.MasterWrite("data"));
    // Four bytes must be waiting before the read, or its 0 could just mean that nothing had come.
    ASSERT_TRUE(WaitUntil([&] {
        int queued = 0;
        return ::ioctl(m_pty.SlaveFd(), FIONREAD, &queued) == 0 && queued == 4;
    }));
    m_fake.State().AddCounts({0, 1, 0, 0, 0, 0});
    unsigned char buffer[8];
    // The call that finds the error reports no bytes but leaves them queued. It also uses the
    // error up, so the next call delivers the four bytes.
    EXPECT_EQ(port.ReadAvailable(buffer, sizeof buffer), 0);
    EXPECT_EQ(port.GetErrorMessageId(), int(ResourceIds::kFrameError));
    EXPECT_EQ(port.ReadAvailable(buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "data");
}

// A read block asks for the line errors only; the modem lines (a USB control transfer on
// ftdi_sio and cp210x) are left to the reader.
TEST_F(Comm2LineStateTest, ReadingDoesNotQueryTheModemLines)
{
    // Without a worker nothing samples the lines meanwhile.
    CDcb owner;
    CPortCom port(&owner);
    ASSERT_TRUE(port.Open(m_pty.SlavePath(), nullptr, 4096, nullptr, 0));
    // Counted after the open, so looks made while opening do not matter.
    const int before = m_fake.State().ModemQueryCount();
    constexpr int kReads = 100;
    std::string received;
    for (int i = 0; i < kReads; ++i) {
        ASSERT_TRUE(m_pty.MasterWrite("b"));
        unsigned char byte = 0;
        // A read before the byte has arrived returns 0 and is repeated, so there are at least 100
        // reads, and often more.
        ASSERT_TRUE(WaitUntil([&] { return port.ReadAvailable(&byte, 1) == 1; }));
        received += static_cast<char>(byte);
    }
    EXPECT_EQ(received, std::string(kReads, 'b'));
    EXPECT_EQ(m_fake.State().ModemQueryCount() - before, 0);
    // The error counters are still looked at on every read.
    m_fake.State().AddCounts({0, 0, 0, 1, 0, 0});
    unsigned char buffer[4];
    // Nothing is queued here, so 0 alone proves little; the parity message below shows that the
    // counters were looked at.
    EXPECT_EQ(port.ReadAvailable(buffer, sizeof buffer), 0);
    EXPECT_EQ(port.GetErrorMessageId(), int(ResourceIds::kParityError));
}

TEST_F(Comm2LineStateTest, DsrFlowControlHoldsOutput)
{
    // Set on the owner's parameters before the open, which applies them.
    m_owner.SetFlowControl(FC_DTRDSR);
    ASSERT_TRUE(Open());
    CCommTimeouts shortWrite{};
    shortWrite.readInterval = kMaxDword;
    // Limits how long the held write may take, so it fails while DSR is off instead of blocking
    // the test.
    shortWrite.writeTotalConstant = 200;
    ASSERT_TRUE(m_port.SetTimeouts(&shortWrite));
    const unsigned char text[] = {'g', 'o'};
    EXPECT_FALSE(m_port.Write(text, 2)) << "DSR is off";
    // The refused bytes must not have reached the far end.
    EXPECT_EQ(m_pty.MasterRead(2, 50), "");
    // The same write goes through once DSR is on, without reopening the port.
    m_fake.State().SetModemStatus(kMsDsrOn);
    EXPECT_TRUE(m_port.Write(text, 2));
    EXPECT_EQ(m_pty.MasterRead(2, 5000), "go");
}

} // namespace
