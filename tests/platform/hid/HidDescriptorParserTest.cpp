// The report-descriptor parser on descriptors of real kinds of devices, and on broken ones.
#include "platform/hid/CHidDescriptorParser.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using CBytes = std::vector<std::uint8_t>;

struct CNode {
    std::uint16_t usagePage;
    std::uint16_t usage;
    std::uint16_t parent;
    std::uint8_t collectionType;
};

struct CDescriptorCase {
    const char* name;
    CBytes descriptor;
    std::uint16_t usagePage;
    std::uint16_t usage;
    std::uint16_t input;
    std::uint16_t output;
    std::uint16_t feature;
    bool usesReportIds;
    std::vector<CNode> nodes;
};

constexpr std::uint8_t kPhysical = 0, kApplication = 1, kLogical = 2;

// HID 1.11, appendix B.1: the boot keyboard. Modifiers, a reserved byte and six key codes in;
// five LEDs and padding out.
// clang-format off
const CBytes kBootKeyboard = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,             // Generic Desktop, Keyboard, Application
    0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, // Key codes, modifiers E0..E7, 0..1
    0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, // 8 x 1 bit, Input (Data, Var, Abs)
    0x95, 0x01, 0x75, 0x08, 0x81, 0x01,             // 1 x 8 bits, Input (Constant)
    0x95, 0x05, 0x75, 0x01, 0x05, 0x08, 0x19, 0x01, // 5 x 1 bit, LEDs 1..5
    0x29, 0x05, 0x91, 0x02,                         // Output (Data, Var, Abs)
    0x95, 0x01, 0x75, 0x03, 0x91, 0x01,             // 1 x 3 bits, Output (Constant)
    0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x25, 0x65, // 6 x 8 bits, 0..101
    0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, // Key codes 0..101, Input (Data, Array)
    0xC0};

// A vendor-defined serial emulation: 63 bytes each way behind an unnumbered report, the layout
// of the common "custom HID" firmware examples, on page 0xFFA0.
const CBytes kSerialEmulation = {
    0x06, 0xA0, 0xFF, 0x09, 0x01, 0xA1, 0x01,       // Page 0xFFA0, usage 1, Application
    0x19, 0x01, 0x29, 0x3F, 0x15, 0x00, 0x26, 0xFF, // usages 1..63, 0..255
    0x00, 0x75, 0x08, 0x95, 0x3F, 0x81, 0x02,       // 63 x 8 bits, Input
    0x19, 0x01, 0x29, 0x3F, 0x91, 0x02,             // Output, same size
    0xC0};

// A point-of-sale bar-code scanner: the scanned-data input report (length, three bytes of
// symbology identifier, 56 data bytes, symbology and flags), and a vendor collection on page
// 0xFF66 with the output report 0xFD and the feature report 0xFE.
const CBytes kPosScanner = {
    0x05, 0x8C, 0x09, 0x02, 0xA1, 0x01,             // Bar Code Scanner page and usage, App.
    0x09, 0x12, 0xA1, 0x02, 0x85, 0x02,             // Logical collection, report 2
    0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,       // 0..255, 8 bits
    0x95, 0x01, 0x09, 0x13, 0x81, 0x02,             // length
    0x95, 0x03, 0x09, 0x14, 0x81, 0x02,             // symbology identifier
    0x95, 0x38, 0x09, 0x15, 0x82, 0x02, 0x01,       // 56 data bytes, Input (Buffered Bytes)
    0x95, 0x02, 0x09, 0x16, 0x81, 0x02,             // symbology
    0x95, 0x01, 0x09, 0x17, 0x81, 0x02,             // flags
    0xC0,                                           //
    0x06, 0x66, 0xFF, 0x09, 0x01, 0xA1, 0x02,       // Page 0xFF66, usage 1, Logical
    0x85, 0xFD, 0x09, 0x02, 0x95, 0x3F, 0x91, 0x02, // report 0xFD, 63 bytes out
    0x85, 0xFE, 0x09, 0x03, 0x95, 0x01, 0xB1, 0x02, // report 0xFE, 1 feature byte
    0xC0, 0xC0};

// A SurePOS-style scanner interface in SIO mode: a short status report in, commands out and
// the data in a 250-byte feature report; no report ids.
const CBytes kSurePosSio = {
    0x06, 0x45, 0xFF, 0x0A, 0x00, 0x64, 0xA1, 0x01, // Page 0xFF45, usage 0x6400, Application
    0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,       //
    0x0A, 0x01, 0x64, 0x95, 0x02, 0x81, 0x02,       // 2 status bytes in
    0x0A, 0x02, 0x64, 0x95, 0x3F, 0x91, 0x02,       // 63 bytes out
    0x0A, 0x03, 0x64, 0x95, 0xF9, 0xB1, 0x02,       // 249 feature bytes
    0xC0};

