// Network ports against a real device server: ser2net serving one side of a pseudo-terminal
// pair, in raw mode and in RFC 2217 mode. Bytes go both ways complete and in order, every value
// included (0xFF is doubled on the RFC 2217 wire and single at both ends), and the line
// parameters an RFC 2217 port sets are what the pseudo-terminal is set to.
#include "tests/portlib/CNetworkPortFixture.h"
#include "tests/support/CPtyPair.h"
#include "tests/support/CSer2Net.h"

#include <gtest/gtest.h>

#include <termios.h>
#include <thread>

namespace {

constexpr std::size_t kMebibyte = 1 << 20;

// Every byte value, then a mebibyte in which each value comes often.
std::string AllValuesAndAMebibyte()
{
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<char>(value));
    for (std::size_t i = 0; i < kMebibyte; ++i)
        bytes.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));
    return bytes;
}

template <class TPort>
void ExpectBytesBothWays(CSer2Net::EMode mode)
{
    if (!CSer2Net::IsInstalled())
        GTEST_SKIP() << "ser2net is not installed (scripts/setup-debian installs it)";
    CPtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    CSer2Net server;
    ASSERT_TRUE(server.Start(pty.SlavePath(), mode));
    CNetworkPortUnderTest<TPort> port;
    ASSERT_TRUE(port.Open(server.Name())) << port.m_port.GetErrorMessageId();
    for (int i = 0; i < 500 && !port.m_port.IsConnected(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(port.m_port.IsConnected());

    const std::string bytes = AllValuesAndAMebibyte();
    bool written = false;
    std::thread writer([&] {
        written = port.m_port.Write(reinterpret_cast<const unsigned char*>(bytes.data()),
                                    static_cast<int>(bytes.size()));
    });
    const std::string atDevice = pty.MasterRead(bytes.size(), 30000);
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(atDevice.size(), bytes.size());
    EXPECT_TRUE(atDevice == bytes) << "the bytes reached the device changed or out of order";

    std::thread device([&] { pty.MasterWrite(bytes.data(), bytes.size()); });
    const std::string atPort = port.m_data.WaitFor(bytes.size(), 30000);
    device.join();
    EXPECT_EQ(atPort.size(), bytes.size());
    EXPECT_TRUE(atPort == bytes) << "the bytes reached the port changed or out of order";
}

TEST(NetworkPortSer2NetTest, RawTcpCarriesEveryByteBothWays)
{
    ExpectBytesBothWays<CPortTcp>(CSer2Net::EMode::Raw);
}

TEST(NetworkPortSer2NetTest, Rfc2217CarriesEveryByteBothWays)
{
    ExpectBytesBothWays<CPortRfc2217>(CSer2Net::EMode::Rfc2217);
}

TEST(NetworkPortSer2NetTest, Rfc2217LineParametersReachTheDevice)
{
    if (!CSer2Net::IsInstalled())
        GTEST_SKIP() << "ser2net is not installed (scripts/setup-debian installs it)";
    CPtyPair pty;
    CSer2Net server;
    ASSERT_TRUE(server.Start(pty.SlavePath(), CSer2Net::EMode::Rfc2217));
    CNetworkPortUnderTest<CPortRfc2217> port;
    port.m_owner.m_dcb.baudRate = 57600;
    port.m_owner.m_dcb.byteSize = 7;
    port.m_owner.m_dcb.parity = kEvenParity;
    port.m_owner.m_dcb.stopBits = kTwoStopBits;
    ASSERT_TRUE(port.Open(server.Name())) << port.m_port.GetErrorMessageId();
    for (int i = 0; i < 500 && !port.m_port.IsConnected(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(port.m_port.IsConnected());

    termios mode{};
    ASSERT_EQ(::tcgetattr(pty.SlaveFd(), &mode), 0);
    // A pseudo-terminal keeps itself at 8 data bits without parity whatever it is told;
    // the rate and the stop bits show.
    EXPECT_EQ(::cfgetospeed(&mode), B57600);
    EXPECT_TRUE(mode.c_cflag & CSTOPB);

    port.m_owner.m_dcb.baudRate = 19200;
    port.m_owner.m_dcb.byteSize = 8;
    port.m_owner.m_dcb.parity = kOddParity;
    port.m_owner.m_dcb.stopBits = kOneStopBit;
    port.m_owner.SetFlowControl(FC_RTSCTS);
    ASSERT_TRUE(port.m_port.ApplySettings());
    ASSERT_EQ(::tcgetattr(pty.SlaveFd(), &mode), 0);
    EXPECT_EQ(::cfgetospeed(&mode), B19200);
    EXPECT_FALSE(mode.c_cflag & CSTOPB);
    EXPECT_TRUE(mode.c_cflag & CRTSCTS);
}

} // namespace
