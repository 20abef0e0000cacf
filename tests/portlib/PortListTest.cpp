// The port list over a fake device source: the device shapes it lists, the names it finds
// them by, the COMn aliases, virtual ports and the hide list.
#include "portlib/CHKLM_all.h"
#include "portlib/CPortList.h"

#include "platform/devices/DeviceText.h"
#include "platform/devices/TtyNodes.h"
#include "platform/devices/VirtualPorts.h"
#include "platform/hid/CHidOpener.h"
#include "platform/settings/CSettingsStore.h"
#include "platform/settings/SettingsPaths.h"
#include "portlib/CHidInfo.h"
#include "tests/support/CFakeDeviceSource.h"
#include "tests/support/CFakeHidDevices.h"
#include "tests/support/CPtyPair.h"
#include "tests/support/CTempDir.h"
#include "tests/support/HidTestDescriptors.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <thread>
#include <unistd.h>

namespace {

std::string LowerCaseForTest(std::string text)
{
    // The cast to unsigned char comes first because tolower is undefined for a negative char,
    // which a byte above 0x7F can be.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Fills in the USB identity that the fake source hangs on a tty, hidraw or bulk node. The
// interface number stays at its default, so a test that needs another one sets it on the result.
CFakeUsb Usb(const std::string& vendor, const std::string& product, const std::string& serial,
             const std::string& productName, const std::string& portPath, int address)
{
    CFakeUsb usb;
    usb.vendorId = vendor;
    usb.productId = product;
    usb.serial = serial;
    usb.product = productName;
    usb.portPath = portPath;
    usb.address = address;
    return usb;
}

// Members are built in the order they stand and destroyed in reverse. The list refers to the
// source and the settings, and the settings file lies in the temporary folder, so the folder must
// come first and the list last. GoogleTest makes a new fixture for each test, so no entries carry
// over from one test's list to the next.
class PortListTest : public ::testing::Test {
protected:
    // Passes an empty hide list explicitly, so whatever the process-wide list holds cannot change
    // the result.
    std::vector<std::string> Listed(std::uint32_t mask = PK_ALL)
    {
        std::vector<std::string> box;
        m_list.FillComboBox(box, true, mask, CStringHistory());
        return box;
    }

    // Leaves the display name empty, so Add composes it from port name and description: "COM1"
    // becomes "COM1   Test port". The description is the same for all, so two entries with the
    // same port name collide on their display name even when their paths differ.
    std::unique_ptr<CPortDetailsEx> Entry(const std::string& portName, const std::string& path,
                                          std::uint32_t kind = PK_COM | PK_OTHER_SERIAL)
    {
        auto entry = std::make_unique<CPortDetailsEx>();
        entry->m_portName = portName;
        entry->m_devicePath = path;
        entry->m_description = "Test port";
        entry->m_kind = kind;
        return entry;
    }

    CTempDir m_folder;
    CSettingsStore m_settings{m_folder.File("user.ini")};
    CFakeDeviceSource m_source;
    CFakeHidDevices m_hid;
    CPortList m_list{m_source, m_settings};
};

// One row of the table in the first test: a name to look up and what the list must answer for it.
struct CExpectedPort {
    std::string name; // any name the entry is looked up by
    std::string displayName;
    std::string portName; // PortNameOf
    std::uint32_t kind;
};

} // namespace

TEST_F(PortListTest, ListsEveryDeviceShapeWithItsNamesAndKind)
{
    CFakeUsb ftdi = Usb("0403", "6001", "A50285BI", "FT232R USB UART", "1-1", 2);
    // Without a product text the display name falls back to the two ids, "USB serial device
    // 0403:6015".
    CFakeUsb noTexts = Usb("0403", "6015", "", "", "1-2", 3);
    CFakeUsb prolific = Usb("067b", "2303", "", "USB-Serial Controller", "1-3", 4);
    CFakeUsb makerCdc = Usb("2a1f", "0500", "M1", "Maker CDC", "1-4", 5);
    CFakeUsb otherCdc = Usb("2341", "0043", "", "Arduino Uno", "1-5", 6);
    // The product text carries a COM number of its own. It must stay plain description: the port
    // name expected below is ttyUSB3, not COM7.
    CFakeUsb bracketed = Usb("1a86", "7523", "", "USB Serial Port (COM7)", "1-6", 7);
    // The description is cut to 126 characters, so the umlauts and the line break after the 300 x
    // never show. The literal is split before the "e" because a hex escape takes in as many hex
    // digits as follow, and "e" is one.
    CFakeUsb longText = Usb("10c4", "ea60", "",
                            std::string(300, 'x') + " Gr\xC3\xB6\xC3\x9F"
                                                    "e\nzwei",
                            "1-7", 8);
    CFakeUsb hidCom = Usb("2a1f", "0101", "S1", "", "2-1", 10);
    CFakeUsb hidPos = Usb("2a1f", "0201", "", "", "2-2", 11);
    hidPos.interfaceNumber = "01";
    CFakeUsb keyboard = Usb("046d", "c31c", "", "", "2-3", 12);
    CFakeUsb sio = Usb("2a1f", "0301", "", "", "2-4", 13);
    CFakeUsb flash = Usb("2a1f", "0302", "S4", "", "2-5", 14);
    // No HID device is registered for hidraw5 below, so opening it fails. The next one, hidraw6,
    // opens but has a truncated descriptor. Neither may be listed.
    CFakeUsb unopened = Usb("2a1f", "0303", "", "", "2-6", 15);
    CFakeUsb broken = Usb("2a1f", "0304", "", "", "2-7", 16);
    CFakeUsb bulk = Usb("2a1f", "0400", "B1", "Bulk Gadget", "3-1", 20);
    // Lacks a serial number, which changes the form of the display name: "Bulk2   Bulk Gadget"
    // instead of "Bulk Gadget  B1".
    CFakeUsb bulkNoSerial = Usb("2a1f", "0401", "", "Bulk Gadget", "3-2", 21);
    CFakeUsb storage = Usb("0781", "5567", "", "Cruzer", "3-3", 22);
    // The order matters in two places. Ports of one sort are listed in the order given here, and
    // bulk names are numbered over the listed devices only: the storage interface stands between
    // the two gadgets, yet the second one is Bulk2.
    m_source.SetDevices({
        CFakeDeviceSource::UsbTty("ttyUSB0", "ftdi_sio", ftdi),
        CFakeDeviceSource::UsbTty("ttyUSB0", "ftdi_sio", ftdi), // enumerated twice
        CFakeDeviceSource::UsbTty("ttyUSB1", "ftdi_sio", noTexts),
        CFakeDeviceSource::UsbTty("ttyUSB2", "pl2303", prolific),
        CFakeDeviceSource::UsbTty("ttyACM0", "cdc_acm", makerCdc),
        CFakeDeviceSource::UsbTty("ttyACM1", "cdc_acm", otherCdc),
        CFakeDeviceSource::UsbTty("ttyUSB3", "ch341", bracketed),
        CFakeDeviceSource::UsbTty("ttyUSB4", "cp210x", longText),
        CFakeDeviceSource::SerialTty("ttyS0", "serial8250"),
        CFakeDeviceSource::SerialTty("ttyS1", "serial8250", "0"), // no UART behind it
        CFakeDeviceSource::SerialTty("ttyS4", "serial"),
        CFakeDeviceSource::VirtualTty("tty1"),
        CFakeDeviceSource::UsbHidraw("hidraw0", hidCom),
        CFakeDeviceSource::UsbHidraw("hidraw1", hidPos),
        CFakeDeviceSource::UsbHidraw("hidraw2", keyboard),
        CFakeDeviceSource::UsbHidraw("hidraw3", sio),
        CFakeDeviceSource::UsbHidraw("hidraw4", flash),
        CFakeDeviceSource::UsbHidraw("hidraw5", unopened),
        CFakeDeviceSource::UsbHidraw("hidraw6", broken),
        CFakeDeviceSource::UsbBulkInterface(bulk),
        CFakeDeviceSource::UsbBulkInterface(storage, "08", "usb-storage"),
        CFakeDeviceSource::UsbBulkInterface(bulkNoSerial),
    });
    m_hid.Add("/dev/hidraw0", kHidComDescriptor, 0x2a1f, 0x0101, "Term", "S1");
    // A serial number of "?" counts as none, as the empty one of hidraw3 does; both display names
    // get a NoSerNum text instead. The interface number is given here as well as in the USB
    // identity, and shows as "01" in the display name.
    m_hid.Add("/dev/hidraw1", kHidPosDescriptor, 0x2a1f, 0x0201, "Scanner", "?")
        .SetInterfaceNumber("01");
    m_hid.Add("/dev/hidraw2", kKeyboardDescriptor, 0x046d, 0xc31c, "Keyboard", "");
    // With no product text the name becomes "Device".
    m_hid.Add("/dev/hidraw3", kSurePosSioDescriptor, 0x2a1f, 0x0301, "", "");
    m_hid.Add("/dev/hidraw4", kSurePosFlashDescriptor, 0x2a1f, 0x0302, "Flasher", "S4");
    m_hid.Add("/dev/hidraw6", kTruncatedDescriptor, 0x2a1f, 0x0304, "Broken", "S6");

    ASSERT_TRUE(m_list.Refresh());

    const std::uint32_t kUsbSerial = PK_COM | PK_USB;
    const std::uint32_t kOther = PK_COM | PK_OTHER_SERIAL;
    // What the HID entries have in common. The flash device gets exactly these bits and none for a
    // class of its own.
    const std::uint32_t kHidBits = PK_USB | PK_HID | PK_NO_LINE_SETTINGS;
    // The rows stand in the order the combo box must show them, since their display names are
    // later compared with the whole listing. The Loopback row takes its display name from the list
    // itself, so for that port the display name is not pinned down, only the port name and the
    // kind.
    const std::vector<CExpectedPort> expected = {
        {"ttyUSB0", "ttyUSB0   FT232R USB UART", "ttyUSB0", kUsbSerial | PK_FTSER},
        {"ttyUSB1", "ttyUSB1   USB serial device 0403:6015", "ttyUSB1", kUsbSerial | PK_FTSER},
        {"ttyUSB2", "ttyUSB2   USB-Serial Controller", "ttyUSB2", kUsbSerial | PK_SER2PL},
        {"ttyACM0", "ttyACM0   Maker CDC", "ttyACM0",
         kUsbSerial | PK_MAKER_CDC | PK_NO_LINE_SETTINGS},
        {"ttyACM1", "ttyACM1   Arduino Uno", "ttyACM1", kOther},
        {"ttyUSB3", "ttyUSB3   USB Serial Port (COM7)", "ttyUSB3", kOther},
        {"ttyUSB4", "ttyUSB4   " + std::string(126, 'x'), "ttyUSB4", kOther},
        {"ttyS0", "ttyS0   Serial port", "ttyS0", PK_COM | PK_SERIAL_SYS},
        {"ttyS4", "ttyS4   Serial port", "ttyS4", PK_COM | PK_SERIAL_SYS},
        {"Loopback", m_list.DisplayNameOf("Loopback"), "Loopback", kOther},
        {"/dev/hidraw0", "Term HidCom - S1", "Term", kHidBits | PK_HIDCOM},
        {"/dev/hidraw1", "Scanner HidPos 01 - NoSerNum0", "Scanner", kHidBits | PK_HIDPOS},
        {"/dev/hidraw3", "Device SurePosSio - NoSerNum2", "Device", kHidBits | PK_SUREPOSSIO},
        {"/dev/hidraw4", "Flasher SurePosFlash - S4", "Flasher", kHidBits},
        {"Bulk1", "Bulk Gadget  B1", "Bulk1", PK_USB | PK_BULK},
        {"Bulk2", "Bulk2   Bulk Gadget", "Bulk2", PK_USB | PK_BULK},
    };
    std::vector<std::string> displayNames;
    for (const CExpectedPort& port : expected) {
        SCOPED_TRACE(port.name);
        const CPortDetailsEx* entry = m_list.Lookup(port.name);
        // An assertion, not an expectation, because the lines below read through the pointer.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->m_displayName, port.displayName);
        EXPECT_EQ(m_list.PortNameOf(port.name), port.portName);
        EXPECT_EQ(entry->m_kind, port.kind);
        EXPECT_TRUE(entry->m_bPresent);
        EXPECT_EQ(m_list.IsCom(port.name), (port.kind & PK_COM) != 0);
        EXPECT_EQ(m_list.IsHid(port.name), (port.kind & PK_HID) != 0);
        EXPECT_EQ(m_list.IsBulk(port.name), (port.kind & PK_BULK) != 0);
        // Line settings are denied only by their own bit, not by the absence of PK_COM: the bulk
        // devices have neither bit and so answer true.
        EXPECT_EQ(m_list.HasLineSettings(port.name), (port.kind & PK_NO_LINE_SETTINGS) == 0);
        // Stays null for a port that is not HID, which skips the two checks on it.
        CHidInfo* info = nullptr;
        EXPECT_EQ(m_list.GetHidInfo(port.name, &info), (port.kind & PK_HID) != 0);
        if (info) {
            EXPECT_FALSE(info->m_bGeneric);
            // Enumeration fills in the texts and attributes but leaves no preparsed report data in
            // the entry.
            EXPECT_FALSE(info->HasPreparsed());
        }
        displayNames.push_back(port.displayName);
    }
    // In the order serial, HID, bulk; nothing else: no phantom 8250, no console, no keyboard,
    // no HID device that could not be opened or described, no interface a driver serves.
    EXPECT_EQ(Listed(), displayNames);

    // What the port classes open: HID nodes, the bulk identity itself.
    EXPECT_EQ(m_list.OpenPathOf("Term HidCom - S1"), "/dev/hidraw0");
    EXPECT_EQ(m_list.OpenPathOf("Bulk1"), m_list.LinkOf("Bulk1"));
    // The identity is made of vendor, product, serial number and USB port path. Only the start is
    // compared; the rest is left open here.
    EXPECT_TRUE(m_list.LinkOf("Bulk1").starts_with("usb:interface:2a1f:0400:B1:3-1:"));

    CHidInfo* pos = nullptr;
    ASSERT_TRUE(m_list.GetHidInfo("Scanner HidPos 01 - NoSerNum0", &pos));
    EXPECT_EQ(pos->m_interfaceNumber, "01");
    EXPECT_EQ(pos->m_attributes.productId, 0x0201);
    EXPECT_EQ(pos->m_product, "Scanner");
}

TEST_F(PortListTest, HidTextsReachTheDisplayNamePrintableAndBounded)
{
    m_source.SetDevices(
        {CFakeDeviceSource::UsbHidraw("hidraw0", Usb("2a1f", "0101", "", "", "2-1", 10)),
         CFakeDeviceSource::UsbHidraw("hidraw1", Usb("2a1f", "0201", "", "", "2-2", 11))});
    m_hid.Add("/dev/hidraw0", kHidComDescriptor, 0x2a1f, 0x0101, "\x1b[2J" + std::string(300, 'p'),
              "S\xc0\x8a"
              "1\r\n");
    // The generic name sends the HidPos class to string 2.
    m_hid.Add("/dev/hidraw1", kHidPosDescriptor, 0x2a1f, 0x0201, "HID POS", "P\xc0\x80")
        .SetIndexedString(2, "Scan\xc2\x9b"
                             "1m\tner");
    ASSERT_TRUE(m_list.Refresh());
    EXPECT_EQ(m_list.DisplayNameOf("/dev/hidraw0"),
              "[2J" + std::string(kMaxDeviceTextLength - 3, 'p') + " HidCom - S??1");
    EXPECT_EQ(m_list.DisplayNameOf("/dev/hidraw1"), "Scan 1m ner HidPos - P??");
}

TEST_F(PortListTest, FindsAPortByEveryNameItGoesBy)
{
    m_source.SetDevices({CFakeDeviceSource::UsbTty(
        "ttyUSB0", "ftdi_sio", Usb("0403", "6001", "A50285BI", "FT232R USB UART", "1-1", 2))});
    m_list.Refresh();
    const CPortDetailsEx* entry = m_list.Lookup("ttyUSB0   FT232R USB UART");
    ASSERT_NE(entry, nullptr);
    // The identity does not contain the node name, so it can be resolved again if the device comes
    // back under another ttyUSB number.
    EXPECT_EQ(entry->m_devicePath, "usb:tty:0403:6001:A50285BI:1-1:00:0");

    // The identity, the node, the bare name with and without a colon, and the friendly name with
    // the port in brackets, each also in another letter case.
    const std::vector<std::string> names = {
        "usb:tty:0403:6001:A50285BI:1-1:00:0", "USB:TTY:0403:6001:A50285bi:1-1:00:0",
        "/dev/ttyUSB0", "/DEV/TTYUSB0", "ttyUSB0", "ttyUSB0:", "ttyusb0",
        "TTYUSB0:", "FT232R USB UART (ttyUSB0)", "ft232r usb uart (TTYUSB0)",
        // A stored display name whose description changed since: its first word.
        "ttyUSB0   FT232R older name", "ttyUSB0\tanything"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Compares pointers: the names must lead to the same entry, not to equal copies.
        EXPECT_EQ(m_list.Lookup(name), entry);
        EXPECT_TRUE(m_list.SameEntry(name, "ttyUSB0   FT232R USB UART"));
        EXPECT_EQ(m_list.DisplayNameOf(name), "ttyUSB0   FT232R USB UART");
        EXPECT_EQ(m_list.LinkOf(name), entry->m_devicePath);
        EXPECT_EQ(m_list.PortNameOf(name), "ttyUSB0");
    }

    // Unknown names answer with the name itself, or its first word.
    const std::string unknown = "ttyUSB9   Gone device";
    EXPECT_EQ(m_list.Lookup(unknown), nullptr);
    EXPECT_FALSE(m_list.Contains(unknown));
    EXPECT_FALSE(m_list.Contains(""));
    EXPECT_EQ(m_list.DisplayNameOf(unknown), unknown);
    EXPECT_EQ(m_list.LinkOf(unknown), unknown);
    EXPECT_EQ(m_list.PortNameOf(unknown), "ttyUSB9");
    EXPECT_EQ(m_list.OpenPathOf("/dev/ttyX9"), "/dev/ttyX9");
    EXPECT_FALSE(m_list.IsPresent(unknown));
    EXPECT_FALSE(m_list.SetPresent(unknown, true));
    EXPECT_FALSE(m_list.IsCom(unknown));
    // An unknown port is not a COM port, yet it counts as having line settings, because nothing
    // marks it as lacking them.
    EXPECT_TRUE(m_list.HasLineSettings(unknown));
    CHidInfo* info = nullptr;
    EXPECT_FALSE(m_list.GetHidInfo(unknown, &info));
    // Here the port is known but is not HID. In both failures the caller's pointer is left null.
    EXPECT_FALSE(m_list.GetHidInfo("ttyUSB0", &info));
    EXPECT_EQ(info, nullptr);
    // Two names that are both unknown count as the same entry, as neither leads to one. A caller
    // that needs a real match must also ask Contains.
    EXPECT_TRUE(m_list.SameEntry(unknown, "COM99"));
    EXPECT_FALSE(m_list.SameEntry(unknown, "ttyUSB0"));

    // The identity resolves to the node while the device is there.
    EXPECT_EQ(m_list.OpenPathOf("ttyUSB0"), "/dev/ttyUSB0");
    m_source.SetDevices({});
    // There was no Refresh in between, so the entry is still listed. The node is looked up in the
    // source at the time of the call, and an empty path tells that the device is gone.
    EXPECT_EQ(m_list.OpenPathOf("ttyUSB0"), "");
}

TEST_F(PortListTest, AnotherSpellingFoundThroughLowerCaseBecomesAKeyOfItsOwn)
{
    m_list.Add(Entry("ttyUSB0", "/dev/ttyUSB0"));
    CPortDetailsEx* first = m_list.Lookup("ttyUSB0");
    ASSERT_NE(first, nullptr);
    // This lookup is part of the setup: it misses the exact keys, succeeds through "ttyusb0" and
    // stores "TtyUsb0" as a key for the first entry.
    ASSERT_EQ(m_list.Lookup("TtyUsb0"), first);

    // A later entry that takes the lower-case key keeps the learned spelling on the first.
    m_list.Add(Entry("ttyusb0", "/dev/other"));
    CPortDetailsEx* second = m_list.Lookup("ttyusb0");
    ASSERT_NE(second, first);
    EXPECT_EQ(m_list.Lookup("TtyUsb0"), first);
    // This spelling was not looked up before, so it goes through the lower-case key, which now
    // belongs to the second entry.
    EXPECT_EQ(m_list.Lookup("TTYUSB0"), second);
}

TEST_F(PortListTest, ADeviceFoundAgainIsOneEntryMarkedPresent)
{
    m_source.SetDevices({CFakeDeviceSource::SerialTty("ttyS0", "serial8250")});
    m_list.Refresh();
    const std::vector<std::string> first = Listed();
    ASSERT_TRUE(m_list.SetPresent("ttyS0", false));
    EXPECT_FALSE(m_list.IsPresent("ttyS0"));
    EXPECT_EQ(Listed().size(), first.size() - 1);

    m_list.Refresh();
    EXPECT_TRUE(m_list.IsPresent("ttyS0"));
    // The whole listing is compared, so a second entry for the same device or a changed order
    // would show.
    EXPECT_EQ(Listed(), first);

    // A device that went is kept, only not present.
    m_source.SetDevices({});
    // The test clears the mark itself. What it then shows is that Refresh neither removes an entry
    // whose device is missing nor marks it present again.
    m_list.SetPresent("/dev/ttyS0", false);
    m_list.Refresh();
    EXPECT_TRUE(m_list.Contains("ttyS0"));
    EXPECT_FALSE(m_list.IsPresent("ttyS0"));
}

TEST_F(PortListTest, AFailedEnumerationStillListsVirtualAndLoopbackPorts)
{
    CPtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    // Must be written before Refresh, which is when the virtual ports are read from the settings.
    ASSERT_TRUE(
        m_settings.WriteStringList(kVirtualPortsSection, kVirtualPortsEntry, {pty.SlavePath()}));
    m_source.FailEnumeration(EIO);
    // A failing source does not make Refresh fail; the ports that do not come from the source are
    // still added.
    EXPECT_TRUE(m_list.Refresh());
    EXPECT_TRUE(m_list.IsPresent(pty.SlavePath()));
    EXPECT_TRUE(m_list.IsPresent("Loopback"));
}

TEST_F(PortListTest, ListsConfiguredAndTypedVirtualPorts)
{
    CPtyPair first;
    CPtyPair second;
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    const std::string plain = m_folder.File("ttyV0");
    const std::string blank = m_folder.File("my port");
    ASSERT_EQ(::symlink(first.SlavePath().c_str(), plain.c_str()), 0);
    ASSERT_EQ(::symlink(second.SlavePath().c_str(), blank.c_str()), 0);
    std::ofstream(m_folder.File("notes.txt")) << "no tty";
    // The pattern also matches notes.txt and the settings file, so a match alone is not enough: it
    // must be a tty.
    ASSERT_TRUE(m_settings.WriteStringList(kVirtualPortsSection, kVirtualPortsEntry,
                                           {m_folder.Path() + "/*"}));
    m_list.Refresh();

    for (const std::string& path : {plain, blank}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(m_list.IsPresent(path));
        EXPECT_TRUE(m_list.IsCom(path));
        EXPECT_TRUE(m_list.HasLineSettings(path));
        EXPECT_EQ(m_list.PortNameOf(path), path);
        // A symbolic link is listed under its own path, not under the pseudo-terminal it points
        // to. That one may get another number the next time, while the link keeps its name.
        EXPECT_EQ(m_list.LinkOf(path), path);
        EXPECT_EQ(m_list.OpenPathOf(m_list.DisplayNameOf(path)), path);
    }
    EXPECT_EQ(m_list.DisplayNameOf(blank).substr(0, blank.size() + 3), blank + "   ");
    // The path contains a blank, so taking the first word would give a path that ends in "my". The
    // display name has to be found as a whole before the first-word rule is tried.
    EXPECT_EQ(m_list.PortNameOf(m_list.DisplayNameOf(blank)), blank);
    EXPECT_FALSE(m_list.Contains(m_folder.File("notes.txt")));

    // A typed path joins the list when it names a tty now.
    CPtyPair typed;
    ASSERT_TRUE(typed.IsValid());
    EXPECT_FALSE(m_list.Contains(typed.SlavePath()));
    EXPECT_TRUE(m_list.AddTypedPath(typed.SlavePath()));
    EXPECT_TRUE(m_list.IsPresent(typed.SlavePath()));
    // Adding a path that is already listed succeeds too.
    EXPECT_TRUE(m_list.AddTypedPath(typed.SlavePath()));
    // A regular file, a character device that is no tty, a relative path, a path that does not
    // exist and an empty one. None may leave an entry behind.
    const std::vector<std::string> notTtys = {m_folder.File("notes.txt"), "/dev/null",
                                              "relative/tty", "/nonexistent/ttyV9", ""};
    for (const std::string& path : notTtys) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(m_list.AddTypedPath(path));
        EXPECT_FALSE(m_list.Contains(path));
    }
}

