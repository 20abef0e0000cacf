// The serial port on pseudo-terminal pairs: reading through the worker, restarts, failures,
// line parameters, closing under load.
#include "portlib/CComm2.h"
#include "portlib/CDcb.h"
#include "portlib/CSpecialBaudTable.h"
#include "portlib/CPortCom.h"
#include "portlib/CThreadMan.h"

#include "platform/serial/CommEvents.h"
#include "platform/serial/Termios2.h"
#include "resources/ResourceIds.h"
#include "tests/portlib/CPortSinks.h"
#include "tests/support/CPtyPair.h"
#include "tests/support/CTempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <fstream>
#include <future>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Drives a serial port object over a pseudo-terminal pair: the test plays the device on the master
// side while the port opens the slave by its path. The fixture wires port, worker and owner
// parameters together, and each test then opens the port with the callback, event mask or line
// parameters it needs. Received bytes go from the driver's queue through the worker to a sink, or
// stay queued for the caller when there is no callback or the mask holds kEvRxChar. Tests that
// could block put the blocking call on a thread of its own and bound the wait for it.
std::string Pattern(std::size_t size)
{
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, byte 256 is
    // (1792 + 1) & 0xFF = 1. A lost or doubled block of 256 bytes therefore shows in a comparison.
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return text;
}

// A port as a manager holds it: owner parameters, a worker, the port attached to it.
class Comm2Test : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pty.IsValid());
        m_owner.m_displayName = "ttyTest";
        // The link goes both ways, and both halves must be set before the first Open, which starts
        // the reading on this worker.
        m_threadMan.SetPort(&m_port);
        m_port.SetThreadMan(&m_threadMan);
    }
    void TearDown() override
    {
        // Close comes first, while the worker still knows its port; only then is the worker
        // detached.
        m_port.Close();
        m_threadMan.SetPort(nullptr);
    }

    // Tests that pass only a callback get chunks of 4096 bytes and an empty event mask; a null
    // callback leaves the received bytes in the driver.
    bool Open(CPortDataCallback* data, CPortEventCallback* events = nullptr, std::uint32_t mask = 0)
    {
        return m_port.Open(m_pty.SlavePath(), data, 4096, events, mask);
    }

    // Waits until the driver holds count received bytes.
    bool WaitQueued(int count)
    {
        // FIONREAD looks at the queue without taking anything from it, so a test can wait for
        // bytes it reads later. The limit is 1000 x 5 ms, about 5 s.
        for (int i = 0; i < 1000; ++i) {
            int queued = 0;
            if (::ioctl(m_pty.SlaveFd(), FIONREAD, &queued) == 0 && queued >= count)
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    CPtyPair m_pty;
    CDcb m_owner;
    CThreadMan m_threadMan;
    // Takes the address of m_owner, so m_owner is declared earlier. Members die in reverse order,
    // the sinks before the port, which is why TearDown cannot leave the closing to the destructor.
    CPortCom m_port{&m_owner};
    // Callbacks live as long as the test: TearDown closes the port before they go.
    CDataSink m_sink;
    CDataSink m_secondSink;
    CEventSink m_events;
};

TEST_F(Comm2Test, BytesReachTheCallbackOnTheWorkerCompleteAndInOrder)
{
    ASSERT_TRUE(Open(m_sink.Callback()));
    EXPECT_TRUE(m_port.IsOpen());
    EXPECT_TRUE(m_port.IsReading());
    EXPECT_TRUE(m_port.IsSerial());
    // A text that is no number gives 0, not an error.
    EXPECT_EQ(m_port.GetBaudValue("x"), 0);
    const std::string sent = Pattern(1 << 20);
    // 1 MiB is more than a pty buffers, so the writing needs its own thread while this one waits
    // for the sink.
    auto writer = std::async(std::launch::async, [&] { return m_pty.MasterWrite(sent); });
    // Compared inside the macro as a bool: a failure then prints true and false, not a megabyte of
    // binary data.
    EXPECT_EQ(m_sink.WaitFor(sent.size(), 30000) == sent, true);
    EXPECT_TRUE(writer.get());
    EXPECT_NE(m_sink.DeliveringThread(), std::this_thread::get_id());
}

TEST_F(Comm2Test, RestartWithANewCallbackDeliversWhatWaited)
{
    ASSERT_TRUE(Open(nullptr));
    ASSERT_TRUE(m_pty.MasterWrite("waiting"));
    // Without a callback the worker must leave the bytes alone; had it read them, the queue would
    // never reach 7.
    ASSERT_TRUE(WaitQueued(7));
    ASSERT_TRUE(m_port.StartReading(m_sink.Callback(), 4096, nullptr, 0));
    EXPECT_EQ(m_sink.WaitFor(7), "waiting");

    // And again with a smaller chunk: the loop keeps going with the new one.
    ASSERT_TRUE(m_port.StartReading(m_secondSink.Callback(), 3, nullptr, 0));
    ASSERT_TRUE(m_pty.MasterWrite("0123456789"));
    // Ten bytes in chunks of at most 3 take four deliveries or more, such as 3 + 3 + 3 + 1. The
    // check after it shows that the replaced callback got none of them.
    EXPECT_EQ(m_secondSink.WaitFor(10), "0123456789");
    EXPECT_EQ(m_sink.Data(), "waiting");
}

TEST_F(Comm2Test, RxCharInTheMaskGoesToTheEventCallback)
{
    ASSERT_TRUE(Open(m_sink.Callback(), m_events.Callback(), kEvRxChar));
    for (const std::string text : {"abc", "defg"}) {
        SCOPED_TRACE(text);
        // The sink keeps the events of earlier rounds, so the second round has to wait for one
        // more than it already holds.
        const std::size_t before = m_events.Events().size();
        ASSERT_TRUE(m_pty.MasterWrite(text));
        const auto seen = m_events.WaitFor(before + 1);
        ASSERT_GT(seen.size(), before);
        EXPECT_TRUE(seen.back().word & kEvRxChar);
        EXPECT_EQ(seen.back().code, 0u);
        // The event may come with the first byte of the text. ReadAvailable does not wait for the
        // rest, so the whole text must be queued before it is called.
        ASSERT_TRUE(WaitQueued(static_cast<int>(text.size())));
        unsigned char buffer[16];
        EXPECT_EQ(m_port.ReadAvailable(buffer, sizeof buffer), static_cast<int>(text.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), text.size()), text);
    }
    EXPECT_EQ(m_sink.Data(), "") << "the loop leaves the reading to the caller";
}

