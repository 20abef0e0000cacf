#pragma once
// Runs a piece of a test in a child process: to give it limits the test program itself must
// not have (a file size limit stands in for a full disk), and to end it when it would hang.

#include <cstddef>
#include <functional>

struct CChildLimits {
    // The child is ended by SIGALRM after this long.
    unsigned seconds = 10;
    // Writes past this many bytes of a file fail with EFBIG; 0 for no limit.
    std::size_t fileSizeBytes = 0;
};

// body's result (0 to 254) as the child's exit status; -1 when the child could not be started,
// was killed (also for running out of time) or could not set its limits.
int RunInChild(const std::function<int()>& body, const CChildLimits& limits = {});
