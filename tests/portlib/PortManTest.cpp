// The port manager on pseudo-terminals: opening by name, the callback routing through the
// receiver, going off line, saving, and the device arrivals and removals of virtual ports
// (inotify) and USB identities (fake uevents).
#include "platform/serial/Termios2.h"
#include "portlib/PortEvents.h"
#include "resources/ResourceIds.h"
#include "tests/portlib/CPortManFixture.h"
#include "tests/portlib/CPortSinks.h"
#include "tests/support/CFakeHidDevices.h"
#include "tests/support/HidTestDescriptors.h"

#include "platform/settings/SettingsPaths.h"

#include <unistd.h>

namespace {

// The mask for tests that watch departures and returns. Reader errors pass whatever the mask is,
// so a failing reader still shows in the record.
constexpr std::uint32_t kDeviceEvents = kPevDeviceBack | kPevDeviceGone;

// Asks the terminal itself for its rate, so a test sees what the manager applied and not just what
// its m_dcb holds. A failed read gives 0, which no test expects, so it shows up as a mismatch.
unsigned BaudOf(const CPtyPair& pty)
{
    unsigned baud = 0;
    int error = 0;
    return ReadBaudRate(pty.SlaveFd(), baud, error) ? baud : 0;
}

class PortManTest : public PortManFixture {};

TEST_F(PortManTest, OpensAVirtualPortByNameAndCarriesDataBothWays)
{
    CLinkedPty port(LinkPath("dev0"));
    auto portMan = MakeManager();
    // The rate is set before the open because the open is what brings it to the device.
    portMan->m_dcb.baudRate = 19200;
    ASSERT_TRUE(portMan->OpenPort(LinkPath("dev0"), nullptr, 4096));

    EXPECT_EQ(portMan->GetState(), PS_OPEN);
    EXPECT_EQ(portMan->GetStatusText(), m_list.DisplayNameOf(LinkPath("dev0")));
    EXPECT_EQ(portMan->GetPortName(), LinkPath("dev0"));
    EXPECT_EQ(BaudOf(port.Pty()), 19200u);
    ASSERT_TRUE(DataFlows(port.Pty(), m_receiver, "hello"));
    // Data is delivered on a thread of the manager, so a receiver must expect calls from a thread
    // other than the owner's.
    EXPECT_NE(m_receiver.DataThread(), std::this_thread::get_id());
    for (unsigned message : m_receiver.DataMessages())
        EXPECT_EQ(message, kDataMessage);

    const std::string sent = "written";
    ASSERT_TRUE(portMan->Write(reinterpret_cast<const unsigned char*>(sent.data()),
                               static_cast<int>(sent.size())));
    ASSERT_TRUE(portMan->WriteByte('!'));
    // Both writes are read back in one piece, which also checks their order: the single byte must
    // follow the seven of the block.
    EXPECT_EQ(port.Pty().MasterRead(sent.size() + 1, kWaitMs), sent + "!");
}

TEST_F(PortManTest, OpeningTheOpenPortAgainKeepsItOpenUnderEveryName)
{
    CLinkedPty port(LinkPath("dev0"));
    auto portMan = MakeManager();
    portMan->m_dcb.baudRate = 19200;
    ASSERT_TRUE(portMan->OpenPort(LinkPath("dev0"), nullptr, 4096));
    // A reopen would apply the changed rate.
    portMan->m_dcb.baudRate = 38400;
    // The path and the display name must both be recognised as the port in use. Comparing the
    // given text with the opened path alone would miss the display name.
    for (const std::string& name : {LinkPath("dev0"), m_list.DisplayNameOf(LinkPath("dev0"))}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(portMan->OpenByName(name));
        EXPECT_EQ(portMan->GetState(), PS_OPEN);
        EXPECT_EQ(BaudOf(port.Pty()), 19200u);
    }
    EXPECT_TRUE(DataFlows(port.Pty(), m_receiver, "still"));
}

TEST_F(PortManTest, NamesThatLeadNowhereFailWithoutChangingTheManager)
{
    auto portMan = MakeManager();
    // Counted after the manager is made, so that only lookups by name can raise the number.
    const int enumerations = m_source.EnumerationCount();
    const std::string before = portMan->m_displayName;

    // An empty name is turned down before any lookup: no new enumeration, and not even the display
    // name changes. The unknown names below do leave a mark, the "Bad Config" status and its error
    // message.
    EXPECT_FALSE(portMan->OpenByName(""));
    EXPECT_EQ(portMan->m_displayName, before);
    EXPECT_EQ(portMan->GetState(), PS_CLOSED);
    EXPECT_EQ(m_source.EnumerationCount(), enumerations);

    // Four ways to lead nowhere: a name the list does not have, a path that does not exist, a node
    // that exists but is no terminal, and an identity no device answers to.
    for (const std::string& name : {std::string("NoSuchPort"), LinkPath("absent"),
                                    std::string("/dev/null"), std::string("usb:tty:0000")}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(portMan->OpenByName(name));
        EXPECT_EQ(portMan->GetState(), PS_CLOSED);
        EXPECT_EQ(portMan->GetStatusText(), "Bad Config");
        EXPECT_EQ(portMan->GetErrorMessageId(), static_cast<int>(ResourceIds::kComPortNotOpened));
        EXPECT_FALSE(portMan->WriteByte('x'));
    }
    // The unknown name made the list look again.
    EXPECT_GT(m_source.EnumerationCount(), enumerations);
}

TEST_F(PortManTest, NullCallbacksSelectTheOwnOnesOnlyWithAReceiverAndAMessage)
{
    CDataSink dataSink;
    CEventSink eventSink;
    struct CCase {
        bool receiver;
        unsigned message;
        bool given;
        // 0 none, 1 own, 2 the given one
        int expected;
    };
    // An own callback needs both a receiver and a message other than 0. Row one has both and gets
    // it; row two lacks the message and row three the receiver, so both end with null. In the last
    // two rows a given callback wins, even with neither of them.
    const CCase cases[] = {
        {true, 7, false, 1}, {true, 0, false, 0}, {false, 7, false, 0},
        {true, 7, true, 2},  {false, 0, true, 2},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.receiver << " " << c.message << " " << c.given);
        // The row's message serves as event message and data message alike, so one row covers both
        // setters.
        CPortMan portMan(c.receiver ? &m_receiver : nullptr, c.message, c.message, false, m_list,
                         m_source, m_settings);
        // The setters return the callback that is in force afterwards, which is what the cases
        // below compare.
        CPortDataCallback* data = portMan.SetDataCallback(c.given ? dataSink.Callback() : nullptr);
        CPortEventCallback* event =
            portMan.SetEventCallback(c.given ? eventSink.Callback() : nullptr);
        switch (c.expected) {
        case 0:
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(event, nullptr);
            break;
        case 1:
            EXPECT_NE(data, nullptr);
            EXPECT_NE(event, nullptr);
            break;
        default: EXPECT_EQ(data, dataSink.Callback()); EXPECT_EQ(event, eventSink.Callback());
        }
    }
}

