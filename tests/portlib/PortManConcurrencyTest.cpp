// The port manager's threads: a restart right after a stop, writes from two threads, device
// events while the owner uses the manager and the reader waits for the owner, and managers
// made and destroyed while devices come and go.
#include "platform/settings/SettingsPaths.h"
#include "portlib/MessagePump.h"
#include "portlib/PortEvents.h"
#include "terminal/CTermDataBag.h"
#include "tests/portlib/CPortManFixture.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <iterator>
#include <optional>
#include <poll.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A window thread's receiver: the data message blocks the worker until the window thread
// dispatches it, as the user interface's blocking delivery does.
class CWindowReceiver final : public CPortMessageReceiver {
public:
    void SetWindowThread(std::thread::id id)
    {
        std::lock_guard lock(m_mutex);
        m_window = id;
    }

    void SendData(unsigned, const unsigned char*, unsigned count) override
    {
        std::unique_lock lock(m_mutex);
        if (std::this_thread::get_id() == m_window) {
            m_received += count;
            return;
        }
        m_pendingCount = count;
        m_bPending = true;
        if (!m_handled.wait_for(lock, 30s, [&] { return !m_bPending; })) {
            m_bStuck = true;
            m_bPending = false;
        }
    }

    void PostEvent(unsigned, std::uint32_t, std::uint32_t) override
    {
        std::lock_guard lock(m_mutex);
        ++m_events;
    }

    // The window thread's message dispatch; nothing on other threads.
    void Pump()
    {
        std::lock_guard lock(m_mutex);
        if (std::this_thread::get_id() != m_window || !m_bPending)
            return;
        m_received += m_pendingCount;
        m_bPending = false;
        m_handled.notify_all();
    }

    std::size_t Received()
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    bool WasStuck()
    {
        std::lock_guard lock(m_mutex);
        return m_bStuck;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_handled;
    std::thread::id m_window;
    unsigned m_pendingCount = 0;
    bool m_bPending = false;
    bool m_bStuck = false;
    std::size_t m_received = 0;
    int m_events = 0;
};

// Runs body and fails the program when it does not end in time: a deadlock must not hang
// the test run.
void RunBounded(const std::function<void()>& body, std::chrono::seconds limit)
{
    auto done = std::async(std::launch::async, body);
    if (done.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "did not end within " << limit.count() << " s (deadlock)";
        std::fprintf(stderr, "deadlock: aborting\n");
        std::abort();
    }
    done.get();
}

// Reads and drops what the port sends, so that writes never fill the pseudo-terminal.
class CDrain {
public:
    explicit CDrain(int fd) : m_thread([this, fd] { Run(fd); }) {}
    ~CDrain()
    {
        m_bStop = true;
        m_thread.join();
    }

private:
    void Run(int fd)
    {
        char buffer[4096];
        while (!m_bStop) {
            pollfd item{fd, POLLIN, 0};
            if (::poll(&item, 1, 20) <= 0 || ::read(fd, buffer, sizeof buffer) <= 0)
                std::this_thread::sleep_for(2ms);
        }
    }

    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// A view's data path: records on the worker into the thread-safe store and posts one update
// to the window thread, only when none is waiting there already.
class CStoreRecordingView final : public CPortDataCallback {
public:
    bool operator()(const unsigned char* data, unsigned count) override
    {
        TermUnit units[4096];
        while (count > 0) {
            const unsigned part = std::min<unsigned>(count, std::size(units));
            for (unsigned i = 0; i < part; ++i)
                units[i] = static_cast<TermUnit>(DIR_RX | data[i]);
            m_store.AddUnits(units, part);
            data += part;
            count -= part;
        }
        if (!m_bUpdateWaiting.exchange(true))
            ++m_posts;
        return true;
    }

    // The window thread takes the posted update.
    void DispatchUpdate() { m_bUpdateWaiting = false; }

