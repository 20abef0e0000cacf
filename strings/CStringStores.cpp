// The set of string groups: selection, normalisation, settings layout and string files.
#include "strings/CStringStores.h"

#include "strings/CStringFileWriter.h"
#include "strings/StringFileFormat.h"
#include "strings/StringFileLine.h"
#include "util/NumberedText.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <set>
#include <unordered_set>

namespace {

// The older layout numbers sections in two digits; a damaged "Size" reads no further.
constexpr int kDefaultOlderSections = 10;
// A "Size" of 5000 is cut to 999 at both load and save.
constexpr int kMaxOlderSections = 999;

std::string GroupsSection(std::string_view section)
{
    return std::string(section) + "\\Strings";
}

// Two digits are the least width, not a limit: section "Term" gives "Term01" for 1 and "Term120"
// for 120.
std::string OlderSection(std::string_view section, int number)
{
    return std::string(section) + NumberedText("%02i", number);
}

} // namespace

// The group must not be null. Its identifier isn't compared with the others here; Normalize
// settles duplicates.
void CStringStores::Add(std::unique_ptr<CStringStore> group)
{
    group->EnsureGuid();
    m_groups.push_back(std::move(group));
}

CStringStore& CStringStores::AddNew()
{
    Add(std::make_unique<CStringStore>());
    // The reference is to the group itself, not to its place in the vector, and Normalize neither
    // removes nor moves groups, so it can be returned afterwards.
    CStringStore& group = *m_groups.back();
    Normalize();
    return group;
}

void CStringStores::Delete(std::string_view guid)
{
    const int index = IndexOf(guid);
    // IndexOf gives GetCount() for an unknown identifier, and erasing at that position would be
    // undefined.
    if (index < GetCount())
        m_groups.erase(m_groups.begin() + index);
}

void CStringStores::RemoveAll()
{
    m_groups.clear();
}

CStringStore* CStringStores::Find(std::string_view guid)
{
    const int index = IndexOf(guid);
    return index < GetCount() ? m_groups[static_cast<std::size_t>(index)].get() : nullptr;
}

const CStringStore* CStringStores::Find(std::string_view guid) const
{
    const int index = IndexOf(guid);
    return index < GetCount() ? m_groups[static_cast<std::size_t>(index)].get() : nullptr;
}

int CStringStores::IndexOf(std::string_view guid) const
{
    const auto found = std::find_if(m_groups.begin(), m_groups.end(), [guid](const auto& group) {
        return group->GetGuidText() == guid;
    });
    // When nothing is found, the distance from begin to end is the size, which is how "none" comes
    // out as GetCount().
    return static_cast<int>(found - m_groups.begin());
}

bool CStringStores::Select(std::string_view guid)
{
    if (!Find(guid))
        return false;
    m_current = guid;
    return true;
}

void CStringStores::SelectNext()
{
    const int index = IndexOfCurrent();
    if (index == GetCount())
        return;
    // With three groups, index 2 goes to 0. A single group selects itself again.
    Select(GetAt(index + 1 < GetCount() ? index + 1 : 0).GetGuidText());
}

void CStringStores::SelectPrevious()
{
    const auto found = std::find_if(m_groups.rbegin(), m_groups.rend(), [this](const auto& group) {
        return group->GetGuidText() == m_current;
    });
    if (found == m_groups.rend())
        return;
    // Turns the reverse position into a forward index: the last of three groups is found at
    // distance 3 from rend, giving 2. Index 0 then wraps round to the last group.
    const int index = static_cast<int>(m_groups.rend() - found) - 1;
    Select(GetAt(index > 0 ? index - 1 : GetCount() - 1).GetGuidText());
}

void CStringStores::SelectByPort(std::string_view portName, const CPortNameSource& names)
{
    const std::string key = names.PortNameOf(portName);
    for (const auto& group : m_groups) {
        const std::string port = group->GetPort();
        // Both names are translated by the same source before they are compared. Groups without a
        // port are skipped first, so they can't match even when the key is empty.
        if (!port.empty() && names.PortNameOf(port) == key) {
            m_current = group->GetGuidText();
            return;
        }
    }
}

