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
#include <future>

namespace {

using namespace std::chrono_literals;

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
    std::atomic<bool> inCallback{false};
    std::atomic<bool> pumped{false};
    struct CBlockingSink {
        std::atomic<bool>* pInCallback;
        std::atomic<bool>* pPumped;
        bool OnData(const unsigned char*, unsigned)
        {
            *pInCallback = true;
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (!*pPumped && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(1ms);
            return true;
        }
    } blocking{&inCallback, &pumped};
    TPortDataFunctor<CBlockingSink> callback(&CBlockingSink::OnData, &blocking);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> pumpedOnCaller{false};
    SetMessagePump([&] {
        pumpedOnCaller = std::this_thread::get_id() == caller;
        pumped = true;
    });

    ASSERT_TRUE(m_port.Open(m_pty.SlavePath(), &callback, 4096, nullptr, 0));
    ASSERT_TRUE(m_pty.MasterWrite("x"));
    for (int i = 0; i < 5000 && !inCallback; ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(inCallback);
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
