#pragma once
// The three messages of a channel between programs, named after the channel's identifier:
// "Query_", "Reply_" and "Return_" followed by it. Each name is registered in one table of
// the process, so every object made for the same identifier has the same three ids, which
// windows bind in their message maps.

#include <string>
#include <string_view>

class CInterProcMsg {
public:
    // Registered ids start here, above the framework's own messages.
    static constexpr unsigned kFirstRegisteredMessage = 0xC000;

    explicit CInterProcMsg(std::string_view identifier);

    // The id of the message name; the same name always gives the same id. 0 once the
    // table is full.
    static unsigned RegisterMessage(const std::string& name);
    // The name as a bus member: members allow no "-", so it is written "_".
    static std::string BusMemberName(std::string_view name);

    const std::string& GetIdentifier() const { return m_identifier; }
    std::string QueryName() const { return "Query_" + m_identifier; }
    std::string ReplyName() const { return "Reply_" + m_identifier; }
    std::string ReturnName() const { return "Return_" + m_identifier; }

    unsigned m_queryMsg;
    unsigned m_replyMsg;
    unsigned m_returnMsg;

private:
    std::string m_identifier;
};
