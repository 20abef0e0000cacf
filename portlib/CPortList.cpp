// The port list: enumeration into entries, the index of names and the lookups.
#include "portlib/CPortList.h"

#include "platform/devices/CDeviceSource.h"
#include "platform/devices/CUdevDeviceSource.h"
#include "platform/devices/VirtualPorts.h"
#include "platform/hid/CHidOpener.h"
#include "platform/usb/BulkEnumeration.h"
#include "portlib/CHidInfo.h"
#include "portlib/CLoopbackPort.h"
#include "portlib/HidClassification.h"
#include "portlib/NetworkPortName.h"
#include "portlib/PortNaming.h"

#include <algorithm>
#include <map>

namespace {

// Keeps one entry per display name and an index that leads to it from its other names. Refresh
// gathers device records, turns them and the configured ports into entries and hands each to Add,
// which either marks a known entry present or takes the new one and indexes its names. Queries by
// name go through Lookup and then read the entry found. m_lock guards the entries and the index;
// methods ending in Locked expect it held, and as the mutex is not recursive, code holding it must
// not call Lookup, Contains or Add.
constexpr std::string_view kUnnamedHidProduct = "Device";

std::string_view FirstWord(std::string_view name)
{
    // Without a blank, find_first_of gives npos and the whole name comes back; a name that starts
    // with one gives an empty word, which no key matches.
    return name.substr(0, name.find_first_of(" \t"));
}

std::string LowerCase(std::string_view text)
{
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), [](char c) {
        // Only A to Z change, whatever the locale, so the other bytes of UTF-8 text stay as they
        // are.
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

} // namespace

CPortList::CPortList(CDeviceSource& source, const CSettingsStore& settings)
    : m_source(source), m_settings(settings), m_pLoopback(std::make_unique<CLoopbackPort>())
{}

// Defined here because the header only declares CLoopbackPort, and deleting it through the
// unique_ptr needs the full type.
CPortList::~CPortList() = default;

bool CPortList::Refresh()
{
    std::vector<CDeviceRecord> records;
    // A system that cannot be asked leaves the kernel's devices out; the rest still counts.
    if (!m_source.Enumerate(records))
        records.clear();
    // A serial console is the system's: opening it as a terminal would talk to the login on it.
    const std::vector<std::string> consoles = m_source.ActiveConsoles();
    std::erase_if(records, [&](const CDeviceRecord& record) {
        return record.kind == EDeviceKind::SerialTty &&
               std::ranges::find(consoles, record.kernelName) != consoles.end();
    });
    EnumerateVirtualPorts(ConfiguredVirtualPorts(m_settings), records);
    AddSerialPorts(records);
    Add(LoopbackPortEntry());
    for (const std::string& name : ConfiguredNetworkPorts(m_settings))
        Add(NetworkPortEntry(name));
    IndexComAliases(records);
    AddHidDevices(records);
    AddBulkDevices(records);
    return true;
}

void CPortList::AddSerialPorts(const std::vector<CDeviceRecord>& records)
{
    for (const CDeviceRecord& record : records)
        if (record.kind == EDeviceKind::SerialTty && !record.noUart)
            Add(SerialPortEntry(record));
}

void CPortList::AddHidDevices(const std::vector<CDeviceRecord>& records)
{
    int unnamedSerials = 0;
    for (const CDeviceRecord& record : records) {
        if (record.kind != EDeviceKind::Hidraw)
            continue;
        int error = 0;
        const std::unique_ptr<CHidDevice> pDevice =
            CHidOpener::Open(record.nodePath, EHidAccess::Query, error);
        if (!pDevice)
            continue;
        auto pInfo = std::make_unique<CHidInfo>();
        if (!pInfo->Fill(*pDevice))
            continue;
        // Some devices answer the first request for their product string with nothing.
        if (!pDevice->GetProductString(pInfo->m_product))
            pDevice->GetProductString(pInfo->m_product);
        if (pInfo->m_product.empty())
            pInfo->m_product = kUnnamedHidProduct;
        if (!pDevice->GetIndexedString(2, pInfo->m_secondName))
            pInfo->m_secondName.clear();
        if (!pDevice->GetInterfaceNumber(pInfo->m_interfaceNumber))
            pInfo->m_interfaceNumber.clear();
        // Numbered from 0 in each pass, so two devices without a serial number become NoSerNum0
        // and NoSerNum1. A device that the classification then drops has used up its number.
        if (!pDevice->GetSerialNumberString(pInfo->m_serial) || pInfo->m_serial.empty() ||
            pInfo->m_serial == "?")
            pInfo->m_serial = "NoSerNum" + std::to_string(unnamedSerials++);
        if (ClassifyHidDevice(*pInfo) == EHidPortClass::None)
            continue;
        pInfo->ReleasePreparsed();
        auto pEntry = std::make_unique<CPortDetailsEx>();
        pEntry->m_displayName = pInfo->m_displayName;
        pEntry->m_devicePath = record.devicePath;
        pEntry->m_nodePath = record.nodePath;
        pEntry->m_kind = pInfo->m_kind | PK_USB | PK_HID;
        if (!pInfo->m_bGeneric)
            pEntry->m_kind |= PK_NO_LINE_SETTINGS;
        // Comes last, because the lines above still read pInfo, which is null after the move.
        pEntry->m_pInfo = std::move(pInfo);
        Add(std::move(pEntry));
    }
}

void CPortList::AddBulkDevices(const std::vector<CDeviceRecord>& records)
{
    int index = 0;
    for (const CDeviceRecord& record : records)
        if (IsBulkDevice(record))
            Add(BulkPortEntry(record, ++index));
}

void CPortList::IndexComAliases(const std::vector<CDeviceRecord>& records)
{
    std::map<std::string, std::string> targets;
    for (const CDeviceRecord& record : records)
        if (std::string alias = DefaultComAlias(record); !alias.empty() && !record.noUart)
            targets[alias] = record.devicePath;
    // Runs second so that the user's alias replaces a default of the same name: when both define
    // COM1, only the configured target is left in the map.
    for (CComAlias& alias : ConfiguredComAliases(m_settings))
        targets[alias.alias] = std::move(alias.target);
    for (const auto& [alias, target] : targets) {
        // A tty path that names no port yet joins the list as a virtual port.
        AddTypedPath(target);
        // Locked only now: AddTypedPath takes m_lock itself, and holding it across that call would
        // deadlock.
        std::lock_guard lock(m_lock);
        if (CPortDetailsEx* pEntry = LookupLocked(target))
            IndexPortNameLocked(alias, pEntry);
    }
}

void CPortList::Add(std::unique_ptr<CPortDetailsEx> pEntry)
{
    if (pEntry->m_displayName.empty())
        pEntry->m_displayName = pEntry->m_portName + "   " + pEntry->m_description;
    std::lock_guard lock(m_lock);
    // Compared by the exact display name. LookupLocked would also try the first word and could
    // take a new port for another one that has this word as its name.
    if (CPortDetailsEx* pKnown = FindLocked(pEntry->m_displayName)) {
        pKnown->m_bPresent = true;
        return;
    }
    // The index holds plain pointers; they stay good when m_entries grows, as only the unique_ptrs
    // move and not the entries.
    CPortDetailsEx* pNew = pEntry.get();
    pNew->m_bPresent = true;
    IndexLocked(pNew->m_displayName, pNew);
    IndexLocked(pNew->m_devicePath, pNew);
    IndexLocked(LowerCase(pNew->m_devicePath), pNew);
    IndexLocked(pNew->m_nodePath, pNew);
    IndexLocked(LowerCase(pNew->m_nodePath), pNew);
    IndexPortNameLocked(pNew->m_portName, pNew);
    IndexLocked(pNew->m_friendlyName, pNew);
    IndexLocked(LowerCase(pNew->m_friendlyName), pNew);
    m_entries.push_back(std::move(pEntry));
}

bool CPortList::AddTypedPath(const std::string& path)
{
    if (Contains(path))
        return true;
    const std::optional<CDeviceRecord> record = VirtualPortRecord(path);
    if (!record)
        return false;
    Add(SerialPortEntry(*record));
    return true;
}

bool CPortList::AddNetworkPort(const std::string& name)
{
    if (Contains(name))
        return true;
    if (!ParseNetworkPortName(name))
        return false;
    Add(NetworkPortEntry(name));
    return true;
}

// A key already there is moved to the new entry, so of two ports with the same friendly name the
// later one is found, and an alias follows its target when that changes.
void CPortList::IndexLocked(const std::string& key, CPortDetailsEx* pEntry)
{
    // An empty key would make every empty name find this entry.
    if (!key.empty())
        m_index.insert_or_assign(key, pEntry);
}

void CPortList::IndexPortNameLocked(const std::string& name, CPortDetailsEx* pEntry)
{
    if (name.empty())
        return;
    // COM3 gives the keys COM3, COM3:, com3 and com3:, so that Com3 is found too once LookupLocked
    // has lowered it.
    const std::string lower = LowerCase(name);
    IndexLocked(name, pEntry);
    IndexLocked(name + ":", pEntry);
    IndexLocked(lower, pEntry);
    IndexLocked(lower + ":", pEntry);
}

CPortDetailsEx* CPortList::FindLocked(std::string_view key) const
{
    const auto found = m_index.find(key);
    return found == m_index.end() ? nullptr : found->second;
}

CPortDetailsEx* CPortList::LookupLocked(std::string_view name) const
{
    // The whole name goes first because display names contain blanks, and cutting at the first one
    // could lead to another port. A text such as ttyS0 with some words after it falls through to
    // the first word, ttyS0.
    if (CPortDetailsEx* pEntry = FindLocked(name))
        return pEntry;
    if (CPortDetailsEx* pEntry = FindLocked(FirstWord(name)))
        return pEntry;
    CPortDetailsEx* pEntry = FindLocked(LowerCase(name));
    // Another spelling that led to an entry becomes a key of its own, found at once next time.
    if (pEntry && !name.empty())
        m_index.emplace(std::string(name), pEntry);
    return pEntry;
}

CPortDetailsEx* CPortList::Lookup(std::string_view name) const
{
    // Needed even for a const lookup, since LookupLocked may add a key to the index.
    std::lock_guard lock(m_lock);
    return LookupLocked(name);
}

bool CPortList::Contains(std::string_view name) const
{
    return Lookup(name) != nullptr;
}

bool CPortList::IsPresent(std::string_view name) const
{
    const CPortDetailsEx* pEntry = Lookup(name);
    return pEntry && pEntry->m_bPresent;
}

bool CPortList::SetPresent(std::string_view name, bool bPresent)
{
    CPortDetailsEx* pEntry = Lookup(name);
    if (!pEntry)
        return false;
    // The entry and its names stay when the port goes; the next Add of the same display name sets
    // the mark again.
    pEntry->m_bPresent = bPresent;
    return true;
}

std::string CPortList::DisplayNameOf(std::string_view name) const
{
    const CPortDetailsEx* pEntry = Lookup(name);
    return pEntry ? pEntry->m_displayName : std::string(name);
}

std::string CPortList::LinkOf(std::string_view name) const
{
    const CPortDetailsEx* pEntry = Lookup(name);
    return pEntry ? pEntry->m_devicePath : std::string(name);
}

std::string CPortList::PortNameOf(std::string_view name) const
{
    const CPortDetailsEx* pEntry = Lookup(name);
    if (!pEntry)
        return std::string(FirstWord(name));
    if (!pEntry->m_portName.empty())
        return pEntry->m_portName;
    // Entries made by AddHidDevices get no port name and end here.
    return std::string(FirstWord(pEntry->m_displayName));
}

std::string CPortList::OpenPathOf(std::string_view name) const
{
    const CPortDetailsEx* pEntry = Lookup(name);
    const std::string link = pEntry ? pEntry->m_devicePath : std::string(name);
    // Tested on the link rather than the entry, so that the loopback's device path also works
    // before the first Refresh has listed it.
    if (link == kLoopbackDevicePath)
        return m_pLoopback->SlavePath();
    // The bulk port's opener takes the interface's identity itself.
    if (pEntry && (pEntry->m_kind & PK_BULK) != 0)
        return link;
    return m_source.ResolveNode(link);
}

bool CPortList::IsCom(std::string_view name) const
{
    const CPortDetailsEx* pEntry = Lookup(name);
    return pEntry && (pEntry->m_kind & PK_COM) != 0;
}

bool CPortList::IsHid(std::string_view name) const
{
    const CPortDetailsEx* pEntry = Lookup(name);
    return pEntry && (pEntry->m_kind & PK_HID) != 0;
}

bool CPortList::IsBulk(std::string_view name) const
{
    const CPortDetailsEx* pEntry = Lookup(name);
    return pEntry && (pEntry->m_kind & PK_BULK) != 0;
}

bool CPortList::HasLineSettings(std::string_view name) const
{
    const CPortDetailsEx* pEntry = Lookup(name);
    return !pEntry || (pEntry->m_kind & PK_NO_LINE_SETTINGS) == 0;
}

bool CPortList::GetHidInfo(std::string_view name, CHidInfo** ppInfo) const
{
    const CPortDetailsEx* pEntry = Lookup(name);
    CHidInfo* pInfo = pEntry ? pEntry->m_pInfo.get() : nullptr;
    // On failure *ppInfo is left alone. On success it points to the description the entry goes on
    // owning.
    if (!pInfo)
        return false;
    *ppInfo = pInfo;
    return true;
}

bool CPortList::SameEntry(std::string_view name1, std::string_view name2) const
{
    return Lookup(name1) == Lookup(name2);
}

void CPortList::FillComboBox(std::vector<std::string>& box, bool bReset, std::uint32_t kindMask,
                             const CStringHistory& hidePorts) const
{
    if (bReset)
        box.clear();
    std::lock_guard lock(m_lock);
    // Goes through m_entries and not the index, which has several keys for one entry and no order.
    // A kindMask of 0 shares no bit and adds nothing.
    for (const std::unique_ptr<CPortDetailsEx>& pEntry : m_entries)
        if (pEntry->m_bPresent && (pEntry->m_kind & kindMask) != 0 &&
            !IsHiddenPort(pEntry->m_displayName, hidePorts))
            box.push_back(pEntry->m_displayName);
}

CPortList& ThePortList()
{
    // Both are made on the first call, which the language keeps to one thread. The source comes
    // first so that it is destroyed after the list that refers to it.
    static CUdevDeviceSource source;
    static CPortList list(source);
    return list;
}
