// Port parameters: defaults, copies, flow control and the per-user keys.
#include "portlib/CDcb.h"

#include "platform/settings/CSettingsStore.h"
#include "tests/support/CTempDir.h"

#include <gtest/gtest.h>

namespace {

// Checks the port parameter object: its defaults, status text, assignment, the mapping between
// flow control kinds and flag bits, and its storage in a settings file. The first tests work on
// the object alone; the later ones share a fixture with a settings store in a temporary folder.
// Saving writes under the object's own section name, while loading takes a section name, remembers
// it and fills in defaults for missing keys.
TEST(DcbTest, DefaultsAndStatusText)
{
    CDcb dcb;
    EXPECT_EQ(dcb.m_state, PS_CLOSED);
    EXPECT_EQ(dcb.m_dcb.length, 28u);
    EXPECT_EQ(dcb.m_dcb.baudRate, 9600u);
    // 0x2012 is 0x2000 for RTS handshake, 0x10 for DTR on and 0x2 for the parity check. Without
    // the CTS bit 0x4 this still counts as FC_NONE below.
    EXPECT_EQ(dcb.m_dcb.flags, 0x2012u);
    EXPECT_EQ(dcb.m_dcb.byteSize, 8);
    EXPECT_EQ(dcb.m_dcb.parity, 0);
    EXPECT_EQ(dcb.m_dcb.stopBits, 0);
    EXPECT_TRUE(dcb.m_bAdjustable);
    EXPECT_FALSE(dcb.m_bConfigured);
    EXPECT_EQ(dcb.GetFlowControl(), FC_NONE);
    // An object that is not configured shows this text; once it is, a closed port shows its name,
    // and the off-line and granted states replace the name.
    EXPECT_EQ(dcb.GetStatusText(), "Bad Config");

    dcb.m_displayName = "ttyUSB0";
    dcb.m_bConfigured = true;
    EXPECT_EQ(dcb.GetStatusText(), "ttyUSB0");
    dcb.m_state = PS_OFFLINE;
    EXPECT_EQ(dcb.GetStatusText(), "OffLine");
    dcb.m_state = PS_GRANTED;
    EXPECT_EQ(dcb.GetStatusText(), "Granted");
}

TEST(DcbTest, AssignmentCopiesEverything)
{
    CDcb source;
    source.m_state = PS_OFFLINE;
    source.m_displayName = "a";
    source.m_symbolicLink = "/dev/b";
    source.m_lastLink = "/dev/c";
    source.m_lastDisplayName = "d";
    source.m_section = "TermView";
    source.m_bAdjustable = false;
    source.m_bConfigured = true;
    source.m_dcb.baudRate = 250000;
    source.m_dcb.parity = kMarkParity;
    CDcb copy;
    copy = source;
    EXPECT_EQ(copy.m_state, PS_OFFLINE);
    EXPECT_EQ(copy.m_displayName, "a");
    EXPECT_EQ(copy.m_symbolicLink, "/dev/b");
    EXPECT_EQ(copy.m_lastLink, "/dev/c");
    EXPECT_EQ(copy.m_lastDisplayName, "d");
    EXPECT_EQ(copy.m_section, "TermView");
    EXPECT_FALSE(copy.m_bAdjustable);
    EXPECT_TRUE(copy.m_bConfigured);
    EXPECT_EQ(copy.m_dcb, source.m_dcb);
    // Assigning an object to itself must leave its strings intact.
    CDcb& self = copy;
    copy = self;
    EXPECT_EQ(copy.m_displayName, "a");
}

TEST(DcbTest, FlowControlTable)
{
    struct Case {
        int kind;
        std::uint32_t fromDefault;
        std::uint32_t fromAllSet;
    };
    // SetFlowControl rewrites the bits in 0x333C and keeps the others. From 0xFFFF that leaves
    // 0xCCC3; FC_NONE adds RTS on (0x1000) and DTR on (0x10), which gives 0xDCD3. From the default
    // 0x2012 the same step gives 0x1012, as RTS goes from handshake to on.
    const Case cases[] = {
        {FC_NONE, 0x1012, 0xDCD3 | 0x1010},
        {FC_XONXOFF, 0x1312, 0xDFD3 | 0x1310},
        {FC_RTSCTS, 0x2016, 0xECD7 | 0x2014},
        {FC_DTRDSR, 0x102A, 0xDCEB | 0x1028},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CDcb dcb;
        dcb.SetFlowControl(c.kind);
        EXPECT_EQ(dcb.m_dcb.flags, c.fromDefault);
        EXPECT_EQ(dcb.GetFlowControl(), c.kind);
        dcb.m_dcb.flags = 0xFFFF;
        dcb.SetFlowControl(c.kind);
        EXPECT_EQ(dcb.m_dcb.flags, c.fromAllSet);
    }
    CDcb dcb;
    dcb.SetFlowControl(7);
    EXPECT_EQ(dcb.m_dcb.flags, 0x2012u) << "an unknown kind changes nothing";
    // These bits fit two kinds: 0x0300 is XON/XOFF both ways, 0x0004 with 0x2000 is RTS/CTS. The
    // order of the tests in GetFlowControl decides.
    dcb.m_dcb.flags = 0x0300 | 0x0004 | 0x2000;
    EXPECT_EQ(dcb.GetFlowControl(), FC_XONXOFF) << "the first matching rule wins";
}

class DcbSettingsTest : public testing::Test {
protected:
    CTempDir m_folder;
    // Declared after m_folder because its path comes from there; it is also destroyed before the
    // folder.
    CSettingsStore m_store{m_folder.File("user.ini")};
};

TEST_F(DcbSettingsTest, LoadWithoutValuesGivesTheDefaults)
{
    CDcb dcb;
    // With every bit set beforehand, the checks can tell bits that loading clears from bits it
    // leaves alone.
    dcb.m_dcb.flags = 0xFFFF;
    dcb.LoadSettings("TermView", m_store);
    EXPECT_EQ(dcb.m_section, "TermView");
    EXPECT_EQ(dcb.m_dcb.baudRate, 9600u);
    EXPECT_EQ(dcb.m_dcb.byteSize, 8);
    EXPECT_EQ(dcb.m_dcb.parity, kNoParity);
    EXPECT_EQ(dcb.m_dcb.stopBits, kOneStopBit);
    EXPECT_EQ(dcb.m_dcb.DtrControl(), kLineControlOn);
    EXPECT_EQ(dcb.m_dcb.RtsControl(), kLineControlOn);
    EXPECT_EQ(dcb.m_dcb.flags & (kDcbOutxCtsFlow | kDcbOutxDsrFlow | kDcbOutX | kDcbInX), 0u);
    EXPECT_EQ(dcb.m_dcb.flags & (kDcbBinary | kDcbParityCheck | kDcbDsrSensitivity),
              kDcbBinary | kDcbParityCheck | kDcbDsrSensitivity)
        << "bits no key covers keep their values";
    EXPECT_EQ(dcb.m_displayName, "COM1");
    EXPECT_EQ(dcb.m_symbolicLink, "");
    EXPECT_EQ(dcb.m_state, PS_CLOSED);
    // Loading marks the object as configured even when the store held no value at all.
    EXPECT_TRUE(dcb.m_bConfigured);
}

TEST_F(DcbSettingsTest, SaveWritesEveryKeyAndLoadReadsThemBack)
{
    CDcb saved;
    saved.m_section = "SpyView0";
    saved.m_dcb.baudRate = 250000;
    saved.m_dcb.byteSize = 7;
    saved.m_dcb.parity = kSpaceParity;
    saved.m_dcb.stopBits = kTwoStopBits;
    saved.SetFlowControl(FC_RTSCTS);
    // Adds XON/XOFF for receiving only, a mix that no single kind describes: 0x2016 | 0x0200 =
    // 0x2216. RxXonXoff and TxXonXoff must be stored apart, and the kind still reads as FC_RTSCTS
    // because one direction alone is not FC_XONXOFF.
    saved.m_dcb.flags |= kDcbInX;
    saved.m_state = PS_GRANTED;
    saved.m_displayName = "ttyACM0";
    saved.m_symbolicLink = "/dev/ttyACM0";
    saved.SaveSettings(m_store);

    // Rts 2 is the handshake, Dtr 1 is plain on. The granted state is stored as OffLine 1. The
    // fallback of -1 below tells a missing key from a stored 0.
    const std::pair<const char*, int> ints[] = {
        {"DataSize", 7},      {"Rts", 2},       {"Dtr", 1},       {"Cts", 1},
        {"Dsr", 0},           {"RxXonXoff", 1}, {"TxXonXoff", 0}, {"BaudRate", 250000},
        {"ParitySetting", 4}, {"StopBits", 2},  {"OffLine", 1},
    };
    for (const auto& [key, value] : ints)
        EXPECT_EQ(m_store.GetInt("SpyView0", key, -1), value) << key;
    EXPECT_EQ(m_store.GetString("SpyView0", "SymbolicLink"), "/dev/ttyACM0");
    EXPECT_EQ(m_store.GetString("SpyView0", "DisplayName"), "ttyACM0");

    CDcb loaded;
    loaded.LoadSettings("SpyView0", m_store);
    EXPECT_EQ(loaded.m_dcb.baudRate, 250000u);
    EXPECT_EQ(loaded.m_dcb.byteSize, 7);
    EXPECT_EQ(loaded.m_dcb.parity, kSpaceParity);
    EXPECT_EQ(loaded.m_dcb.stopBits, kTwoStopBits);
    EXPECT_EQ(loaded.GetFlowControl(), FC_RTSCTS);
    EXPECT_TRUE(loaded.m_dcb.flags & kDcbInX);
    EXPECT_EQ(loaded.m_state, PS_OFFLINE) << "a granted port comes back off line";
    // Loading also puts the stored link and name into the last-used fields, which were never set
    // on the saved object.
    EXPECT_EQ(loaded.m_lastLink, "/dev/ttyACM0");
    EXPECT_EQ(loaded.m_lastDisplayName, "ttyACM0");
}

TEST_F(DcbSettingsTest, SaveWithoutSectionWritesNothing)
{
    CDcb dcb;
    // No section was set, so the keys would have no place of their own; both the unnamed section
    // and the list of sections must stay empty.
    dcb.SaveSettings(m_store);
    EXPECT_FALSE(m_store.SectionExists(""));
    std::vector<std::string> sections;
    m_store.ListSubSections("", sections);
    EXPECT_TRUE(sections.empty());
}

} // namespace