    CTermDataBag m_store;
    std::atomic<bool> m_bUpdateWaiting{false};
    std::atomic<int> m_posts{0};
};

class PortManConcurrencyTest : public PortManFixture {};

// The window thread dispatches nothing while a burst arrives and then closes the port: the
// reader never waits for it, so the close cannot deadlock and nothing read is lost.
TEST_F(PortManConcurrencyTest, ABurstWhileTheWindowThreadDispatchesNothingIsRecordedUpToTheClose)
{
    constexpr std::size_t kBurst = 1024 * 1024;
    CLinkedPty port(LinkPath("dev0"));
    std::string burst(kBurst, '\0');
    for (std::size_t i = 0; i < kBurst; ++i)
        burst[i] = static_cast<char>(i * 7 + i / 251);
    CStoreRecordingView view;
    RunBounded(
        [&] {
            auto portMan = MakeManager();
            ASSERT_TRUE(portMan->OpenPort(LinkPath("dev0"), &view, 4096));
            std::thread writer([&] { EXPECT_TRUE(port.Pty().MasterWrite(burst)); });
            std::this_thread::sleep_for(2s);
            writer.join();
            EXPECT_TRUE(WaitUntil([&] { return view.m_store.GetUnitCount() == kBurst; }));
            portMan->GoOffline();
            portMan.reset();
        },
        60s);
    EXPECT_EQ(view.m_posts, 1);
    view.DispatchUpdate();
    ASSERT_EQ(view.m_store.GetUnitCount(), kBurst);
    std::vector<TermUnit> units(kBurst);
    ASSERT_EQ(view.m_store.GetUnits(0, units.data(), kBurst), kBurst);
    for (std::size_t i = 0; i < kBurst; ++i)
        ASSERT_EQ(units[i], DIR_RX | static_cast<unsigned char>(burst[i])) << "at " << i;
}

TEST_F(PortManConcurrencyTest, ARestartRightAfterAStopIsNeverLost)
{
    CLinkedPty port(LinkPath("dev0"));
    auto portMan = MakeManager();
    ASSERT_TRUE(portMan->OpenPort(LinkPath("dev0"), nullptr, 4096));
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        portMan->GoOffline();
        ASSERT_TRUE(portMan->OpenCurrent());
        const std::string text(1, static_cast<char>('a' + i % 26));
        ASSERT_TRUE(DataFlows(port.Pty(), m_receiver, text));
    }
}

TEST_F(PortManConcurrencyTest, WritesFromTwoThreadsGoOutOneAtATime)
{
    constexpr std::size_t kBlock = 48 * 1024;
    constexpr int kBlocksPerThread = 6;
    CLinkedPty port(LinkPath("dev0"));
    auto portMan = MakeManager();
    ASSERT_TRUE(portMan->OpenPort(LinkPath("dev0"), nullptr, 4096));

    auto received = std::async(std::launch::async, [&] {
        return port.Pty().MasterRead(2 * kBlocksPerThread * kBlock, 30000);
    });
    const auto writer = [&](char fill) {
        const std::string block(kBlock, fill);
        for (int i = 0; i < kBlocksPerThread; ++i)
            EXPECT_TRUE(portMan->Write(reinterpret_cast<const unsigned char*>(block.data()),
                                       static_cast<int>(block.size())));
    };
    std::thread first(writer, 'A');
    std::thread second(writer, 'B');
    first.join();
    second.join();
    const std::string all = received.get();
    ASSERT_EQ(all.size(), 2 * kBlocksPerThread * kBlock);
    for (std::size_t at = 0; at < all.size(); at += kBlock)
        ASSERT_EQ(all.compare(at, kBlock, std::string(kBlock, all[at])), 0)
            << "the block at " << at << " is mixed";
}

// The owner opens, closes and writes while the device leaves and comes back and data flows;
// the reader's data waits for the owner's thread, which must keep dispatching while it
// waits for the manager.
TEST_F(PortManConcurrencyTest, DeviceEventsAndOwnerCallsDoNotBlockEachOther)
{
    CPtyPair pty;
    const CRawDevice device = UsbTtyOn(pty);
    m_source.SetDevices({device});
    CWindowReceiver window;
    SetMessagePump([&] { window.Pump(); });
    CDrain drain(pty.MasterFd());
    std::atomic<bool> bStop{false};

    std::thread feeder([&] {
        while (!bStop) {
            pty.MasterWrite("0123456789abcdef");
            std::this_thread::sleep_for(1ms);
        }
    });
    std::thread plugger([&] {
        for (int i = 0; i < 40 && !bStop; ++i) {
            m_source.Unplug(device.sysPath);
            std::this_thread::sleep_for(std::chrono::milliseconds(5 + i % 7));
            m_source.Plug(device);
            std::this_thread::sleep_for(std::chrono::milliseconds(10 + i % 5));
        }
    });

    RunBounded(
        [&] {
            window.SetWindowThread(std::this_thread::get_id());
            auto portMan = MakeManager(true, &window);
            portMan->OpenPort("ttyUSB7", nullptr, 4096);
            const unsigned char text[] = "typed";
            for (int i = 0; i < 400; ++i) {
                switch (i % 8) {
                case 0: portMan->GoOffline(); break;
                case 1: portMan->OpenCurrent(); break;
                case 2: portMan->OpenByName("ttyUSB7"); break;
                case 3: portMan->StartReading(nullptr, 64); break;
                default:
                    portMan->Write(text, 5);
                    portMan->GetStatusText();
                    portMan->SetRts();
                    break;
                }
                window.Pump();
                std::this_thread::sleep_for(1ms);
            }
        },
        120s);
    bStop = true;
    plugger.join();
    feeder.join();
    SetMessagePump({});
    EXPECT_FALSE(window.WasStuck());
    EXPECT_GT(window.Received(), 0u);
}

// Tells when a device change has reached the manager, before the manager takes its lock.
class CEnteringPortMan final : public CPortMan {
public:
    using CPortMan::CPortMan;
    ~CEnteringPortMan() override { EndDeviceNotifications(); }

