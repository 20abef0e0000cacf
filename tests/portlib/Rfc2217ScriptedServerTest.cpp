// An RFC 2217 port against a small scripted server: what a pseudo-terminal behind ser2net
// cannot show (modem lines, line errors), answers that do not confirm the parameters, the
// server's flow control, and telnet garbage that must leave the byte stream intact.
#include "portlib/PortEvents.h"
#include "resources/ResourceIds.h"
#include "tests/portlib/CNetworkPortFixture.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using namespace Telnet;
using namespace std::chrono_literals;

// Open gets this mask by default, so the modem-line, break and error events that the tests wait
// for are all requested. The garbage test relies on that too: an empty event list there means
// nothing was raised, not that nothing was asked for.
constexpr std::uint32_t kLineEvents = kEvCts | kEvDsr | kEvRlsd | kEvRing | kEvBreak | kEvErr;

// The port under test plays the client and each test scripts the server's side by hand. The server
// is declared before the port, so the port is destroyed first, while its peer still exists.
class Rfc2217ScriptedServerTest : public ::testing::Test {
protected:
    // Opens the port while the server answers the handshake (the rate answered as given).
    bool OpenServed(std::uint32_t answeredRate = 0, std::uint32_t eventMask = kLineEvents)
    {
        // The handshake needs a thread of its own, because Open blocks on this one while it waits
        // for the server's answers.
        auto served = std::async(std::launch::async, [&] {
            return m_server.Accept() && ServeRfc2217Handshake(m_server, answeredRate);
        });
        m_port.m_port.SetOpenAnswerWait(5000);
        const bool opened = m_port.Open(m_server.Name("rfc2217"), eventMask);
        // The server's result is fetched first, so the handshake task is finished on both
        // outcomes. False can therefore mean that either side failed, and a test that expects a
        // failure has to check the error id as well.
        return served.get() && opened;
    }

    CTcpTestPeer m_server;
    CNetworkPortUnderTest<CPortRfc2217> m_port;
};

TEST_F(Rfc2217ScriptedServerTest, ARateTheServerDoesNotConfirmFailsAsOnASerialPort)
{
    // The port asks for 115200 and the server answers 9600, so the mismatch alone must make Open
    // fail.
    m_port.m_owner.m_dcb.baudRate = 115200;
    EXPECT_FALSE(OpenServed(9600));
    EXPECT_EQ(m_port.m_port.GetErrorMessageId(),
              static_cast<int>(ResourceIds::kParametersNotSupported));
    EXPECT_FALSE(m_port.m_port.IsOpen());
}

TEST_F(Rfc2217ScriptedServerTest, AServerWithoutComPortControlIsToldApart)
{
    // The server waits for the port's own WILL before it refuses with DONT. The task yields true
    // only if the offer really came, which ties the failed Open to the refusal and not to a lost
    // connection.
    auto served = std::async(std::launch::async, [&] {
        return m_server.Accept() &&
               !m_server.ReceiveUntil(Bytes({kIac, kWill, kOptionComPort})).empty() &&
               m_server.Send(Bytes({kIac, kDont, kOptionComPort}));
    });
    m_port.m_port.SetOpenAnswerWait(5000);
    EXPECT_FALSE(m_port.Open(m_server.Name("rfc2217")));
    EXPECT_TRUE(served.get());
    EXPECT_EQ(m_port.m_port.GetErrorMessageId(),
              static_cast<int>(ResourceIds::kNetworkNoComPortControl));
}

// Open has stopped waiting for a slow server; what the user sends meanwhile goes once the
// negotiation is done, nothing is lost.
TEST_F(Rfc2217ScriptedServerTest, BytesSentWhileTheServerNegotiatesGoOnceItIsDone)
{
    // With a wait of 50 ms Open returns true before the server has even accepted, so the
    // connection exists but the negotiation is still pending.
    m_port.m_port.SetOpenAnswerWait(50);
    ASSERT_TRUE(m_port.Open(m_server.Name("rfc2217")));
    ASSERT_TRUE(m_server.Accept());
    EXPECT_FALSE(m_port.m_port.IsConnected());
    // Write runs on another thread because it may block until the negotiation is done, and this
    // thread has to serve the handshake.
    auto written = std::async(std::launch::async, [&] {
        const unsigned char text[] = {'e', 'a', 'r', 'l', 'y'};
        return m_port.m_port.Write(text, 5);
    });
    // Gives Write time to start before the handshake, otherwise the bytes might simply be sent
    // afterwards.
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(ServeRfc2217Handshake(m_server));
    EXPECT_TRUE(written.get());
    EXPECT_NE(m_server.ReceiveUntil("early").find("early"), std::string::npos);
    EXPECT_TRUE(m_port.m_port.IsConnected());
}

