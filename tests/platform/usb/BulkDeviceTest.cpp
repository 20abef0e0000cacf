// The contract of an open bulk device, shown on the fake that the port tests stand on: reads
// that a stop event cancels, writes that a time-out or an abort cancels before the record is
// used again, and unplugging as an outcome of its own.
#include "platform/sys/CEvent.h"
#include "platform/sys/CThread.h"
#include "platform/sys/Wait.h"
#include "platform/usb/CBulkDevice.h"
#include "platform/usb/CBulkDeviceOpener.h"
#include "tests/support/CFakeBulkDevice.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>

namespace {

// Far above any wait that is meant to succeed; only a broken implementation reaches it.
constexpr int kLongMs = 10000;

// Gives a view of the caller's text without copying it, so the pointer is good only as long as
// that text lives. The length has to be passed separately.
const std::uint8_t* Bytes(std::string_view text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// Copies exactly result.length bytes out of the device's buffer, so the text can be compared later
// without depending on that buffer.
std::string ReadText(const CBulkDevice& device, const CIoResult& result)
{
    return {reinterpret_cast<const char*>(device.ReadData()), result.length};
}

class BulkDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts at -1 so that the check for 0 proves that a successful Open writes the error too.
        int error = -1;
        m_device = CBulkDeviceOpener::Open(m_fake.Path(), error);
        ASSERT_NE(m_device, nullptr);
        ASSERT_EQ(error, 0);
        ASSERT_TRUE(m_stop.IsValid());
    }

    // The reader loop's wait: the stop event cancels the read, completion fetches it.
    CIoResult WaitRead(int timeoutMs = kLongMs)
    {
        // The stop event stands first because the lowest ready index wins. If the stop is set and
        // the read has completed as well, the wait answers 0 and the read is cancelled, not
        // fetched.
        const CWaitItem items[] = {CWaitItem::Of(m_stop), CWaitItem::Of(m_device->ReadEvent())};
        const CWaitResult waited = WaitForAny(items, timeoutMs);
        if (waited.outcome == EWaitOutcome::Ready && waited.index == 1)
            return m_device->FinishRead();
        // Reached on a stop, on a time-out and on a failed wait alike, so the helper does not
        // return from any of them with the read left running.
        return m_device->CancelRead();
    }

    // One read of up to size bytes, as the reader loop does it.
    CIoResult ReadOnce(std::size_t size)
    {
        const CIoResult started = m_device->StartRead(size);
        // Anything but Pending is already the final result, such as Gone after an unplug; there is
        // no read in flight to wait for.
        return started.outcome == EIoOutcome::Pending ? WaitRead() : started;
    }

    // The port's write: complete within the time-out or be cancelled.
    CIoResult Write(std::string_view text, const CEvent& abort, int timeoutMs)
    {
        // StartWrite takes its own copy of the bytes, so text need not outlive this call even
        // though the write may still be pending.
        const CIoResult started = m_device->StartWrite(Bytes(text), text.size());
        if (started.outcome != EIoOutcome::Pending)
            return started;
        // Same order as in WaitRead: an abort that is set beats a write that has completed, and a
        // time-out or failed wait ends in CancelWrite too.
        const CWaitItem items[] = {CWaitItem::Of(abort), CWaitItem::Of(m_device->WriteEvent())};
        const CWaitResult waited = WaitForAny(items, timeoutMs);
        if (waited.outcome == EWaitOutcome::Ready && waited.index == 1)
            return m_device->FinishWrite();
        return m_device->CancelWrite();
    }

    // The order of the members matters: they are destroyed from the last to the first, so the
    // device closes while the fake that serves it still exists.
    CFakeBulkDevice m_fake;
    std::unique_ptr<CBulkDevice> m_device;
    CEvent m_stop;
};

