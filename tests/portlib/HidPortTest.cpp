// The HID ports against a fake hidraw device: report formats of the four classes, write
// splitting, the SurePOS SIO two-step, the POS enable report, the receive ring, the reader's
// end when the device vanishes, and bad input from the device.
#include "portlib/CDcb.h"
#include "portlib/CPortHidCom.h"
#include "portlib/CPortHidPos.h"
#include "portlib/CPortHidSurePosFlash.h"
#include "portlib/CPortHidSurePosSio.h"
#include "portlib/CThreadMan.h"
#include "portlib/HidClassification.h"
#include "portlib/HidPortFactory.h"
#include "portlib/PortEvents.h"

#include "resources/ResourceIds.h"
#include "tests/portlib/CHangUpSink.h"
#include "tests/portlib/CPortSinks.h"
#include "tests/support/CFakeHidDevice.h"
#include "tests/support/HidTestDescriptors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

using CReport = CFakeHidDevice::CReport;
using Clock = std::chrono::steady_clock;

constexpr const char* kPath = "/dev/hidraw-fake";
// An upper bound and not a delay: the waits end as soon as their condition holds, so the ten
// seconds are spent when something is missing.
constexpr int kWaitMs = 10000;
constexpr unsigned kReportLength = 64;

// Fills up with zeros to the given length and does not cut: a report that is already longer keeps
// its size.
CReport Padded(CReport report, std::size_t length = kReportLength)
{
    report.resize(std::max(length, report.size()), 0);
    return report;
}

// Puts the text behind the header without touching a length byte in it, so a test can let the two
// disagree. {0, 0, 9} with "xy" and length 5 gives a report that claims nine bytes and holds two.
CReport WithText(CReport header, const std::string& text, std::size_t length = kReportLength)
{
    header.insert(header.end(), text.begin(), text.end());
    return Padded(std::move(header), length);
}

// Keeps every piece the data callback got.
class CPieceSink {
public:
    // The functor keeps a pointer to this object, so the sink has to stay in place and outlive the
    // reading that uses its callback.
    CPieceSink() : m_functor(&CPieceSink::OnData, this) {}
    CPortDataCallback* Callback() { return &m_functor; }
    // Returns the pieces held once enough bytes came or the time ran out. A timeout is not
    // reported as such: it shows as a missing piece in the caller's comparison.
    std::vector<std::string> WaitFor(std::size_t bytes)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                           [&] { return m_bytes >= bytes; });
        return m_pieces;
    }

private:
    // Stores one string per call, so the borders between deliveries stay visible. The lock is
    // needed because the data arrives on another thread than the one in WaitFor.
    bool OnData(const unsigned char* data, unsigned count)
    {
        std::lock_guard lock(m_mutex);
        m_pieces.emplace_back(reinterpret_cast<const char*>(data), count);
        m_bytes += count;
        m_changed.notify_all();
        return true;
    }

    TPortDataFunctor<CPieceSink> m_functor;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_pieces;
    std::size_t m_bytes = 0;
};

// A fake device at kPath, a worker, and one port of class TPort on them.
template <typename TPort>
struct THidRig {
    // The fake has to serve the path before a port can open it. Port and worker are then tied both
    // ways, the port knowing its thread manager and the worker its port.
    explicit THidRig(CReport descriptor, CHidAttributes attributes = {0x1234, 0x0001, 1})
        : fake(std::move(descriptor))
    {
        fake.SetAttributes(attributes);
        fake.ServeAt(kPath);
        port = std::make_unique<TPort>(&owner);
        port->SetThreadMan(&worker);
        worker.SetPort(port.get());
    }
    // Close ends the reader first, then the worker lets go of the port, and after that the members
    // are destroyed. In another order the worker could still hold a port that is gone.
    ~THidRig()
    {
        port->Close();
        worker.SetPort(nullptr);
    }
    // Opens the device and starts reading in one go. The 4096 bytes asked for exceed the reports
    // used here, so a delivery is not split unless a test calls StartReading with less.
    bool Open(CPortDataCallback* data)
    {
        return port->Open(kPath, data, 4096, events.Callback(), 0);
    }
    // Everything pushed so far went through the reader.
    void Settle() { ASSERT_TRUE(fake.WaitForBlockedRead(kWaitMs)); }
    // Returns what the ring holds now, up to 512 bytes, and does not wait. A test that expects
    // recent input has to call Settle first.
    std::string RingText()
    {
        unsigned char buffer[512];
        return std::string(reinterpret_cast<char*>(buffer),
                           static_cast<std::size_t>(port->ReadAvailable(buffer, sizeof buffer)));
    }

    CFakeHidDevice fake;
    CDcb owner;
    CThreadMan worker;
    CDataSink data;
    CEventSink events;
    // Declared last and so destroyed first, while the owner, the worker and the two sinks it
    // points to still exist.
    std::unique_ptr<TPort> port;
};

CReport HidComDescriptor(unsigned in = kReportLength, unsigned out = kReportLength)
{
    return MakeHidDescriptor(0xFFA0, 0x0001, in, out);
}