TEST_F(PortListTest, ComAliasesNameStandardPortsAndWhatTheSettingsMap)
{
    CPtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    m_source.SetDevices({
        CFakeDeviceSource::SerialTty("ttyS0", "serial8250"),
        CFakeDeviceSource::SerialTty("ttyS1", "serial8250", "0"),
        CFakeDeviceSource::SerialTty("ttyS2", "serial8250"),
        CFakeDeviceSource::SerialTty("ttyS3", "serial8250"),
        CFakeDeviceSource::UsbTty("ttyUSB0", "ftdi_sio",
                                  Usb("0403", "6001", "A1", "UART", "1-1", 2)),
    });
    // A mapping may name a node, as here, or a port by its listed name, as COM8 does. COM4 is
    // chosen because ttyS3 would otherwise have it by default.
    ASSERT_TRUE(m_settings.WriteString("ComPorts", "COM4", "/dev/ttyUSB0"));
    ASSERT_TRUE(m_settings.WriteString("ComPorts", "COM5", pty.SlavePath()));
    ASSERT_TRUE(m_settings.WriteString("ComPorts", "COM6", "/nonexistent/tty"));
    ASSERT_TRUE(m_settings.WriteString("ComPorts", "COM8", "Loopback"));
    m_list.Refresh();

    // By default COMn stands for ttyS(n-1): COM1 is ttyS0 and COM3 is ttyS2.
    const std::vector<std::pair<std::string, std::string>> aliases = {{"COM1", "ttyS0"},
                                                                      {"COM3", "ttyS2"},
                                                                      {"COM4", "ttyUSB0"},
                                                                      {"COM5", pty.SlavePath()},
                                                                      {"COM8", "Loopback"}};
    for (const auto& [alias, port] : aliases) {
        SCOPED_TRACE(alias);
        // Contains is asked first because SameEntry is also true when neither name is known.
        for (const std::string& name :
             {alias, alias + ":", LowerCaseForTest(alias), LowerCaseForTest(alias) + ":"})
            EXPECT_TRUE(m_list.Contains(name) && m_list.SameEntry(name, port)) << name;
        EXPECT_EQ(m_list.PortNameOf(alias), port);
    }
    // No alias for a slot without a UART, nor for a path that names nothing; and the
    // default for ttyS3 gave way to the setting.
    EXPECT_FALSE(m_list.Contains("COM2"));
    EXPECT_FALSE(m_list.Contains("COM6"));
    EXPECT_FALSE(m_list.SameEntry("COM4", "ttyS3"));

    // A changed mapping counts from the next enumeration on.
    ASSERT_TRUE(m_settings.WriteString("ComPorts", "COM1", "ttyS3"));
    // Aliases are rebuilt here, so COM1 moves from its default ttyS0 to ttyS3.
    m_list.Refresh();
    EXPECT_TRUE(m_list.SameEntry("COM1", "ttyS3"));
}

