// The process's shared hot-plug monitor: one per source, however many subscribe, fanned out
// to every subscriber, started by the first subscription and stopped by the last.
#include "platform/devices/CDeviceSubscription.h"

#include "tests/support/CFakeDeviceSource.h"
#include "tests/support/CPtyPair.h"
#include "tests/support/CTempDir.h"
#include "tests/support/ThreadCount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

constexpr auto kBound = std::chrono::seconds(5);

// What one subscriber heard.
class CHeard {
public:
    CDeviceSubscription::CCallback Callback()
    {
        return [this](EDeviceChange change, const std::string& path) {
            std::lock_guard lock(m_mutex);
            m_changes.push_back({change, path});
            m_changed.notify_all();
        };
    }

    // Waits (bounded) for an arrival of path.
    bool WaitArrival(const std::string& path)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kBound, [&] {
            for (const CDeviceChange& change : m_changes)
                if (change.change == EDeviceChange::Arrived && change.devicePath == path)
                    return true;
            return false;
        });
    }

    std::size_t Count()
    {
        std::lock_guard lock(m_mutex);
        return m_changes.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<CDeviceChange> m_changes;
};

CRawDevice Converter(const std::string& serial)
{
    CFakeUsb usb;
    usb.serial = serial;
    usb.portPath = "1-" + serial;
    return CFakeDeviceSource::UsbTty("ttyUSB" + serial, "ftdi_sio", usb);
}

std::string IdentityOf(const std::string& serial)
{
    return "usb:tty:0403:6001:" + serial + ":1-" + serial + ":00:0";
}

class DeviceSubscriptionTest : public ::testing::Test {
protected:
    CTempDir m_folder;
    CFakeDeviceSource m_source;
};

TEST_F(DeviceSubscriptionTest, SubscribersOfOneSourceShareOneMonitorThatTheLastStops)
{
    const int baseline = BaselineThreadCount();
    CHeard heardA;
    CHeard heardB;
    CHeard heardC;
    auto pA = std::make_unique<CDeviceSubscription>(m_source, std::vector{m_folder.File("ttyV*")},
                                                    heardA.Callback());
    auto pB = std::make_unique<CDeviceSubscription>(m_source, std::vector{m_folder.File("ttyW*")},
                                                    heardB.Callback());
    auto pC = std::make_unique<CDeviceSubscription>(m_source, std::vector<std::string>{},
                                                    heardC.Callback());
    ASSERT_TRUE(pA->IsListening() && pB->IsListening() && pC->IsListening());
    EXPECT_EQ(ThreadCountSettlingAt(baseline + 1), baseline + 1);
    EXPECT_EQ(m_source.OpenStreamCount(), 1u);
    EXPECT_EQ(m_source.EnumerationCount(), 1);

    // A uevent and a link that only B's pattern names reach everyone.
    m_source.Plug(Converter("1"));
    CPtyPair pty;
    ASSERT_EQ(::symlink(pty.SlavePath().c_str(), m_folder.File("ttyW0").c_str()), 0);
    for (CHeard* pHeard : {&heardA, &heardB, &heardC}) {
        EXPECT_TRUE(pHeard->WaitArrival(IdentityOf("1")));
        EXPECT_TRUE(pHeard->WaitArrival(m_folder.File("ttyW0")));
    }

    // One that left hears nothing more; the others do.
    const std::size_t heardByB = heardB.Count();
    pB.reset();
    m_source.Plug(Converter("2"));
    EXPECT_TRUE(heardA.WaitArrival(IdentityOf("2")));
    EXPECT_TRUE(heardC.WaitArrival(IdentityOf("2")));
    EXPECT_EQ(heardB.Count(), heardByB);

    pA.reset();
    pC.reset();
    EXPECT_EQ(ThreadCountSettlingAt(baseline), baseline);
    EXPECT_EQ(m_source.OpenStreamCount(), 0u);

    // The next subscription starts a monitor of its own again.
    CHeard heardD;
    CDeviceSubscription d(m_source, {}, heardD.Callback());
    EXPECT_EQ(m_source.OpenStreamCount(), 1u);
    m_source.Plug(Converter("3"));
    EXPECT_TRUE(heardD.WaitArrival(IdentityOf("3")));
}

// The monitor's stream broke and its thread ended: the next subscriber starts it again, for
// everyone.
TEST_F(DeviceSubscriptionTest, ASubscriptionRestartsAMonitorWhoseThreadEnded)
{
    const int baseline = BaselineThreadCount();
    CHeard heardA;
    CDeviceSubscription a(m_source, {m_folder.File("ttyV*")}, heardA.Callback());
    ASSERT_TRUE(a.IsListening());
    // Once an arrival came through, the thread waits in its loop; a link wakes it, and its
    // wait fails on the broken stream.
    m_source.Plug(Converter("5"));
    ASSERT_TRUE(heardA.WaitArrival(IdentityOf("5")));
    m_source.BreakUevents();
    CPtyPair pty;
    ASSERT_EQ(::symlink(pty.SlavePath().c_str(), m_folder.File("ttyV0").c_str()), 0);
    ASSERT_EQ(ThreadCountSettlingAt(baseline), baseline) << "the thread did not end";

    CHeard heardB;
    CDeviceSubscription b(m_source, {}, heardB.Callback());
    ASSERT_TRUE(b.IsListening());
    EXPECT_EQ(ThreadCountSettlingAt(baseline + 1), baseline + 1);
    m_source.Plug(Converter("4"));
    EXPECT_TRUE(heardA.WaitArrival(IdentityOf("4")));
    EXPECT_TRUE(heardB.WaitArrival(IdentityOf("4")));
}

} // namespace
