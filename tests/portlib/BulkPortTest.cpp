// The bulk port against a fake pipe pair: reading into the callback or the ring, a missing
// pipe 1, unplugging, write time-out and abort, and paths that lead nowhere.
#include "portlib/CDcb.h"
#include "portlib/CPortBulk.h"
#include "portlib/CThreadMan.h"
#include "portlib/PortEvents.h"

#include "resources/ResourceIds.h"
#include "tests/portlib/CHangUpSink.h"
#include "tests/portlib/CPortSinks.h"
#include "tests/support/CFakeBulkDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A bulk port is driven against a fake device with a read pipe and a write pipe. Its reader hands
// incoming bytes to a callback or, when none is set, to a ring that the tests empty themselves. A
// small rig joins port, owner and worker thread, and closes the port before any of them goes away.
// The tests inject failures, such as a pipe that will not open, an unplugged device or a write
// that hangs, and then check what still works. Where threads are involved they wait for a state of
// the fake or a sink, mostly with a time limit.
constexpr int kWaitMs = 10000;
constexpr int kShortWriteLimitMs = 200;

// The write time limit cut short, so that a test of it does not wait five seconds.
class CQuickBulk final : public CPortBulk {
public:
    // The limit is a member of the base class, so it can only be assigned in the body, after the
    // base has been constructed.
    explicit CQuickBulk(CDcb* pOwner) : CPortBulk(pOwner) { m_writeTimeoutMs = kShortWriteLimitMs; }
};

struct CBulkRig {
    // Port and worker refer to each other, so both links must be set before anything is opened.
    CBulkRig()
    {
        port = std::make_unique<CQuickBulk>(&owner);
        port->SetThreadMan(&worker);
        worker.SetPort(port.get());
    }
    // Close comes first, while the worker still has its port; only then is the link cut. The
    // members are destroyed after this body, so none of them disappears under an open port.
    ~CBulkRig()
    {
        port->Close();
        worker.SetPort(nullptr);
    }
    bool Open(CPortDataCallback* data)
    {
        return port->Open(fake.Path(), data, 4096, events.Callback(), 0);
    }
    bool Write(const std::string& text)
    {
        return port->Write(reinterpret_cast<const unsigned char*>(text.data()),
                           static_cast<int>(text.size()));
    }
    // Takes up to 512 bytes that are in the ring at this moment, without waiting for more.
    std::string RingText()
    {
        unsigned char buffer[512];
        return std::string(reinterpret_cast<char*>(buffer),
                           static_cast<std::size_t>(port->ReadAvailable(buffer, sizeof buffer)));
    }
    // Everything delivered so far went through the reader.
    void Settle() { ASSERT_TRUE(fake.WaitForPendingRead(kWaitMs)); }

    CFakeBulkDevice fake;
    CDcb owner;
    CThreadMan worker;
    CDataSink data;
    CEventSink events;
    // Declared last and so destroyed first, before the owner, the worker and the fake device that
    // it uses.
    std::unique_ptr<CPortBulk> port;
};

TEST(BulkPortTest, ReadsPipe0IntoTheCallbackAndWritesPipe1)
{
    CBulkRig rig;
    ASSERT_TRUE(rig.Open(rig.data.Callback()));
    EXPECT_TRUE(rig.port->IsOpen());
    // Opening again succeeds without touching the device, which is why the fake still counts one
    // open.
    EXPECT_TRUE(rig.port->OpenDevice(rig.fake.Path())) << "an open port stays as it is";
    EXPECT_EQ(rig.fake.Opens(), 1);
    rig.fake.Deliver("hello ");
    rig.fake.Deliver("world");
    EXPECT_EQ(rig.data.WaitFor(11), "hello world");

    EXPECT_TRUE(rig.Write("abc"));
    EXPECT_TRUE(rig.port->WriteByte('!'));
    EXPECT_EQ(rig.fake.Written(), "abc!");
    EXPECT_FALSE(rig.port->ApplySettings());

    EXPECT_TRUE(rig.port->Close());
    EXPECT_FALSE(rig.port->IsOpen());
    EXPECT_FALSE(rig.fake.IsOpen());
    EXPECT_FALSE(rig.Write("late"));
    // Closing a closed port succeeds as well, so the rig's destructor may close once more.
    EXPECT_TRUE(rig.port->Close());
}

TEST(BulkPortTest, BytesBeforeTheDataCallbackStayInTheRingAndAreNotReplayed)
{
    CBulkRig rig;
    // This alone starts the reader. With no callback set yet, the bytes go to the ring.
    ASSERT_TRUE(rig.port->OpenDevice(rig.fake.Path()));
    rig.fake.Deliver("early");
    // Without this wait, "early" might be read only after the callback is set and end up there
    // instead of in the ring.
    rig.Settle();
    ASSERT_TRUE(rig.port->StartReading(rig.data.Callback(), 4096, rig.events.Callback(), 0));
    rig.fake.Deliver("late");
    EXPECT_EQ(rig.data.WaitFor(4), "late");
    EXPECT_EQ(rig.RingText(), "early");
}

