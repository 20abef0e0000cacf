#pragma once
// A bounded wait of a GUI test: the event loop runs while the condition is false.

#include <QElapsedTimer>
#include <QTest>

#include <functional>

// False when the condition still fails after timeoutMs.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}
