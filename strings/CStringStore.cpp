// A string group, its settings entries and its block in string files.
#include "strings/CStringStore.h"

#include "strings/CStringFileWriter.h"
#include "util/NumberedText.h"

#include <algorithm>

// Holds numbered strings with their labels, a port name and an identifier, and moves them between
// memory, a settings section and a block of a string file. The constructor gives both lists the
// same size, at least 1, so entry 0 exists even for a count of 0 or less. The lists are sized from
// m_count, which therefore has to be declared before them. Entry 0 stands apart: IsEmpty skips it,
// and loading moves an old title from string 0 to label 0.
CStringStore::CStringStore(int count)
    : m_count(std::max(count, 1)), m_strings(static_cast<std::size_t>(m_count)),
      m_labels(static_cast<std::size_t>(m_count))
{}

std::string CStringStore::GetString(int index) const
{
    return IsValidIndex(index) ? m_strings[static_cast<std::size_t>(index)] : std::string();
}

bool CStringStore::SetString(int index, std::string_view text)
{
    if (!IsValidIndex(index))
        return false;
    m_strings[static_cast<std::size_t>(index)] = text;
    return true;
}

std::string CStringStore::GetLabel(int index) const
{
    return IsValidIndex(index) ? m_labels[static_cast<std::size_t>(index)] : std::string();
}

bool CStringStore::SetLabel(int index, std::string_view text)
{
    if (!IsValidIndex(index))
        return false;
    m_labels[static_cast<std::size_t>(index)] = text;
    return true;
}

bool CStringStore::ParseGuid(std::string_view text)
{
    // A text that does not parse leaves both the identifier and its text form as they were, so the
    // two stay in step.
    if (!m_guid.Parse(text))
        return false;
    m_guidText = m_guid.ToText();
    return true;
}

void CStringStore::EnsureGuid()
{
    if (m_guid.IsNull())
        RenewGuid();
}

void CStringStore::RenewGuid()
{
    m_guid = CGuid::Create();
    m_guidText = m_guid.ToText();
}

bool CStringStore::IsEmpty() const
{
    // Starting at entry 1 is valid because the lists hold at least one entry; a group of just one
    // counts as empty. The port name and entry 0 have no say.
    const auto empty = [](const std::string& text) { return text.empty(); };
    return std::all_of(m_strings.begin() + 1, m_strings.end(), empty) &&
           std::all_of(m_labels.begin() + 1, m_labels.end(), empty);
}

bool CStringStore::SaveToRegistry(std::string_view section, CSettingsStore& store) const
{
    // A group that is not to be stored removes its section, so that entries of an earlier save do
    // not come back at the next load.
    if (!IsStored())
        return store.DeleteSection(section);
    bool ok = true;
    for (std::size_t i = 0; i < m_strings.size(); ++i) {
        const int number = static_cast<int>(i);
        // The write stands left of && so that it runs even after a failure; with ok first, one
        // failed entry would skip all later ones.
        ok = store.WriteString(section, NumberedText("S%03i", number), m_strings[i]) && ok;
        ok = store.WriteString(section, NumberedText("L%03i", number), m_labels[i]) && ok;
    }
    ok = store.WriteString(section, "PortName", m_portName) && ok;
    return store.WriteString(section, "PageGuid", GetGuidText()) && ok;
}

void CStringStore::LoadFromRegistry(std::string_view section, const CSettingsStore& store)
{
    for (int i = 0; i < m_count; ++i) {
        std::string& text = m_strings[static_cast<std::size_t>(i)];
        const std::string stored = store.GetString(section, NumberedText("S%03i", i));
        // String 0 keeps its present text when nothing is stored for it, while the others are
        // overwritten even with an empty text. A kept text can then become the title below.
        if (i != 0 || !stored.empty())
            text = stored;
        m_labels[static_cast<std::size_t>(i)] = store.GetString(section, NumberedText("L%03i", i));
    }
    m_portName = store.GetString(section, "PortName");
    // Older versions kept the title in S000.
    if (m_labels[0].empty()) {
        m_labels[0] = std::move(m_strings[0]);
        // A moved-from string has no guaranteed content, so it is emptied explicitly.
        m_strings[0].clear();
    }
    // A PageGuid that does not parse leaves the present identifier, and EnsureGuid makes a new one
    // only if that is null.
    ParseGuid(store.GetString(section, "PageGuid"));
    EnsureGuid();
}

void CStringStore::WriteToFile(CStringFileWriter& file, std::string_view prefix) const
{
    const std::string key(prefix);
    file.WriteBlockStart();
    file.WriteLine(key + "Title   =\t" + GetTitle());
    file.WriteLine(key + "Guid    =\t" + GetGuidText());
    file.WriteLine({});
    file.WriteLine(key + "Port    =\t" + m_portName);
    file.WriteLine({});
    // The second test stops a group with fewer entries than the user range before its lists end.
    for (int i = kFirstUserString; i <= kLastUserString && i < m_count; ++i) {
        const std::string number = NumberedText("%02i", i);
        file.WriteLine(key + "String" + number + "=\t" + m_strings[static_cast<std::size_t>(i)]);
        file.WriteLine(key + "Label " + number + "=\t" + m_labels[static_cast<std::size_t>(i)]);
    }
}
