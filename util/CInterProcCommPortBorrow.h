#pragma once
// Port borrowing between programs: another program of the same user asks for a port by name,
// the terminal that holds it closes it and answers, and when the program gives it back the
// terminal opens it again.
//
// The port name travels in a 1024-byte name block in shared memory, the messages as signals
// on the session bus: a query (the borrower's number, a value), broadcast; a reply (the
// view's number, the query's value), sent to the query's sender only; a return without
// arguments, broadcast. The borrower writes the name before it sends a message; readers only
// read while they handle one.

#include "platform/ipc/CBusChannel.h"
#include "platform/ipc/CSharedNameBlock.h"
#include "util/CInterProcMsg.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class CInterProcCommPortBorrow;

// A query or a return as the main frame passes it to its views, in the message's first
// parameter; valid while the message is handled.
struct CPortBorrowMessage {
    CInterProcCommPortBorrow* m_pChannel = nullptr;
    // The borrower's connection.
    std::string m_borrower;
    // Of a query: the borrower's number and the value for the reply.
    std::uint64_t m_requester = 0;
    std::uint64_t m_value = 0;
    // A return because the borrower's connection left the bus, or the bus went away: the port
    // comes back whatever the name block holds.
    bool m_bBorrowerGone = false;
};

class CInterProcCommPortBorrow : public CInterProcMsg {
public:
    static constexpr std::string_view kChannelId = "C3D3BC02-282A-4A98-9BA5-DC1DD196CE22";
    static constexpr std::size_t kReadSize = 1024;
    static constexpr std::string_view kBusPath = "/org/quarn/Kob3/PortBorrowing";
    static constexpr std::string_view kBusInterface = "org.quarn.Kob3.PortBorrowing";

    using CMessageHandler = std::function<void(unsigned message, const CPortBorrowMessage&)>;
    // A reply: the connection that sent it, the view's number, the query's value.
    using CReplyHandler =
        std::function<void(const std::string& sender, std::uint64_t view, std::uint64_t value)>;

    // Opens the name block and connects to the bus; either may stay closed.
    CInterProcCommPortBorrow();

    const CSharedNameBlock& GetNameBlock() const { return m_nameBlock; }
    CSharedNameBlock& GetNameBlock() { return m_nameBlock; }
    bool IsChannelOpen() const { return m_channel.IsOpen(); }
    std::string GetConnectionName() const { return m_channel.GetUniqueName(); }

    // The lending side. Tells the handler of every query from a connection of this user, of
    // every return, and, as a return, of each watched borrower that leaves the bus. The
    // message is m_queryMsg or m_returnMsg.
    void Listen(CMessageHandler handler);
    // The name in the name block; empty without one.
    void ReadPortName(std::string& name) const;
    bool PostReply(std::uint64_t ownWindow, const std::string& requester, std::uint64_t value);
    // The borrower's leaving the bus comes to the handler as a return.
    void WatchBorrower(const std::string& borrower) { m_channel.WatchPeer(borrower); }

    // The borrowing side. Replies from connections of other users are dropped.
    void ListenForReplies(CReplyHandler handler);
    bool WritePortName(const std::string& name) { return m_nameBlock.WriteText(name); }
    bool PostQuery(std::uint64_t requester, std::uint64_t value);
    bool PostReturn();
    // Waits until what was posted has reached the bus.
    bool Flush() { return m_channel.Flush(); }

private:
    CSharedNameBlock m_nameBlock;
    CBusChannel m_channel;
};