TEST_F(BulkDeviceTest, ReadGetsBytesThatCameBeforeAndWhileItWaits)
{
    EXPECT_TRUE(m_device->ReadEvent().IsSet()) << "an idle pipe has its event set";
    // Delivered before any read is started: the fake has to keep the bytes until one asks for
    // them.
    m_fake.Deliver("abc");
    ASSERT_EQ(m_device->StartRead(256).outcome, EIoOutcome::Pending);
    CIoResult result = WaitRead();
    ASSERT_EQ(result.outcome, EIoOutcome::Done);
    EXPECT_EQ(ReadText(*m_device, result), "abc");

    ASSERT_EQ(m_device->StartRead(256).outcome, EIoOutcome::Pending);
    EXPECT_FALSE(m_device->ReadEvent().IsSet());
    // Finishing too early only answers Pending and leaves the read in flight; the WaitRead further
    // down still receives "de" from it.
    EXPECT_EQ(m_device->FinishRead().outcome, EIoOutcome::Pending);
    CThread device;
    ASSERT_TRUE(device.Start([this] {
        if (m_fake.WaitForPendingRead(kLongMs))
            m_fake.Deliver("de");
    }));
    result = WaitRead();
    device.Join();
    ASSERT_EQ(result.outcome, EIoOutcome::Done);
    EXPECT_EQ(ReadText(*m_device, result), "de");
    EXPECT_TRUE(m_device->ReadEvent().IsSet());
}

TEST_F(BulkDeviceTest, ATransferLongerThanTheReadComesInPiecesInOrder)
{
    m_fake.Deliver("0123456789");
    m_fake.Deliver("ab");
    std::string got;
    // Ten bytes in reads of four give 4 + 4 + 2. The third read stays short at "89" and is not
    // filled up with "ab", because a read does not run across the end of a transfer.
    for (const char* expected : {"0123", "4567", "89", "ab"}) {
        const CIoResult result = ReadOnce(4);
        ASSERT_EQ(result.outcome, EIoOutcome::Done);
        EXPECT_EQ(ReadText(*m_device, result), expected);
    }
}

TEST_F(BulkDeviceTest, StopCancelsThePendingReadAndLosesNothingThatComesLater)
{
    ASSERT_EQ(m_device->StartRead(64).outcome, EIoOutcome::Pending);
    // Set before the wait begins, so WaitForAny answers index 0 at once and WaitRead goes to
    // CancelRead. Nothing was delivered, so the read cannot have completed.
    m_stop.Set();
    const CIoResult stopped = WaitRead();
    EXPECT_EQ(stopped.outcome, EIoOutcome::Stopped);
    EXPECT_EQ(stopped.error, ECANCELED);
    EXPECT_TRUE(m_device->ReadEvent().IsSet()) << "cancelling waits for the end of the read";
    EXPECT_EQ(m_fake.CancelledReads(), 1);

    // The stop event stays set until it is reset. Left set, it would win over the read of "later"
    // as the lower index and cancel that one too.
    m_stop.Reset();
    m_fake.Deliver("later");
    const CIoResult result = ReadOnce(64);
    ASSERT_EQ(result.outcome, EIoOutcome::Done);
    EXPECT_EQ(ReadText(*m_device, result), "later");
}

TEST_F(BulkDeviceTest, StartingAReadWhileOneIsPendingCancelsThatOneFirst)
{
    ASSERT_EQ(m_device->StartRead(64).outcome, EIoOutcome::Pending);
    ASSERT_EQ(m_device->StartRead(64).outcome, EIoOutcome::Pending);
    // Exactly one: the first read was cancelled and the second is still pending, which is why "x"
    // arrives through it.
    EXPECT_EQ(m_fake.CancelledReads(), 1);
    m_fake.Deliver("x");
    const CIoResult result = WaitRead();
    ASSERT_EQ(result.outcome, EIoOutcome::Done);
    EXPECT_EQ(ReadText(*m_device, result), "x");
}

