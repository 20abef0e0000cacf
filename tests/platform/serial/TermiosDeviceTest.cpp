// The termios device on pseudo-terminal pairs.
#include "platform/serial/CTermiosDevice.h"

#include "platform/serial/CommEvents.h"
#include "platform/serial/Termios2.h"
#include "tests/support/CPtyPair.h"
#include "tests/support/CTempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/file.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// DTR and RTS are switched on here, unlike a record that sets the frame alone. The defaults give
// 8N1, so most calls name just the rate.
CDcbRecord Dcb(unsigned baud, unsigned byteSize = 8, unsigned parity = kNoParity,
               unsigned stopBits = kOneStopBit)
{
    CDcbRecord dcb;
    dcb.baudRate = baud;
    dcb.byteSize = static_cast<std::uint8_t>(byteSize);
    dcb.parity = static_cast<std::uint8_t>(parity);
    dcb.stopBits = static_cast<std::uint8_t>(stopBits);
    dcb.SetDtrControl(kLineControlOn);
    dcb.SetRtsControl(kLineControlOn);
    return dcb;
}

class TermiosDeviceTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the pair
    // without checking it again.
    void SetUp() override { ASSERT_TRUE(m_pty.IsValid()); }

    CPtyPair m_pty;
    // Declared after the pair and therefore destroyed before it: the device closes while its
    // terminal still exists.
    CTermiosDevice m_device;
};

TEST_F(TermiosDeviceTest, OpenFailuresTellWhy)
{
    CTempDir folder;
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is opened as a port.
    std::ofstream(folder.File("plain")) << "not a tty";
    struct Case {
        std::string path;
        int error;
    };
    // The three paths fail at different points: nothing by that name, a folder, and a file that
    // opens but is no terminal.
    const Case cases[] = {
        {"/dev/kob3-no-such-port", ENOENT},
        {folder.Path(), EISDIR},
        {folder.File("plain"), ENOTTY},
    };
    // One device goes through all cases, so a failed Open must leave it without a descriptor and
    // ready for the next try.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(m_device.Open(c.path));
        EXPECT_EQ(m_device.LastError(), c.error);
        EXPECT_FALSE(m_device.IsOpen());
        EXPECT_EQ(m_device.Fd(), -1);
    }
}

TEST_F(TermiosDeviceTest, PortHeldElsewhereIsBusy)
{
    ASSERT_TRUE(m_device.Open(m_pty.SlavePath()));
    EXPECT_TRUE(m_device.IsPseudoTerminal());
    CTermiosDevice second;
    EXPECT_FALSE(second.Open(m_pty.SlavePath()));
    EXPECT_EQ(second.LastError(), EBUSY);
    m_device.Close();
    EXPECT_TRUE(second.Open(m_pty.SlavePath())) << "the lock goes with the close";
    // The port has to be free again before the next part takes a lock of its own.
    second.Close();

    // Another program that locks the device the usual way.
    const int other = ::open(m_pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // An flock lock belongs to the open file description, not to the process, so this descriptor
    // conflicts with the device although both live in the same program.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(m_device.Open(m_pty.SlavePath()));
    EXPECT_EQ(m_device.LastError(), EBUSY);
    ::close(other);
}

TEST_F(TermiosDeviceTest, AnyRateIsSetAndReadBack)
{
    ASSERT_TRUE(m_device.Open(m_pty.SlavePath()));
    // The list mixes rates that have a termios constant, such as 9600, with ones that have none,
    // such as 10416 and 250000. A pseudo-terminal has no clock divisor to round with, so the
    // read-back must be exact.
    for (unsigned baud : {300u, 9600u, 10416u, 250000u, 921600u, 3000000u, 12000000u}) {
        SCOPED_TRACE(baud);
        ASSERT_TRUE(m_device.ApplyDcb(Dcb(baud)));
        unsigned actual = 0;
        int error = 0;
        // Read through the pair's own slave descriptor, so the value comes from the terminal and
        // not from anything the device remembers.
        ASSERT_TRUE(ReadBaudRate(m_pty.SlaveFd(), actual, error));
        EXPECT_EQ(actual, baud);
    }
}

TEST_F(TermiosDeviceTest, FrameReachesTheDriver)
{
    ASSERT_TRUE(m_device.Open(m_pty.SlavePath()));
    struct Case {
        unsigned parity, stopBits;
        tcflag_t kept;
    };
    // A pseudo-terminal forces CS8 without PARENB; the other frame bits stay as set.
    const Case cases[] = {{kMarkParity, kOneStopBit, CMSPAR | PARODD},
                          {kSpaceParity, kTwoStopBits, CMSPAR | CSTOPB},
                          {kOddParity, kOneStopBit, PARODD}};
    // The cases run on one open port, so bits of the case before must go: odd parity expects
    // CMSPAR and CSTOPB cleared after space parity with two stop bits.
    for (const Case& c : cases) {
        ASSERT_TRUE(m_device.ApplyDcb(Dcb(19200, 8, c.parity, c.stopBits)));
        termios settings{};
        ASSERT_EQ(::tcgetattr(m_pty.SlaveFd(), &settings), 0);
        EXPECT_EQ(settings.c_cflag & (CMSPAR | PARODD | CSTOPB), c.kept);
    }
}

TEST_F(TermiosDeviceTest, UnsupportedCombinationFailsAndChangesNothing)
{
    ASSERT_TRUE(m_device.Open(m_pty.SlavePath()));
    // A known good setting to fall back on; the loop expects this rate after both refusals, not
    // 9600 or 0.
    ASSERT_TRUE(m_device.ApplyDcb(Dcb(57600)));
    for (const CDcbRecord& dcb : {Dcb(9600, 8, kNoParity, kOne5StopBits), Dcb(0)}) {
        EXPECT_FALSE(m_device.ApplyDcb(dcb));
        EXPECT_EQ(m_device.LastError(), EINVAL);
        std::uint32_t errors = 0;
        // A refused setting is also kept as a communication error, and the query must report the
        // mode error and no other bit.
        ASSERT_TRUE(m_device.ClearCommError(errors));
        EXPECT_EQ(errors, kCeMode);
        unsigned baud = 0;
        int error = 0;
        ASSERT_TRUE(ReadBaudRate(m_pty.SlaveFd(), baud, error));
        EXPECT_EQ(baud, 57600u);
    }
}

TEST_F(TermiosDeviceTest, CloseGivesBackTheOriginalSettings)
{
    // Taken before Open, because opening may already change the settings.
    termios before{};
    ASSERT_EQ(::tcgetattr(m_pty.SlaveFd(), &before), 0);
    ASSERT_TRUE(m_device.Open(m_pty.SlavePath()));
    // Rate, parity and stop bits are all moved away from the usual values, so Close has something
    // to restore.
    ASSERT_TRUE(m_device.ApplyDcb(Dcb(250000, 8, kMarkParity, kTwoStopBits)));
    m_device.Close();
    termios after{};
    ASSERT_EQ(::tcgetattr(m_pty.SlaveFd(), &after), 0);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before));
}

