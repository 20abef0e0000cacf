#pragma once
// Menus, accelerator tables and tool-bar button lists, kept as data under resource ids.
//
// Texts are ISO 8859-1 byte strings, as in the string table. A menu item with id 0 and no
// popup is a separator; a tool-bar button id of 0 is a separator.

#include <span>
#include <string_view>

struct CMenuItemResource {
    unsigned m_id = 0;
    std::string_view m_text;
    std::span<const CMenuItemResource> m_popup{};
};

struct CAccelResource {
    std::string_view m_keys; // in the portable key-sequence form, "Ctrl+Insert"
    unsigned m_id = 0;
};

// The top-level popups of a menu; empty when there is no menu with this id.
std::span<const CMenuItemResource> FindMenuResource(unsigned menuId);
std::span<const CAccelResource> FindAcceleratorResource(unsigned tableId);
std::span<const unsigned> FindToolBarResource(unsigned toolBarId);