TEST_F(BulkDeviceTest, UnplugInTheMiddleOfAReadEndsItAsGoneAndEverythingAfter)
{
    // Opened before the unplug so that the Gone expected from StartWrite below comes from the
    // missing device. Without an open write pipe the answer would be Failed with EBADF.
    ASSERT_TRUE(m_device->OpenWritePipe().Ok());
    CThread device;
    // Waits until the read is in flight. An earlier unplug would make StartRead itself answer
    // Gone, and the end of a pending read would not be tested.
    ASSERT_TRUE(device.Start([this] {
        if (m_fake.WaitForPendingRead(kLongMs))
            m_fake.Unplug(ENODEV);
    }));
    const CIoResult result = ReadOnce(64);
    device.Join();
    EXPECT_EQ(result.outcome, EIoOutcome::Gone);
    EXPECT_EQ(result.error, ENODEV);

    EXPECT_EQ(m_device->StartRead(64).outcome, EIoOutcome::Gone);
    EXPECT_EQ(m_device->StartWrite(Bytes("x"), 1).outcome, EIoOutcome::Gone);
    EXPECT_EQ(m_device->OpenWritePipe().outcome, EIoOutcome::Gone);
    int error = 0;
    EXPECT_EQ(CBulkDeviceOpener::Open(m_fake.Path(), error), nullptr);
    EXPECT_EQ(error, ENODEV) << "a device that vanished cannot be opened";

    // The device comes back: a new open works while the old one stays gone.
    m_fake.Replug();
    auto again = CBulkDeviceOpener::Open(m_fake.Path(), error);
    ASSERT_NE(again, nullptr);
    m_fake.Deliver("back");
    // Tried after "back" was delivered: the old device must neither revive nor take the bytes
    // meant for the new one.
    EXPECT_EQ(m_device->StartRead(64).outcome, EIoOutcome::Gone);
    ASSERT_EQ(again->StartRead(64).outcome, EIoOutcome::Pending);
    // Waits on the event directly, because WaitRead and ReadOnce work on m_device, which is the
    // device that stays gone.
    ASSERT_TRUE(again->ReadEvent().Wait(kLongMs));
    const CIoResult back = again->FinishRead();
    ASSERT_EQ(back.outcome, EIoOutcome::Done);
    EXPECT_EQ(ReadText(*again, back), "back");
}

TEST_F(BulkDeviceTest, UnplugEndsAPendingWriteAsGone)
{
    ASSERT_TRUE(m_device->OpenWritePipe().Ok());
    m_fake.SetWrites(CFakeBulkDevice::EWrites::Hang);
    CEvent abort;
    CThread device;
    // The unplug carries EIO here and ENODEV in the read test. Both end as Gone, and the result
    // keeps the reason it was given.
    ASSERT_TRUE(device.Start([this] {
        if (m_fake.WaitForPendingWrite(kLongMs))
            m_fake.Unplug(EIO);
    }));
    const CIoResult result = Write("data", abort, kLongMs);
    device.Join();
    EXPECT_EQ(result.outcome, EIoOutcome::Gone);
    EXPECT_EQ(result.error, EIO);
}

TEST_F(BulkDeviceTest, AcceptedWritesReachPipeOneInOrder)
{
    // The write pipe is opened separately from the device and has to come first: a write without
    // it fails with EBADF.
    ASSERT_TRUE(m_device->OpenWritePipe().Ok());
    EXPECT_TRUE(m_device->WriteEvent().IsSet());
    CEvent abort;
    std::string sent = "first";
    const CIoResult first = Write(sent, abort, kLongMs);
    // The bytes were copied: the caller may reuse its buffer at once.
    sent = "XXXXX";
    const CIoResult second = Write("second", abort, kLongMs);
    ASSERT_EQ(first.outcome, EIoOutcome::Done);
    EXPECT_EQ(first.length, 5u);
    ASSERT_EQ(second.outcome, EIoOutcome::Done);
    EXPECT_EQ(m_fake.Written(), "firstsecond");
}

TEST_F(BulkDeviceTest, AWriteThatTimesOutOrIsAbortedIsCancelledAndThePipeStaysUsable)
{
    ASSERT_TRUE(m_device->OpenWritePipe().Ok());
    // Each case leaves one way out of the hanging write. The first never sets abort, so its 20 ms
    // run out; the second has 10 s, so only the abort can end it in time.
    struct {
        const char* name;
        bool abort;
        int timeoutMs;
    } const cases[] = {{"time-out", false, 20}, {"abort", true, kLongMs}};
    // Runs across both cases because they share one fake, whose count goes on from 1 to 2.
    int cancelled = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_fake.SetWrites(CFakeBulkDevice::EWrites::Hang);
        CEvent abort;
        CThread aborter;
        if (c.abort) {
            // Aborts only once the write is pending, so that a write in flight is cancelled and
            // not one that has yet to start.
            ASSERT_TRUE(aborter.Start([&] {
                if (m_fake.WaitForPendingWrite(kLongMs))
                    abort.Set();
            }));
        }
        const CIoResult result = Write("lost", abort, c.timeoutMs);
        // In the time-out case no thread was started, and Join has nothing to wait for.
        aborter.Join();
        EXPECT_EQ(result.outcome, EIoOutcome::Stopped);
        EXPECT_TRUE(m_device->WriteEvent().IsSet()) << "the write has ended when Cancel returns";
        EXPECT_EQ(m_fake.CancelledWrites(), ++cancelled);

        m_fake.SetWrites(CFakeBulkDevice::EWrites::Accept);
        // Abort is still set after the second case's first write. Without the reset the wait would
        // pick index 0 and cancel "ok" as well.
        abort.Reset();
        EXPECT_TRUE(Write("ok", abort, kLongMs).Ok());
    }
    // One "ok" from each case; neither cancelled "lost" has left a byte behind.
    EXPECT_EQ(m_fake.Written(), "okok");
}

