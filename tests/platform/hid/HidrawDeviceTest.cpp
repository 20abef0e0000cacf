// The hidraw device's report I/O, with a datagram socket pair standing in for the node: like
// hidraw it hands over one report per read and write and hangs up when the other end goes.
#include "platform/hid/CHidrawDevice.h"

#include "platform/hid/CHidSysfsInfo.h"

#include "platform/sys/CEvent.h"
#include "platform/sys/CThread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using CBytes = std::vector<std::uint8_t>;

constexpr int kLongWaitMs = 10000;

class CHidrawPair {
public:
    explicit CHidrawPair(bool usesReportIds)
    {
        int fds[2] = {-1, -1};
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
        m_peer.Reset(fds[1]);
        m_device = std::make_unique<CHidrawDevice>(CUniqueFd(fds[0]), "/nonexistent/hidraw",
                                                   usesReportIds);
    }

    CHidrawDevice& Device() { return *m_device; }
    void Send(const CBytes& report)
    {
        ASSERT_EQ(::write(m_peer.Get(), report.data(), report.size()),
                  static_cast<ssize_t>(report.size()));
    }
    CBytes Receive()
    {
        std::uint8_t buffer[256];
        const ssize_t got = ::read(m_peer.Get(), buffer, sizeof buffer);
        return got > 0 ? CBytes(buffer, buffer + got) : CBytes();
    }
    void Unplug() { m_peer.Reset(); }

private:
    CUniqueFd m_peer;
    std::unique_ptr<CHidrawDevice> m_device;
};

CBytes Read(CHidrawDevice& device, std::size_t bufferSize, CIoResult& result, int timeoutMs)
{
    CEvent stop;
    CBytes buffer(bufferSize, 0xEE);
    result = device.ReadInputReport(buffer, stop, timeoutMs);
    buffer.resize(result.Ok() ? result.length : 0);
    return buffer;
}

