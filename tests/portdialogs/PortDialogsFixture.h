#pragma once
// What the port-dialog tests share: a port list on the fake device source with the maker's
// CDC port, a HID device (behind the fake HID opener) and a bulk device; a folder of virtual
// ports (links to pseudo-terminals) that the settings name; managers on that list.

#include "platform/devices/VirtualPorts.h"
#include "platform/settings/CSettingsStore.h"
#include "portdialogs/CPortManGui.h"
#include "portlib/CPortList.h"
#include "portlib/CPortMessageReceiver.h"
#include "tests/support/CFakeDeviceSource.h"
#include "tests/support/CFakeHidDevices.h"
#include "tests/support/CModalScript.h"
#include "tests/support/CPtyPair.h"
#include "tests/support/CTempDir.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

inline constexpr int kWaitMs = 10000;

// Keeps the bytes a manager's own data callback delivers.
class CDataReceiver final : public CPortMessageReceiver {
public:
    void SendData(unsigned message, const unsigned char* data, unsigned count) override;
    void PostEvent(unsigned, std::uint32_t, std::uint32_t) override {}
    // Waits until at least count bytes came; what came.
    std::string WaitData(std::size_t count, int timeoutMs = kWaitMs);
    void Clear();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_data;
};

// A pseudo-terminal under a link of the virtual-port folder.
class CLinkedPty {
public:
    explicit CLinkedPty(std::string linkPath);
    ~CLinkedPty();
    CLinkedPty(const CLinkedPty&) = delete;
    CLinkedPty& operator=(const CLinkedPty&) = delete;

    CPtyPair& Pty() { return m_pty; }
    const std::string& LinkPath() const { return m_linkPath; }

private:
    std::string m_linkPath;
    CPtyPair m_pty;
};

class PortDialogsFixture : public ::testing::Test {
protected:
    static constexpr unsigned kDataMessage = 0x9002;
    static constexpr const char* kMakerCdc = "ttyACM0";
    static constexpr const char* kHidNode = "/dev/hidraw0";
    static constexpr const char* kBulkName = "Bulk1";

    PortDialogsFixture();

    std::string LinkPath(const std::string& name) const { return m_portFolder + "/" + name; }
    std::unique_ptr<CPortManGui> MakeManager();
    std::string Display(const std::string& name) const { return m_list.DisplayNameOf(name); }

    CTempDir m_folder;
    std::string m_portFolder;
    CSettingsStore m_settings;
    CFakeDeviceSource m_source;
    CFakeHidDevices m_hid;
    CPortList m_list;
    CDataReceiver m_receiver;
};

// The texts of a combo box's entries, in order.
std::vector<std::string> Entries(const QComboBox* combo);
