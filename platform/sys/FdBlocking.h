#pragma once
// The blocking mode of an open file description, which every descriptor that shares it sees:
// a child given a copy of a non-blocking port would read "nothing there" as an error.

// Sets O_NONBLOCK on (nonBlocking) or off; false when fcntl failed. *pWasNonBlocking, when
// given, receives the mode before.
bool SetFdNonBlocking(int fd, bool nonBlocking, bool* pWasNonBlocking = nullptr);
