#pragma once
// Manual-reset event on an eventfd: once set it stays signalled for every waiter until reset.

#include "platform/sys/CUniqueFd.h"

class CEvent {
public:
    // Creates the eventfd; IsValid() tells whether that worked, LastError() why not.
    CEvent() noexcept;

    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    bool IsValid() const noexcept { return m_fd.IsValid(); }
    int LastError() const noexcept { return m_lastError; }

    bool Set() noexcept;
    // Drains the counter, so a later wait blocks again.
    bool Reset() noexcept;
    bool IsSet() const noexcept;
    // Waits up to timeoutMs (negative: no limit); true when the event is set.
    bool Wait(int timeoutMs) const noexcept;

    // The descriptor to poll for readability; readable exactly while the event is set.
    int Fd() const noexcept { return m_fd.Get(); }

private:
    CUniqueFd m_fd;
    int m_lastError = 0;
};