TEST_F(PortManTest, FireEventPostsWordsOfTheMaskAndEveryError)
{
    // Made without a notification thread, so the only events in the record are the ones fired
    // here.
    auto portMan = MakeManager(false);
    // Until a mask is set, a device word is dropped.
    portMan->FireEvent(kPevDeviceGone, 0);
    EXPECT_TRUE(m_receiver.Events().empty());

    portMan->SetEventMask(kDeviceEvents);
    portMan->FireEvent(kPevDeviceGone, 0);
    // This word is not in the mask and still goes out, with its code 5. Of the three calls in this
    // test the receiver therefore sees two.
    portMan->FireEvent(kPevReaderFailed, 5);
    const auto events = m_receiver.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].message, CPortMan::kTermEventMessage);
    EXPECT_EQ(events[0].word, kPevDeviceGone);
    EXPECT_EQ(events[1].word, kPevReaderFailed);
    EXPECT_EQ(events[1].code, 5u);
}

TEST_F(PortManTest, AnExplicitDataCallbackTakesOverFromARunningReader)
{
    CLinkedPty port(LinkPath("dev0"));
    auto portMan = MakeManager();
    ASSERT_TRUE(portMan->OpenPort(LinkPath("dev0"), nullptr, 4096));
    ASSERT_TRUE(DataFlows(port.Pty(), m_receiver, "own"));

    CDataSink sink;
    // The switch needs no reopening. It is complete when StartReading returns, so bytes written
    // from then on must reach the sink and not the receiver.
    ASSERT_TRUE(portMan->StartReading(sink.Callback(), 16));
    ASSERT_TRUE(port.Pty().MasterWrite("mine"));
    EXPECT_EQ(sink.WaitFor(4), "mine");
}

