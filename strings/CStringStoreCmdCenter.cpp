// Command center entries, their settings entries and their block in string files.
#include "strings/CStringStoreCmdCenter.h"

#include "strings/CStringFileWriter.h"
#include "strings/StringFileFormat.h"
#include "strings/StringFileLine.h"
#include "util/NumberedText.h"

#include <algorithm>
#include <array>

// Keeps a fixed number of text entries and carries them between callers, a settings section and
// string files. The text getters and setters go through EntryAt, so an index outside the vector
// reads as empty text and a write to it is dropped. File lines reach the same setters through
// ParseFileLine and get the same check. ReadFile changes the entries in place, while
// ReadChosenFile fills a temporary object and copies its entries over once a backup is written.
// The file methods leave their message in m_fileError. A negative count gives no entries.
CStringStoreCmdCenter::CStringStoreCmdCenter(int count)
    : m_entries(static_cast<std::size_t>(std::max(count, 0)))
{
    m_history.SetStoreLimit(kHistoryLimit);
}

// The index is tested as an int, before the cast would turn -1 into a huge number. With 11
// entries, 10 gives the last one and 11 gives nullptr. The pointer leads into the vector, so don't
// keep it across Assign.
const CStringStoreCmdCenter::CEntry* CStringStoreCmdCenter::EntryAt(int index) const
{
    return index >= 0 && index < GetCount() ? &m_entries[static_cast<std::size_t>(index)] : nullptr;
}

CStringStoreCmdCenter::CEntry* CStringStoreCmdCenter::EntryAt(int index)
{
    return index >= 0 && index < GetCount() ? &m_entries[static_cast<std::size_t>(index)] : nullptr;
}

std::string CStringStoreCmdCenter::GetCommand(int index) const
{
    const CEntry* entry = EntryAt(index);
    return entry ? entry->command : std::string();
}

std::string CStringStoreCmdCenter::GetPrefix(int index) const
{
    const CEntry* entry = EntryAt(index);
    return entry ? entry->prefix : std::string();
}

std::string CStringStoreCmdCenter::GetPostfix(int index) const
{
    const CEntry* entry = EntryAt(index);
    return entry ? entry->postfix : std::string();
}

std::string CStringStoreCmdCenter::GetLabel(int index) const
{
    const CEntry* entry = EntryAt(index);
    if (!entry)
        return {};
    return entry->label.empty() ? std::string(kEmptyLabel) : entry->label;
}

void CStringStoreCmdCenter::SetCommand(int index, std::string_view text)
{
    if (CEntry* entry = EntryAt(index))
        entry->command = text;
}

void CStringStoreCmdCenter::SetLabel(int index, std::string_view text)
{
    if (CEntry* entry = EntryAt(index))
        entry->label = text;
}

void CStringStoreCmdCenter::SetPrefix(int index, std::string_view text)
{
    if (CEntry* entry = EntryAt(index))
        entry->prefix = text;
}

void CStringStoreCmdCenter::SetPostfix(int index, std::string_view text)
{
    if (CEntry* entry = EntryAt(index))
        entry->postfix = text;
}

std::string CStringStoreCmdCenter::Compose(int index) const
{
    const CEntry* entry = EntryAt(index);
    if (!entry)
        return {};
    // With prefix "<", postfix ">" and history text "abc", a command "x" gives "<x>" and an empty
    // command gives "<abc>".
    return entry->prefix + (entry->command.empty() ? m_history.GetCurrent() : entry->command) +
           entry->postfix;
}

void CStringStoreCmdCenter::Clear()
{
    // Overwriting keeps the number of entries; clearing the vector would put every index out of
    // range.
    std::fill(m_entries.begin(), m_entries.end(), CEntry{});
}

void CStringStoreCmdCenter::Assign(const CStringStoreCmdCenter& other)
{
    m_entries = other.m_entries;
}

bool CStringStoreCmdCenter::SaveToRegistry(std::string_view section, CSettingsStore& store) const
{
    bool ok = store.WriteString(section, "StringFilename", m_fileName);
    for (int i = 0; i < GetCount(); ++i) {
        const CEntry& entry = m_entries[static_cast<std::size_t>(i)];
        // The write stands before "&& ok" so that it still runs after an earlier failure; one
        // failed entry doesn't keep the rest from being stored.
        ok = store.WriteString(section, NumberedText("S%03i", i), entry.command) && ok;
        ok = store.WriteString(section, NumberedText("L%03i", i), entry.label) && ok;
        ok = store.WriteString(section, NumberedText("P%03i", i), entry.prefix) && ok;
        ok = store.WriteString(section, NumberedText("X%03i", i), entry.postfix) && ok;
    }
    return m_history.Store(section, store) && ok;
}

