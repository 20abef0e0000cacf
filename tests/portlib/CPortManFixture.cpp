// The shared helpers of the port-manager tests.
#include "tests/portlib/CPortManFixture.h"

#include <sys/stat.h>
#include <unistd.h>

// The condition is tested before the clock, so it is looked at once even with a timeout of zero.
// The steady clock keeps changes of the system time out of the limit.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Pieces are joined in m_data while the message numbers are kept one per call, so a test can check
// the text without knowing how it was cut. The thread is that of the latest call.
void CRecordingReceiver::SendData(unsigned message, const unsigned char* data, unsigned count)
{
    std::lock_guard lock(m_mutex);
    m_data.append(reinterpret_cast<const char*>(data), count);
    m_dataMessages.push_back(message);
    m_dataThread = std::this_thread::get_id();
    m_changed.notify_all();
}

void CRecordingReceiver::PostEvent(unsigned message, std::uint32_t eventWord,
                                   std::uint32_t errorCode)
{
    std::lock_guard lock(m_mutex);
    m_events.push_back({message, eventWord, errorCode});
    m_changed.notify_all();
}

// Returns everything received since the last Clear, which may be more than count, or less after a
// timeout. The caller has to compare the result.
std::string CRecordingReceiver::WaitData(std::size_t count, int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return m_data.size() >= count; });
    return m_data;
}

// Searches the whole record, so an event that came before this call also counts. Call Clear first
// when only a new one will do. The word must match exactly, not just share a bit.
bool CRecordingReceiver::WaitEvent(std::uint32_t word, int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (const CEventRecord& event : m_events)
            if (event.word == word)
                return true;
        return false;
    });
}

std::vector<CRecordingReceiver::CEventRecord> CRecordingReceiver::Events()
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::thread::id CRecordingReceiver::DataThread()
{
    std::lock_guard lock(m_mutex);
    return m_dataThread;
}

std::vector<unsigned> CRecordingReceiver::DataMessages()
{
    std::lock_guard lock(m_mutex);
    return m_dataMessages;
}

// The delivering thread is left as it was, so DataThread still names the last one after a Clear.
void CRecordingReceiver::Clear()
{
    std::lock_guard lock(m_mutex);
    m_data.clear();
    m_dataMessages.clear();
    m_events.clear();
}

CLinkedPty::CLinkedPty(std::string linkPath) : m_linkPath(std::move(linkPath))
{
    Replug();
}

CLinkedPty::~CLinkedPty()
{
    ::unlink(m_linkPath.c_str());
}

// The link goes before the hang-up, so whoever reacts to the hang-up no longer finds the path. The
// pair object itself stays, which keeps Pty() usable until Replug.
void CLinkedPty::Unplug()
{
    ::unlink(m_linkPath.c_str());
    if (m_pPty)
        m_pPty->CloseMaster();
}

// Also makes the first pseudo-terminal, called from the constructor. The old link must go first,
// because symlink fails on an existing name.
void CLinkedPty::Replug()
{
    ::unlink(m_linkPath.c_str());
    // The old pair is destroyed here, so references taken from Pty() before a Replug must not be
    // used after it.
    m_pPty = std::make_unique<CPtyPair>();
    EXPECT_TRUE(m_pPty->IsValid());
    EXPECT_EQ(::symlink(m_pPty->SlavePath().c_str(), m_linkPath.c_str()), 0);
}

PortManFixture::PortManFixture()
    : m_portFolder(m_folder.File("ports")), m_settings(m_folder.File("user.ini")),
      m_list(m_source, m_settings)
{
    ::mkdir(m_portFolder.c_str(), 0700);
    // The pattern covers the folder's entries, so a test adds a port by creating a link there, and
    // the links need not exist yet.
    m_settings.WriteStringList(kVirtualPortsSection, kVirtualPortsEntry, {m_portFolder + "/*"});
}

std::string PortManFixture::LinkPath(const std::string& name) const
{
    return m_portFolder + "/" + name;
}

// Without a receiver of its own the manager reports to the fixture's m_receiver. List, source and
// settings are the fixture's too, so managers made here share them.
std::unique_ptr<CPortMan> PortManFixture::MakeManager(bool ownNotifyThread,
                                                      CPortMessageReceiver* pReceiver)
{
    return std::make_unique<CPortMan>(pReceiver ? pReceiver : &m_receiver,
                                      CPortMan::kTermEventMessage, kDataMessage, ownNotifyThread,
                                      m_list, m_source, m_settings);
}

CRawDevice PortManFixture::UsbTtyOn(const CPtyPair& pty, const std::string& kernelName,
                                    const std::string& portPath) const
{
    CFakeUsb usb;
    // The serial number follows the port path, "PM1-3" for the default, so converters on different
    // paths have different identities.
    usb.serial = "PM" + portPath;
    usb.product = "Test converter";
    usb.portPath = portPath;
    CRawDevice raw = CFakeDeviceSource::UsbTty(kernelName, "ftdi_sio", usb);
    // The identity is that of a fake USB device, but opening its node reaches the pseudo-terminal.
    raw.devNode = pty.SlavePath();
    return raw;
}

bool PortManFixture::WaitState(const CPortMan& portMan, int state, int timeoutMs)
{
    return WaitUntil([&] { return portMan.GetState() == state; }, timeoutMs);
}

// Clearing first makes the exact comparison possible: for "abc" the receiver must hold just these
// three bytes, and leftovers or extra bytes give false.
bool PortManFixture::DataFlows(CPtyPair& pty, CRecordingReceiver& receiver, const std::string& text)
{
    receiver.Clear();
    if (!pty.MasterWrite(text))
        return false;
    return receiver.WaitData(text.size()) == text;
}
