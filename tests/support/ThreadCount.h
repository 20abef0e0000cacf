#pragma once
// The number of threads of the test process, for the tests that show no thread is left
// behind.

#include <chrono>

int ThreadCount();
// The count before a test makes threads of its own. One thread is started and joined first,
// so runtimes that add a helper thread at the first thread start (ThreadSanitizer) have done
// so, and the count is read once it holds still.
int BaselineThreadCount();
// A joined thread leaves the process's list a moment after the join returns: waits (bounded)
// until the count is expected, and returns the count it saw last.
int ThreadCountSettlingAt(int expected,
                          std::chrono::milliseconds bound = std::chrono::milliseconds(5000));