TEST_F(PortManTest, WithoutADataMessageTheBytesWaitForACallback)
{
    CLinkedPty port(LinkPath("dev0"));
    // With data message 0 the manager has no data callback of its own, although a receiver is
    // there. The open below therefore starts without a consumer for the bytes.
    CPortMan portMan(&m_receiver, CPortMan::kTermEventMessage, 0, true, m_list, m_source,
                     m_settings);
    ASSERT_TRUE(portMan.OpenPort(LinkPath("dev0"), nullptr, 4096));
    // Written while nobody takes data: the bytes must be held until StartReading names a callback,
    // not read and dropped.
    ASSERT_TRUE(port.Pty().MasterWrite("kept"));

    CDataSink sink;
    ASSERT_TRUE(portMan.StartReading(sink.Callback(), 4096));
    EXPECT_EQ(sink.WaitFor(4), "kept");
    EXPECT_TRUE(m_receiver.DataMessages().empty());
}

TEST_F(PortManTest, GoingOfflineClosesThePortAndOpenCurrentReopensIt)
{
    CLinkedPty port(LinkPath("dev0"));
    auto portMan = MakeManager();
    ASSERT_TRUE(portMan->OpenPort(LinkPath("dev0"), nullptr, 4096));
    portMan->GoOffline();
    EXPECT_EQ(portMan->GetState(), PS_OFFLINE);
    EXPECT_EQ(portMan->GetStatusText(), "OffLine");
    // StartReading answers true even with no port open, while a write fails. Its result therefore
    // says nothing about whether data can flow.
    EXPECT_TRUE(portMan->StartReading(nullptr, 4096));
    EXPECT_FALSE(portMan->WriteByte('x'));

    // No name is given: the manager has kept the port and its parameters while off line.
    ASSERT_TRUE(portMan->OpenCurrent());
    EXPECT_EQ(portMan->GetState(), PS_OPEN);
    EXPECT_TRUE(DataFlows(port.Pty(), m_receiver, "again"));
}

// A reopen closes the port first; when the new open fails, the manager must not count the
// port as open, or the next open of the same name would answer true without opening it.
TEST_F(PortManTest, AReopenThatFailsLeavesTheManagerClosed)
{
    CLinkedPty port(LinkPath("dev0"));
    auto portMan = MakeManager();
    ASSERT_TRUE(portMan->OpenPort(LinkPath("dev0"), nullptr, 4096));
    // Parameters the kernel cannot do.
    portMan->m_pending = *portMan;
    // The changes go into m_pending and leave the running port alone. OpenCurrent takes them up,
    // and by the time they are refused the old port is already closed.
    portMan->m_pending.m_dcb.byteSize = 8;
    portMan->m_pending.m_dcb.stopBits = kOne5StopBits;
    portMan->m_pending.m_bConfigured = true;

    EXPECT_FALSE(portMan->OpenCurrent());
    EXPECT_EQ(portMan->GetState(), PS_CLOSED);
    EXPECT_EQ(portMan->GetStatusText(), "Bad Config");
    // This fails as well, because it makes a real attempt and the refused parameters are still in
    // place.
    EXPECT_FALSE(portMan->OpenByName(LinkPath("dev0")));
    EXPECT_FALSE(portMan->WriteByte('x'));
}

TEST_F(PortManTest, DestructionSavesTheParametersWithTheStateBefore)
{
    CLinkedPty port(LinkPath("dev0"));
    for (bool offline : {false, true}) {
        SCOPED_TRACE(offline);
        const std::string section = offline ? "SaveOffline" : "SaveOnline";
        {
            // The inner scope destroys the manager before the settings are read, since the saving
            // happens in its destructor.
            auto portMan = MakeManager();
            // Ties the manager to the section its destructor will write. It comes before the rate
            // is set, as a later load could replace 57600 with a stored value.
            portMan->LoadSettings(section);
            portMan->m_dcb.baudRate = 57600;
            ASSERT_TRUE(portMan->OpenPort(LinkPath("dev0"), nullptr, 4096));
            if (offline)
                portMan->GoOffline();
        }
        EXPECT_EQ(UserSettings().GetInt(section, "OffLine", -1), offline ? 1 : 0);
        EXPECT_EQ(UserSettings().GetInt(section, "BaudRate", 0), 57600);
        EXPECT_EQ(UserSettings().GetString(section, "SymbolicLink", ""), LinkPath("dev0"));
    }
}

