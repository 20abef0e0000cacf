#pragma once
// What an update handler tells about one command: enabled, checked, text and text colour.
//
// The framework hands a CCmdUI along the command route and then shows the collected state on
// every menu item, tool-bar button or status pane that carries the command.

#include <cstdint>
#include <optional>
#include <string>

class CCmdUI {
public:
    // Colours are 0x00BBGGRR values; these stand for the colours of the current palette.
    static constexpr std::uint32_t kDefaultTextColor = 0xFF000000;
    static constexpr std::uint32_t kButtonTextColor = 0xFF000001;
    static constexpr std::uint32_t kGrayTextColor = 0xFF000002;

    explicit CCmdUI(unsigned id) : m_id(id) {}

    unsigned GetId() const { return m_id; }

    void Enable(bool on = true);
    // 0 unchecked, 1 checked.
    void SetCheck(int check = 1);
    void SetRadio(bool on = true) { SetCheck(on ? 1 : 0); }
    // ISO 8859-1 text of a menu item or status pane.
    void SetText(std::string text);
    void SetTextColor(std::uint32_t colorRef);

    bool IsEnabled() const { return m_bEnabled; }
    bool IsEnableChanged() const { return m_bEnableChanged; }
    const std::optional<int>& GetCheck() const { return m_check; }
    const std::optional<std::string>& GetText() const { return m_text; }
    std::uint32_t GetTextColor() const { return m_textColor; }

private:
    unsigned m_id;
    bool m_bEnabled = true;
    bool m_bEnableChanged = false;
    std::optional<int> m_check;
    std::optional<std::string> m_text;
    std::uint32_t m_textColor = kDefaultTextColor;
};