TEST_F(TermiosDeviceTest, MissingModemLinesAreNotErrors)
{
    ASSERT_TRUE(m_device.Open(m_pty.SlavePath()));
    EXPECT_FALSE(m_device.CanSampleLineState());
    EXPECT_TRUE(m_device.SetModemLine(EModemLine::Dtr, true));
    EXPECT_TRUE(m_device.SetModemLine(EModemLine::Rts, false));
    // Starts with bits set, so a call that reports success without writing the status would show.
    std::uint32_t status = 0xFFFF;
    EXPECT_TRUE(m_device.GetModemStatus(status));
    EXPECT_EQ(status, 0u);
    CLineState state;
    EXPECT_TRUE(m_device.SampleLineState(0xFFFF, state));
    EXPECT_EQ(state.events, 0u);
    EXPECT_EQ(state.modemStatus, 0u);
    // The pseudo-terminal refuses the kernel's wait for line changes at once.
    EXPECT_EQ(m_device.WaitModemChange(), EModemWait::Unsupported);
}

// Needs a real port whose driver waits for line changes (an 8250 UART, ftdi_sio, cp210x,
// pl2303, cdc_acm): KOB3_TEST_SERIAL_PORT=/dev/ttyUSB0.
TEST(TermiosDeviceHardwareTest, AnInterruptEndsTheKernelWaitForLineChanges)
{
    const char* path = std::getenv("KOB3_TEST_SERIAL_PORT");
    if (!path)
        GTEST_SKIP() << "set KOB3_TEST_SERIAL_PORT to a serial port to run this";
    CTermiosDevice device;
    ASSERT_TRUE(device.Open(path)) << device.LastError();
    std::promise<EModemWait> ended;
    std::future<EModemWait> result = ended.get_future();
    // The wait blocks, so it runs on its own thread and hands its result over through the promise.
    // The lambda refers to locals of the test, which must outlive the thread.
    std::thread waiter([&] { ended.set_value(device.WaitModemChange()); });
    if (result.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready) {
        // The skip returns from the test, and destroying a std::thread that is still joinable ends
        // the program.
        waiter.join();
        GTEST_SKIP() << "the driver does not wait for line changes";
    }
    device.InterruptModemWait();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_EQ(result.get(), EModemWait::Interrupted);
    waiter.join();
}

TEST_F(TermiosDeviceTest, TransfersQueuesAndHangUp)
{
    ASSERT_TRUE(m_device.Open(m_pty.SlavePath()));
    ASSERT_TRUE(m_device.ApplyDcb(Dcb(115200)));
    unsigned char buffer[64];
    EXPECT_EQ(m_device.Read(buffer, sizeof buffer), 0) << "nothing there: no waiting";

    ASSERT_EQ(m_device.Write("ping", 4), 4);
    EXPECT_EQ(m_pty.MasterRead(4, 5000), "ping");

    ASSERT_TRUE(m_pty.MasterWrite("pong!"));
    int queued = 0;
    // Bytes written to the master reach the slave's queue with a delay, so the count is polled, at
    // most 500 times 10 ms or about 5 s.
    for (int i = 0; i < 500 && queued < 5; ++i) {
        ASSERT_TRUE(m_device.InQueueCount(queued));
        if (queued < 5)
            usleep(10000);
    }
    ASSERT_EQ(queued, 5);
    // Takes two of the five bytes, so three are left for Purge to discard.
    ASSERT_EQ(m_device.Read(buffer, 2), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 2), "po");
    ASSERT_TRUE(m_device.Purge(true, false));
    ASSERT_TRUE(m_device.InQueueCount(queued));
    EXPECT_EQ(queued, 0);
    // Starts at an impossible count, so a call that leaves it unwritten fails the check below.
    int outQueued = -1;
    ASSERT_TRUE(m_device.OutQueueCount(outQueued));
    EXPECT_GE(outQueued, 0);

    m_pty.CloseMaster();
    // The kernel's read gives 0 on a hung-up slave, which Read already uses for an empty queue.
    // The device reports -1 with EIO so that a caller can tell the two apart.
    EXPECT_EQ(m_device.Read(buffer, sizeof buffer), -1);
    EXPECT_EQ(m_device.LastError(), EIO);
}

} // namespace