TEST_F(PortListTest, FillComboBoxShowsPresentUnhiddenPortsOfTheKind)
{
    m_list.Add(Entry("COM1", "/dev/a"));
    m_list.Add(Entry("COM10", "/dev/b"));
    m_list.Add(Entry("COM2", "/dev/c"));
    m_list.Add(Entry("HidA", "/dev/d", PK_USB | PK_HID));
    m_list.Add(Entry("Gone", "/dev/e"));
    m_list.SetPresent("Gone", false);

    std::vector<std::string> box = {"stale"};
    m_list.FillComboBox(box, false, PK_HID, CStringHistory());
    // With false the old content stays and the ports are appended; the calls with true below
    // replace it.
    EXPECT_EQ(box, (std::vector<std::string>{"stale", "HidA   Test port"}));
    m_list.FillComboBox(box, true, PK_ALL, CStringHistory());
    // The order is that of adding, neither alphabetical nor numeric: COM10 stays before COM2.
    EXPECT_EQ(box, (std::vector<std::string>{"COM1   Test port", "COM10   Test port",
                                             "COM2   Test port", "HidA   Test port"}));

    // "COM1" hides COM1 and COM10 alike; the comparison is exact.
    CStringHistory hide;
    hide.Add("COM1");
    // Differs from "HidA" only in case and so hides nothing. The empty text after it occurs in any
    // string and must be skipped, or the box would be empty.
    hide.Add("hida");
    hide.Add("");
    m_list.FillComboBox(box, true, PK_ALL, hide);
    EXPECT_EQ(box, (std::vector<std::string>{"COM2   Test port", "HidA   Test port"}));
    EXPECT_TRUE(IsHiddenPort("COM10   Test port", hide));
    EXPECT_FALSE(IsHiddenPort("com1", hide));

    // The process-wide list is the default.
    HidePorts().Add("Test port");
    m_list.FillComboBox(box, true, PK_ALL);
    // The list is shared by the whole process, so it is cleared at once, before later tests can
    // see the text.
    HidePorts().Clear();
    EXPECT_TRUE(box.empty());
}

