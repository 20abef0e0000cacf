// The stand-by port and the reader protocol: start, stop with message pumping, wakes that
// follow a stop, the worker's end.
#include "portlib/CComm2.h"
#include "portlib/CDcb.h"
#include "portlib/CPort.h"
#include "portlib/CPortCom.h"
#include "portlib/CThreadMan.h"
#include "portlib/MessagePump.h"
#include "portlib/PortLibVersion.h"

#include "resources/ResourceIds.h"
#include "tests/portlib/CPortSinks.h"
#include "tests/support/CPtyPair.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>

namespace {

using namespace std::chrono_literals;

// A data callback that runs its first action (if any), then holds the reader until released or
// for at most 10 s.
class CHoldingSink {
public:
    explicit CHoldingSink(std::function<void()> first = {})
        : m_first(std::move(first)), m_functor(&CHoldingSink::OnData, this)
    {}

    CPortDataCallback* Callback() { return &m_functor; }
    // Waits (bounded) until the reader is inside the callback, past its first action.
    bool WaitHeld()
    {
        for (int i = 0; i < 5000 && !m_held; ++i)
            std::this_thread::sleep_for(1ms);
        return m_held;
    }
    void Release() { m_released = true; }

private:
    bool OnData(const unsigned char*, unsigned)
    {
        if (m_first)
            m_first();
        m_held = true;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!m_released && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        return true;
    }

    std::function<void()> m_first;
    TPortDataFunctor<CHoldingSink> m_functor;
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_released{false};
};

TEST(StandByPortTest, EverythingFailsHarmlessly)
{
    CDcb owner;
    owner.m_bAdjustable = false;
    CPort port(&owner);
    EXPECT_TRUE(owner.m_bAdjustable) << "a port makes its owner adjustable";
    EXPECT_FALSE(port.Open("/dev/null", nullptr, 256, nullptr, 0));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.ApplySettings());
    EXPECT_FALSE(port.Close());
    EXPECT_FALSE(port.SetQueueSizes(1, 2));
    unsigned char buffer[4];
    EXPECT_EQ(port.Read(buffer, 4), 0);
    EXPECT_EQ(port.ReadAvailable(buffer, 4), 0);
    EXPECT_EQ(port.GetByte(), -1);
    int byte = 7;
    EXPECT_FALSE(port.ReadByte(&byte));
    EXPECT_FALSE(port.WriteByte('x'));
    EXPECT_FALSE(port.Write(buffer, 4));
    EXPECT_FALSE(port.WriteNoWait(buffer, 4));
    EXPECT_EQ(port.GetOutQueueCount(), 0);
    port.WaitTxEmpty();
    EXPECT_FALSE(port.PurgeRx());
    CCommTimeouts timeouts{};
    EXPECT_FALSE(port.SetTimeouts(&timeouts));
    EXPECT_EQ(port.GetErrorMessageId(), int(ResourceIds::kComPortNotOpened));
    EXPECT_EQ(port.GetBaudValue("COM1"), 921000);
    EXPECT_FALSE(port.IsDsrOn());
    EXPECT_FALSE(port.IsCtsOn());
    EXPECT_FALSE(port.IsRingOn());
    std::uint32_t status = 0xABCD;
    EXPECT_TRUE(port.GetModemStatus(&status));
    EXPECT_EQ(status, 0xABCDu) << "left untouched";
    EXPECT_FALSE(port.SetRts());
    EXPECT_FALSE(port.ClearRts());
    EXPECT_FALSE(port.SetDtr());
    EXPECT_FALSE(port.ClearDtr());
    EXPECT_FALSE(port.CanSendBreak());
    EXPECT_FALSE(port.SetBreak(true));
    EXPECT_FALSE(port.IsSerial());
    EXPECT_TRUE(port.StopReader(true)) << "not reading: returns at once";
    EXPECT_TRUE(port.StartReading(nullptr, 4096, nullptr, 0));
    EXPECT_FALSE(port.IsReading()) << "a closed port does not read";
    EXPECT_EQ(port.ReaderThreadBody(), 1359u);
    EXPECT_EQ(kPortLibVersionText, "mqUsbLib 3.0.0.124");
}

class ReaderProtocolTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pty.IsValid());
        m_threadMan = std::make_unique<CThreadMan>();
        m_threadMan->SetPort(&m_port);
        m_port.SetThreadMan(m_threadMan.get());
    }
    void TearDown() override
    {
        m_port.Close();
        if (m_threadMan)
            m_threadMan->SetPort(nullptr);
        SetMessagePump({});
    }

    CPtyPair m_pty;
    CDcb m_owner;
    CPortCom m_port{&m_owner};
    std::unique_ptr<CThreadMan> m_threadMan;
    // Lives as long as the test: TearDown closes the port before it goes.
    CDataSink m_sink;
};

TEST_F(ReaderProtocolTest, AWakeRightAfterAStopIsNeverLost)
{
    ASSERT_TRUE(m_port.Open(m_pty.SlavePath(), nullptr, 4096, nullptr, 0));
    std::string expected;
    for (int round = 0; round < 200; ++round) {
        ASSERT_TRUE(m_port.StopReader(false));
        ASSERT_FALSE(m_port.IsReading());
        ASSERT_TRUE(m_port.StartReading(m_sink.Callback(), 4096, nullptr, 0));
        const char byte = static_cast<char>('A' + round % 26);
        expected += byte;
        ASSERT_TRUE(m_pty.MasterWrite(&byte, 1));
        ASSERT_EQ(m_sink.WaitFor(expected.size()), expected) << "round " << round;
    }
}

