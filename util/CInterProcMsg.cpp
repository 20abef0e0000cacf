// The process-wide table of registered message names.
#include "util/CInterProcMsg.h"

#include <map>
#include <mutex>

namespace {

// Gives each message name one number for the life of the process and derives the spelling used on
// the bus. The table is shared by all objects, so a lock guards both the search and the insertion.
constexpr unsigned kLastRegisteredMessage = 0xFFFF;

} // namespace

CInterProcMsg::CInterProcMsg(std::string_view identifier)
    : m_queryMsg(RegisterMessage("Query_" + std::string(identifier))),
      m_replyMsg(RegisterMessage("Reply_" + std::string(identifier))),
      m_returnMsg(RegisterMessage("Return_" + std::string(identifier))), m_identifier(identifier)
{}

unsigned CInterProcMsg::RegisterMessage(const std::string& name)
{
    static std::mutex s_lock;
    static std::map<std::string, unsigned> s_ids;
    std::lock_guard guard(s_lock);
    if (const auto found = s_ids.find(name); found != s_ids.end())
        return found->second;
    // Names are never removed, so the table's size gives the next free id: 0xC000 for the first
    // name, 0xC001 for the second.
    const unsigned id = kFirstRegisteredMessage + static_cast<unsigned>(s_ids.size());
    // A full table stores nothing more, but names already in it keep their ids.
    if (id > kLastRegisteredMessage)
        return 0;
    s_ids.emplace(name, id);
    return id;
}

std::string CInterProcMsg::BusMemberName(std::string_view name)
{
    std::string member(name);
    for (char& character : member)
        if (character == '-')
            character = '_';
    return member;
}