TEST_F(PortListTest, AddKeepsTheFirstEntryOfADisplayName)
{
    auto first = Entry("COM1", "/dev/first");
    first->m_friendlyName = "First (COM1)";
    m_list.Add(std::move(first));
    m_list.SetPresent("COM1", false);
    m_list.Add(Entry("COM1", "/dev/second"));
    // The second entry has the display name of the first and is dropped, but adding it still marks
    // the first one present.
    EXPECT_TRUE(m_list.IsPresent("COM1"));
    EXPECT_EQ(m_list.LinkOf("COM1   Test port"), "/dev/first");
    EXPECT_FALSE(m_list.Contains("/dev/second"));
    EXPECT_EQ(Listed().size(), 1u);

    // A ready display name is kept; one without port name still has a first word.
    auto named = Entry("", "/dev/named");
    named->m_displayName = "Named device";
    m_list.Add(std::move(named));
    EXPECT_EQ(m_list.DisplayNameOf("/dev/named"), "Named device");
    // With no port name set, the answer is the first word of the display name "Named device".
    EXPECT_EQ(m_list.PortNameOf("/DEV/NAMED"), "Named");
}

TEST_F(PortListTest, SaveHidePortsWritesTheListOrDeletesIt)
{
    CSettingsStore machine(MachineSettingsPath("MQ_UsbLib"));
    // Opens the file anew for each check, so the comparison is with what was stored and not with
    // values this object read earlier.
    const auto stored = [&] {
        machine.Reopen(MachineSettingsPath("MQ_UsbLib"));
        return machine.GetStringList("AllApps\\SpecialComPorts", "HidePorts");
    };
    CStringHistory hide;
    hide.Add("AVMISDN");
    hide.Add("COM1");
    ASSERT_TRUE(SaveHidePorts(hide));
    EXPECT_EQ(stored(), (std::vector<std::string>{"AVMISDN", "COM1"}));

    hide.Clear();
    EXPECT_TRUE(SaveHidePorts(hide));
    EXPECT_TRUE(stored().empty());

    // Without the rights to write the machine-wide settings nothing changes, silently.
    hide.Add("COM3");
    ASSERT_TRUE(SaveHidePorts(hide));
    // The variable must be set when the tests run, since a string cannot be built from a null
    // pointer. The value is copied because setenv below replaces it.
    const std::string machineDir = std::getenv("KOB3_MACHINE_CONFIG_DIR");
    std::ofstream(m_folder.File("file")) << "x";
    ::setenv("KOB3_MACHINE_CONFIG_DIR", m_folder.File("file/below").c_str(), 1);
    // The settings folder now lies below a regular file, so it cannot be created. Unlike missing
    // permissions, this also stops root.
    hide.Add("COM4");
    EXPECT_FALSE(SaveHidePorts(hide));
    ::setenv("KOB3_MACHINE_CONFIG_DIR", machineDir.c_str(), 1);
    // Read after the variable is restored, as the path depends on it. The earlier list is still
    // there in full, without COM4.
    EXPECT_EQ(stored(), std::vector<std::string>{"COM3"});
}