// The thread that stops the reader dispatches its messages while it waits, because the
// reader's callback may wait for that thread.
TEST_F(ReaderProtocolTest, StopReaderPumpsMessagesWhileItWaits)
{
    CHoldingSink holding;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> pumpedOnCaller{false};
    SetMessagePump([&] {
        pumpedOnCaller = std::this_thread::get_id() == caller;
        holding.Release();
    });

    ASSERT_TRUE(m_port.Open(m_pty.SlavePath(), holding.Callback(), 4096, nullptr, 0));
    ASSERT_TRUE(m_pty.MasterWrite("x"));
    ASSERT_TRUE(holding.WaitHeld());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_port.StopReader(true));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 9s) << "the pump freed the callback";
    EXPECT_TRUE(pumpedOnCaller);
}

TEST_F(ReaderProtocolTest, ACallbackMayCloseItsOwnPort)
{
    struct CClosingSink {
        CPort* pPort;
        std::atomic<bool> closed{false};
        bool OnData(const unsigned char*, unsigned)
        {
            closed = pPort->Close();
            return true;
        }
    } closing{&m_port};
    TPortDataFunctor<CClosingSink> callback(&CClosingSink::OnData, &closing);
    ASSERT_TRUE(m_port.Open(m_pty.SlavePath(), &callback, 4096, nullptr, 0));
    ASSERT_TRUE(m_pty.MasterWrite("bye"));
    for (int i = 0; i < 5000 && !closing.closed; ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(closing.closed);
    EXPECT_FALSE(m_port.IsOpen());
    // The worker is free again for the next open.
    ASSERT_TRUE(m_port.Open(m_pty.SlavePath(), m_sink.Callback(), 4096, nullptr, 0));
    ASSERT_TRUE(m_pty.MasterWrite("again"));
    EXPECT_EQ(m_sink.WaitFor(5), "again");
}

// A handler that Close's message pumping runs, or another thread, may ask to read again; the
// closing port refuses, so the close neither restarts the loop nor revives a caller's Read.
TEST_F(ReaderProtocolTest, StartReadingWhileClosePumpsMessagesIsRefused)
{
    CHoldingSink holding;
    std::atomic<int> restarted{-1};
    SetMessagePump([&] {
        if (restarted == -1)
            restarted = m_port.StartReading(m_sink.Callback(), 4096, nullptr, 0);
        holding.Release();
    });
    ASSERT_TRUE(m_port.Open(m_pty.SlavePath(), holding.Callback(), 4096, nullptr, 0));
    CCommTimeouts withoutLimit{};
    ASSERT_TRUE(m_port.SetTimeouts(&withoutLimit));
    ASSERT_TRUE(m_pty.MasterWrite("x"));
    ASSERT_TRUE(holding.WaitHeld());
    // A caller that polls with Read after Read, each waiting without limit.
    std::atomic<bool> polling{true};
    auto reader = std::async(std::launch::async, [&] {
        unsigned char buffer[8];
        while (polling) {
            m_port.Read(buffer, sizeof buffer);
            std::this_thread::sleep_for(1ms);
        }
    });

    auto closing = std::async(std::launch::async, [&] { return m_port.Close(); });
    const bool closed = closing.wait_for(10s) == std::future_status::ready;
    EXPECT_TRUE(closed) << "the close hung";
    EXPECT_EQ(restarted.load(), 0) << "StartReading during the close must fail";
    // Frees a close that hung (the restarted loop, then the Read), so the test ends either way.
    polling = false;
    m_port.StopReader(false);
    ASSERT_TRUE(m_pty.MasterWrite("12345678"));
    EXPECT_EQ(reader.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(closing.get());
    EXPECT_FALSE(m_port.IsOpen());
    EXPECT_FALSE(m_port.IsLoopRunning());
    EXPECT_EQ(m_sink.Data(), "");
}

// A callback that closed its own port leaves its loop running until it returns; a second stop
// from another thread, Close or StopReader, waits for that loop.
TEST_F(ReaderProtocolTest, AStopOffTheWorkerWaitsForTheLoopACallbacksCloseLeftRunning)
{
    for (const bool byClose : {true, false}) {
        SCOPED_TRACE(byClose ? "Close" : "StopReader");
        CHoldingSink closing([this] { m_port.Close(); });
        ASSERT_TRUE(m_port.Open(m_pty.SlavePath(), closing.Callback(), 4096, nullptr, 0));
        ASSERT_TRUE(m_pty.MasterWrite("x"));
        ASSERT_TRUE(closing.WaitHeld());
        ASSERT_FALSE(m_port.IsOpen());

        auto stopping = std::async(
            std::launch::async, [&] { return byClose ? m_port.Close() : m_port.StopReader(true); });
        EXPECT_EQ(stopping.wait_for(100ms), std::future_status::timeout)
            << "returned while the callback still runs";
        EXPECT_TRUE(m_port.IsLoopRunning());
        closing.Release();
        ASSERT_EQ(stopping.wait_for(10s), std::future_status::ready);
        EXPECT_TRUE(stopping.get());
        EXPECT_FALSE(m_port.IsLoopRunning()) << "the loop ended before the stop returned";
    }
}

TEST_F(ReaderProtocolTest, TheWorkerEndsWithItsOwner)
{
    ASSERT_TRUE(m_port.Open(m_pty.SlavePath(), m_sink.Callback(), 4096, nullptr, 0));
    ASSERT_TRUE(m_pty.MasterWrite("1"));
    ASSERT_EQ(m_sink.WaitFor(1), "1");
    EXPECT_TRUE(m_threadMan->IsRunning());
    auto ending = std::async(std::launch::async, [&] { m_threadMan.reset(); });
    ASSERT_EQ(ending.wait_for(10s), std::future_status::ready) << "even with a port reading";
    m_port.SetThreadMan(nullptr);
    EXPECT_TRUE(m_port.Close());
}

} // namespace