std::string CStringStores::GetCurrentTitle() const
{
    const CStringStore* group = GetCurrent();
    return group ? group->GetTitle() : std::string();
}

std::string CStringStores::GetCurrentString(int index) const
{
    const CStringStore* group = GetCurrent();
    return group ? group->GetString(index) : std::string();
}

std::string CStringStores::GetCurrentLabel(int index) const
{
    const CStringStore* group = GetCurrent();
    return group ? group->GetLabel(index) : std::string();
}

std::string CStringStores::GetTitleOf(std::string_view guid) const
{
    const CStringStore* group = Find(guid);
    return group ? group->GetTitle() : std::string();
}

void CStringStores::SetCurrentTitle(std::string_view title)
{
    if (CStringStore* group = GetCurrent())
        group->SetTitle(title);
}

bool CStringStores::SetCurrentString(int index, std::string_view text)
{
    CStringStore* group = GetCurrent();
    // Having no current group counts as success, so false means that the index was refused.
    return !group || group->SetString(index, text);
}

bool CStringStores::SetCurrentLabel(int index, std::string_view text)
{
    CStringStore* group = GetCurrent();
    return !group || group->SetLabel(index, text);
}

void CStringStores::SetCurrentPort(std::string_view portName)
{
    if (CStringStore* group = GetCurrent())
        group->SetPort(portName);
}

void CStringStores::Normalize()
{
    if (m_groups.empty()) {
        auto group = std::make_unique<CStringStore>();
        group->SetTitle("001");
        Add(std::move(group));
    }
    std::unordered_set<std::string> seen;
    // Counts titled groups too: for the titles "A", "" and "", the second becomes "002" and the
    // third "003". Titles may repeat; only identifiers are made unique.
    int position = 1;
    for (const auto& group : m_groups) {
        if (group->GetTitle().empty())
            group->SetTitle(NumberedText("%03i", position));
        ++position;
        // Must come before the check for duplicates, which needs a text to compare.
        group->EnsureGuid();
        // A copy keeps the identifier of the group that came first in the list.
        if (!seen.insert(group->GetGuidText()).second)
            group->RenewGuid();
    }
    // Done last, because the loop may have drawn the first group's identifier. A text that names
    // no group isn't empty and is left as it is.
    if (m_current.empty())
        m_current = m_groups.front()->GetGuidText();
}

void CStringStores::Assign(const CStringStores& other)
{
    // Without this test, assigning the set to itself would remove the groups before they were
    // copied.
    if (&other != this) {
        RemoveAll();
        for (const auto& group : other.m_groups)
            m_groups.push_back(std::make_unique<CStringStore>(*group));
        m_current = other.m_current;
    }
    Normalize();
}

void CStringStores::AppendNonEmpty(const CStringStores& other)
{
    // Copied first: other may be this very set.
    std::vector<std::unique_ptr<CStringStore>> copies;
    for (const auto& group : other.m_groups) {
        // IsEmpty ignores title and port, so a group with only those isn't copied.
        if (!group->IsEmpty())
            copies.push_back(std::make_unique<CStringStore>(*group));
    }
    for (auto& copy : copies)
        Add(std::move(copy));
    // The copies still carry their old identifiers here. Normalize renews the later of two equal
    // ones, so the groups already present keep theirs.
    Normalize();
}