void CStringStoreCmdCenter::LoadFromRegistry(std::string_view section, const CSettingsStore& store)
{
    m_fileName = store.GetString(section, "StringFilename");
    for (int i = 0; i < GetCount(); ++i) {
        CEntry& entry = m_entries[static_cast<std::size_t>(i)];
        const std::string command = store.GetString(section, NumberedText("S%03i", i));
        // Entry 0 keeps its present command when the stored one is empty. The other entries take
        // the empty text, and entry 0's label, prefix and postfix are replaced like theirs.
        if (i != 0 || !command.empty())
            entry.command = command;
        entry.label = store.GetString(section, NumberedText("L%03i", i));
        entry.prefix = store.GetString(section, NumberedText("P%03i", i));
        entry.postfix = store.GetString(section, NumberedText("X%03i", i));
    }
    m_history.Load(section, store);
}

void CStringStoreCmdCenter::WriteToFile(CStringFileWriter& file) const
{
    file.WriteBlockStart();
    for (int i = 0; i < GetCount(); ++i) {
        const CEntry& entry = m_entries[static_cast<std::size_t>(i)];
        // The four names are padded to 14 characters, so the numbers line up. Entry 3 with command
        // "abc" gives "CmdCntrString 03=", a tab and "abc".
        file.WriteLine(NumberedText("CmdCntrString %02i=\t", i) + entry.command);
        file.WriteLine(NumberedText("CmdCntrLabel  %02i=\t", i) + GetLabel(i));
        file.WriteLine(NumberedText("CmdCntrPreFix %02i=\t", i) + entry.prefix);
        file.WriteLine(NumberedText("CmdCntrPostFix%02i=\t", i) + entry.postfix);
    }
}

bool CStringStoreCmdCenter::WriteFile(const std::string& path)
{
    CStringFileWriter writer;
    const bool ok = writer.Write(path, [this](CStringFileWriter& file) { WriteToFile(file); });
    // Copied after a success too, so the message of an earlier failure doesn't linger.
    m_fileError = writer.ErrorText();
    return ok;
}

bool CStringStoreCmdCenter::ReadFile(const std::string& path)
{
    // A file that is not a string file adds nothing; only replacing must not go on with it.
    const CStringFileReader::EResult result = ReadLines(path);
    if (result == CStringFileReader::EResult::NoHeader)
        m_fileError.clear();
    return result == CStringFileReader::EResult::Read ||
           result == CStringFileReader::EResult::NoHeader;
}

CStringFileReader::EResult CStringStoreCmdCenter::ReadLines(const std::string& path)
{
    CStringFileReader reader;
    const auto result =
        reader.Read(path, [this](std::string_view line) { return ParseFileLine(line); });
    m_fileError = reader.ErrorText();
    return result;
}

bool CStringStoreCmdCenter::WriteChosenFile(const std::string& path)
{
    m_fileName = path;
    return WriteFile(path);
}

bool CStringStoreCmdCenter::ReadChosenFile(const std::string& path)
{
    // Set before the read, so the name stays even when the read or the backup fails.
    m_fileName = path;
    // Read before the backup is written, so that choosing the backup file itself reads what
    // it held, not the entries about to be replaced.
    CStringStoreCmdCenter read(GetCount());
    const CStringFileReader::EResult result = read.ReadLines(path);
    // Other failures go on: what was read up to that point replaces the entries, and the last line
    // then returns false.
    if (result == CStringFileReader::EResult::NotOpened ||
        result == CStringFileReader::EResult::NoHeader) {
        m_fileError = read.m_fileError;
        return false;
    }
    if (!WriteFile(BackupPathBeside(path, kBackupFileName)))
        return false;
    // The temporary object started empty, so entries the file doesn't name end up empty here,
    // whereas ReadFile leaves them alone.
    Assign(read);
    // Writing the backup has overwritten m_fileError, so the message of the chosen file is put
    // back.
    m_fileError = read.m_fileError;
    return result == CStringFileReader::EResult::Read;
}

// Entry numbers outside the entries are ignored, as are lines of string groups.
bool CStringStoreCmdCenter::ParseFileLine(std::string_view line)
{
    std::string_view value;
    std::string lowered;
    if (!SplitStringFileLine(line, value, lowered))
        return true;
    std::array<int, 1> number{};
    // The pattern is matched against the lowered copy, while the stored text comes from value.
    // "cmdcntrstring 03=" sets command 3.
    if (MatchStringFilePattern(lowered, "cmdcntrstring %d =", number))
        SetCommand(number[0], value);
    else if (MatchStringFilePattern(lowered, "cmdcntrlabel %d =", number))
        SetLabel(number[0], value);
    else if (MatchStringFilePattern(lowered, "cmdcntrprefix %d =", number))
        SetPrefix(number[0], value);
    else if (MatchStringFilePattern(lowered, "cmdcntrpostfix %d =", number))
        SetPostfix(number[0], value);
    return true;
}