// The failed open leaves the port half open: reading runs into the ring and writing fails. Opening
// again does not repair this; only Close followed by a new open does.
TEST(BulkPortTest, AMissingPipe1FailsTheOpenButPipe0IsReadUntilClose)
{
    CBulkRig rig;
    rig.fake.FailWritePipe(ENOENT);
    EXPECT_FALSE(rig.Open(rig.data.Callback()));
    EXPECT_TRUE(rig.port->IsOpen());
    EXPECT_EQ(rig.port->GetErrorMessageId(), int(ResourceIds::kComPortNotOpened));
    // Zero lifts the failure, so the open that follows fails because of the port's kept state and
    // not because of the device.
    rig.fake.FailWritePipe(0);
    EXPECT_FALSE(rig.port->OpenDevice(rig.fake.Path())) << "pipe 1 is not tried again";
    EXPECT_FALSE(rig.Write("x"));
    rig.fake.Deliver("still read");
    rig.Settle();
    EXPECT_EQ(rig.RingText(), "still read") << "no callback was set by the failed open";
    EXPECT_TRUE(rig.port->Close());
    EXPECT_FALSE(rig.fake.IsOpen());
    EXPECT_TRUE(rig.Open(rig.data.Callback())) << "a fresh open tries pipe 1 again";
}

TEST(BulkPortTest, PathsThatLeadNowhereFailWithoutACrash)
{
    struct CCase {
        const char* what;
        int openError;
    };
    const CCase cases[] = {
        {"no such device", ENOENT},
        {"vanished since it was listed", ENODEV},
        {"held by another program", EBUSY},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        CBulkRig rig;
        rig.fake.FailOpen(c.openError);
        EXPECT_FALSE(rig.Open(rig.data.Callback()));
        EXPECT_FALSE(rig.port->IsOpen());
        EXPECT_EQ(rig.port->GetErrorMessageId(), int(ResourceIds::kComPortNotOpened));
    }
    CBulkRig rig;
    EXPECT_FALSE(rig.port->Open("usb:interface:0000:0000:NONE:9-9:00:0", rig.data.Callback(), 256,
                                nullptr, 0));
    EXPECT_FALSE(rig.port->Open("not a usb path", rig.data.Callback(), 256, nullptr, 0));
    // Here the path is right but the device is already gone when the port opens it.
    rig.fake.Unplug();
    EXPECT_FALSE(rig.Open(rig.data.Callback()));
}

TEST(BulkPortTest, UnpluggingEndsTheReaderWithItsErrorCodeAndReportsAHangUpOnce)
{
    for (const int error : {ENODEV, EIO}) {
        SCOPED_TRACE(error);
        CBulkRig rig;
        CHangUpSink hangUps;
        rig.port->SetHangUpListener(&hangUps);
        ASSERT_TRUE(rig.Open(rig.data.Callback()));
        // Makes sure the reader is waiting on the device, so that the unplugging hits a read in
        // progress.
        rig.Settle();
        EXPECT_EQ(hangUps.Count(), 0);
        rig.fake.Unplug(error);
        const auto events = rig.events.WaitFor(1);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].word, kPevReaderFailed);
        EXPECT_EQ(events[0].code, std::uint32_t(error));
        EXPECT_EQ(hangUps.WaitFor(1), 1);
        // The event can arrive a little before the reader thread has ended, so this polls for up
        // to 1000 times 10 ms, that is 10 seconds.
        for (int i = 0; i < 1000 && rig.port->IsLoopRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(rig.port->IsLoopRunning());
        EXPECT_FALSE(rig.Write("x"));
        EXPECT_TRUE(rig.port->Close());
        // The close that follows must not report the same hang-up a second time.
        EXPECT_EQ(hangUps.Count(), 1);
    }
}

TEST(BulkPortTest, AChunkBeyondTheLongestTransferFailsTheReaderWithoutAllocatingIt)
{
    // The smallest value, 0x80000000, is 2147483648 and thus one above the largest signed 32-bit
    // number. Each of the three would be negative if it were read as signed.
    for (const unsigned chunk : {0xFFFFFFFFu, 0xFFFFFFFCu, 0x80000000u}) {
        SCOPED_TRACE(chunk);
        CBulkRig rig;
        CHangUpSink hangUps;
        rig.port->SetHangUpListener(&hangUps);
        ASSERT_TRUE(
            rig.port->Open(rig.fake.Path(), rig.data.Callback(), chunk, rig.events.Callback(), 0));
        const auto events = rig.events.WaitFor(1);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].word, kPevReaderFailed);
        EXPECT_EQ(events[0].code, std::uint32_t(EINVAL));
        // Only the reader has failed. The port stays open and its write pipe goes on working.
        EXPECT_TRUE(rig.Write("still writes"));
        EXPECT_TRUE(rig.port->Close());
        EXPECT_EQ(hangUps.Count(), 0) << "a failure is no hang-up";
    }
}