bool CStringStores::SaveToRegistry(std::string_view section, CSettingsStore& store) const
{
    bool ok = store.WriteString(section, "StringFilename", m_stringFileName);
    // A current group that leaves no section is not named: the next load makes the first
    // group current instead of none.
    const CStringStore* current = GetCurrent();
    ok = store.WriteString(section, "CurrentGroup",
                           current && !current->IsStored() ? std::string() : m_current) &&
         ok;

    const std::string groupsSection = GroupsSection(section);
    std::vector<std::string> listed;
    store.ListSubSections(groupsSection, listed);
    // Starts as every group section now in the settings. Names written below are taken out and the
    // rest deleted: with 001 to 005 stored and three groups in the set, 004 and 005 go.
    std::set<std::string> stale(std::make_move_iterator(listed.begin()),
                                std::make_move_iterator(listed.end()));
    int position = 1;
    for (const auto& group : m_groups) {
        // The name follows the position, so a group that stores nothing still uses up its number
        // and leaves a gap.
        const std::string name = NumberedText("%03i", position++);
        ok = group->SaveToRegistry(groupsSection + "\\" + name, store) && ok;
        stale.erase(name);
    }
    for (const std::string& name : stale)
        ok = store.DeleteSection(groupsSection + "\\" + name) && ok;

    // Every older section that a load would read again is deleted, also beyond the usual ten.
    const int olderSections = std::clamp(store.GetInt(section, "Size", kDefaultOlderSections),
                                         kDefaultOlderSections, kMaxOlderSections);
    // Starts at 0, though loading starts at 1, and covers at least 0 to 10 even when "Size" is
    // smaller.
    for (int i = 0; i <= olderSections; ++i) {
        const std::string older = OlderSection(section, i);
        if (store.SectionExists(older))
            ok = store.DeleteSection(older) && ok;
    }
    return ok;
}

void CStringStores::LoadFromRegistry(std::string_view section, const CSettingsStore& store)
{
    // A missing "Size" reads ten sections, and a negative one reads none.
    const int olderSections =
        std::clamp(store.GetInt(section, "Size", kDefaultOlderSections), 0, kMaxOlderSections);
    for (int i = 1; i <= olderSections; ++i) {
        const std::string older = OlderSection(section, i);
        if (!store.SectionExists(older))
            continue;
        auto group = std::make_unique<CStringStore>();
        group->LoadFromRegistry(older, store);
        if (group->GetTitle().empty())
            group->SetTitle(older);
        // Groups are appended to what the set already holds, those of the older layout ahead of
        // those under Strings.
        Add(std::move(group));
    }

    m_stringFileName = store.GetString(section, "StringFilename");
    // Must be set before Normalize, which makes the first group current when this text is empty.
    m_current = store.GetString(section, "CurrentGroup");

    const std::string groupsSection = GroupsSection(section);
    std::vector<std::string> names;
    store.ListSubSections(groupsSection, names);
    for (const std::string& name : names) {
        auto group = std::make_unique<CStringStore>();
        group->LoadFromRegistry(groupsSection + "\\" + name, store);
        if (group->GetTitle().empty())
            group->SetTitle(name);
        Add(std::move(group));
    }
    Normalize();
}

bool CStringStores::WriteFile(const std::string& path, EWriteMode mode)
{
    CStringFileWriter writer;
    const bool ok = writer.Write(path, [this, mode](CStringFileWriter& file) {
        if (mode == EWriteMode::AllGroups) {
            int number = 1;
            for (const auto& group : m_groups)
                group->WriteToFile(file, NumberedText("Group%02i", number++));
        } else if (const CStringStore* group = GetCurrent()) {
            // The number counts groups within the file, so a single group is 01 whatever its
            // position in the set.
            group->WriteToFile(file, "Group01");
        }
    });
    m_fileError = writer.ErrorText();
    return ok;
}

bool CStringStores::ReadFile(const std::string& path)
{
    // A file that is not a string file adds nothing; only replacing must not go on with it.
    const CStringFileReader::EResult result = ReadLines(path);
    if (result == CStringFileReader::EResult::NoHeader)
        m_fileError.clear();
    return result == CStringFileReader::EResult::Read ||
           result == CStringFileReader::EResult::NoHeader;
}

CStringFileReader::EResult CStringStores::ReadLines(const std::string& path)
{
    CStringFileReader reader;
    CFileRead read;
    // Collected before the first line is parsed, so that AdoptGuid can turn down identifiers
    // already in use.
    for (const auto& group : m_groups)
        read.guids.insert(group->GetGuidText());
    const auto result = reader.Read(
        path, [this, &read](std::string_view line) { return ParseFileLine(line, read); });
    // The identifier is fetched after the whole read, since a later line may have changed it. This
    // also happens when the read failed partway.
    if (read.current)
        m_current = read.current->GetGuidText();
    m_fileError = reader.ErrorText();
    return result;
}

