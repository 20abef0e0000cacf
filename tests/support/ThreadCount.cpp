// Threads counted in /proc/self/task.
#include "tests/support/ThreadCount.h"

#include <dirent.h>
#include <thread>

int ThreadCount()
{
    // Stays 0 when the folder cannot be opened. Names starting with a dot are "." and "..", not
    // threads.
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks))
            count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

int BaselineThreadCount()
{
    std::thread([] {}).join();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int count = ThreadCount();
    // Two equal samples 5 ms apart end the loop: 3, 2, 2 gives 2. At the deadline the latest
    // sample is returned even if it still moves.
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int next = ThreadCount();
        if (next == count || std::chrono::steady_clock::now() >= deadline)
            return next;
        count = next;
    }
}

int ThreadCountSettlingAt(int expected, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int count = ThreadCount();
    // Running out of time is no error here; the caller compares the returned count itself.
    while (count != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = ThreadCount();
    }
    return count;
}
