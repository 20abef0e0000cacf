/*
 * Gives one application access to a machine-wide settings file, with its values below a base
 * section. Each read, write and delete builds its full section path through OpenSection, which
 * asks the virtual OpenBaseKey, so a derived class moves the whole access by overriding that one
 * method. The store does the file work; Commit tells how the writes ended.
 */
#include "portlib/CHKLM.h"

#include "platform/settings/SettingsPaths.h"

// The members are initialised in the order of their declaration, so m_store must stay below
// m_keyName. It reads the member because the parameter has been moved from by then.
CHKLM::CHKLM(std::string keyName, std::string appName, EWrites writes)
    : m_keyName(std::move(keyName)), m_appName(std::move(appName)), m_writes(writes),
      m_store(MachineSettingsPath(m_keyName), writes == EWrites::Batched
                                                  ? CSettingsStore::EWriteMode::Buffered
                                                  : CSettingsStore::EWriteMode::Immediate)
{}

std::string CHKLM::OpenBaseKey() const
{
    return m_appName;
}

std::string CHKLM::OpenSection(std::string_view section) const
{
    // With application "Term", section "Ports" becomes "Term\Ports"; an empty section gives the
    // base section itself.
    std::string path = OpenBaseKey();
    if (!section.empty())
        path.append("\\").append(section);
    return path;
}

int CHKLM::GetInt(std::string_view section, std::string_view value, int defaultValue) const
{
    return m_store.GetInt(OpenSection(section), value, defaultValue);
}

std::string CHKLM::GetString(std::string_view section, std::string_view value) const
{
    return m_store.GetString(OpenSection(section), value);
}

std::vector<std::string> CHKLM::GetStringList(std::string_view section,
                                              std::string_view value) const
{
    return m_store.GetStringList(OpenSection(section), value);
}

std::vector<std::string> CHKLM::ListValues(std::string_view section) const
{
    std::vector<std::string> names;
    m_store.ListEntries(OpenSection(section), names);
    return names;
}

bool CHKLM::WriteInt(std::string_view section, std::string_view value, int number)
{
    return m_store.WriteInt(OpenSection(section), value, number);
}

bool CHKLM::WriteString(std::string_view section, std::string_view value, std::string_view text)
{
    return m_store.WriteString(OpenSection(section), value, text);
}

bool CHKLM::WriteStringList(std::string_view section, std::string_view value,
                            const std::vector<std::string>& texts)
{
    return m_store.WriteStringList(OpenSection(section), value, texts);
}

bool CHKLM::DeleteValue(std::string_view section, std::string_view value)
{
    return m_store.DeleteEntry(OpenSection(section), value);
}

bool CHKLM::DeleteSection(std::string_view section)
{
    // An empty section aims at the base section, not at nothing.
    return m_store.DeleteSection(OpenSection(section));
}

CMachineSaveResult CHKLM::Commit()
{
    CMachineSaveResult result;
    // Flush must run before the error number is read below. Immediate writes leave nothing to
    // flush, so the store's error number alone decides.
    result.bSaved = m_writes == EWrites::Batched ? m_store.Flush() : m_store.GetErrorNumber() == 0;
    result.errorNumber = m_store.GetErrorNumber();
    result.filePath = m_store.FilePath();
    return result;
}
