#pragma once
// A thread that waits for a reader to stop keeps its window messages flowing, because the
// reader may be inside a callback that waits for that very thread. The port library has no
// user interface; the application installs what dispatches its messages.

#include <functional>

// Dispatches the messages queued for the calling thread; empty: nothing to dispatch.
void SetMessagePump(std::function<void()> pump);
// Runs the installed pump once (nothing without one).
void PumpMessages();