TEST(BulkPortTest, AWriteThatTimesOutIsCancelledAndThePortStaysUsable)
{
    CBulkRig rig;
    ASSERT_TRUE(rig.Open(rig.data.Callback()));
    rig.fake.SetWrites(CFakeBulkDevice::EWrites::Hang);
    const auto start = Clock::now();
    EXPECT_FALSE(rig.Write("lost"));
    // The write must really have waited for its limit: at least 190 ms of the 200, with 10 ms left
    // for timer tolerance.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(kShortWriteLimitMs - 10));
    EXPECT_EQ(rig.fake.CancelledWrites(), 1);

    rig.fake.SetWrites(CFakeBulkDevice::EWrites::Accept);
    EXPECT_TRUE(rig.Write("next"));
    EXPECT_EQ(rig.fake.Written(), "next");
    // Still one, so the accepted write was not cancelled and the earlier one was not cancelled
    // twice.
    EXPECT_EQ(rig.fake.CancelledWrites(), 1);

    // Unlike a hang, this refuses the write with an error; the reader is not disturbed by it.
    rig.fake.SetWrites(CFakeBulkDevice::EWrites::Fail, EPIPE);
    EXPECT_FALSE(rig.Write("refused"));
    rig.fake.Deliver("reading goes on");
    EXPECT_EQ(rig.data.WaitFor(15), "reading goes on");
}

// The ring is resized in place: a caller that waits in Read meanwhile keeps a valid ring and
// gets the bytes that come after.
TEST(BulkPortTest, ResizingTheRingUnderABlockedReadKeepsTheReaderServed)
{
    CBulkRig rig;
    CCommTimeouts longWait;
    // Long enough for the blocked read to last through the pause, the resizing and the opening
    // below.
    longWait.readTotalConstant = 5000;
    ASSERT_TRUE(rig.port->SetTimeouts(&longWait));
    auto reader = std::async(std::launch::async, [&rig] {
        unsigned char buffer[5];
        const int got = rig.port->Read(buffer, 5);
        // A negative result counts as no bytes, so it does not turn into a huge length for the
        // string.
        return std::string(reinterpret_cast<char*>(buffer),
                           static_cast<std::size_t>(std::max(got, 0)));
    });
    // Gives the other thread time to block in Read. If it came later, the test would still pass
    // but would not resize under a waiting reader.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(rig.port->SetQueueSizes(4096, 0));
    ASSERT_TRUE(rig.port->OpenDevice(rig.fake.Path()));
    rig.fake.Deliver("after");
    ASSERT_EQ(reader.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    EXPECT_EQ(reader.get(), "after");
    // The sizes can be changed only until the device's reader runs; the same call succeeded before
    // OpenDevice.
    EXPECT_FALSE(rig.port->SetQueueSizes(8192, 0)) << "refused while reading";
}

TEST(BulkPortTest, CloseAbortsAHangingWriteAndWakesABlockedReader)
{
    CBulkRig rig;
    // The rig's quick port would give up its write after 200 ms by itself. The plain port has the
    // full limit, so a fast end can only come from Close. The old port is destroyed here, so the
    // worker must be given the new one before the open.
    rig.port = std::make_unique<CPortBulk>(&rig.owner);
    rig.port->SetThreadMan(&rig.worker);
    rig.worker.SetPort(rig.port.get());
    // Without a data callback, bytes would go to the ring, which is where GetByte waits.
    ASSERT_TRUE(rig.Open(nullptr));
    CCommTimeouts longWait;
    longWait.readTotalConstant = 60000;
    ASSERT_TRUE(rig.port->SetTimeouts(&longWait));
    rig.fake.SetWrites(CFakeBulkDevice::EWrites::Hang);

    auto writer = std::async(std::launch::async, [&rig] { return rig.Write("stuck"); });
    auto reader = std::async(std::launch::async, [&rig] { return rig.port->GetByte(); });
    // The close must meet a write that has already reached the device, or there would be nothing
    // to abort.
    ASSERT_TRUE(rig.fake.WaitForPendingWrite(kWaitMs));
    const auto start = Clock::now();
    EXPECT_TRUE(rig.port->Close());
    ASSERT_EQ(writer.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    ASSERT_EQ(reader.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(CPortBulk::kWriteTimeoutMs))
        << "the close did not wait for the write's limit";
    EXPECT_FALSE(writer.get());
    // The woken reader gets -1 for "no byte", long before its limit of 60 seconds.
    EXPECT_EQ(reader.get(), -1);
    EXPECT_EQ(rig.fake.CancelledWrites(), 1);
    EXPECT_FALSE(rig.fake.IsOpen());

    rig.fake.SetWrites(CFakeBulkDevice::EWrites::Accept);
    // The abort must not outlast the close: the same port opens again and writes, and the
    // cancelled "stuck" does not appear among the written bytes.
    ASSERT_TRUE(rig.Open(nullptr));
    EXPECT_TRUE(rig.Write("again"));
    EXPECT_EQ(rig.fake.Written(), "again");
}

} // namespace
