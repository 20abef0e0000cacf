// The replaceable opener and the fake device that tests stand behind it.
#include "platform/hid/CHidOpener.h"
#include "platform/sys/CEvent.h"
#include "platform/sys/CThread.h"
#include "tests/support/CFakeHidDevice.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using CBytes = std::vector<std::uint8_t>;

// Limit for waits that should end early because something happens. A passing test does not use up
// these 10 seconds; they only keep a broken one from hanging.
constexpr int kLongWaitMs = 10000;

// 0xFFA0 serial emulation: 64-byte reports each way, a 9-byte feature report, no report ids.
const CBytes kDescriptor = {0x06, 0xA0, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF,
                            0x00, 0x75, 0x08, 0x95, 0x3F, 0x09, 0x01, 0x81, 0x02, 0x09, 0x02,
                            0x91, 0x02, 0x95, 0x08, 0x09, 0x03, 0xB1, 0x02, 0xC0};

TEST(HidOpenerTest, WithoutAReplacementTheHidrawOpenerServes)
{
    int error = 0;
    EXPECT_EQ(CHidOpener::Open("/nonexistent/hidraw7", EHidAccess::ReadWrite, error), nullptr);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(CHidOpener::Open("/nonexistent/hidraw7", EHidAccess::Query, error), nullptr);
    EXPECT_EQ(error, ENOENT);
}

// The inner block sets the fake's lifetime: while it lives, its path is answered by the fake, and
// after the closing brace the same path must fail with ENOENT again.
TEST(HidOpenerTest, AFakeServesItsPathUntilItGoes)
{
    {
        CFakeHidDevice fake(kDescriptor);
        fake.SetAttributes({0x1234, 0x5678, 0x0100});
        fake.SetProductString("Serial Emulator");
        fake.SetSerialNumberString("SN42");
        fake.SetIndexedString(2, "Second");
        fake.SetInterfaceNumber("01");
        // Comes after the setters, so that a device opened through the path already finds the
        // attributes and strings in place.
        fake.ServeAt("/dev/hidraw3");

        int error = 0;
        // Serving one path must not make the fake answer for its neighbours. This failed open also
        // has to stay out of the count, which is why OpenCount() is 1 and not 2 below.
        EXPECT_EQ(CHidOpener::Open("/dev/hidraw4", EHidAccess::Query, error), nullptr);
        EXPECT_EQ(error, ENOENT);
        // Declared after the fake and therefore destroyed before it at the end of the block, so
        // the handle does not outlast the device it came from.
        auto device = CHidOpener::Open("/dev/hidraw3", EHidAccess::Query, error);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(fake.OpenCount(), 1);

        CHidAttributes attributes;
        ASSERT_TRUE(device->GetAttributes(attributes).Ok());
        EXPECT_EQ(attributes.vendorId, 0x1234);
        EXPECT_EQ(attributes.productId, 0x5678);
        EXPECT_EQ(attributes.versionNumber, 0x0100);
        CHidCaps caps;
        ASSERT_TRUE(device->GetCaps(caps).Ok());
        EXPECT_EQ(caps.usagePage, 0xFFA0);
        EXPECT_EQ(caps.inputReportByteLength, 64);
        EXPECT_EQ(caps.outputReportByteLength, 64);
        EXPECT_EQ(caps.featureReportByteLength, 9);
        std::string text;
        EXPECT_TRUE(device->GetProductString(text));
        EXPECT_EQ(text, "Serial Emulator");
        EXPECT_TRUE(device->GetSerialNumberString(text));
        EXPECT_EQ(text, "SN42");
        EXPECT_TRUE(device->GetIndexedString(2, text));
        EXPECT_EQ(text, "Second");
        // Index 3 was given no string, so the query has to report failure instead of handing back
        // the text of index 2.
        EXPECT_FALSE(device->GetIndexedString(3, text));
        EXPECT_TRUE(device->GetInterfaceNumber(text));
        EXPECT_EQ(text, "01");
        // The request is built from the current count, so the next check pins two things: a fresh
        // device reports kKernelInputBuffers, and the fake records the total asked for, not the
        // 1000 added.
        EXPECT_TRUE(device->SetInputBufferCount(device->GetInputBufferCount() + 1000));
        EXPECT_EQ(fake.RequestedInputBuffers(), CHidDevice::kKernelInputBuffers + 1000);
    }
    int error = 0;
    EXPECT_EQ(CHidOpener::Open("/dev/hidraw3", EHidAccess::Query, error), nullptr)
        << "the fake's opener must not outlive the fake";
}