TEST(HidPortTest, OpenReadsTheReportLengthsAndAsksForMoreInputBuffers)
{
    // Input and output lengths differ, so a port that swapped them would fail the two checks
    // below.
    THidRig<CPortHidCom> rig(HidComDescriptor(32, 64));
    ASSERT_TRUE(rig.Open(rig.data.Callback()));
    EXPECT_TRUE(rig.port->IsOpen());
    EXPECT_EQ(rig.port->Caps().inputReportByteLength, 32);
    EXPECT_EQ(rig.port->Caps().outputReportByteLength, 64);
    // The port asks for 1000 buffers more than the kernel's own number.
    EXPECT_EQ(rig.fake.RequestedInputBuffers(), CHidDevice::kKernelInputBuffers + 1000);
    EXPECT_TRUE(rig.port->OpenDevice(kPath)) << "an open port stays as it is";
    // The second OpenDevice reported success without touching the device, hence still one open.
    EXPECT_EQ(rig.fake.OpenCount(), 1);
    EXPECT_TRUE(rig.port->Close());
    EXPECT_FALSE(rig.port->IsOpen());
    // Closing twice is allowed and succeeds again, which the rig's destructor relies on after a
    // test has closed the port itself.
    EXPECT_TRUE(rig.port->Close());
    EXPECT_FALSE(rig.port->Write(reinterpret_cast<const unsigned char*>("x"), 1));
    EXPECT_FALSE(rig.port->WriteByte('x'));
}

TEST(HidPortTest, OpeningAPathWithoutADeviceOrWithAnUnreadableDescriptorFails)
{
    THidRig<CPortHidCom> rig(HidComDescriptor());
    // Nothing is served at this path, so the open itself fails and leaves the message id for the
    // user interface.
    EXPECT_FALSE(rig.port->Open("/dev/hidraw-none", rig.data.Callback(), 4096, nullptr, 0));
    EXPECT_FALSE(rig.port->IsOpen());
    EXPECT_EQ(rig.port->GetErrorMessageId(), int(ResourceIds::kComPortNotOpened));

    // Here the device can be opened but its descriptor breaks off. The port must not stay half
    // open, so IsOpen has to be false afterwards.
    THidRig<CPortHidPos> broken({0x06, 0x8C, 0x00, 0x09});
    EXPECT_FALSE(broken.Open(broken.data.Callback()));
    EXPECT_FALSE(broken.port->IsOpen());

    THidRig<CPortHidSurePosSio> gone(MakeHidDescriptor(0xFF45, 0x6400, 64, 64));
    gone.fake.Vanish();
    EXPECT_FALSE(gone.Open(gone.data.Callback()));
    EXPECT_EQ(gone.port->GetErrorMessageId(), int(ResourceIds::kComPortNotOpened));
}

// Input reports of the length-prefixed classes: what reaches the callback.
struct CInputCase {
    const char* what;
    CReport report;
    // The payload alone, without the "." that the loops send afterwards.
    std::string expected;
};

// The payload is the smaller of the declared length and what follows the 3-byte header. A 64-byte
// report declaring 200 yields 64 - 3 = 61 bytes, and a 5-byte report declaring 9 yields 2. Read as
// a signed byte, 200 would be negative and the payload would be lost.
TEST(HidPortTest, HidComInputCarriesTheLengthAtOffset2AndThePayloadAt3)
{
    const CInputCase cases[] = {
        {"a full report", WithText({0x00, 0x00, 3}, "abc"), "abc"},
        {"the length is unsigned", WithText({0x00, 0x00, 200}, std::string(61, 'u')),
         std::string(61, 'u')},
        {"a length beyond a short report", WithText({0x00, 0x00, 9}, "xy", 5), "xy"},
        {"a report as short as its header", {0x00, 0x00, 5}, ""},
        {"a report shorter than its header", {0x00, 0x07}, ""},
        {"a zero length", WithText({0x00, 0x00, 0}, "zzz"), ""},
    };
    for (const CInputCase& c : cases) {
        SCOPED_TRACE(c.what);
        THidRig<CPortHidCom> rig(HidComDescriptor());
        ASSERT_TRUE(rig.Open(rig.data.Callback()));
        rig.fake.PushInputReport(c.report);
        // A second, sound report marks the end. Once its "." arrives the report before it has been
        // handled, so a case that expects nothing can be checked without guessing a delay, and the
        // reader is shown to survive the odd report.
        rig.fake.PushInputReport(WithText({0x00, 0x00, 1}, "."));
        EXPECT_EQ(rig.data.WaitFor(c.expected.size() + 1), c.expected + ".");
    }
}

