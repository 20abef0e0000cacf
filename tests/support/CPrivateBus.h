#pragma once
// A private D-Bus session bus for a test: a dbus-daemon of its own, whose address goes into
// DBUS_SESSION_BUS_ADDRESS while it runs, so that no test reaches the user's real bus. Ended
// by its process id.

#include "tests/support/CTempDir.h"

#include <optional>
#include <string>
#include <sys/types.h>

class CPrivateBus {
public:
    enum class EUsers {
        Own,
        // A socket and a policy that admit every user, for a test that connects as another.
        All,
    };

    explicit CPrivateBus(EUsers users = EUsers::Own);
    // Ends the daemon and gives DBUS_SESSION_BUS_ADDRESS its value of before.
    ~CPrivateBus();
    CPrivateBus(const CPrivateBus&) = delete;
    CPrivateBus& operator=(const CPrivateBus&) = delete;

    bool IsRunning() const { return m_pid > 0; }
    const std::string& Address() const { return m_address; }
    // Ends the daemon: every connection loses the bus.
    void Stop();

private:
    CTempDir m_dir;
    pid_t m_pid = -1;
    std::string m_address;
    std::optional<std::string> m_previousAddress;
};