// The device of an open terminal leaves and comes back: a virtual port through inotify.
TEST_F(PortManTest, AVirtualPortThatLeavesGoesOfflineAndReopensWithItsParameters)
{
    CLinkedPty port(LinkPath("dev0"));
    auto portMan = MakeManager();
    portMan->SetEventMask(kDeviceEvents);
    portMan->m_dcb.baudRate = 115200;
    ASSERT_TRUE(portMan->OpenPort(LinkPath("dev0"), nullptr, 4096));
    ASSERT_TRUE(DataFlows(port.Pty(), m_receiver, "before"));

    port.Unplug();
    ASSERT_TRUE(WaitState(*portMan, PS_OFFLINE));
    EXPECT_TRUE(m_receiver.WaitEvent(kPevDeviceGone));
    // Looked up without waiting: the list must have dropped its present mark by the time the event
    // has gone out.
    EXPECT_FALSE(m_list.IsPresent(LinkPath("dev0")));

    // Emptied before the device returns. Done after Replug, it could wipe out the very event
    // waited for below.
    m_receiver.Clear();
    port.Replug();
    ASSERT_TRUE(WaitState(*portMan, PS_OPEN));
    EXPECT_TRUE(m_receiver.WaitEvent(kPevDeviceBack));
    EXPECT_TRUE(m_list.IsPresent(LinkPath("dev0")));
    // Nobody sets the rate again, so 115200 shows that the reopening applied the parameters kept
    // from the first open.
    EXPECT_EQ(BaudOf(port.Pty()), 115200u);
    EXPECT_TRUE(DataFlows(port.Pty(), m_receiver, "after"));
    const std::string sent = "back";
    ASSERT_TRUE(portMan->Write(reinterpret_cast<const unsigned char*>(sent.data()), 4));
    EXPECT_EQ(port.Pty().MasterRead(4, kWaitMs), sent);
}

// A path the user typed lies in no configured folder; opening it has it watched.
TEST_F(PortManTest, ATypedPathOutsideTheConfiguredFoldersIsWatchedToo)
{
    CLinkedPty port(m_folder.File("typed"));
    auto portMan = MakeManager();
    ASSERT_TRUE(portMan->OpenPort(m_folder.File("typed"), nullptr, 4096));
    port.Unplug();
    ASSERT_TRUE(WaitState(*portMan, PS_OFFLINE));
    port.Replug();
    ASSERT_TRUE(WaitState(*portMan, PS_OPEN));
    EXPECT_TRUE(DataFlows(port.Pty(), m_receiver, "typed"));
}

// The same for a USB-serial converter known by its identity, through uevents.
TEST_F(PortManTest, AUsbConverterThatLeavesGoesOfflineAndReopensWithItsParameters)
{
    // Held by pointer so that the device can hang up for good and a different pseudo-terminal can
    // take its place later.
    auto pPty = std::make_unique<CPtyPair>();
    m_source.SetDevices({UsbTtyOn(*pPty)});
    auto portMan = MakeManager();
    portMan->SetEventMask(kDeviceEvents);
    portMan->m_dcb.baudRate = 2400;
    ASSERT_TRUE(portMan->OpenPort("ttyUSB7", nullptr, 4096));
    // Although the port was opened by its node name, the manager remembers an identity. A node
    // name may differ after the next plugging, so it could not be used to recognise the device.
    const std::string identity = portMan->m_symbolicLink;
    ASSERT_TRUE(identity.starts_with("usb:tty:")) << identity;
    ASSERT_TRUE(DataFlows(*pPty, m_receiver, "usb"));

    const std::string sysPath = UsbTtyOn(*pPty).sysPath;
    // The removal event goes first and the hang-up follows. Either may reach the manager first,
    // and the outcome must be the same.
    m_source.Unplug(sysPath);
    pPty->CloseMaster();
    ASSERT_TRUE(WaitState(*portMan, PS_OFFLINE));
    EXPECT_TRUE(m_receiver.WaitEvent(kPevDeviceGone));
    EXPECT_FALSE(m_list.IsPresent("ttyUSB7"));

    // Back in the same socket under another node.
    pPty = std::make_unique<CPtyPair>();
    m_receiver.Clear();
    m_source.Plug(UsbTtyOn(*pPty, "ttyUSB8"));
    ASSERT_TRUE(WaitState(*portMan, PS_OPEN));
    EXPECT_TRUE(m_receiver.WaitEvent(kPevDeviceBack));
    // The converter now sits at ttyUSB8, so a manager that looked for ttyUSB7 would have stayed
    // off line. The unchanged identity is what matched.
    EXPECT_EQ(portMan->m_symbolicLink, identity);
    EXPECT_EQ(BaudOf(*pPty), 2400u);
    EXPECT_TRUE(DataFlows(*pPty, m_receiver, "usb again"));
}