// The same rule as for HidCom with a 5-byte header: a 7-byte report declaring 250 yields 7 - 5 = 2
// bytes. The three bytes between the length and the payload are not passed on.
TEST(HidPortTest, HidPosInputCarriesTheLengthAtOffset1AndThePayloadAt5)
{
    const CInputCase cases[] = {
        {"a full report", WithText({0x02, 4, 0xAA, 0xBB, 0xCC}, "scan"), "scan"},
        {"a length beyond a short report", WithText({0x02, 250, 0, 0, 0}, "ab", 7), "ab"},
        {"a report as short as its header", {0x02, 3, 0, 0, 0}, ""},
        {"a report shorter than its header", {0x02, 3, 0}, ""},
    };
    for (const CInputCase& c : cases) {
        SCOPED_TRACE(c.what);
        THidRig<CPortHidPos> rig(MakeHidDescriptor(0x8C, 0x02, 64, 64, 0, true));
        ASSERT_TRUE(rig.Open(rig.data.Callback()));
        rig.fake.PushInputReport(c.report);
        // Plays the same part as in the HidCom test: its "." shows that the report before it was
        // dealt with.
        rig.fake.PushInputReport(WithText({0x02, 1, 0, 0, 0}, "."));
        EXPECT_EQ(rig.data.WaitFor(c.expected.size() + 1), c.expected + ".");
    }
}

// Output reports as written: the three classes with a header, one byte and a split write.
template <typename TPort>
void CheckOutput(const CReport& descriptor, const CReport& headerOfOne, int piece,
                 const std::function<CReport(int)>& headerOf)
{
    THidRig<TPort> rig(descriptor);
    ASSERT_TRUE(rig.Open(rig.data.Callback()));
    EXPECT_TRUE(rig.port->WriteByte('Q'));
    ASSERT_TRUE(rig.fake.WaitForOutputReports(1, kWaitMs));
    // The header for one byte is given apart from headerOf, so the expected report is spelled out
    // and not computed.
    CReport one = headerOfOne;
    one.push_back('Q');
    // Even a single byte goes out as a full 64-byte report, with zeros behind it.
    EXPECT_EQ(rig.fake.OutputReports()[0], Padded(one));

    // The values 0 to 99 make each position recognisable, and the leading zero shows that the data
    // is not treated as a terminated string.
    std::string data(100, '\0');
    for (int i = 0; i < 100; ++i)
        data[static_cast<std::size_t>(i)] = static_cast<char>(i);
    EXPECT_TRUE(rig.port->Write(reinterpret_cast<const unsigned char*>(data.data()), 100));
    // There is no wait here: Write has handed both pieces to the device by the time it returns.
    const auto reports = rig.fake.OutputReports();
    // One report from WriteByte and two from the split write.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[1],
              WithText(headerOf(piece), data.substr(0, static_cast<std::size_t>(piece))));
    EXPECT_EQ(reports[2],
              WithText(headerOf(100 - piece), data.substr(static_cast<std::size_t>(piece))));
}

TEST(HidPortTest, OutputReportsOfTheThreeFramedClassesByteForByte)
{
    {
        SCOPED_TRACE("HidCom: 0x00 0x30 n, pieces of 60");
        // The 100 bytes leave as 60 and 40. With the 3-byte header a full piece takes 63 bytes, so
        // the last byte of the 64-byte report stays zero.
        CheckOutput<CPortHidCom>(HidComDescriptor(), {0x00, 0x30, 1}, 60, [](int n) {
            return CReport{0x00, 0x30, static_cast<std::uint8_t>(n)};
        });
    }
    {
        SCOPED_TRACE("HidPos: 0xFD n, pieces of 62");
        // Header and piece fill the report exactly, 2 + 62 = 64, and the rest is a piece of 38.
        CheckOutput<CPortHidPos>(MakeHidDescriptor(0x8C, 0x02, 64, 64, 0, true), {0xFD, 1}, 62,
                                 [](int n) {
                                     return CReport{0xFD, static_cast<std::uint8_t>(n)};
                                 });
    }
    {
        SCOPED_TRACE("SurePosSio: 0x00 n+4 0x00 0x08 0x00, pieces of 59");
        // The length byte counts four bytes more than the payload: 59 is sent as 63, the remaining
        // 41 as 45, and a single byte as 5. The 5-byte header and 59 bytes fill the report.
        CheckOutput<CPortHidSurePosSio>(
            MakeHidDescriptor(0xFF45, 0x6400, 64, 64), {0x00, 5, 0x00, 0x08, 0x00}, 59, [](int n) {
                return CReport{0x00, static_cast<std::uint8_t>(n + 4), 0x00, 0x08, 0x00};
            });
    }
}