TEST_F(PortListTest, StoredHideListIsReadBackWithoutUnusableTexts)
{
    {
        CSettingsStore machine(MachineSettingsPath("MQ_UsbLib"));
        machine.WriteStringList("AllApps\\SpecialComPorts", "HidePorts",
                                {"AVMISDN", "", "   ", "COM1"});
    }
    CStringHistory hide;
    LoadHidePorts(hide, CHKLM_all());
    // Ends the test on a wrong count, because the two lines below read entries 0 and 1.
    ASSERT_EQ(hide.GetSize(), 2);
    EXPECT_EQ(hide.GetAt(0), "AVMISDN");
    EXPECT_EQ(hide.GetAt(1), "COM1");
    EXPECT_TRUE(IsHiddenPort("COM10   Communications Port", hide));
    EXPECT_FALSE(IsHiddenPort("ttyUSB0   FT232R", hide));

    // Display names hold blanks: a text of blanks must not hide them all.
    CStringHistory blanks;
    blanks.Add("   ");
    blanks.Add("");
    EXPECT_FALSE(IsHiddenPort("ttyUSB0   FT232R", blanks));
    // Saving an empty list deletes the stored one, so it does not outlast this test.
    EXPECT_TRUE(SaveHidePorts(CStringHistory()));
}

