#pragma once
// SIGTERM and SIGHUP as a request to close the program the normal way: the handler only writes
// to a pipe; the user-interface thread reads it and calls back.
//
// The first signal of a kind resets that signal to its default, so a program that hangs while
// closing still ends on the next one.

#include "platform/sys/CUniqueFd.h"

#include <cstddef>
#include <functional>
#include <memory>

class QSocketNotifier;

class CShutdownSignals {
public:
    explicit CShutdownSignals(std::function<void()> onSignal);
    // Gives the signals back the handling they had before Install.
    ~CShutdownSignals();
    CShutdownSignals(const CShutdownSignals&) = delete;
    CShutdownSignals& operator=(const CShutdownSignals&) = delete;

    // Catches the signals; false when the pipe or a handler cannot be set up (or another
    // instance holds them), the reason in GetErrorNumber().
    bool Install();
    int GetErrorNumber() const { return m_errorNumber; }

private:
    void Uninstall();
    void OnPipeReadable();

    std::function<void()> m_onSignal;
    CUniqueFd m_readEnd;
    CUniqueFd m_writeEnd;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::size_t m_handlersSet = 0;
    bool m_installed = false;
    int m_errorNumber = 0;
};
