#pragma once
// One group of prepared strings: a title, strings 2 to 24 with their labels, the port the
// group belongs to and the identifier that names the group.
//
// Entry 0 of the labels is the title; string 0 is where older settings kept it. String 1 is
// stored in the settings like the others but reached by no command.

#include "platform/settings/CSettingsStore.h"
#include "platform/settings/SettingsPaths.h"
#include "strings/CGuid.h"

#include <string>
#include <string_view>
#include <vector>

class CStringFileWriter;

class CStringStore {
public:
    // Every group of the program has this many entries.
    static constexpr int kDefaultCount = 25;
    static constexpr int kFirstUserString = 2;
    static constexpr int kLastUserString = 24;

    explicit CStringStore(int count = kDefaultCount);

    int GetCount() const { return m_count; }
    bool IsValidIndex(int index) const { return index >= 0 && index < m_count; }

    // Outside 0 to count-1 the getters give an empty text and the setters change nothing and
    // return false.
    std::string GetString(int index) const;
    bool SetString(int index, std::string_view text);
    std::string GetLabel(int index) const;
    bool SetLabel(int index, std::string_view text);

    std::string GetTitle() const { return m_labels[0]; }
    void SetTitle(std::string_view title) { m_labels[0] = title; }
    std::string GetPort() const { return m_portName; }
    void SetPort(std::string_view portName) { m_portName = portName; }

    const std::string& GetGuidText() const { return m_guidText; }
    // True when the text parsed and replaced the identifier.
    bool ParseGuid(std::string_view text);
    // Draws a new identifier when the group has none.
    void EnsureGuid();
    void RenewGuid();

    // Strings and labels 1 to count-1 all empty; the title and the port do not count.
    bool IsEmpty() const;
    // An empty group without a port leaves no section in the settings.
    bool IsStored() const { return !IsEmpty() || !m_portName.empty(); }

    // Entries S000.., L000.., "PortName" and "PageGuid". A group that is empty and has no port
    // deletes the section instead.
    bool SaveToRegistry(std::string_view section, CSettingsStore& store = UserSettings()) const;
    void LoadFromRegistry(std::string_view section, const CSettingsStore& store = UserSettings());

    // The group's block of a string file; prefix is "Group01", "Group02"...
    void WriteToFile(CStringFileWriter& file, std::string_view prefix) const;

private:
    int m_count;
    std::vector<std::string> m_strings;
    std::vector<std::string> m_labels;
    std::string m_portName;
    CGuid m_guid;
    // Groups are looked up by this text all the time; it is formed once per change.
    std::string m_guidText = m_guid.ToText();
};