bool CStringStores::WriteChosenFile(const std::string& path, EWriteMode mode)
{
    m_stringFileName = path;
    return WriteFile(path, mode);
}

bool CStringStores::ReadChosenFile(const std::string& path, EReadMode mode)
{
    m_stringFileName = path;
    if (mode == EReadMode::Import) {
        const bool ok = ReadFile(path);
        Normalize();
        return ok;
    }
    // Read before the backup is written, so that choosing the backup file itself reads what
    // it held, not the groups about to be replaced.
    CStringStores read;
    // The temporary set is empty, so the file's groups can keep identifiers that the present
    // groups also carry.
    const CStringFileReader::EResult result = read.ReadLines(path);
    // After other failures, the groups read so far still replace the present ones, and the result
    // is false.
    if (result == CStringFileReader::EResult::NotOpened ||
        result == CStringFileReader::EResult::NoHeader) {
        m_fileError = read.m_fileError;
        return false;
    }
    if (!WriteFile(BackupPathBeside(path, kBackupFileName), EWriteMode::AllGroups))
        return false;
    RemoveAll();
    m_groups = std::move(read.m_groups);
    // Taken along with the groups, because the old text would name a group that has just been
    // removed.
    m_current = std::move(read.m_current);
    m_fileError = read.m_fileError;
    // A file without group lines leaves the set empty at this point; Normalize then adds group
    // "001".
    Normalize();
    return result == CStringFileReader::EResult::Read;
}

bool CStringStores::ParseFileLine(std::string_view line, CFileRead& read)
{
    std::string_view value;
    std::string lowered;
    if (!SplitStringFileLine(line, value, lowered))
        return true;
    std::array<int, 2> numbers{};
    // The two longer patterns are tried before the bare "group %d". SetString's result is passed
    // on, so string 25 of a 25-entry group makes the line fail.
    if (MatchStringFilePattern(lowered, "group %d string %d =", numbers))
        return SelectFileGroup(numbers[0], read).SetString(numbers[1], value);
    if (MatchStringFilePattern(lowered, "group %d label %d =", numbers))
        return SelectFileGroup(numbers[0], read).SetLabel(numbers[1], value);
    if (!MatchStringFilePattern(lowered, "group %d", std::span(numbers).first(1)))
        return true;
    // SelectFileGroup is called inside the branches, so a line with none of these words adds no
    // group.
    if (ContainsAfterFirst(lowered, "title"))
        SelectFileGroup(numbers[0], read).SetTitle(value);
    else if (ContainsAfterFirst(lowered, "port"))
        SelectFileGroup(numbers[0], read).SetPort(value);
    else if (ContainsAfterFirst(lowered, "guid"))
        AdoptGuid(value, SelectFileGroup(numbers[0], read), read);
    return true;
}

CStringStore& CStringStores::SelectFileGroup(int fileGroup, CFileRead& read)
{
    // The file's number is a key, not a position: a file that starts with group 7 adds one group,
    // not seven. The reference lets the new pointer be stored in the map below.
    CStringStore*& group = read.groups[fileGroup];
    if (!group) {
        Add(std::make_unique<CStringStore>());
        // The pointer stays good while m_groups grows, because the vector holds owners and not the
        // groups themselves.
        group = m_groups.back().get();
        read.guids.insert(group->GetGuidText());
    }
    read.current = group;
    return *group;
}

// A file's identifier is taken over only when no group carries it yet, so that importing a
// file into the set it came from adds groups instead of doubling identifiers.
void CStringStores::AdoptGuid(std::string_view value, CStringStore& group, CFileRead& read)
{
    CGuid parsed;
    parsed.Parse(value);
    // Compared in the form ToText gives, which is also how the set was filled, not as spelled in
    // the file.
    if (read.guids.contains(parsed.ToText()))
        return;
    // The identifier given up was the group's alone: a new one, or one adopted as free.
    const std::string previous = group.GetGuidText();
    if (group.ParseGuid(value)) {
        // The old identifier becomes free again, so a later group of the same file may take it.
        read.guids.erase(previous);
        read.guids.insert(group.GetGuidText());
    }
}