// Output reports longer than a length byte can count: pieces stop at what the byte can tell.
template <typename TPort>
void CheckLongReports(const CReport& descriptor, std::size_t headerLength, std::size_t lengthAt,
                      int lengthBias, int piece)
{
    // Must equal the output length in the descriptors the callers pass, since the reports are
    // compared with it.
    constexpr std::size_t kLongReport = 512;
    THidRig<TPort> rig(descriptor);
    ASSERT_TRUE(rig.Open(rig.data.Callback()));
    std::string data(600, '\0');
    // Steps of 7 repeat after 256 bytes, which is no multiple of a piece. Neighbouring pieces
    // therefore start with different values, and a lost, doubled or swapped piece shows in the
    // joined text.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    EXPECT_TRUE(rig.port->Write(reinterpret_cast<const unsigned char*>(data.data()), 600));
    const auto reports = rig.fake.OutputReports();
    std::string joined;
    for (const CReport& report : reports) {
        ASSERT_EQ(report.size(), kLongReport);
        // Takes off what the class adds to its length byte, so the value can be compared with the
        // piece size: 255 - 4 = 251 for SurePosSio.
        const int length = report[lengthAt] - lengthBias;
        ASSERT_GT(length, 0);
        EXPECT_LE(length, piece);
        joined.append(report.begin() + static_cast<long>(headerLength),
                      report.begin() + static_cast<long>(headerLength) + length);
    }
    // Division rounded up: 600 bytes in pieces of 255 give 854 / 255 = 3 reports, and in pieces of
    // 251 give 850 / 251 = 3. More reports would mean that pieces are cut shorter than needed.
    EXPECT_EQ(reports.size(),
              (600u + static_cast<unsigned>(piece) - 1) / static_cast<unsigned>(piece));
    EXPECT_TRUE(joined == data) << "the pieces do not add up to the data written";
}

// A 512-byte report has room for far more than one byte can count. A HidCom piece of 509 bytes
// would be announced as 509 - 256 = 253 and the receiver would lose the rest, so the limit of the
// length byte has to win over the room in the report.
TEST(HidPortTest, LongOutputReportsAreSplitAtWhatTheLengthByteCanTell)
{
    {
        SCOPED_TRACE("HidCom: length at 2");
        CheckLongReports<CPortHidCom>(HidComDescriptor(64, 512), 3, 2, 0, 255);
    }
    {
        SCOPED_TRACE("HidPos: length at 1");
        CheckLongReports<CPortHidPos>(MakeHidDescriptor(0x8C, 0x02, 64, 512, 0, true), 2, 1, 0,
                                      255);
    }
    {
        SCOPED_TRACE("SurePosSio: length + 4 at 1");
        CheckLongReports<CPortHidSurePosSio>(MakeHidDescriptor(0xFF45, 0x6400, 64, 512), 5, 1, 4,
                                             251);
    }
}

TEST(HidPortTest, AReportWithoutRoomForItsPayloadIsNotWritten)
{
    // Output reports of 3 bytes: HidCom's 3-byte header leaves no room for a byte.
    THidRig<CPortHidCom> rig(HidComDescriptor(64, 3));
    ASSERT_TRUE(rig.Open(rig.data.Callback()));
    EXPECT_FALSE(rig.port->WriteByte('x'));
    const unsigned char data[4] = {1, 2, 3, 4};
    EXPECT_FALSE(rig.port->Write(data, 4)) << "no piece fits at all";
    // An empty write has no piece that could fail, so it succeeds even on this device.
    EXPECT_TRUE(rig.port->Write(data, 0));
    EXPECT_TRUE(rig.fake.OutputReports().empty());
}

// Write goes on after a failed piece and still returns true, so its result does not tell whether
// the data reached the device. WriteByte does pass the failure on.
TEST(HidPortTest, FailedPiecesDoNotStopAWriteButAFailedByteIsReported)
{
    THidRig<CPortHidCom> rig(HidComDescriptor());
    ASSERT_TRUE(rig.Open(rig.data.Callback()));
    rig.fake.FailWrites(EIO);
    const std::string data(100, 'w');
    EXPECT_TRUE(rig.port->Write(reinterpret_cast<const unsigned char*>(data.data()), 100));
    EXPECT_FALSE(rig.port->WriteByte('x'));
    rig.fake.FailWrites(0);
    EXPECT_TRUE(rig.port->WriteByte('y'));
    // Just the 'y': the fake does not record writes it was told to fail.
    EXPECT_EQ(rig.fake.OutputReports().size(), 1u);
}

TEST(HidPortTest, SurePosFlashPassesWholeReportsBothWays)
{
    THidRig<CPortHidSurePosFlash> rig(MakeHidDescriptor(0xFF45, 0xA000, 16, 16));
    // Set by hand after the port was made, so the check after Open proves that opening clears it.
    rig.owner.m_bAdjustable = true;
    ASSERT_TRUE(rig.Open(rig.data.Callback()));
    EXPECT_FALSE(rig.owner.m_bAdjustable);
    EXPECT_TRUE(rig.port->ApplySettings());
    // This class exchanges whole reports, so there is no frame in which a single byte could
    // travel.
    EXPECT_FALSE(rig.port->WriteByte('x'));
    const unsigned char report[5] = {0x07, 'a', 'b', 'c', 'd'};
    EXPECT_TRUE(rig.port->Write(report, 5));
    ASSERT_EQ(rig.fake.OutputReports().size(), 1u);
    // The five bytes go out as given, with neither a header nor padding to the 16 bytes of the
    // descriptor.
    EXPECT_EQ(rig.fake.OutputReports()[0], CReport(report, report + 5));

    rig.fake.PushInputReport({0x03, 0x00, 'z'});
    // Nothing is stripped on the way in either. The length is passed to the string because the
    // second byte is zero and would end a plain literal.
    EXPECT_EQ(rig.data.WaitFor(3), std::string("\x03\x00z", 3));
    // A report longer than the descriptor says is cut to the input report length.
    rig.fake.PushInputReport(WithText({0x04}, std::string(19, 'L'), 20));
    // WaitFor would be content with too few or too many bytes, so the exact total is compared
    // after the reader has gone idle.
    rig.Settle();
    // Of the 20 bytes pushed 16 arrive: the leading 0x04 and 15 of the 19 letters.
    EXPECT_EQ(rig.data.Data(), std::string("\x03\x00z\x04", 4) + std::string(15, 'L'));
}