TEST_F(BulkDeviceTest, StartingAWriteWhileOneHangsCancelsThatOneBeforeReuse)
{
    ASSERT_TRUE(m_device->OpenWritePipe().Ok());
    m_fake.SetWrites(CFakeBulkDevice::EWrites::Hang);
    // Calls StartWrite directly, since the Write helper would wait for this write and cancel it
    // before returning.
    ASSERT_EQ(m_device->StartWrite(Bytes("stuck"), 5).outcome, EIoOutcome::Pending);
    // Switching the mode does not complete the write that already hangs: the count of 1 below
    // shows that it was cancelled by the next StartWrite.
    m_fake.SetWrites(CFakeBulkDevice::EWrites::Accept);
    ASSERT_EQ(m_device->StartWrite(Bytes("next"), 4).outcome, EIoOutcome::Pending);
    EXPECT_EQ(m_fake.CancelledWrites(), 1);
    ASSERT_TRUE(m_device->WriteEvent().Wait(kLongMs));
    EXPECT_TRUE(m_device->FinishWrite().Ok());
    EXPECT_EQ(m_fake.Written(), "next");
}

TEST_F(BulkDeviceTest, FailedWriteTellsWhy)
{
    ASSERT_TRUE(m_device->OpenWritePipe().Ok());
    m_fake.SetWrites(CFakeBulkDevice::EWrites::Fail, EPIPE);
    CEvent abort;
    const CIoResult result = Write("x", abort, kLongMs);
    // Failed, not Gone: EPIPE is reported as an error of this write, while Gone stands for a
    // device that is no longer there.
    EXPECT_EQ(result.outcome, EIoOutcome::Failed);
    EXPECT_EQ(result.error, EPIPE);
    EXPECT_EQ(m_fake.Written(), "");
}

TEST_F(BulkDeviceTest, WithoutPipeOneWritesFailAndPipeZeroStillReads)
{
    // Opened before the set-up of the fixture's device: this one gets a device without pipe 1.
    m_device.reset();
    m_fake.FailWritePipe(ENOENT);
    int error = 0;
    // The fixture's device had to be closed before this, because a second open of a path still in
    // use answers EBUSY.
    m_device = CBulkDeviceOpener::Open(m_fake.Path(), error);
    ASSERT_NE(m_device, nullptr);
    // A missing pipe 1 does not stop the device from opening. ENOENT appears only here, and later
    // writes answer EBADF because no write pipe is open.
    const CIoResult pipe = m_device->OpenWritePipe();
    EXPECT_EQ(pipe.outcome, EIoOutcome::Failed);
    EXPECT_EQ(pipe.error, ENOENT);
    const CIoResult write = m_device->StartWrite(Bytes("x"), 1);
    EXPECT_EQ(write.outcome, EIoOutcome::Failed);
    EXPECT_EQ(write.error, EBADF);

    m_fake.Deliver("still");
    const CIoResult result = ReadOnce(64);
    ASSERT_EQ(result.outcome, EIoOutcome::Done);
    EXPECT_EQ(ReadText(*m_device, result), "still");
}

TEST_F(BulkDeviceTest, ClosingWithTransfersInFlightCancelsThem)
{
    ASSERT_TRUE(m_device->OpenWritePipe().Ok());
    m_fake.SetWrites(CFakeBulkDevice::EWrites::Hang);
    ASSERT_EQ(m_device->StartRead(64).outcome, EIoOutcome::Pending);
    ASSERT_EQ(m_device->StartWrite(Bytes("x"), 1).outcome, EIoOutcome::Pending);
    EXPECT_TRUE(m_fake.IsOpen());
    // Destroyed without a Finish or Cancel from the test, so the one cancelled read and one
    // cancelled write counted below come from closing alone.
    m_device.reset();
    EXPECT_FALSE(m_fake.IsOpen());
    EXPECT_EQ(m_fake.CancelledReads(), 1);
    EXPECT_EQ(m_fake.CancelledWrites(), 1);
}

