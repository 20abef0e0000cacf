// The port-borrowing channel on the bus and the shared name block.
#include "util/CInterProcCommPortBorrow.h"

namespace {

// Ties the shared name block and the bus channel to one identifier and serves both sides of a
// loan. Listen turns queries, returns and vanished peers into CPortBorrowMessage values for a
// single handler, while the Post methods send the matching signals.
std::string NameBlockName()
{
    return "/MapFile_" + std::string(CInterProcCommPortBorrow::kChannelId);
}

} // namespace

CInterProcCommPortBorrow::CInterProcCommPortBorrow()
    : CInterProcMsg(kChannelId), m_channel(std::string(kBusPath), std::string(kBusInterface))
{
    m_nameBlock.Open(NameBlockName(), kReadSize);
    m_channel.Open();
}

void CInterProcCommPortBorrow::Listen(CMessageHandler handler)
{
    // The lambdas hold this, so the object must stay at its address once it listens. The handler
    // reads two arguments, in the order PostQuery sends them.
    m_channel.Subscribe(BusMemberName(QueryName()), 2, [this, handler](const CBusSignal& query) {
        // Only the user's own programs may take the user's ports.
        if (!m_channel.IsOwnUser(query.m_sender))
            return;
        handler(m_queryMsg, {this, query.m_sender, query.m_args[0], query.m_args[1], false});
    });
    m_channel.Subscribe(BusMemberName(ReturnName()), 0, [this, handler](const CBusSignal& back) {
        handler(m_returnMsg, {this, back.m_sender, 0, 0, false});
    });
    // A peer that vanished sends no return of its own, so one is made up here, with the last field
    // true to tell it apart.
    m_channel.SetPeerGoneHandler([this, handler](const std::string& borrower) {
        handler(m_returnMsg, {this, borrower, 0, 0, true});
    });
}

void CInterProcCommPortBorrow::ReadPortName(std::string& name) const
{
    name = m_nameBlock.ReadText();
}

bool CInterProcCommPortBorrow::PostReply(std::uint64_t ownWindow, const std::string& requester,
                                         std::uint64_t value)
{
    // The view's number goes first and the value second, as ListenForReplies reads them.
    return m_channel.SendTo(requester, BusMemberName(ReplyName()), {ownWindow, value});
}

void CInterProcCommPortBorrow::ListenForReplies(CReplyHandler handler)
{
    m_channel.Subscribe(BusMemberName(ReplyName()), 2, [this, handler](const CBusSignal& reply) {
        if (m_channel.IsOwnUser(reply.m_sender))
            handler(reply.m_sender, reply.m_args[0], reply.m_args[1]);
    });
}

bool CInterProcCommPortBorrow::PostQuery(std::uint64_t requester, std::uint64_t value)
{
    return m_channel.Broadcast(BusMemberName(QueryName()), {requester, value});
}

bool CInterProcCommPortBorrow::PostReturn()
{
    return m_channel.Broadcast(BusMemberName(ReturnName()), {});
}
