#pragma once
// A thread that waits for a reader to stop, for the manager's lock or for a device
// notification keeps the messages of a caller that uses the synchronous data delivery
// flowing, because the reader may be inside a callback that waits for that very thread. The
// port library has no user interface; such a caller installs what dispatches its messages.
// The views record on the reader thread and post their updates, so the application installs
// no pump: nothing can then run input or commands inside a close.

#include <condition_variable>
#include <functional>
#include <mutex>

// Dispatches the messages queued for the calling thread; empty: nothing to dispatch.
void SetMessagePump(std::function<void()> pump);
// Runs the installed pump once (nothing without one).
void PumpMessages();
// Waits on changed until done() holds; lock is held by the caller, as for changed's own
// waits. Every step that passes without it runs the installed pump once, with lock given up.
void WaitPumping(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                 const std::function<bool()>& done);