TEST(HidrawDeviceTest, InputReportsStartWithTheReportIdAlsoWhenTheDeviceNumbersNone)
{
    struct CCase {
        const char* name;
        bool usesReportIds;
        CBytes sent;
        std::size_t bufferSize;
        CBytes expected;
    };
    const CCase cases[] = {
        {"numbered", true, {0x02, 0x41, 0x42}, 64, {0x02, 0x41, 0x42}},
        {"unnumbered gets a 0 in front", false, {0x41, 0x42}, 64, {0x00, 0x41, 0x42}},
        {"numbered, cut to the buffer", true, {0x02, 1, 2, 3, 4}, 3, {0x02, 1, 2}},
        {"unnumbered, cut to the buffer", false, {1, 2, 3, 4}, 3, {0x00, 1, 2}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CHidrawPair pair(c.usesReportIds);
        pair.Send(c.sent);
        CIoResult result;
        EXPECT_EQ(Read(pair.Device(), c.bufferSize, result, kLongWaitMs), c.expected);
        EXPECT_EQ(result.outcome, EIoOutcome::Done);
        EXPECT_EQ(result.length, c.expected.size());
    }
}

TEST(HidrawDeviceTest, OutputReportsGoOutWithByteZeroAsItStands)
{
    // hidraw itself drops a leading 0 of an unnumbered report; the layer must not drop it too.
    for (const bool usesReportIds : {false, true}) {
        SCOPED_TRACE(usesReportIds);
        CHidrawPair pair(usesReportIds);
        CEvent stop;
        const CBytes report = {0x00, 0x30, 0x02, 0x41, 0x42, 0x00};
        const CIoResult result = pair.Device().WriteOutputReport(report, stop, kLongWaitMs);
        EXPECT_EQ(result.outcome, EIoOutcome::Done);
        EXPECT_EQ(result.length, report.size());
        EXPECT_EQ(pair.Receive(), report);
    }
}

TEST(HidrawDeviceTest, ReadWaitsUntilTheTimeoutOrTheStopEvent)
{
    CHidrawPair pair(true);
    CIoResult result;
    Read(pair.Device(), 64, result, 30);
    EXPECT_EQ(result.outcome, EIoOutcome::Timeout);

    CEvent stop;
    CBytes buffer(64);
    CThread stopper;
    ASSERT_TRUE(stopper.Start([&] {
        SleepMs(20);
        stop.Set();
    }));
    EXPECT_EQ(pair.Device().ReadInputReport(buffer, stop, -1).outcome, EIoOutcome::Stopped);
    stopper.Join();

    // A report that waits already is taken even when the stop event is set.
    pair.Send({0x01, 0x55});
    EXPECT_EQ(pair.Device().ReadInputReport(buffer, stop, 0).outcome, EIoOutcome::Done);
}

TEST(HidrawDeviceTest, UnplugDuringAReadIsGoneAfterTheReportsThatCameBefore)
{
    CHidrawPair pair(false);
    pair.Send({0x10});
    CIoResult result;
    EXPECT_EQ(Read(pair.Device(), 8, result, kLongWaitMs), (CBytes{0x00, 0x10}));

    CThread unplug;
    ASSERT_TRUE(unplug.Start([&] {
        SleepMs(20);
        pair.Unplug();
    }));
    Read(pair.Device(), 8, result, kLongWaitMs);
    unplug.Join();
    EXPECT_EQ(result.outcome, EIoOutcome::Gone);
    EXPECT_EQ(result.error, ENODEV);
    // And it stays gone rather than turning into a busy loop of empty reads.
    Read(pair.Device(), 8, result, kLongWaitMs);
    EXPECT_EQ(result.outcome, EIoOutcome::Gone);
}

TEST(HidrawDeviceTest, WriteToADeviceThatTakesNothingTimesOutOrStops)
{
    CHidrawPair pair(true);
    // Fill the socket until it refuses more, as a device that stopped taking reports.
    const CBytes report(64, 0x5A);
    CEvent stop;
    int accepted = 0;
    while (pair.Device().WriteOutputReport(report, stop, 0).Ok() && accepted < 100000)
        ++accepted;
    ASSERT_LT(accepted, 100000);
    EXPECT_EQ(pair.Device().WriteOutputReport(report, stop, 30).outcome, EIoOutcome::Timeout);
    stop.Set();
    EXPECT_EQ(pair.Device().WriteOutputReport(report, stop, kLongWaitMs).outcome,
              EIoOutcome::Stopped);
}

TEST(HidrawDeviceTest, CallsWithoutRoomOrWithoutADeviceFail)
{
    CHidrawPair numbered(true);
    CHidrawPair unnumbered(false);
    CEvent stop;
    CBytes none;
    CBytes one(1);
    EXPECT_EQ(numbered.Device().ReadInputReport(none, stop, 0).error, EINVAL);
    // One byte holds only the 0 put in front of an unnumbered report.
    EXPECT_EQ(unnumbered.Device().ReadInputReport(one, stop, 0).error, EINVAL);
    EXPECT_EQ(numbered.Device().WriteOutputReport(none, stop, 0).error, EINVAL);

    CHidrawDevice closed(CUniqueFd(), "/nonexistent/hidraw", true);
    EXPECT_EQ(closed.ReadInputReport(one, stop, 0).error, EBADF);
    EXPECT_EQ(closed.WriteOutputReport(one, stop, 0).error, EBADF);
    EXPECT_EQ(closed.SetFeature(one).error, EBADF);
    EXPECT_EQ(closed.GetFeature(one).error, EBADF);
    std::string text;
    EXPECT_FALSE(closed.GetProductString(text));
    EXPECT_FALSE(closed.GetIndexedString(2, text));
    EXPECT_FALSE(closed.GetInterfaceNumber(text));
}

TEST(HidSysfsInfoTest, OnlyHidrawNodesHaveHidFacts)
{
    // Looked up by device number without opening anything: a character device of another
    // kind, a folder and a missing path all have no HID parent.
    for (const char* path : {"/dev/null", "/dev", "/nonexistent/hidraw0"}) {
        SCOPED_TRACE(path);
        const CHidSysfsInfo info = CHidSysfsInfo::Load(path);
        EXPECT_FALSE(info.found);
        EXPECT_FALSE(info.onUsb);
        EXPECT_TRUE(info.hidName.empty());
    }
}

} // namespace