// The bytes an EV_RXCHAR announced are the caller's also without an event callback; the
// loop must not spin on the descriptor they keep readable.
TEST_F(Comm2Test, RxCharInTheMaskWithoutAnEventCallbackLeavesTheWorkerIdle)
{
    ASSERT_TRUE(Open(m_sink.Callback(), nullptr, kEvRxChar));
    ASSERT_TRUE(m_pty.MasterWrite("hello"));
    ASSERT_TRUE(WaitQueued(5));
    const auto cpuNow = [] {
        timespec now{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    const auto cpuBefore = cpuNow();
    const auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(500ms);
    const auto cpu = cpuNow() - cpuBefore;
    const auto wall = std::chrono::steady_clock::now() - wallBefore;
    // A worker that spins would use close to the full 500 ms; the limit is a fifth of the time
    // passed, about 100 ms.
    EXPECT_LT(cpu, wall / 5) << "the process used the CPU while the worker should sleep";
    unsigned char buffer[16];
    EXPECT_EQ(m_port.ReadAvailable(buffer, sizeof buffer), 5);
    EXPECT_EQ(m_sink.Data(), "");
}

TEST_F(Comm2Test, SettingTimeoutsDoesNotWaitForAReadThatWaits)
{
    ASSERT_TRUE(Open(nullptr));
    // With all limits zero a read waits until it has every byte asked for, here 4.
    CCommTimeouts withoutLimit{};
    ASSERT_TRUE(m_port.SetTimeouts(&withoutLimit));
    auto reader = std::async(std::launch::async, [&] {
        unsigned char buffer[4];
        return m_port.Read(buffer, 4);
    });
    // Give the read time to be waiting; should it not be yet, the test still passes rightly.
    std::this_thread::sleep_for(50ms);
    CCommTimeouts other{};
    other.readInterval = kMaxDword;
    auto setting = std::async(std::launch::async, [&] { return m_port.SetTimeouts(&other); });
    EXPECT_EQ(setting.wait_for(5s), std::future_status::ready) << "SetTimeouts waited for the read";
    // The bytes are sent only after the check above: until then the read cannot end, so a
    // SetTimeouts that waited for it could not finish either.
    ASSERT_TRUE(m_pty.MasterWrite("1234"));
    ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(reader.get(), 4) << "the read keeps the time-outs it started with";
    EXPECT_TRUE(setting.get());
}

// Intervals beyond the int range bound the gap like any other: the total limit still ends the read.
TEST_F(Comm2Test, HugeReadIntervalsStillEndAtTheTotalLimit)
{
    ASSERT_TRUE(Open(nullptr));
    // Both values turn negative as a signed int, 0x80000000 into -2147483648 and 0xFFFFFFFE into
    // -2, and poll takes a negative time-out as no limit.
    for (const std::uint32_t interval : {0x80000000u, 0xFFFFFFFEu}) {
        SCOPED_TRACE(interval);
        CCommTimeouts timeouts{};
        timeouts.readInterval = interval;
        timeouts.readTotalConstant = 200;
        ASSERT_TRUE(m_port.SetTimeouts(&timeouts));
        // One byte starts the gap timing, and none follows. The total limit of 200 ms must then
        // end the read with that 1 byte.
        ASSERT_TRUE(m_pty.MasterWrite("a"));
        ASSERT_TRUE(WaitQueued(1));
        auto reader = std::async(std::launch::async, [&] {
            unsigned char buffer[4];
            return m_port.Read(buffer, 4);
        });
        const bool ended = reader.wait_for(10s) == std::future_status::ready;
        EXPECT_TRUE(ended) << "the read waited without limit";
        // A read that hangs gets its 3 missing bytes, 1 + 3 = 4, since get() below would otherwise
        // block the whole test run.
        if (!ended) {
            ASSERT_TRUE(m_pty.MasterWrite("bcd"));
        }
        EXPECT_EQ(reader.get(), ended ? 1 : 4);
    }
}

TEST_F(Comm2Test, OpenFailuresGiveMessages)
{
    CTempDir folder;
    std::ofstream(folder.File("plain")) << "x";
    // A missing device, a folder and a plain file: none of them is a terminal, and all three give
    // the same message and leave the port closed.
    for (const std::string& path :
         {std::string("/dev/kob3-missing"), folder.Path(), folder.File("plain")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(m_port.Open(path, nullptr, 4096, nullptr, 0));
        EXPECT_EQ(m_port.GetErrorMessageId(), int(ResourceIds::kComPortNotOpened));
        EXPECT_FALSE(m_port.IsOpen());
    }

    // A second port on the same device, and another program's lock.
    CDcb otherOwner;
    CPortCom other(&otherOwner);
    ASSERT_TRUE(Open(nullptr));
    // Both ports are in one process, so the lock has to work between two opens and not just
    // between two processes.
    EXPECT_FALSE(other.Open(m_pty.SlavePath(), nullptr, 4096, nullptr, 0));
    EXPECT_EQ(other.GetErrorMessageId(), int(ResourceIds::kDeviceInUse));
    m_port.Close();
    // A descriptor of its own stands for the other program, as flock locks belong to the open file
    // and not to the process. That the lock succeeds also shows that Close gave up the port's own.
    const int program = ::open(m_pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_EQ(::flock(program, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(Open(nullptr));
    EXPECT_EQ(m_port.GetErrorMessageId(), int(ResourceIds::kDeviceInUse));
    ::close(program);
    EXPECT_TRUE(Open(nullptr));
}

TEST_F(Comm2Test, LineParametersTheKernelCannotDoFail)
{
    struct Case {
        std::uint32_t baud;
        std::uint8_t byteSize, stopBits;
    };
    // The first two ask for 1.5 stop bits with 8 and 6 data bits; the third has ordinary framing
    // but a rate of 0.
    const Case cases[] = {{9600, 8, kOne5StopBits}, {9600, 6, kOne5StopBits}, {0, 8, kOneStopBit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        m_owner.m_dcb.baudRate = c.baud;
        m_owner.m_dcb.byteSize = c.byteSize;
        m_owner.m_dcb.stopBits = c.stopBits;
        EXPECT_FALSE(Open(nullptr));
        EXPECT_EQ(m_port.GetErrorMessageId(), int(ResourceIds::kParametersNotSupported));
        EXPECT_FALSE(m_port.IsOpen());
    }
    // The same port object is used again, so a refused open must leave nothing behind that blocks
    // a later one.
    m_owner.m_dcb.baudRate = 1200;
    m_owner.m_dcb.byteSize = 5;
    m_owner.m_dcb.stopBits = kOne5StopBits;
    EXPECT_TRUE(Open(nullptr)) << "1.5 stop bits exist with 5 data bits";
}

TEST_F(Comm2Test, RatesAndSpecialBaudsReachTheDriver)
{
    for (std::uint32_t baud : {250000u, 31250u, 4000000u}) {
        m_owner.m_dcb.baudRate = baud;
        // Each round opens the port again without closing it first, and the new rate must still
        // take effect.
        ASSERT_TRUE(Open(nullptr));
        unsigned actual = 0;
        int error = 0;
        // Line settings belong to the device and not to a descriptor, so the test's own slave
        // descriptor sees what the port has set.
        ASSERT_TRUE(ReadBaudRate(m_pty.SlaveFd(), actual, error));
        EXPECT_EQ(actual, baud);
    }

    // The record stored under the owner's display name applies to this port only.
    SpecialBauds().SetIgnore("ttyTest", false);
    // 9600 x 1.0850694444444444 is 10416.67, and the driver gets 10416: the fraction is cut off,
    // not rounded.
    SpecialBauds().SetFactor("ttyTest", 1.0850694444444444);
    m_owner.m_dcb.baudRate = 9600;
    ASSERT_TRUE(Open(nullptr));
    unsigned actual = 0;
    int error = 0;
    ASSERT_TRUE(ReadBaudRate(m_pty.SlaveFd(), actual, error));
    EXPECT_EQ(actual, 10416u);
    EXPECT_EQ(m_owner.m_dcb.baudRate, 9600u) << "the owner keeps the rate the user chose";

    // A factor that leaves the 32-bit range makes the open fail, not run at a wrapped rate.
    SpecialBauds().SetFactor("ttyTest", 1e9);
    EXPECT_FALSE(Open(nullptr));
    EXPECT_EQ(m_port.GetErrorMessageId(), int(ResourceIds::kParametersNotSupported));
    // The table is not part of the fixture, and every test here uses the name ttyTest, so the
    // record is made neutral again for the tests that follow.
    SpecialBauds().SetIgnore("ttyTest", true);
    SpecialBauds().SetFactor("ttyTest", 1.0);
}

TEST_F(Comm2Test, CallerSideTransfers)
{
    ASSERT_TRUE(Open(nullptr));
    EXPECT_EQ(m_port.GetByte(), -1) << "nothing there: the default time-outs do not wait";
    int byte = 0;
    EXPECT_FALSE(m_port.ReadByte(&byte));

    const unsigned char hello[] = {'h', 'e', 'l', 'l', 'o'};
    ASSERT_TRUE(m_port.Write(hello, 5));
    ASSERT_TRUE(m_port.WriteByte('!'));
    ASSERT_TRUE(m_port.WriteNoWait(hello, 2));
    m_port.WaitTxEmpty();
    // Three ways of writing, 5 + 1 + 2 = 8 bytes, must arrive in the order of the calls.
    EXPECT_EQ(m_pty.MasterRead(8, 5000), "hello!he");
    EXPECT_EQ(m_port.GetOutQueueCount(), 0);

    ASSERT_TRUE(m_pty.MasterWrite("xyz"));
    ASSERT_TRUE(WaitQueued(3));
    EXPECT_EQ(m_port.GetByte(), 'x');
    ASSERT_TRUE(m_port.ReadByte(&byte));
    EXPECT_EQ(byte, 'y');
    // Of "xyz" only z is left at this point; after the purge a read finds nothing.
    ASSERT_TRUE(m_port.PurgeRx());
    EXPECT_EQ(m_port.GetByte(), -1);

    // A read that waits: 3 bytes, at most 100 ms each.
    CCommTimeouts waiting{};
    waiting.readTotalMultiplier = 100;
    waiting.writeTotalConstant = 5000;
    ASSERT_TRUE(m_port.SetTimeouts(&waiting));
    ASSERT_TRUE(m_pty.MasterWrite("12"));
    ASSERT_TRUE(WaitQueued(2));
    unsigned char buffer[3];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_port.Read(buffer, 3), 2) << "the total time-out ends the read with what came";
    // The limit is 3 bytes x 100 ms = 300 ms, though only 2 came; 250 ms leaves room for timer
    // inaccuracy.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms) << "3 x 100 ms";

    EXPECT_FALSE(m_port.Write(nullptr, 3));
    EXPECT_FALSE(m_port.SetTimeouts(nullptr));
}

TEST_F(Comm2Test, CloseFromAnotherThreadEndsAPendingWrite)
{
    ASSERT_TRUE(Open(nullptr));
    CCommTimeouts patient{};
    patient.readInterval = kMaxDword;
    // Ten minutes, far beyond the 10 s the test waits below, so only Close can be what ends the
    // write.
    patient.writeTotalConstant = 600000;
    ASSERT_TRUE(m_port.SetTimeouts(&patient));
    // The far end never reads, so 4 MiB cannot go out.
    const std::string block = Pattern(4 << 20);
    auto writer = std::async(std::launch::async, [&] {
        return m_port.Write(reinterpret_cast<const unsigned char*>(block.data()),
                            static_cast<int>(block.size()));
    });
    // Whether the write is already waiting or not, it must end failed.
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(m_port.Close());
    ASSERT_EQ(writer.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(writer.get());
    EXPECT_TRUE(m_port.Close()) << "closing twice is harmless";
    EXPECT_FALSE(m_port.WriteByte('x'));
}

TEST_F(Comm2Test, CloseAndReopenWhileDataStreamsIn)
{
    std::atomic<bool> streaming{true};
    auto writer = std::async(std::launch::async, [&] {
        const std::string block = Pattern(4096);
        while (streaming) {
            // When the pty is full the writer waits at most 10 ms for room, then looks at the flag
            // again, so it notices the end soon.
            if (::write(m_pty.MasterFd(), block.data(), block.size()) < 0) {
                pollfd item{m_pty.MasterFd(), POLLOUT, 0};
                ::poll(&item, 1, 10);
            }
        }
    });
    for (int round = 0; round < 20; ++round) {
        // The sink dies at the end of each round. Close must therefore not return while the worker
        // can still call it, or the callback would reach a dead object.
        CDataSink sink;
        ASSERT_TRUE(Open(sink.Callback()));
        EXPECT_FALSE(sink.WaitFor(1).empty());
        // Odd rounds drop the callback while data is still coming, so Close is tried both with a
        // delivering loop and with one that leaves the bytes queued.
        if (round % 2) {
            ASSERT_TRUE(m_port.StartReading(nullptr, 4096, nullptr, 0)) << "callback cleared";
        }
        EXPECT_TRUE(m_port.Close());
    }
    // Must come before get(), which waits for a loop that ends only through this flag.
    streaming = false;
    writer.get();
}

TEST_F(Comm2Test, HangUpEndsTheLoopAndCloseStillWorks)
{
    ASSERT_TRUE(Open(m_sink.Callback()));
    ASSERT_TRUE(m_pty.MasterWrite("last words"));
    EXPECT_EQ(m_sink.WaitFor(10), "last words");
    // Closing the master hangs up the slave, as when a device is unplugged. The text was awaited
    // first, so the hang-up cannot overtake it.
    m_pty.CloseMaster();
    // The loop ends by itself; the port counts as reading until it is closed.
    for (int i = 0; i < 5000 && m_port.IsLoopRunning(); ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(m_port.IsLoopRunning());
    EXPECT_TRUE(m_port.IsReading());
    // With the loop gone nobody may be there to answer a stop request, so Close runs on its own
    // thread under a limit of 10 s.
    auto closing = std::async(std::launch::async, [&] { return m_port.Close(); });
    ASSERT_EQ(closing.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(closing.get());
}

} // namespace
