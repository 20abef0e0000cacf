#pragma once
// Puts a peer program on the far end of a pseudo-terminal pair through a socket pair: a thread
// copies between the pty master and one socket, the peer gets the other as its standard input
// and output. A program run on the master itself would share the slave's terminal settings,
// and its flushes would throw away what the other side had not read yet; on a socket the
// peer's terminal calls do nothing.

#include <thread>

class CPeerSocketLink {
public:
    // Makes masterFd non-blocking; it must stay open while the link runs.
    explicit CPeerSocketLink(int masterFd);
    // Stops the thread.
    ~CPeerSocketLink();
    CPeerSocketLink(const CPeerSocketLink&) = delete;
    CPeerSocketLink& operator=(const CPeerSocketLink&) = delete;

    bool IsValid() const { return m_thread.joinable(); }
    // The descriptor for the peer program.
    int PeerFd() const { return m_peerFd; }
    // Closes the link's own copy of the peer's descriptor once the peer runs, so that its end
    // is seen; what the pty side writes after that is read and dropped.
    void ClosePeerFd();

private:
    void Run();
    // Writes all bytes unless the link stops first; false then or when the other side is gone.
    bool WriteAll(int fd, const char* bytes, long count);
    bool StopAsked() const;

    int m_masterFd;
    int m_peerFd = -1;
    int m_linkFd = -1;
    int m_stopPipe[2] = {-1, -1};
    std::thread m_thread;
};