TEST(BulkDeviceOpenerTest, OpenFailuresOfTheFakeCarryTheirReason)
{
    CFakeBulkDevice fake;
    for (int reason : {ENOENT, ENODEV, EBUSY, EACCES}) {
        SCOPED_TRACE(reason);
        fake.FailOpen(reason);
        int error = 0;
        EXPECT_EQ(CBulkDeviceOpener::Open(fake.Path(), error), nullptr);
        EXPECT_EQ(error, reason);
    }
    // Zero switches the failure off again, so the next open succeeds.
    fake.FailOpen(0);
    int error = 0;
    auto device = CBulkDeviceOpener::Open(fake.Path(), error);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(CBulkDeviceOpener::Open(fake.Path(), error), nullptr);
    EXPECT_EQ(error, EBUSY) << "the interface is claimed by the first open";
    EXPECT_EQ(CBulkDeviceOpener::Open("usb:interface:1234:5678:OTHER:1-9:00:0", error), nullptr);
    EXPECT_EQ(error, ENOENT) << "a path no fake serves names no device";
    // Only the successful open counts: the four refused ones, the one that met EBUSY and the one
    // with the foreign path add nothing.
    EXPECT_EQ(fake.Opens(), 1);
}

TEST(BulkDeviceOpenerTest, TwoFakesServeTheirOwnPathsAndTheRealOpenerComesBack)
{
    {
        // The inner scope ends both fakes before the last check. The devices are declared after
        // them and therefore close first.
        CFakeBulkDevice first("usb:interface:1234:5678::1-1:00:0");
        CFakeBulkDevice second("usb:interface:1234:5678::2-3.1:00:0");
        int error = 0;
        auto a = CBulkDeviceOpener::Open(first.Path(), error);
        auto b = CBulkDeviceOpener::Open(second.Path(), error);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        // Only the second fake delivers. Both reads are pending, so a mix-up of the paths would
        // complete the read of a instead of b.
        second.Deliver("2");
        ASSERT_EQ(a->StartRead(8).outcome, EIoOutcome::Pending);
        ASSERT_EQ(b->StartRead(8).outcome, EIoOutcome::Pending);
        ASSERT_TRUE(b->ReadEvent().Wait(kLongMs));
        EXPECT_FALSE(a->ReadEvent().IsSet());
    }
    // libusb's opener again: it rejects a malformed path, where a fake would answer ENOENT.
    int error = 0;
    EXPECT_EQ(CBulkDeviceOpener::Open("no path", error), nullptr);
    EXPECT_EQ(error, EINVAL);
}

// The shape of the port's reader loop on its worker thread, many transfers long.
TEST_F(BulkDeviceTest, AReaderThreadReceivesEveryTransferInOrderUntilStopped)
{
    constexpr int kTransfers = 500;
    std::string sent;
    // Builds "0;1;2;" and so on up to "499;", which is 10 * 2 + 90 * 3 + 400 * 4 = 1890 bytes. The
    // longest piece has four bytes, so the reads of 16 do not split a transfer.
    for (int i = 0; i < kTransfers; ++i)
        sent += std::to_string(i) + ';';
    std::string received;
    // Written by the reader thread without a lock, like received. The test thread looks at both
    // only after Join.
    CIoResult last;
    CEvent allReceived;
    CThread reader;
    ASSERT_TRUE(reader.Start([&] {
        for (;;) {
            if (m_device->StartRead(16).outcome != EIoOutcome::Pending)
                return;
            last = WaitRead();
            if (!last.Ok())
                return;
            received += ReadText(*m_device, last);
            // True once, at 1890 bytes. The loop then goes on to one more read, which finds no
            // data and stays pending until the stop.
            if (received.size() == sent.size())
                allReceived.Set();
        }
    }));
    for (int i = 0; i < kTransfers; ++i)
        m_fake.Deliver(std::to_string(i) + ';');
    EXPECT_TRUE(allReceived.Wait(kLongMs));
    // Set only after everything has arrived: the stop wins over a completed read, so an earlier
    // one could drop a transfer. It cancels the read then pending, which leaves Stopped in last.
    m_stop.Set();
    reader.Join();
    EXPECT_EQ(last.outcome, EIoOutcome::Stopped);
    EXPECT_EQ(received, sent);
}

} // namespace