// Builds the feature report that carries the data. Its length byte counts the payload plus 2, so
// "hello" is announced as 7. A declaredLength of zero or more replaces that value, which lets a
// test announce a wrong length.
CReport SioAnswer(const std::string& payload, int declaredLength = -1)
{
    const int length = declaredLength < 0 ? static_cast<int>(payload.size()) + 2 : declaredLength;
    return WithText({0x00, static_cast<std::uint8_t>(length), 0x00}, payload,
                    CPortHidSurePosSio::kDataReportBytes);
}

// Input reports of this class carry no data. They hold status groups of three bytes, and bit 0x10
// or 0x20 in the middle byte makes the port ask for the data in a feature report.
TEST(HidPortTest, SurePosSioFetchesTheDataFeatureReportWhenTheStatusSaysSo)
{
    struct CStatusCase {
        const char* what;
        CReport status;
        // The middle bytes of further groups count when the transfer is a multiple of 3 long. With
        // 6 bytes a 0x10 at offset 4 is seen, with 5 it is not. The 7-byte case still fetches,
        // because its first group has the bit.
        bool fetches;
    };
    const CStatusCase cases[] = {
        {"bit 0x10", {0x00, 0x10, 0x00}, true},
        {"bit 0x20", Padded({0x00, 0x20, 0x00}, 9 - 2), true},
        {"another bit", {0x00, 0x4F, 0x00}, false},
        {"the second group of a 6-byte transfer", {0x00, 0x00, 0x00, 0x00, 0x10, 0x00}, true},
        {"groups are ORed only for multiples of 3", {0x00, 0x00, 0x00, 0x00, 0x10}, false},
        {"shorter than a status report", {0x00, 0x30}, false},
    };
    for (const CStatusCase& c : cases) {
        SCOPED_TRACE(c.what);
        THidRig<CPortHidSurePosSio> rig(MakeHidDescriptor(0xFF45, 0x6400, 64, 64));
        // Set before the status is pushed, since the reader may ask for the data at once.
        rig.fake.SetFeatureAnswer(SioAnswer("hello"));
        ASSERT_TRUE(rig.Open(rig.data.Callback()));
        rig.fake.PushInputReport(c.status);
        // Needed for the cases that fetch nothing: an empty list of requests proves something only
        // after the reader has handled the status.
        rig.Settle();
        if (c.fetches) {
            EXPECT_EQ(rig.data.WaitFor(5), "hello");
            ASSERT_EQ(rig.fake.FeatureReadsAsked().size(), 1u);
            // One request for report 0, at the full size of a data report.
            EXPECT_EQ(rig.fake.FeatureReadsAsked()[0],
                      std::make_pair(std::uint8_t{0}, CPortHidSurePosSio::kDataReportBytes));
        } else {
            EXPECT_TRUE(rig.fake.FeatureReadsAsked().empty());
            EXPECT_EQ(rig.data.Data(), "");
        }
    }
}

// The payload is the declared length less 2, limited to what follows the 3-byte header. 40
// announces 38 bytes but a 6-byte answer holds 3; 255 announces 253 and 247 came. A length of 1
// would give -1 and has to end as nothing.
TEST(HidPortTest, SurePosSioDataReportsThatLieOrFailDeliverOnlyWhatCame)
{
    struct CAnswerCase {
        const char* what;
        CReport answer;
        std::string expected;
    };
    const CAnswerCase cases[] = {
        {"a length beyond the answer", WithText({0x00, 40, 0x00}, "abc", 6), "abc"},
        {"the largest length", SioAnswer(std::string(247, 'm'), 255), std::string(247, 'm')},
        {"a length of 2 is empty", SioAnswer("abc", 2), ""},
        {"a length below 2", SioAnswer("abc", 1), ""},
        {"an answer shorter than its header", {0x00, 9}, ""},
    };
    for (const CAnswerCase& c : cases) {
        SCOPED_TRACE(c.what);
        THidRig<CPortHidSurePosSio> rig(MakeHidDescriptor(0xFF45, 0x6400, 64, 64));
        rig.fake.SetFeatureAnswer(c.answer);
        ASSERT_TRUE(rig.Open(rig.data.Callback()));
        rig.fake.PushInputReport({0x00, 0x10, 0x00});
        // Comes before the comparison, because a case that expects no bytes gives WaitFor nothing
        // to wait for.
        rig.Settle();
        EXPECT_EQ(rig.data.WaitFor(c.expected.size()), c.expected);
    }

    THidRig<CPortHidSurePosSio> failing(MakeHidDescriptor(0xFF45, 0x6400, 64, 64));
    failing.fake.SetFeatureAnswer(SioAnswer("never"));
    failing.fake.FailFeatureReads(EIO);
    ASSERT_TRUE(failing.Open(failing.data.Callback()));
    failing.fake.PushInputReport({0x00, 0x10, 0x00});
    failing.Settle();
    // The failed request is not repeated, and nothing of the prepared answer reaches the callback.
    EXPECT_EQ(failing.fake.FeatureReadsAsked().size(), 1u);
    EXPECT_EQ(failing.data.Data(), "");
}