// Refresh runs on the notification thread while the window thread looks names up.
TEST_F(PortListTest, RefreshAndLookupsOnTwoThreads)
{
    std::vector<CRawDevice> devices;
    for (int i = 0; i < 20; ++i)
        devices.push_back(CFakeDeviceSource::SerialTty("ttyS" + std::to_string(i), "serial8250"));
    m_source.SetDevices(devices);
    std::thread refresher([&] {
        // Each round also adds a new entry, so the list grows while the other thread searches it.
        for (int round = 0; round < 100; ++round) {
            m_list.Refresh();
            m_list.Add(
                Entry("extra" + std::to_string(round), "/dev/extra" + std::to_string(round)));
        }
    });
    std::vector<std::string> box;
    for (int round = 0; round < 2000; ++round) {
        // The upper-case names are found through their lower-case keys, and such a lookup stores
        // the new spelling. The calls on this thread therefore change the list's keys as well as
        // read them.
        const std::string name = "TTYS" + std::to_string(round % 20);
        // The port number has the parity of the round, so ports with even numbers are set present
        // here and odd ones not present, against the Refresh on the other thread that marks them
        // present. The results in this loop depend on timing and are not checked.
        m_list.SetPresent(name, round % 2 == 0);
        m_list.IsPresent(name);
        m_list.PortNameOf(name + "   old description");
        m_list.SameEntry(name, "COM1");
        m_list.FillComboBox(box, true, PK_ALL, CStringHistory());
    }
    // The checks below need all 100 rounds done; "extra99" is added in the last one.
    refresher.join();
    EXPECT_TRUE(m_list.Contains("extra99"));
    EXPECT_EQ(m_list.PortNameOf("TTYS7"), "ttyS7");
}

namespace {

TEST_F(PortListTest, TheActiveSerialConsoleIsNoPort)
{
    // The names are separated by blanks, and the line end is not part of the last one.
    EXPECT_EQ(ParseActiveConsoles("tty0 ttyS0\n"), (std::vector<std::string>{"tty0", "ttyS0"}));
    m_source.SetDevices({
        CFakeDeviceSource::SerialTty("ttyS0", "serial8250"),
        CFakeDeviceSource::SerialTty("ttyS1", "serial8250"),
    });
    m_source.SetActiveConsoles({"tty0", "ttyS0"});
    m_list.Refresh();
    EXPECT_FALSE(m_list.Contains("ttyS0"));
    EXPECT_FALSE(m_list.Contains("COM1"));
    EXPECT_TRUE(m_list.Contains("ttyS1"));
    // The alias follows the number in the tty name, not the position in the list: with ttyS0 left
    // out, ttyS1 is still COM2.
    EXPECT_TRUE(m_list.SameEntry("COM2", "ttyS1"));
}

} // namespace