// The same interface in flash-update mode: 64-byte reports each way.
const CBytes kSurePosFlash = {
    0x06, 0x45, 0xFF, 0x0A, 0x00, 0xA0, 0xA1, 0x01, // Page 0xFF45, usage 0xA000, Application
    0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x40,
    0x09, 0x01, 0x81, 0x02, 0x09, 0x02, 0x91, 0x02, 0xC0};

// A keyboard, a mouse and consumer keys in one device, told apart by report ids 1 to 3.
const CBytes kComposite = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, 0x01, // Keyboard, report 1
    0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08,
    0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01, 0x05, 0x08,
    0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
    0x75, 0x08, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x05, 0x07, 0x19, 0x00, 0x2A, 0xFF, 0x00,
    0x81, 0x00, 0xC0,                               //
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x02, // Mouse, report 2
    0x09, 0x01, 0xA1, 0x00,                         // Pointer, Physical
    0x05, 0x09, 0x19, 0x01, 0x29, 0x05, 0x15, 0x00, 0x25, 0x01, 0x95, 0x05, 0x75, 0x01,
    0x81, 0x02, 0x95, 0x01, 0x75, 0x03, 0x81, 0x01, // 5 buttons, 3 bits padding
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x16, 0x01, 0x80, 0x26, 0xFF, 0x7F, 0x75, 0x10,
    0x95, 0x02, 0x81, 0x06,                         // X, Y: 2 x 16 bits relative
    0x09, 0x38, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01, 0x81, 0x06, // wheel
    0xC0, 0xC0,                                     //
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x03, // Consumer Control, report 3
    0x15, 0x00, 0x26, 0xFF, 0x03, 0x19, 0x00, 0x2A, 0xFF, 0x03, 0x75, 0x10, 0x95, 0x01,
    0x81, 0x00, 0xC0};

// Items that change no length or usage and must be read past: a Push/Pop pair that restores
// the report size, a long item, a reserved item type, and the collection usage given as an
// extended (four-byte) usage. The input is 8 x 1 bit under the Push and 4 x 8 bits after Pop.
const CBytes kItemMix = {
    0x05, 0x01, 0x0B, 0x01, 0x00, 0xA0, 0xFF, 0xA1, 0x01, // extended usage 0xFFA0:0001
    0x75, 0x08, 0x95, 0x04,                               //
    0xA4, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0xB4,       // Push, 8 x 1 bit, Pop
    0xFE, 0x02, 0x10, 0xAA, 0xBB,                         // long item, 2 data bytes
    0x0D, 0x7F,                                           // reserved item type
    0x81, 0x02,                                           // 4 x 8 bits
    0x75, 0x0C, 0x95, 0x01, 0xB1, 0x02,                   // a 12-bit feature: 2 bytes
    0xC0};

const CDescriptorCase kDescriptorCases[] = {
    {"boot keyboard", kBootKeyboard, 0x0001, 0x0006, 9, 2, 0, false,
     {{0x0001, 0x0006, 0, kApplication}}},
    {"serial emulation 0xFFA0", kSerialEmulation, 0xFFA0, 0x0001, 64, 64, 0, false,
     {{0xFFA0, 0x0001, 0, kApplication}}},
    {"POS scanner", kPosScanner, 0x008C, 0x0002, 64, 64, 2, true,
     {{0x008C, 0x0002, 0, kApplication},
      {0x008C, 0x0012, 0, kLogical},
      {0xFF66, 0x0001, 0, kLogical}}},
    {"SurePOS SIO 0xFF45", kSurePosSio, 0xFF45, 0x6400, 3, 64, 250, false,
     {{0xFF45, 0x6400, 0, kApplication}}},
    {"SurePOS flash 0xFF45", kSurePosFlash, 0xFF45, 0xA000, 65, 65, 0, false,
     {{0xFF45, 0xA000, 0, kApplication}}},
    {"composite with report ids", kComposite, 0x0001, 0x0006, 9, 2, 0, true,
     {{0x0001, 0x0006, 0, kApplication},
      {0x0001, 0x0002, 0, kApplication},
      {0x0001, 0x0001, 1, kPhysical},
      {0x000C, 0x0001, 0, kApplication}}},
    {"push, pop, long and reserved items", kItemMix, 0xFFA0, 0x0001, 6, 0, 3, false,
     {{0xFFA0, 0x0001, 0, kApplication}}},
};
// clang-format on

