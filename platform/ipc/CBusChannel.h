#pragma once
// A program's connection to the user's D-Bus session bus, for the signals of one interface on
// one object path whose arguments are unsigned 64-bit numbers: broadcast to every connection
// or sent to one. Every channel is a connection of its own, with a unique name on the bus.
//
// Signals are delivered on the thread that opened the channel, by its event loop. Without a
// session bus the channel stays closed, and nothing waits or retries.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct CBusSignal {
    std::string m_member;
    // The unique name of the sending connection.
    std::string m_sender;
    std::vector<std::uint64_t> m_args;
};

class CBusChannel {
public:
    using CSignalHandler = std::function<void(const CBusSignal&)>;
    using CPeerGoneHandler = std::function<void(const std::string& peer)>;

    CBusChannel(std::string path, std::string interface);
    ~CBusChannel();
    CBusChannel(const CBusChannel&) = delete;
    CBusChannel& operator=(const CBusChannel&) = delete;

    // Connects to the bus of DBUS_SESSION_BUS_ADDRESS, else to the user's bus in
    // XDG_RUNTIME_DIR; false (closed) when there is none.
    bool Open();
    bool IsOpen() const;
    std::string GetUniqueName() const;

    // Calls handler for every signal of the member, broadcast or sent to this connection,
    // whose arguments are exactly argCount unsigned 64-bit numbers; others are dropped.
    bool Subscribe(const std::string& member, std::size_t argCount, CSignalHandler handler);
    bool Broadcast(const std::string& member, const std::vector<std::uint64_t>& args);
    bool SendTo(const std::string& peer, const std::string& member,
                const std::vector<std::uint64_t>& args);
    // Waits (a round trip to the bus, bounded) until what was sent so far has reached it.
    bool Flush();

    // Whether the bus knows the connection as one of this program's user; false when it
    // does not tell.
    bool IsOwnUser(const std::string& peer) const;
    // Has the handler told once when the peer leaves the bus (at once when it is gone
    // already); when the bus itself goes away, every watched peer counts as gone.
    void WatchPeer(const std::string& peer);
    void SetPeerGoneHandler(CPeerGoneHandler handler);

private:
    struct CImpl;
    std::unique_ptr<CImpl> m_pImpl;
};
