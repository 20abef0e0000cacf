// Message-map lookup of a single command target.
#include "platform/framework/CCmdTarget.h"

#include "platform/framework/CCmdUI.h"

// Keeps handlers by command id, id range and message number, and runs the one that matches. The
// Map methods fill the tables that OnCmdMsg and OnWindowMessage search. An exact id goes before a
// range, and of overlapping ranges the one mapped first wins. Mapping an id or message again
// replaces its handler, whereas ranges add up.
void CCmdTarget::MapCommand(unsigned id, CHandler handler)
{
    m_commands[id] = std::move(handler);
}

// Both ends belong to the range. Nothing checks the order, and a range with first above last
// matches no id.
void CCmdTarget::MapCommandRange(unsigned first, unsigned last, CRangeHandler handler)
{
    m_commandRanges.push_back({first, last, std::move(handler)});
}

void CCmdTarget::MapUpdate(unsigned id, CUpdateHandler handler)
{
    m_updates[id] = std::move(handler);
}

void CCmdTarget::MapUpdateRange(unsigned first, unsigned last, CUpdateHandler handler)
{
    m_updateRanges.push_back({first, last, std::move(handler)});
}

void CCmdTarget::MapMessage(unsigned message, CMessageHandler handler)
{
    m_messages[message] = std::move(handler);
}

bool CCmdTarget::OnCmdMsg(unsigned id, ECmdMsg kind, CCmdUI* ui)
{
    // Handlers run from a copy: a handler may close its own document and so destroy this map.
    switch (kind) {
    case ECmdMsg::Command:
        if (const auto found = m_commands.find(id); found != m_commands.end()) {
            const CHandler handler = found->second;
            handler();
            return true;
        }
        if (const CRangeEntry* range = FindCommandRange(id)) {
            // range points into m_commandRanges, so it must not be used once the handler runs:
            // mapping another range can move the entries.
            const CRangeHandler handler = range->m_handler;
            handler(id);
            return true;
        }
        return false;
    case ECmdMsg::UpdateUI:
        if (!ui)
            return false;
        if (const auto found = m_updates.find(id); found != m_updates.end()) {
            // Update handlers run in place, not from a copy, so they must not destroy this target
            // or remap their own entry.
            found->second(*ui);
            return true;
        }
        if (const CUpdateRangeEntry* range = FindUpdateRange(id)) {
            range->m_handler(*ui);
            return true;
        }
        return false;
    // Only command handlers count here; an id with just an update handler gives false.
    case ECmdMsg::HasHandler: return m_commands.contains(id) || FindCommandRange(id) != nullptr;
    }
    return false;
}

// result is written only when a handler ran; on false it keeps the caller's value.
bool CCmdTarget::OnWindowMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                                 std::intptr_t& result)
{
    const auto found = m_messages.find(message);
    if (found == m_messages.end())
        return false;
    const CMessageHandler handler = found->second;
    result = handler(wParam, lParam);
    return true;
}

// The pointer holds only until the next MapCommandRange or the end of this target.
const CCmdTarget::CRangeEntry* CCmdTarget::FindCommandRange(unsigned id) const
{
    for (const CRangeEntry& range : m_commandRanges)
        if (id >= range.m_first && id <= range.m_last)
            return &range;
    return nullptr;
}

const CCmdTarget::CUpdateRangeEntry* CCmdTarget::FindUpdateRange(unsigned id) const
{
    for (const CUpdateRangeEntry& range : m_updateRanges)
        if (id >= range.m_first && id <= range.m_last)
            return &range;
    return nullptr;
}
