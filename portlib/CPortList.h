#pragma once
// The list of the ports this machine has: serial ports, the configured virtual ports, the
// built-in loopback port, the configured network ports, HID devices and bulk devices, each
// under every name it goes by.
//
// Entries are only ever added, never removed, so an entry that Lookup returned stays valid
// for the list's lifetime. Every operation may be called from any thread: the enumeration
// runs on the window thread and on the device-notification thread.

#include "platform/settings/SettingsPaths.h"
#include "portlib/CPortDetailsEx.h"
#include "portlib/HidePorts.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CDeviceSource;
class CHidInfo;
class CLoopbackPort;
class CSettingsStore;
struct CDeviceRecord;

class CPortList {
public:
    // The devices come from source; settings holds the virtual ports and COMn aliases of the
    // user. Both must outlive the list.
    explicit CPortList(CDeviceSource& source, const CSettingsStore& settings = UserSettings());
    // Ends the loopback port's echo.
    ~CPortList();

    CPortList(const CPortList&) = delete;
    CPortList& operator=(const CPortList&) = delete;

    // Enumerates serial ports (with the virtual, the loopback and the network ports), HID devices
    // and bulk devices, in this order, and adds each; then indexes the COMn aliases. A device found
    // again is marked present. Always true: what cannot be listed is skipped.
    bool Refresh();
    // Takes the entry. Its display name defaults to port name, three blanks and description.
    // When an entry of that display name exists, that one is marked present instead.
    void Add(std::unique_ptr<CPortDetailsEx> pEntry);
    // Lists a path the user typed when it names a tty character device now; true when the
    // list knows the path afterwards.
    bool AddTypedPath(const std::string& path);
    // Lists a network port name (tcp://, rfc2217://) the user typed when it is valid; true
    // when the list knows the name afterwards.
    bool AddNetworkPort(const std::string& name);

    // The entry for any name of a port: its display name, device path (in any case), node,
    // port name with or without ":" (in any case), friendly name, a COMn alias, or a text
    // whose first word is one of these. Null when none.
    CPortDetailsEx* Lookup(std::string_view name) const;
    bool Contains(std::string_view name) const;
    // False for unknown names.
    bool IsPresent(std::string_view name) const;
    bool SetPresent(std::string_view name, bool bPresent);
    // The name itself for unknown names.
    std::string DisplayNameOf(std::string_view name) const;
    std::string LinkOf(std::string_view name) const;
    // The port name; the first word of the display name when the entry has none, and the
    // first word of the name itself when it is unknown.
    std::string PortNameOf(std::string_view name) const;
    // The path to hand to the port's open now: the node of a serial or HID device's USB
    // identity, the loopback's pseudo-terminal (made on first use), else LinkOf (bulk
    // devices, virtual ports, nodes). Empty when the identity's device is not there.
    std::string OpenPathOf(std::string_view name) const;
    bool IsCom(std::string_view name) const;
    bool IsHid(std::string_view name) const;
    bool IsBulk(std::string_view name) const;
    // True for unknown names.
    bool HasLineSettings(std::string_view name) const;
    // The entry's HID description; false when the entry is unknown or no HID device.
    bool GetHidInfo(std::string_view name, CHidInfo** ppInfo) const;
    // Both names lead to the same entry; two unknown names count as the same.
    bool SameEntry(std::string_view name1, std::string_view name2) const;

    // Appends the display names of the present entries that share a kind bit with kindMask
    // and are not hidden, in the order they were added; empties the list first when bReset.
    void FillComboBox(std::vector<std::string>& box, bool bReset, std::uint32_t kindMask,
                      const CStringHistory& hidePorts = HidePorts()) const;

private:
    struct CKeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept
        {
            return std::hash<std::string_view>()(key);
        }
    };
    using CIndex = std::unordered_map<std::string, CPortDetailsEx*, CKeyHash, std::equal_to<>>;

    void AddSerialPorts(const std::vector<CDeviceRecord>& records);
    void AddHidDevices(const std::vector<CDeviceRecord>& records);
    void AddBulkDevices(const std::vector<CDeviceRecord>& records);
    void IndexComAliases(const std::vector<CDeviceRecord>& records);
    CPortDetailsEx* LookupLocked(std::string_view name) const;
    CPortDetailsEx* FindLocked(std::string_view key) const;
    void IndexLocked(const std::string& key, CPortDetailsEx* pEntry);
    void IndexPortNameLocked(const std::string& name, CPortDetailsEx* pEntry);

    CDeviceSource& m_source;
    const CSettingsStore& m_settings;
    std::unique_ptr<CLoopbackPort> m_pLoopback;
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<CPortDetailsEx>> m_entries;
    mutable CIndex m_index;
};

// The port list of the process, on the system's devices and the user's settings.
CPortList& ThePortList();
