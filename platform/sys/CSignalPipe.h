#pragma once
// SIGTERM and SIGHUP as bytes in a pipe: the handler only writes a byte, so whoever watches the
// read end (an event loop's notifier, a poll) acts on the signal outside the handler.
//
// One instance at a time may hold the signals. The first signal of a kind resets that signal to
// its default handling, so a program that hangs on its way out still ends on the next one.

#include "platform/sys/CUniqueFd.h"

#include <cstddef>

class CSignalPipe {
public:
    CSignalPipe() noexcept = default;
    // Gives the signals back the handling they had before Install.
    ~CSignalPipe();
    CSignalPipe(const CSignalPipe&) = delete;
    CSignalPipe& operator=(const CSignalPipe&) = delete;

    // Makes the pipe and catches the signals; false when the pipe or a handler cannot be set
    // up, or another instance holds the signals, the reason in GetErrorNumber(). A failed
    // Install leaves the signals as they were.
    bool Install() noexcept;
    // Restores the handling of before Install and closes the pipe; nothing when not installed.
    void Uninstall() noexcept;
    bool IsInstalled() const noexcept { return m_installed; }

    // The descriptor to watch for readability; -1 while not installed.
    int ReadFd() const noexcept { return m_readEnd.Get(); }
    // Reads every wake-up waiting in the pipe; true when at least one signal came since the last
    // call. A read that fails ends the reading, its reason in GetErrorNumber() (0 otherwise).
    bool TakeSignals() noexcept;

    int GetErrorNumber() const noexcept { return m_errorNumber; }

private:
    CUniqueFd m_readEnd;
    CUniqueFd m_writeEnd;
    std::size_t m_handlersSet = 0;
    bool m_installed = false;
    int m_errorNumber = 0;
};
