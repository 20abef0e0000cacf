#pragma once
// A receiver of commands and window messages: its message map binds command ids, id ranges
// and message numbers to handlers, and command ids to update handlers.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class CCmdUI;

enum class ECmdMsg {
    Command,    // carry the command out
    UpdateUI,   // let the update handler fill the CCmdUI
    HasHandler, // only tell whether a command handler exists
};

class CCmdTarget {
public:
    using CHandler = std::function<void()>;
    using CRangeHandler = std::function<void(unsigned id)>;
    using CUpdateHandler = std::function<void(CCmdUI&)>;
    using CMessageHandler = std::function<std::intptr_t(std::uintptr_t, std::intptr_t)>;

    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    void MapCommand(unsigned id, CHandler handler);
    void MapCommandRange(unsigned first, unsigned last, CRangeHandler handler);
    void MapUpdate(unsigned id, CUpdateHandler handler);
    void MapUpdateRange(unsigned first, unsigned last, CUpdateHandler handler);
    void MapMessage(unsigned message, CMessageHandler handler);

    // Handles the command in this target only; true when a handler took it. Routing targets
    // (frames) override this to pass the command on.
    virtual bool OnCmdMsg(unsigned id, ECmdMsg kind, CCmdUI* ui);

    // Runs the handler of a window message; false when this target has none.
    virtual bool OnWindowMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                                 std::intptr_t& result);

private:
    struct CRangeEntry {
        unsigned m_first;
        unsigned m_last;
        CRangeHandler m_handler;
    };
    struct CUpdateRangeEntry {
        unsigned m_first;
        unsigned m_last;
        CUpdateHandler m_handler;
    };

    const CRangeEntry* FindCommandRange(unsigned id) const;
    const CUpdateRangeEntry* FindUpdateRange(unsigned id) const;

    std::unordered_map<unsigned, CHandler> m_commands;
    std::vector<CRangeEntry> m_commandRanges;
    std::unordered_map<unsigned, CUpdateHandler> m_updates;
    std::vector<CUpdateRangeEntry> m_updateRanges;
    std::unordered_map<unsigned, CMessageHandler> m_messages;
};