    int OnDeviceChange(EDeviceChange change, const std::string& devicePath) override
    {
        m_hEntered.Set();
        return CPortMan::OnDeviceChange(change, devicePath);
    }

    CEvent m_hEntered;
};

// An arrival that waits for the manager's lock while the manager is being destroyed must not
// reopen the port: the saved parameters keep the state from before, and no event goes out.
TEST_F(PortManConcurrencyTest, AnArrivalThatWaitsWhileTheManagerIsDestroyedDoesNothing)
{
    CPtyPair pty;
    const CRawDevice device = UsbTtyOn(pty);
    m_source.SetDevices({device});
    RunBounded(
        [&] {
            auto portMan = std::make_unique<CEnteringPortMan>(
                &m_receiver, CPortMan::kTermEventMessage, kDataMessage, true, m_list, m_source,
                m_settings);
            portMan->LoadSettings("ArrivalAtDestruction");
            portMan->SetEventMask(kPevDeviceBack);
            ASSERT_TRUE(portMan->OpenPort("ttyUSB7", nullptr, 4096));
            portMan->GoOffline();

            // The arrival blocks on the lock held here; the destruction's wait for it
            // dispatches messages, and that gives the lock up.
            std::optional<CPortMan::CFieldsLock> held;
            held.emplace(*portMan);
            m_source.Plug(device);
            ASSERT_TRUE(portMan->m_hEntered.Wait(kWaitMs));
            const std::thread::id owner = std::this_thread::get_id();
            SetMessagePump([&] {
                if (std::this_thread::get_id() == owner)
                    held.reset();
            });
            portMan.reset();
            SetMessagePump({});
        },
        60s);
    EXPECT_EQ(UserSettings().GetInt("ArrivalAtDestruction", "OffLine", -1), 1);
    for (const CRecordingReceiver::CEventRecord& event : m_receiver.Events())
        EXPECT_NE(event.word, kPevDeviceBack);
}

TEST_F(PortManConcurrencyTest, ManagersMadeAndDestroyedWhileDevicesComeAndGoLeaveNoThread)
{
    CPtyPair pty;
    const CRawDevice device = UsbTtyOn(pty);
    m_source.SetDevices({device});
    CLinkedPty port(LinkPath("dev0"));
    CDrain drain(pty.MasterFd());
    const int threadsBefore = BaselineThreadCount();
    std::atomic<bool> bStop{false};
    std::thread plugger([&] {
        for (int i = 0; !bStop; ++i) {
            m_source.Unplug(device.sysPath);
            if (i % 4 == 0)
                port.Unplug();
            std::this_thread::sleep_for(2ms);
            m_source.Plug(device);
            if (i % 4 == 0)
                port.Replug();
            std::this_thread::sleep_for(3ms);
        }
    });
    RunBounded(
        [&] {
            for (int i = 0; i < 30; ++i) {
                auto portMan = MakeManager(i % 5 != 4);
                portMan->OpenPort(i % 2 ? "ttyUSB7" : LinkPath("dev0"), nullptr, 4096);
                if (i % 3 == 0)
                    portMan->GoOffline();
                std::this_thread::sleep_for(std::chrono::milliseconds(i % 10));
            }
        },
        120s);
    bStop = true;
    plugger.join();
    EXPECT_EQ(ThreadCountSettlingAt(threadsBefore), threadsBefore);
}

} // namespace