TEST(HidPortTest, SurePosSioHandsDataToTheCallbackInRequestedChunksAndToTheRingWhole)
{
    THidRig<CPortHidSurePosSio> rig(MakeHidDescriptor(0xFF45, 0x6400, 64, 64));
    rig.fake.SetFeatureAnswer(SioAnswer("abcdefg"));
    CPieceSink pieces;
    ASSERT_TRUE(rig.Open(pieces.Callback()));
    // Called on a port that is already reading, this replaces the size asked for in Open: 3
    // instead of 4096.
    ASSERT_TRUE(rig.port->StartReading(pieces.Callback(), 3, nullptr, 0));
    rig.fake.PushInputReport({0x00, 0x10, 0x00});
    // Seven bytes in chunks of three leave a last piece of one, which is delivered at once and not
    // held back for more data.
    EXPECT_EQ(pieces.WaitFor(7), (std::vector<std::string>{"abc", "def", "g"}));

    // Without a callback the same data goes to the ring, where the chunk size plays no part.
    rig.port->StartReading(nullptr, 3, nullptr, 0);
    rig.fake.PushInputReport({0x00, 0x20, 0x00});
    rig.Settle();
    EXPECT_EQ(rig.RingText(), "abcdefg");
}

TEST(HidPortTest, HidPosSendsTheEnableReportAfterOpenAndOnApplySettings)
{
    THidRig<CPortHidPos> rig(MakeHidDescriptor(0x8C, 0x02, 64, 64, 2, true));
    // Cleared as soon as the port is made, before a device is known. HidCom differs here, as its
    // own test shows.
    EXPECT_FALSE(rig.owner.m_bAdjustable);
    // The answer to the read-back. Its second byte differs from the 0x01 that is sent, and the
    // open succeeds all the same.
    rig.fake.SetFeatureAnswer({0xFE, 0x07});
    ASSERT_TRUE(rig.Open(rig.data.Callback()));
    const CReport enable = {0xFE, 0x01};
    EXPECT_EQ(rig.fake.FeatureReportsSet(), std::vector<CReport>{enable});
    // The port reads the same report back after setting it, two bytes long like the feature length
    // in the descriptor.
    EXPECT_EQ(rig.fake.FeatureReadsAsked(),
              (std::vector<std::pair<std::uint8_t, std::size_t>>{{0xFE, 2}}));

    EXPECT_TRUE(rig.port->ApplySettings());
    EXPECT_EQ(rig.fake.FeatureReportsSet().size(), 2u);

    // A device that refuses the report is not read back, and the port works all the same.
    rig.fake.FailFeatureWrites(EPIPE);
    EXPECT_TRUE(rig.port->ApplySettings());
    // Two reads, one from Open and one from the first ApplySettings. The refused call added none.
    EXPECT_EQ(rig.fake.FeatureReadsAsked().size(), 2u);
}

TEST(HidPortTest, HidComLocksTheLineParametersOfItsFixedParameterDevices)
{
    {
        THidRig<CPortHidCom> rig(HidComDescriptor(),
                                 {kHidComFixedParameterDevices[1].vendorId,
                                  kHidComFixedParameterDevices[1].productId, 1});
        // Which device it is becomes known on opening, so until then the line parameters remain
        // adjustable.
        EXPECT_TRUE(rig.owner.m_bAdjustable);
        ASSERT_TRUE(rig.Open(rig.data.Callback()));
        EXPECT_FALSE(rig.owner.m_bAdjustable);
        EXPECT_TRUE(rig.port->ApplySettings());
    }
    {
        // Same vendor but another product, so the lock depends on the pair and not on the vendor
        // alone.
        THidRig<CPortHidCom> rig(HidComDescriptor(),
                                 {kHidComFixedParameterDevices[1].vendorId, 0x7777, 1});
        ASSERT_TRUE(rig.Open(rig.data.Callback()));
        EXPECT_TRUE(rig.owner.m_bAdjustable);
    }
    // SurePosSio needs no device to decide this: making the port is enough.
    CDcb owner;
    CPortHidSurePosSio sio(&owner);
    EXPECT_FALSE(owner.m_bAdjustable);
}