// A HID serial device: the list entry's kind picks the HID class, whose report format the
// data come in; unplugging it takes the manager off line.
TEST_F(PortManTest, AHidDeviceGetsItsClassAndGoesOfflineWhenUnplugged)
{
    // Declared before the manager and so destroyed after it: the fake devices are still there when
    // the manager closes its port.
    CFakeHidDevices hid;
    CFakeHidDevice& device =
        hid.Add("/dev/hidraw5", kHidComDescriptor, 0x2a1f, 0x0101, "Term", "S1");
    CFakeUsb usb;
    // The serial number is the same as that of the fake device, so the list entry and the opened
    // device describe one piece of hardware.
    usb.serial = "S1";
    const CRawDevice raw = CFakeDeviceSource::UsbHidraw("hidraw5", usb, kHidComDescriptor);
    m_source.SetDevices({raw});
    auto portMan = MakeManager();
    ASSERT_TRUE(portMan->OpenPort("/dev/hidraw5", nullptr, 4096));
    EXPECT_EQ(portMan->GetState(), PS_OPEN);

    // Byte 2 holds the number of data bytes, here 3, and the data start at byte 3. The rest of the
    // 65 bytes stays zero and is padding; the reader has to take the report apart and pass on just
    // "hid".
    CFakeHidDevice::CReport report(65, 0);
    report[2] = 3;
    report[3] = 'h';
    report[4] = 'i';
    report[5] = 'd';
    device.PushInputReport(report);
    EXPECT_EQ(m_receiver.WaitData(3), "hid");

    // The open device fails first and its removal is announced afterwards, so the reader may
    // notice the loss before the event comes.
    device.Vanish();
    m_source.Unplug(raw.sysPath);
    ASSERT_TRUE(WaitState(*portMan, PS_OFFLINE));
}

TEST_F(PortManTest, APortTheUserTookOfflineIsReopenedWhenItsDeviceArrives)
{
    CPtyPair pty;
    const CRawDevice device = UsbTtyOn(pty);
    m_source.SetDevices({device});
    auto portMan = MakeManager();
    ASSERT_TRUE(portMan->OpenPort("ttyUSB7", nullptr, 4096));
    portMan->GoOffline();

    m_source.Unplug(device.sysPath);
    // Waiting for the mark to go makes sure the removal has been handled before the device is
    // plugged in again. The manager was off line already and stays so.
    ASSERT_TRUE(WaitUntil([&] { return !m_list.IsPresent("ttyUSB7"); }));
    EXPECT_EQ(portMan->GetState(), PS_OFFLINE);
    m_source.Plug(device);
    // An arrival does not ask why the port is off line: the user's own GoOffline is undone just as
    // a departure would be.
    ASSERT_TRUE(WaitState(*portMan, PS_OPEN));
    EXPECT_TRUE(DataFlows(pty, m_receiver, "on line"));
}

// Fed in by hand, so that nothing can still be on its way when the test looks.
TEST_F(PortManTest, AGrantedPortIgnoresDeviceEvents)
{
    CLinkedPty port(LinkPath("dev0"));
    auto portMan = MakeManager(false);
    ASSERT_TRUE(portMan->OpenPort(LinkPath("dev0"), nullptr, 4096));
    // The port is closed before the state is set by hand, so the granted manager holds no open
    // device.
    portMan->GoOffline();
    portMan->SetState(PS_GRANTED);

    port.Unplug();
    EXPECT_EQ(portMan->OnDeviceChange(EDeviceChange::RemovalComplete, LinkPath("dev0")), 0);
    // The link is really gone, yet the list still shows it as present: in the granted state the
    // change is dropped before it gets as far as the list, and the answer is 0.
    EXPECT_TRUE(m_list.IsPresent(LinkPath("dev0")));
    port.Replug();
    EXPECT_EQ(portMan->OnDeviceChange(EDeviceChange::Arrived, LinkPath("dev0")), 0);
    EXPECT_EQ(portMan->GetState(), PS_GRANTED);
    EXPECT_EQ(portMan->GetStatusText(), "Granted");
    EXPECT_FALSE(portMan->WriteByte('x'));
}