TEST(FakeHidDeviceTest, PlaysInputInOrderAndRecordsOutputAndFeatures)
{
    CFakeHidDevice fake(kDescriptor);
    int error = 0;
    auto device = fake.Open(error);
    ASSERT_NE(device, nullptr);
    CEvent stop;
    // Both reports are queued before the first read. Their lengths differ, 4 and 5 bytes, so a
    // swapped order or two reports merged into one read would show.
    fake.PushInputReport({0x00, 0x00, 0x01, 'A'});
    fake.PushInputReport({0x00, 0x00, 0x02, 'B', 'C'});
    CBytes buffer(64);
    CIoResult result = device->ReadInputReport(buffer, stop, kLongWaitMs);
    ASSERT_TRUE(result.Ok());
    // The buffer keeps its 64 bytes whatever arrives; result.length says how many of them belong
    // to the report.
    EXPECT_EQ(CBytes(buffer.begin(), buffer.begin() + result.length), (CBytes{0, 0, 1, 'A'}));
    result = device->ReadInputReport(buffer, stop, kLongWaitMs);
    EXPECT_EQ(result.length, 5u);
    // With a timeout of 0 an empty queue answers at once, which proves that the two reads took one
    // report each and left nothing behind.
    EXPECT_EQ(device->ReadInputReport(buffer, stop, 0).outcome, EIoOutcome::Timeout);

    EXPECT_TRUE(device->WriteOutputReport(CBytes{0x00, 0x30, 0x01, 'x'}, stop, 0).Ok());
    // A write that fails is not recorded: the list compared below still holds just the report
    // written before the failure was set.
    fake.FailWrites(EPIPE);
    EXPECT_EQ(device->WriteOutputReport(CBytes{0x00}, stop, 0).error, EPIPE);
    EXPECT_EQ(fake.OutputReports(), (std::vector<CBytes>{{0x00, 0x30, 0x01, 'x'}}));

    EXPECT_TRUE(device->SetFeature(CBytes{0xFE, 0x01}).Ok());
    EXPECT_EQ(fake.FeatureReportsSet(), (std::vector<CBytes>{{0xFE, 0x01}}));
    CBytes feature(64, 0);
    // The first byte names the report asked for, and the buffer's size is the length asked for;
    // the fake notes both as the pair {0xFE, 64}.
    feature[0] = 0xFE;
    EXPECT_EQ(device->GetFeature(feature).error, EPIPE) << "no answer set: the device stalls";
    fake.SetFeatureAnswer({0xFE, 0x01, 0x02});
    result = device->GetFeature(feature);
    EXPECT_EQ(result.length, 3u);
    EXPECT_EQ(feature[2], 0x02);
    fake.FailFeatureReads(EIO);
    EXPECT_EQ(device->GetFeature(feature).outcome, EIoOutcome::Failed);
    // The stalled, the answered and the failed read all count as asked, hence 3.
    EXPECT_EQ(fake.FeatureReadsAsked().size(), 3u);
    EXPECT_EQ(fake.FeatureReadsAsked()[0], (std::pair<std::uint8_t, std::size_t>{0xFE, 64}));
}

TEST(FakeHidDeviceTest, VanishingWakesABlockedReadAsGone)
{
    CFakeHidDevice fake(kDescriptor);
    int error = 0;
    auto device = fake.Open(error);
    ASSERT_NE(device, nullptr);
    CEvent stop;
    // Written by the reader thread and looked at here after Join(), so the two threads do not
    // touch it at the same time.
    CIoResult result;
    CThread reader;
    ASSERT_TRUE(reader.Start([&] {
        CBytes buffer(64);
        // -1 waits without limit and nobody sets the stop event, so the vanishing is what has to
        // end this read.
        result = device->ReadInputReport(buffer, stop, -1);
    }));
    // Without this wait, Vanish() could run before the reader blocks, and the test would pass
    // without a sleeping read having been woken.
    ASSERT_TRUE(fake.WaitForBlockedRead(kLongWaitMs));
    fake.Vanish();
    reader.Join();
    EXPECT_EQ(result.outcome, EIoOutcome::Gone);
    EXPECT_EQ(result.error, ENODEV);
    EXPECT_EQ(fake.Open(error), nullptr);
    EXPECT_EQ(error, ENOENT);

    fake.Reappear();
    // Coming back is tested through a new handle; the one that was open during the vanishing is
    // not used again.
    auto again = fake.Open(error);
    ASSERT_NE(again, nullptr);
    fake.PushInputReport({0x00, 0x07});
    CBytes buffer(64);
    EXPECT_TRUE(again->ReadInputReport(buffer, stop, kLongWaitMs).Ok());
}

} // namespace