TEST(HidDescriptorParserTest, RealDescriptorsGiveTheirLengthsAndNodes)
{
    for (const CDescriptorCase& c : kDescriptorCases) {
        SCOPED_TRACE(c.name);
        CHidDescriptorParser parser;
        CHidCaps caps;
        ASSERT_TRUE(parser.Parse(c.descriptor, caps)) << "error at " << parser.ErrorOffset();
        EXPECT_EQ(parser.Error(), EHidDescriptorError::None);
        EXPECT_EQ(caps.usagePage, c.usagePage);
        EXPECT_EQ(caps.usage, c.usage);
        EXPECT_EQ(caps.inputReportByteLength, c.input);
        EXPECT_EQ(caps.outputReportByteLength, c.output);
        EXPECT_EQ(caps.featureReportByteLength, c.feature);
        EXPECT_EQ(caps.usesReportIds, c.usesReportIds);
        ASSERT_EQ(caps.NumberLinkCollectionNodes(), c.nodes.size());
        for (std::size_t i = 0; i < c.nodes.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(caps.linkNodes[i].usagePage, c.nodes[i].usagePage);
            EXPECT_EQ(caps.linkNodes[i].usage, c.nodes[i].usage);
            EXPECT_EQ(caps.linkNodes[i].parent, c.nodes[i].parent);
            EXPECT_EQ(caps.linkNodes[i].collectionType, c.nodes[i].collectionType);
        }
    }
}

CBytes Repeat(const CBytes& item, std::size_t times)
{
    CBytes out;
    for (std::size_t i = 0; i < times; ++i)
        out.insert(out.end(), item.begin(), item.end());
    return out;
}