TEST_F(PortManTest, UnpluggingADeviceNoManagerUsesChangesOnlyThePresentMarks)
{
    CLinkedPty port(LinkPath("dev0"));
    CPtyPair otherPty;
    const CRawDevice other = UsbTtyOn(otherPty);
    m_source.SetDevices({other});
    CLinkedPty spare(LinkPath("spare"));
    auto portMan = MakeManager();
    portMan->SetEventMask(kDeviceEvents);
    ASSERT_TRUE(portMan->OpenPort(LinkPath("dev0"), nullptr, 4096));
    ASSERT_TRUE(m_list.IsPresent("ttyUSB7"));
    ASSERT_TRUE(m_list.IsPresent(LinkPath("spare")));

    m_source.Unplug(other.sysPath);
    spare.Unplug();
    // One wait covers both marks because the two removals arrive by different ways, a uevent and a
    // watched folder, and may come in either order.
    ASSERT_TRUE(WaitUntil(
        [&] { return !m_list.IsPresent("ttyUSB7") && !m_list.IsPresent(LinkPath("spare")); }));
    EXPECT_EQ(portMan->GetState(), PS_OPEN);
    EXPECT_TRUE(DataFlows(port.Pty(), m_receiver, "unaffected"));

    m_source.Plug(other);
    ASSERT_TRUE(WaitUntil([&] { return m_list.IsPresent("ttyUSB7"); }));
    EXPECT_EQ(portMan->GetState(), PS_OPEN);
    // The mask would let departures and returns through, so an empty record means that none was
    // reported for the foreign devices.
    EXPECT_TRUE(m_receiver.Events().empty());
}

TEST_F(PortManTest, EventsForUnknownOrEmptyPathsDoNothing)
{
    CLinkedPty port(LinkPath("dev0"));
    auto portMan = MakeManager();
    ASSERT_TRUE(portMan->OpenPort(LinkPath("dev0"), nullptr, 4096));
    const EDeviceChange changes[] = {EDeviceChange::Arrived, EDeviceChange::RemovalPending,
                                     EDeviceChange::RemovalComplete};
    for (EDeviceChange change : changes)
        for (const std::string& path :
             {std::string(), std::string("/no/such/device"),
              std::string("usb:tty:ffff:ffff::9-9:00:0"), std::string("garbage \x01\x7f")}) {
            // Three changes by four paths make twelve calls. Each must answer 0, for nothing done;
            // a change that concerns the manager's own device gives -1 for a departure and 1 for a
            // reopening.
            EXPECT_EQ(portMan->OnDeviceChange(change, path), 0);
            EXPECT_EQ(portMan->GetState(), PS_OPEN);
        }
    // Uevents the monitor never saw, and devices that are no port.
    m_source.InjectUevent(EUeventAction::Remove, "/sys/devices/nowhere/tty/ttyUSB99");
    m_source.InjectUevent(EUeventAction::Add, "/sys/devices/nowhere/tty/ttyUSB98");
    m_source.InjectUevent(EUeventAction::Other, "/sys/devices/nowhere");
    EXPECT_TRUE(DataFlows(port.Pty(), m_receiver, "fine"));
    EXPECT_EQ(portMan->GetState(), PS_OPEN);
}

TEST_F(PortManTest, ABurstOfArrivalsAndRemovalsEndsInTheLastOne)
{
    CPtyPair pty;
    const CRawDevice device = UsbTtyOn(pty);
    // Its arrival, queued behind the burst, tells when the burst has been handled.
    CPtyPair markerPty;
    // A different node and a different socket give the marker an identity of its own, so its
    // coming and going cannot be taken for the tested device's.
    const CRawDevice marker = UsbTtyOn(markerPty, "ttyUSB9", "1-4");
    m_source.SetDevices({device});
    auto portMan = MakeManager();
    ASSERT_TRUE(portMan->OpenPort("ttyUSB7", nullptr, 4096));
    // The first round sends fifty pairs and one more removal, 101 changes, and must end off line.
    // The second therefore begins with a removal of a device that is already gone, and its
    // fiftieth arrival must leave the port open.
    for (const bool endsPlugged : {false, true}) {
        SCOPED_TRACE(endsPlugged);
        for (int i = 0; i < 50; ++i) {
            m_source.Unplug(device.sysPath);
            m_source.Plug(device);
        }
        if (!endsPlugged)
            m_source.Unplug(device.sysPath);
        m_source.Plug(marker);
        ASSERT_TRUE(WaitUntil([&] { return m_list.IsPresent("ttyUSB9"); }));
        // Read without waiting for the state: changes are handled in order, so once the marker is
        // present no earlier one is outstanding.
        EXPECT_EQ(portMan->GetState(), endsPlugged ? PS_OPEN : PS_OFFLINE);
        EXPECT_EQ(m_list.IsPresent("ttyUSB7"), endsPlugged);
        // The marker has to be gone before the next round, or that round's wait would be met at
        // once by the old mark.
        m_source.Unplug(marker.sysPath);
        ASSERT_TRUE(WaitUntil([&] { return !m_list.IsPresent("ttyUSB9"); }));
    }
    EXPECT_TRUE(DataFlows(pty, m_receiver, "settled"));
}

