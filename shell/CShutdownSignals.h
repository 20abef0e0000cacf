#pragma once
// SIGTERM and SIGHUP as a request to close the program the normal way: the signal pipe's read
// end is watched by the user-interface thread's event loop, which calls back.
//
// The first signal of a kind resets that signal to its default, so a program that hangs while
// closing still ends on the next one.

#include "platform/sys/CSignalPipe.h"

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
    int GetErrorNumber() const { return m_pipe.GetErrorNumber(); }

private:
    void OnPipeReadable();

    std::function<void()> m_onSignal;
    CSignalPipe m_pipe;
    // Declared after the pipe: it stops watching the descriptor before the pipe closes it.
    std::unique_ptr<QSocketNotifier> m_notifier;
};