CBytes Concat(std::initializer_list<CBytes> parts)
{
    CBytes out;
    for (const CBytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

const CBytes kOpenApplication = {0x06, 0xA0, 0xFF, 0x09, 0x01, 0xA1, 0x01};
const CBytes kEnd = {0xC0};

TEST(HidDescriptorParserTest, BrokenDescriptorsFailWithTheirReason)
{
    struct CCase {
        const char* name;
        CBytes descriptor;
        EHidDescriptorError error;
    };
    // A 16 KiB report is the largest; two of them under one id are one too many.
    const CBytes fullReport = {0x75, 0x08, 0x96, 0x00, 0x40, 0x81, 0x02};
    const CCase cases[] = {
        {"empty", {}, EHidDescriptorError::Empty},
        {"two-byte item cut after one",
         {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x26, 0xFF},
         EHidDescriptorError::Truncated},
        {"four-byte item cut", {0x27, 0xFF, 0xFF}, EHidDescriptorError::Truncated},
        {"long item cut in its data", {0xFE, 0x05, 0x10, 0x01}, EHidDescriptorError::Truncated},
        {"long item without size", {0xFE}, EHidDescriptorError::Truncated},
        {"End Collection first", {0x05, 0x01, 0x09, 0x06, 0xC0}, EHidDescriptorError::Unbalanced},
        {"collection left open", kOpenApplication, EHidDescriptorError::Unbalanced},
        {"Pop without Push", Concat({kOpenApplication, {0xB4}, kEnd}),
         EHidDescriptorError::Unbalanced},
        {"report id 0", Concat({kOpenApplication, {0x85, 0x00}, kEnd}),
         EHidDescriptorError::BadReportId},
        {"report id 256", Concat({kOpenApplication, {0x86, 0x00, 0x01}, kEnd}),
         EHidDescriptorError::BadReportId},
        {"unknown global tag", Concat({kOpenApplication, {0xC5, 0x00}, kEnd}),
         EHidDescriptorError::UnknownItem},
        {"collections nested too deep",
         Concat({Repeat({0xA1, 0x01}, CHidDescriptorParser::kMaxCollectionDepth + 1),
                 Repeat(kEnd, CHidDescriptorParser::kMaxCollectionDepth + 1)}),
         EHidDescriptorError::TooDeep},
        {"Push nested too deep",
         Concat(
             {kOpenApplication, Repeat({0xA4}, CHidDescriptorParser::kMaxGlobalStack + 1), kEnd}),
         EHidDescriptorError::TooDeep},
        {"size times count beyond 32 bits",
         Concat({kOpenApplication,
                 {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02},
                 kEnd}),
         EHidDescriptorError::ReportTooLarge},
        {"one report grown past the largest",
         Concat({kOpenApplication, fullReport, {0x95, 0x01, 0x81, 0x02}, kEnd}),
         EHidDescriptorError::ReportTooLarge},
        {"only a logical collection",
         {0x05, 0x01, 0x09, 0x06, 0xA1, 0x02, 0xC0},
         EHidDescriptorError::NoApplicationCollection},
        {"no collection at all",
         {0x75, 0x08, 0x95, 0x01, 0x81, 0x02},
         EHidDescriptorError::NoApplicationCollection},
        {"more collections than node indexes",
         Concat({kOpenApplication, Repeat({0xA1, 0x02, 0xC0}, 0x10000), kEnd}),
         EHidDescriptorError::TooManyCollections},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CHidDescriptorParser parser;
        CHidCaps caps;
        caps.usage = 0x1234;
        caps.linkNodes.resize(3);
        EXPECT_FALSE(parser.Parse(c.descriptor, caps));
        EXPECT_EQ(parser.Error(), c.error);
        EXPECT_LE(parser.ErrorOffset(), c.descriptor.size());
        EXPECT_EQ(caps.usage, 0) << "a failed parse leaves no half-filled capabilities";
        EXPECT_TRUE(caps.linkNodes.empty());
    }
}

TEST(HidDescriptorParserTest, LargestReportAndHugeDescriptorsStillParse)
{
    // Exactly the largest report, and a megabyte of items that change nothing.
    const CBytes descriptor = Concat({kOpenApplication,
                                      {0x75, 0x08, 0x96, 0x00, 0x40, 0x81, 0x02},
                                      Repeat({0x95, 0x01}, 512 * 1024),
                                      kEnd});
    CHidDescriptorParser parser;
    CHidCaps caps;
    ASSERT_TRUE(parser.Parse(descriptor, caps));
    EXPECT_EQ(caps.inputReportByteLength, CHidDescriptorParser::kMaxReportBytes + 1);
    EXPECT_EQ(caps.NumberLinkCollectionNodes(), 1u);
}

TEST(HidDescriptorParserTest, ReusedParserForgetsTheLastDescriptor)
{
    CHidDescriptorParser parser;
    CHidCaps caps;
    ASSERT_TRUE(parser.Parse(kPosScanner, caps));
    ASSERT_FALSE(parser.Parse(CBytes{0xC0}, caps));
    ASSERT_TRUE(parser.Parse(kBootKeyboard, caps));
    EXPECT_FALSE(caps.usesReportIds);
    EXPECT_EQ(caps.inputReportByteLength, 9);
    EXPECT_EQ(caps.featureReportByteLength, 0);
    EXPECT_EQ(caps.NumberLinkCollectionNodes(), 1u);
}

// A parse either succeeds with a top-level collection or names its reason.
void ExpectAnswer(CHidDescriptorParser& parser, const CBytes& descriptor)
{
    CHidCaps caps;
    if (parser.Parse(descriptor, caps)) {
        EXPECT_GE(caps.NumberLinkCollectionNodes(), 1u);
        EXPECT_EQ(parser.Error(), EHidDescriptorError::None);
    } else {
        EXPECT_NE(parser.Error(), EHidDescriptorError::None);
        EXPECT_LE(parser.ErrorOffset(), descriptor.size());
    }
}

// Every cut of a real descriptor and a spread of damaged ones: the parser answers, and the
// sanitizer build sees no access outside the buffer.
TEST(HidDescriptorParserTest, CutAndDamagedDescriptorsNeverReadPastTheBuffer)
{
    std::mt19937 random(20261220);
    CHidDescriptorParser parser;
    for (const CDescriptorCase& c : kDescriptorCases) {
        SCOPED_TRACE(c.name);
        for (std::size_t length = 0; length < c.descriptor.size(); ++length) {
            SCOPED_TRACE(length);
            // Each cut on the heap, exactly as long as it is, so that a read past it is seen.
            ExpectAnswer(parser, CBytes(c.descriptor.begin(), c.descriptor.begin() + length));
        }
        for (int round = 0; round < 200; ++round) {
            CBytes damaged = c.descriptor;
            for (int flips = 0; flips < 3; ++flips)
                damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
            damaged.resize(1 + random() % damaged.size());
            ExpectAnswer(parser, damaged);
        }
    }
}

} // namespace