// A USB converter whose node is missing at first, as a device whose node is not ready yet.
class PortManRetryTest : public PortManTest {
protected:
    // An arrival of the device of an off-line manager: the reopen retries run afterwards.
    void StartRetries()
    {
        // The device is listed, but its node path leads to nothing until MakeNode.
        m_device.devNode = m_node;
        m_source.SetDevices({m_device});
        m_pPortMan = MakeManager();
        m_pPortMan->SetEventMask(kDeviceEvents);
        // The open fails for want of the node, yet the manager remembers which device was meant.
        // Going off line then puts it in the state in which an arrival of that device starts a
        // reopening.
        ASSERT_FALSE(m_pPortMan->OpenPort("ttyUSB7", nullptr, 4096));
        m_pPortMan->GoOffline();
        // Just the event is sent, with the device's data, as SetDevices has already put the device
        // into the source.
        m_source.InjectUevent(EUeventAction::Add, m_device.sysPath, m_device);
        // Gives the manager's thread time to take the arrival and fail at least once. The node is
        // still missing, so the state cannot have become open.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_EQ(m_pPortMan->GetState(), PS_OFFLINE);
    }
    // From here on the node path leads to a working terminal, so the next attempt to open it can
    // succeed.
    void MakeNode() { ASSERT_EQ(::symlink(m_pty.SlavePath().c_str(), m_node.c_str()), 0); }

    // The order matters: m_device is built from m_pty, and the manager comes last so that it is
    // destroyed first, while its terminal still exists.
    CPtyPair m_pty;
    std::string m_node = m_folder.File("node");
    CRawDevice m_device = UsbTtyOn(m_pty);
    std::unique_ptr<CPortMan> m_pPortMan;
};

TEST_F(PortManRetryTest, AnArrivalRetriesUntilTheDeviceOpens)
{
    StartRetries();
    MakeNode();
    // No second arrival is sent, so just a retry can have opened the port.
    ASSERT_TRUE(WaitState(*m_pPortMan, PS_OPEN));
    EXPECT_TRUE(DataFlows(m_pty, m_receiver, "retried"));
}

// The device leaves again while the reopen retries: they end at their next pause, the
// manager stays off line, and the next arrival reopens it.
TEST_F(PortManRetryTest, ADeviceThatVanishesDuringTheRetriesEndsThemAndComesBackLater)
{
    CPtyPair markerPty;
    const CRawDevice marker = UsbTtyOn(markerPty, "ttyUSB9", "1-4");
    StartRetries();
    const auto left = std::chrono::steady_clock::now();
    m_source.InjectUevent(EUeventAction::Remove, m_device.sysPath);
    // The marker's arrival queues behind the retries. It shows as present only after they have
    // ended, which makes the time until then a measure of how quickly the removal stopped them.
    m_source.Plug(marker);
    ASSERT_TRUE(WaitUntil([&] { return m_list.IsPresent("ttyUSB9"); }));
    // Far less than the 20 attempts would take.
    EXPECT_LT(std::chrono::steady_clock::now() - left, std::chrono::seconds(4));
    EXPECT_EQ(m_pPortMan->GetState(), PS_OFFLINE);
    const auto events = m_receiver.Events();
    // The arrival is reported once, although the port never opened. The removal adds no departure,
    // because the manager was off line all along.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].word, kPevDeviceBack);

    // The node is made before the second arrival, so this time the port can open without waiting
    // for a retry.
    MakeNode();
    m_source.InjectUevent(EUeventAction::Add, m_device.sysPath, m_device);
    ASSERT_TRUE(WaitState(*m_pPortMan, PS_OPEN));
    EXPECT_TRUE(DataFlows(m_pty, m_receiver, "late"));
}

