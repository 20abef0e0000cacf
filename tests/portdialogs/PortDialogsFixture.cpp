// The shared helpers of the port-dialog tests.
#include "tests/portdialogs/PortDialogsFixture.h"

#include "tests/support/HidTestDescriptors.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

// Bytes sent by a port's data callback are gathered under a lock, and a test thread can wait for
// them. The rest sets up the common world of the tests: a folder of linked pseudo-terminals, three
// fake USB devices, and a port list refreshed once all of them are in place. Managers made here
// share that list, the device source, the settings and the receiver, so they must not outlive the
// fixture.
void CDataReceiver::SendData(unsigned, const unsigned char* data, unsigned count)
{
    std::lock_guard lock(m_mutex);
    m_data.append(reinterpret_cast<const char*>(data), count);
    m_changed.notify_all();
}

// Returns everything kept so far, also when the time runs out with fewer than count bytes. Nothing
// is removed: after "ab" and "cd", waiting for 3 gives "abcd", and a later wait counts those four
// bytes again until Clear.
std::string CDataReceiver::WaitData(std::size_t count, int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return m_data.size() >= count; });
    return m_data;
}

void CDataReceiver::Clear()
{
    std::lock_guard lock(m_mutex);
    m_data.clear();
}

// The folder must exist already and the name must be free, as symlink does not replace an entry.
CLinkedPty::CLinkedPty(std::string linkPath) : m_linkPath(std::move(linkPath))
{
    EXPECT_TRUE(m_pty.IsValid());
    EXPECT_EQ(::symlink(m_pty.SlavePath().c_str(), m_linkPath.c_str()), 0);
}

CLinkedPty::~CLinkedPty()
{
    ::unlink(m_linkPath.c_str());
}

PortDialogsFixture::PortDialogsFixture()
    : m_portFolder(m_folder.File("ports")), m_settings(m_folder.File("user.ini")),
      m_list(m_source, m_settings)
{
    ::mkdir(m_portFolder.c_str(), 0700);
    m_settings.WriteStringList(kVirtualPortsSection, kVirtualPortsEntry, {m_portFolder + "/*"});

    CFakeUsb makerCdc;
    makerCdc.vendorId = "2a1f";
    makerCdc.productId = "0500";
    makerCdc.serial = "M1";
    makerCdc.product = "Maker CDC";
    makerCdc.portPath = "1-4";
    // Copies keep the vendor and override what must differ, so the three devices stay distinct.
    CFakeUsb hidCom = makerCdc;
    hidCom.productId = "0101";
    hidCom.serial = "S1";
    hidCom.product = "";
    hidCom.portPath = "2-1";
    CFakeUsb bulk = makerCdc;
    bulk.productId = "0400";
    bulk.serial = "B1";
    bulk.product = "Bulk Gadget";
    bulk.portPath = "3-1";
    m_source.SetDevices({
        CFakeDeviceSource::UsbTty(kMakerCdc, "cdc_acm", makerCdc),
        CFakeDeviceSource::UsbHidraw("hidraw0", hidCom),
        CFakeDeviceSource::UsbBulkInterface(bulk),
    });
    m_hid.Add(kHidNode, kHidComDescriptor, 0x2a1f, 0x0101, "Term", "S1");
    // Comes last, so that the list reads the devices and the folder setting written above.
    m_list.Refresh();
}

std::unique_ptr<CPortManGui> PortDialogsFixture::MakeManager()
{
    return std::make_unique<CPortManGui>(&m_receiver, CPortMan::kTermEventMessage, kDataMessage,
                                         false, m_list, m_source, m_settings);
}

std::vector<std::string> Entries(const QComboBox* combo)
{
    std::vector<std::string> texts;
    for (int index = 0; index < combo->count(); ++index)
        texts.push_back(combo->itemText(index).toStdString());
    return texts;
}