TEST(HidPortTest, ReportsBeforeTheDataCallbackStayInTheRingAndAreNotReplayed)
{
    THidRig<CPortHidCom> rig(HidComDescriptor());
    ASSERT_TRUE(rig.Open(nullptr));
    rig.fake.PushInputReport(WithText({0x00, 0x00, 5}, "early"));
    // Makes sure "early" is in the ring before the callback is installed. Otherwise the reader
    // could still hand it to the callback.
    rig.Settle();
    ASSERT_TRUE(rig.port->StartReading(rig.data.Callback(), 4096, rig.events.Callback(), 0));
    rig.fake.PushInputReport(WithText({0x00, 0x00, 4}, "late"));
    EXPECT_EQ(rig.data.WaitFor(4), "late");
    // "late" went to the callback alone and "early" stayed where it was, so a caller that starts
    // late has to read the ring for what came before.
    EXPECT_EQ(rig.RingText(), "early");
}

// The ring takes a transfer whole or not at all. After "first." 4 of the 10 bytes are free, so the
// 6 bytes of "second" are dropped entirely, and "last" then fits exactly. A later transfer can
// thus follow a gap, which HasRingOverflowed reveals.
TEST(HidPortTest, AFullRingDropsWholeTransfers)
{
    THidRig<CPortHidCom> rig(HidComDescriptor());
    // Has to come before Open, since the size is refused once the port is reading.
    ASSERT_TRUE(rig.port->SetQueueSizes(10, 0));
    ASSERT_TRUE(rig.Open(nullptr));
    EXPECT_FALSE(rig.port->SetQueueSizes(20, 0)) << "not while reading";
    rig.fake.PushInputReport(WithText({0x00, 0x00, 6}, "first."));
    rig.fake.PushInputReport(WithText({0x00, 0x00, 6}, "second"));
    rig.fake.PushInputReport(WithText({0x00, 0x00, 4}, "last"));
    rig.Settle();
    EXPECT_TRUE(rig.port->HasRingOverflowed());
    EXPECT_EQ(rig.RingText(), "first.last");
    // Purging also clears the overflow mark, so a caller who wants to know about lost data has to
    // ask first.
    EXPECT_TRUE(rig.port->PurgeRx());
    EXPECT_FALSE(rig.port->HasRingOverflowed());
}

// Sets the constant part of the read timeout and leaves the other values at their defaults.
CCommTimeouts ReadConstant(std::uint32_t ms)
{
    CCommTimeouts timeouts;
    timeouts.readTotalConstant = ms;
    return timeouts;
}