TEST_F(PortManRetryTest, DestroyingAManagerDuringTheRetriesEndsThemAndLeavesNoThread)
{
    // Counted before the manager exists, so that its worker, its notification thread and the
    // monitor are all expected to be gone at the end.
    const int threadsBefore = BaselineThreadCount();
    StartRetries();
    // The notification thread is in the middle of its attempts here. The destructor has to cut
    // them short and wait for the thread, which still uses the manager.
    m_pPortMan.reset();
    EXPECT_EQ(ThreadCountSettlingAt(threadsBefore), threadsBefore);
}

// Eight terminals: one monitor for all (one uevent stream, one thread), a worker and a
// notification thread each, no enumeration per manager, and a removal reaches only the
// terminal of its device.
TEST_F(PortManTest, ManagersShareOneMonitorAndTheirConstructionDoesNotEnumerate)
{
    constexpr int kTerminals = 8;
    std::vector<std::unique_ptr<CPtyPair>> ptys;
    std::vector<CRawDevice> devices;
    // Each converter gets a node and a socket of its own, so the identities differ: i = 3 gives
    // ttyUSB3 in socket 1-4.
    for (int i = 0; i < kTerminals; ++i) {
        ptys.push_back(std::make_unique<CPtyPair>());
        devices.push_back(
            UsbTtyOn(*ptys.back(), "ttyUSB" + std::to_string(i), "1-" + std::to_string(i + 1)));
    }
    m_source.SetDevices(devices);
    const int threadsBefore = BaselineThreadCount();
    std::vector<std::unique_ptr<CPortMan>> managers;
    managers.push_back(MakeManager());
    // Taken after the first manager, which may have to fill the list and start the monitor. The
    // seven that follow must find both ready.
    const int enumerations = m_source.EnumerationCount();
    for (int i = 1; i < kTerminals; ++i)
        managers.push_back(MakeManager());
    EXPECT_EQ(m_source.EnumerationCount(), enumerations);
    EXPECT_EQ(m_source.OpenStreamCount(), 1u);
    // Eight managers with two threads each and one shared monitor make 2 * 8 + 1 = 17 threads
    // above the baseline. A monitor for each manager would make 24.
    EXPECT_EQ(ThreadCountSettlingAt(threadsBefore + 2 * kTerminals + 1),
              threadsBefore + 2 * kTerminals + 1);
    for (int i = 0; i < kTerminals; ++i)
        ASSERT_TRUE(managers[i]->OpenPort("ttyUSB" + std::to_string(i), nullptr, 4096));

    m_source.Unplug(devices[3].sysPath);
    ASSERT_TRUE(WaitState(*managers[3], PS_OFFLINE));
    m_source.Plug(devices[3]);
    ASSERT_TRUE(WaitState(*managers[3], PS_OPEN));
    for (int i = 0; i < kTerminals; ++i)
        EXPECT_EQ(managers[i]->GetState(), PS_OPEN) << i;

    // The monitor lives as long as a manager needs it: with the last one gone, its thread ends and
    // its uevent stream is closed.
    managers.clear();
    EXPECT_EQ(ThreadCountSettlingAt(threadsBefore), threadsBefore);
    EXPECT_EQ(m_source.OpenStreamCount(), 0u);
}

TEST_F(PortManTest, WithoutItsOwnThreadTheOwnerFeedsTheChangesIn)
{
    CLinkedPty port(LinkPath("dev0"));
    const int threadsBefore = BaselineThreadCount();
    auto portMan = MakeManager(false);
    // The worker is the only thread of a manager without a notification thread.
    EXPECT_EQ(ThreadCountSettlingAt(threadsBefore + 1), threadsBefore + 1);
    ASSERT_TRUE(portMan->OpenPort(LinkPath("dev0"), nullptr, 4096));
    port.Unplug();
    // The call does the work on the calling thread, so the state can be checked right after it.
    // The -1 says that the manager's own port was taken off line.
    EXPECT_EQ(portMan->OnDeviceChange(EDeviceChange::RemovalComplete, LinkPath("dev0")), -1);
    EXPECT_EQ(portMan->GetState(), PS_OFFLINE);
    port.Replug();
    // The link is back before the change is fed in, so the reopening succeeds within the call and
    // it answers 1.
    EXPECT_EQ(portMan->OnDeviceChange(EDeviceChange::Arrived, LinkPath("dev0")), 1);
    EXPECT_EQ(portMan->GetState(), PS_OPEN);
    EXPECT_TRUE(DataFlows(port.Pty(), m_receiver, "fed"));
}

} // namespace