TEST_F(Rfc2217ScriptedServerTest, ModemAndLineStatesBecomeTheSerialPortsWords)
{
    ASSERT_TRUE(OpenServed());
    struct CCase {
        const char* what;
        std::uint8_t command;
        std::uint8_t state;
        std::uint32_t events;
        std::uint32_t modemStatus;
        unsigned messageId;
    };
    // The rows build on each other, so their order matters. In a modem state the high four bits
    // are the line levels and the low four flag changes: 0x33 reports CTS and DSR on, both
    // changed. The second row sets the ring level (0x40) without its change flag (0x04) and still
    // expects a ring event; the third clears the level with the flag set. Line states leave the
    // modem status alone, hence 0xB0 to the end.
    const CCase cases[] = {
        {"CTS and DSR on", 107, 0x30 | 0x01 | 0x02, kEvCts | kEvDsr, kMsCtsOn | kMsDsrOn, 0},
        {"carrier and ring", 107, 0xF0 | 0x08, kEvRlsd | kEvRing, 0xF0, 0},
        {"ring over", 107, 0xB0 | 0x04, kEvRing, 0xB0, 0},
        {"framing error", 106, 0x08, kEvErr, 0xB0, ResourceIds::kFrameError},
        {"parity error", 106, 0x04, kEvErr, 0xB0, ResourceIds::kParityError},
        {"overrun", 106, 0x02, kEvErr, 0xB0, ResourceIds::kOverrunError},
        {"break", 106, 0x10, kEvBreak, 0xB0, 0},
    };
    std::size_t seen = 0;
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.what);
        ASSERT_TRUE(m_server.Send(ComPortMessage(test.command, {test.state})));
        // One message must give exactly one event: the wait is for the new total, and the size
        // check catches a surplus one.
        const auto events = m_port.m_events.WaitFor(++seen);
        ASSERT_EQ(events.size(), seen);
        EXPECT_EQ(events.back().word, test.events);
        EXPECT_EQ(events.back().code, 0u);
        std::uint32_t status = 0;
        EXPECT_TRUE(m_port.m_port.GetModemStatus(&status));
        EXPECT_EQ(status, test.modemStatus);
        EXPECT_EQ(m_port.m_port.IsCtsOn(), (test.modemStatus & kMsCtsOn) != 0);
        if (test.messageId != 0) {
            EXPECT_EQ(m_port.m_port.GetErrorMessageId(), static_cast<int>(test.messageId));
        }
    }
}

TEST_F(Rfc2217ScriptedServerTest, ControlCommandsReachTheServerInOrder)
{
    ASSERT_TRUE(OpenServed());
    // Drains what is left of the handshake, so that later reads hold only what the test itself
    // causes.
    m_server.Receive(1 << 16, 100);
    CPortRfc2217& port = m_port.m_port;
    EXPECT_TRUE(port.SetRts());
    EXPECT_TRUE(port.ClearRts());
    EXPECT_TRUE(port.SetDtr());
    EXPECT_TRUE(port.ClearDtr());
    EXPECT_TRUE(port.SetBreak(true));
    EXPECT_TRUE(port.SetBreak(false));
    EXPECT_TRUE(port.PurgeRx());
    EXPECT_TRUE(port.PurgeData(CPortRfc2217::EPurge::Both));
    EXPECT_TRUE(port.SuspendPeer(true));
    EXPECT_TRUE(port.SuspendPeer(false));
    // A close lowers DTR, as on a serial port.
    EXPECT_TRUE(port.Close());
    // One entry per call above, in call order, as command and value: SetRts is {5, {11}}, and the
    // last {5, {9}} comes from Close.
    const std::vector<CComPortCommand> expected = {
        {5, {11}}, {5, {12}}, {5, {8}}, {5, {9}}, {5, {5}}, {5, {6}},
        {12, {1}}, {12, {3}}, {8, {}},  {9, {}},  {5, {9}},
    };
    std::string wire;
    // A command may be split between two reads, so the whole text gathered so far is parsed again
    // each round.
    for (int i = 0; i < 100 && ComPortCommands(wire).size() < expected.size(); ++i)
        wire += m_server.Receive(1 << 16, 50);
    EXPECT_EQ(ComPortCommands(wire), expected);
}

TEST_F(Rfc2217ScriptedServerTest, TheServersFlowControlHoldsWritesUntilItResumes)
{
    ASSERT_TRUE(OpenServed());
    m_server.Receive(1 << 16, 100);
    ASSERT_TRUE(m_server.Send(ComPortMessage(108, {})));
    // The suspension has arrived once the port sees the next message.
    ASSERT_TRUE(m_server.Send(ComPortMessage(107, {0x10 | 0x01})));
    ASSERT_EQ(m_port.m_events.WaitFor(1).size(), 1u);
    // Write is expected to block while suspended, so it runs aside while this thread checks that
    // nothing arrives for 300 ms and then resumes it.
    auto written = std::async(std::launch::async, [&] {
        const unsigned char text[] = {'h', 0xFF, 'l', 'd'};
        return m_port.m_port.Write(text, 4);
    });
    EXPECT_EQ(m_server.Receive(1, 300), "");
    ASSERT_TRUE(m_server.Send(ComPortMessage(109, {})));
    // Four bytes written arrive as five, because a 0xFF in the data is doubled on the wire.
    EXPECT_EQ(m_server.Receive(5), Bytes({'h', 0xFF, 0xFF, 'l', 'd'}));
    EXPECT_TRUE(written.get());
}