TEST(HidPortTest, CallerReadsWaitAsTheirTimeoutsSay)
{
    THidRig<CPortHidCom> rig(HidComDescriptor());
    ASSERT_TRUE(rig.Open(nullptr));
    unsigned char buffer[10];
    EXPECT_EQ(rig.port->Read(buffer, 10), 0) << "the default returns at once";
    int byte = 0;
    EXPECT_FALSE(rig.port->ReadByte(&byte));

    const CCommTimeouts hundred = ReadConstant(100);
    ASSERT_TRUE(rig.port->SetTimeouts(&hundred));
    const auto start = Clock::now();
    EXPECT_EQ(rig.port->Read(buffer, 10), 0);
    // Ten milliseconds of slack for the difference between the clocks, while a read that returned
    // at once would still fail.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(90));

    // Longer than kWaitMs, so if the read below ends in time, the data ended it and not its own
    // timeout.
    const CCommTimeouts longWait = ReadConstant(20000);
    ASSERT_TRUE(rig.port->SetTimeouts(&longWait));
    // Runs on its own thread because the read blocks. The future is declared after the rig and its
    // destructor waits for the task, so the captured reference stays valid even if an assertion
    // leaves the test early.
    auto reader = std::async(std::launch::async, [&rig] {
        unsigned char got[3] = {};
        const int n = rig.port->Read(got, 3);
        return std::string(reinterpret_cast<char*>(got), static_cast<std::size_t>(n));
    });
    rig.fake.PushInputReport(WithText({0x00, 0x00, 2}, "ab"));
    rig.fake.PushInputReport(WithText({0x00, 0x00, 2}, "cd"));
    ASSERT_EQ(reader.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    // The read wanted three bytes, so it did not settle for "ab" but waited for the second report.
    // It took one byte of that and left the 'd' for ReadByte.
    EXPECT_EQ(reader.get(), "abc");
    EXPECT_TRUE(rig.port->ReadByte(&byte));
    EXPECT_EQ(byte, 'd');
}

TEST(HidPortTest, CloseWakesACallerBlockedInGetByte)
{
    THidRig<CPortHidCom> rig(HidComDescriptor());
    ASSERT_TRUE(rig.Open(nullptr));
    const CCommTimeouts longWait = ReadConstant(60000);
    ASSERT_TRUE(rig.port->SetTimeouts(&longWait));
    auto reader = std::async(std::launch::async, [&rig] { return rig.port->GetByte(); });
    // Still waiting after 50 ms, so Close really meets a blocked caller and not one that had
    // already returned.
    EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_TRUE(rig.port->Close());
    ASSERT_EQ(reader.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    // With a 60 second timeout it is Close that ended the wait, and the caller sees -1 in place of
    // a byte.
    EXPECT_EQ(reader.get(), -1);
}

TEST(HidPortTest, AVanishingDeviceEndsTheReaderWithItsErrorCodeAndReportsAHangUpOnce)
{
    for (const int error : {ENODEV, EIO}) {
        SCOPED_TRACE(error);
        THidRig<CPortHidPos> rig(MakeHidDescriptor(0x8C, 0x02, 64, 64, 0, true));
        CHangUpSink hangUps;
        rig.port->SetHangUpListener(&hangUps);
        ASSERT_TRUE(rig.Open(rig.data.Callback()));
        rig.fake.PushInputReport(WithText({0x02, 2, 0, 0, 0}, "ok"));
        EXPECT_EQ(rig.data.WaitFor(2), "ok");
        // The reader has to be back in its blocking read, so that the vanishing hits it there and
        // no hang-up can have been counted before.
        rig.Settle();
        EXPECT_EQ(hangUps.Count(), 0);
        rig.fake.Vanish(error);
        const auto events = rig.events.WaitFor(1);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].word, kPevReaderFailed);
        // Checks the number itself as well, so a change of the constant's value is noticed.
        EXPECT_EQ(events[0].word, 0x80u);
        EXPECT_EQ(events[0].code, std::uint32_t(error));
        EXPECT_EQ(hangUps.WaitFor(1), 1);
        // The event and the hang-up are reported while the loop may still be finishing, so its end
        // is polled for, up to 1000 times 10 ms.
        for (int i = 0; i < 1000 && rig.port->IsLoopRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(rig.port->IsLoopRunning());
        EXPECT_TRUE(rig.port->IsOpen()) << "the manager closes it";
        EXPECT_FALSE(rig.port->WriteByte('x'));
        EXPECT_TRUE(rig.port->Close());
        // Closing the port afterwards does not report the loss a second time.
        EXPECT_EQ(hangUps.Count(), 1);
    }
}

TEST(HidPortTest, AReaderStoppedByCloseReportsNoHangUp)
{
    THidRig<CPortHidCom> rig(HidComDescriptor());
    CHangUpSink hangUps;
    rig.port->SetHangUpListener(&hangUps);
    ASSERT_TRUE(rig.Open(rig.data.Callback()));
    // Close should meet a reader that is waiting for input, which is the case that could be
    // mistaken for a lost device.
    rig.Settle();
    EXPECT_TRUE(rig.port->Close());
    // Checked without polling: when Close is called from outside the reader, the loop has ended by
    // the time it returns.
    EXPECT_FALSE(rig.port->IsLoopRunning());
    EXPECT_EQ(hangUps.Count(), 0);
}

TEST(HidPortTest, ACallbackThatClosesThePortEndsTheReaderCleanly)
{
    THidRig<CPortHidCom> rig(HidComDescriptor());
    struct CCloser {
        bool OnData(const unsigned char*, unsigned)
        {
            // Runs inside the reader's own callback, so this Close cannot wait for the reader to
            // finish: the reader would be waiting for itself.
            port->Close();
            return true;
        }
        CPortHidBase* port = nullptr;
    } closer{rig.port.get()};
    TPortDataFunctor<CCloser> callback(&CCloser::OnData, &closer);
    ASSERT_TRUE(rig.Open(&callback));
    rig.fake.PushInputReport(WithText({0x00, 0x00, 1}, "x"));
    for (int i = 0; i < 1000 && rig.port->IsOpen(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(rig.port->IsOpen());
    // The port counts as closed before the reader has left its loop, so the end of the loop needs
    // a wait of its own.
    for (int i = 0; i < 1000 && rig.port->IsLoopRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(rig.port->IsLoopRunning());
}

// A cast to the wrong class gives null, so each check proves the concrete type. The temporary
// owner lives to the end of its statement, which keeps the raw pointer valid for the cast.
TEST(HidPortTest, TheFactoryMakesTheClassTheClassificationChose)
{
    CDcb owner;
    EXPECT_NE(dynamic_cast<CPortHidCom*>(CreateHidPort(EHidPortClass::HidCom, &owner).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<CPortHidPos*>(CreateHidPort(EHidPortClass::HidPos, &owner).get()),
              nullptr);
    EXPECT_NE(
        dynamic_cast<CPortHidSurePosSio*>(CreateHidPort(EHidPortClass::SurePosSio, &owner).get()),
        nullptr);
    EXPECT_NE(dynamic_cast<CPortHidSurePosFlash*>(
                  CreateHidPort(EHidPortClass::SurePosFlash, &owner).get()),
              nullptr);
    // No class means no port, so a caller has to test the result before using it.
    EXPECT_EQ(CreateHidPort(EHidPortClass::None, &owner), nullptr);
}

} // namespace
