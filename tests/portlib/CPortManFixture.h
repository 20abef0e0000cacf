#pragma once
// What the port-manager tests share: a receiver that records the own callbacks' messages, a
// folder of virtual ports (links to pseudo-terminals, as socat's link= makes them) that the
// settings name, a fake device source for USB identities, and bounded waits.

#include "platform/devices/VirtualPorts.h"
#include "platform/settings/CSettingsStore.h"
#include "portlib/CPortList.h"
#include "portlib/CPortMan.h"
#include "portlib/CPortMessageReceiver.h"
#include "tests/support/CFakeDeviceSource.h"
#include "tests/support/CPtyPair.h"
#include "tests/support/CTempDir.h"
#include "tests/support/ThreadCount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

inline constexpr int kWaitMs = 10000;
inline constexpr unsigned kDataMessage = 0x9002;

// Polls cond every few milliseconds until it holds or timeoutMs passed.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = kWaitMs);

// Keeps what the own callbacks deliver, on whatever thread they come.
class CRecordingReceiver final : public CPortMessageReceiver {
public:
    struct CEventRecord {
        unsigned message;
        std::uint32_t word;
        std::uint32_t code;
    };

    void SendData(unsigned message, const unsigned char* data, unsigned count) override;
    void PostEvent(unsigned message, std::uint32_t eventWord, std::uint32_t errorCode) override;

    // Waits until at least count bytes came; what came.
    std::string WaitData(std::size_t count, int timeoutMs = kWaitMs);
    // Waits for an event with this word; false when none came.
    bool WaitEvent(std::uint32_t word, int timeoutMs = kWaitMs);
    std::vector<CEventRecord> Events();
    std::thread::id DataThread();
    std::vector<unsigned> DataMessages();
    void Clear();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_data;
    std::vector<unsigned> m_dataMessages;
    std::thread::id m_dataThread;
    std::vector<CEventRecord> m_events;
};

// A pseudo-terminal under a link of the virtual-port folder.
class CLinkedPty {
public:
    explicit CLinkedPty(std::string linkPath);
    ~CLinkedPty();
    CLinkedPty(const CLinkedPty&) = delete;
    CLinkedPty& operator=(const CLinkedPty&) = delete;

    CPtyPair& Pty() { return *m_pPty; }
    // Removes the link and hangs the pseudo-terminal up: the device is unplugged.
    void Unplug();
    // A new pseudo-terminal under the same link: the device is back.
    void Replug();

private:
    std::string m_linkPath;
    std::unique_ptr<CPtyPair> m_pPty;
};

class PortManFixture : public ::testing::Test {
protected:
    PortManFixture();

    // The path of a link in the virtual-port folder.
    std::string LinkPath(const std::string& name) const;
    std::unique_ptr<CPortMan> MakeManager(bool ownNotifyThread = true,
                                          CPortMessageReceiver* pReceiver = nullptr);
    // A USB-serial converter whose node is the slave of pty.
    CRawDevice UsbTtyOn(const CPtyPair& pty, const std::string& kernelName = "ttyUSB7",
                        const std::string& portPath = "1-3") const;
    // The manager's state reaches state within the bounded wait.
    static bool WaitState(const CPortMan& portMan, int state, int timeoutMs = kWaitMs);
    // Bytes written by the far end reach the receiver.
    static bool DataFlows(CPtyPair& pty, CRecordingReceiver& receiver, const std::string& text);

    CTempDir m_folder;
    std::string m_portFolder;
    CSettingsStore m_settings;
    CFakeDeviceSource m_source;
    CPortList m_list;
    CRecordingReceiver m_receiver;
};