// Without a data callback the port keeps what comes, and asks the server to hold back while
// its store is full; once the caller has read half of it, the server may send again.
TEST_F(Rfc2217ScriptedServerTest, AFullStoreSuspendsTheServerUntilTheCallerReads)
{
    auto served = std::async(std::launch::async,
                             [&] { return m_server.Accept() && ServeRfc2217Handshake(m_server); });
    m_port.m_port.SetOpenAnswerWait(5000);
    ASSERT_TRUE(m_port.m_port.Open(m_server.Name("rfc2217"), nullptr, 4096, nullptr, 0));
    ASSERT_TRUE(served.get());
    m_server.Receive(1 << 16, 100);
    std::string sent;
    // 20000 bytes more than the store holds, so it must fill up while nobody reads.
    for (std::size_t i = 0; i < CPortTcp::kHoldCapacity + 20000; ++i)
        sent.push_back(static_cast<char>('a' + i % 26));
    ASSERT_TRUE(m_server.Send(sent));
    const std::string suspend = ComPortMessage(8, {});
    EXPECT_NE(m_server.ReceiveUntil(suspend).find(suspend), std::string::npos);

    std::string taken;
    unsigned char buffer[4096];
    const std::string resume = ComPortMessage(9, {});
    std::string wire;
    for (int i = 0; i < 5000 && taken.size() < sent.size(); ++i) {
        const int n = m_port.m_port.ReadAvailable(buffer, sizeof buffer);
        taken.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
        if (n == 0)
            std::this_thread::sleep_for(2ms);
        // The resume is looked for only once more than half the capacity has been taken; text is
        // gathered across reads because the message may arrive in pieces.
        if (taken.size() > CPortTcp::kHoldCapacity / 2 && wire.find(resume) == std::string::npos)
            wire += m_server.Receive(1 << 16, 1);
    }
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes, not the whole texts.
    EXPECT_TRUE(taken == sent) << "got " << taken.size() << " of " << sent.size();
    if (wire.find(resume) == std::string::npos)
        wire += m_server.ReceiveUntil(resume);
    EXPECT_NE(wire.find(resume), std::string::npos);
}

TEST_F(Rfc2217ScriptedServerTest, TelnetGarbageIsRefusedAndTheByteStreamStaysIntact)
{
    ASSERT_TRUE(OpenServed());
    m_server.Receive(1 << 16, 100);
    std::string expected;
    // Sends data as telnet requires, each IAC doubled, while the expected text keeps it single.
    const auto sendData = [&](const std::string& data) {
        expected += data;
        std::string escaped;
        for (const char c : data) {
            escaped.push_back(c);
            if (static_cast<std::uint8_t>(c) == kIac)
                escaped.push_back(c);
        }
        return m_server.Send(escaped);
    };
    ASSERT_TRUE(sendData("one"));
    // An IAC alone at the end of a read, its second half later.
    ASSERT_TRUE(m_server.Send(Bytes({kIac})));
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(m_server.Send(Bytes({kIac})));
    expected += Bytes({0xFF});
    // Two unknown options: the offer of 99 must be answered with DONT, the request for 98 with
    // WONT.
    ASSERT_TRUE(m_server.Send(Bytes({kIac, kWill, 99, kIac, kDo, 98})));
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(m_server.Send(Bytes({kIac, kWill, kOptionEcho, kIac, kWont, kOptionEcho})));
    ASSERT_TRUE(sendData("two"));
    // A modem state message with 1 MiB of payload, which the port must skip up to its end mark
    // without raising an event.
    std::string huge = Bytes({kIac, kSb, kOptionComPort, 107});
    huge.append(1 << 20, '\x33');
    ASSERT_TRUE(m_server.Send(huge + Bytes({kIac, kSe})));
    // Every byte value follows the garbage, showing that the parser is back in step. In total 3 +
    // 1 + 3 + 256 = 263 bytes are expected.
    std::string values;
    for (int value = 0; value < 256; ++value)
        values.push_back(static_cast<char>(value));
    ASSERT_TRUE(sendData(values));

    EXPECT_TRUE(m_port.m_data.WaitFor(expected.size()) == expected);
    // The refusal of 98 answers the later request, so reading up to it also collects the one for
    // 99.
    const std::string answers = m_server.ReceiveUntil(Bytes({kIac, kWont, 98}));
    EXPECT_NE(answers.find(Bytes({kIac, kDont, 99})), std::string::npos);
    EXPECT_NE(answers.find(Bytes({kIac, kWont, 98})), std::string::npos);
    EXPECT_TRUE(m_port.m_events.Events().empty()) << "the skipped subnegotiation is no modem state";
    EXPECT_TRUE(m_port.m_port.IsConnected());
}

} // namespace
