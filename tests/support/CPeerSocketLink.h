#pragma once
// Puts a peer program on the far end of a pseudo-terminal pair through a socket pair: a thread
// copies between the pty master and one socket, the peer gets the other as its standard input
// and output. A program run on the master itself would share the slave's terminal settings,
// and its flushes would throw away what the other side had not read yet; on a socket the
// peer's terminal calls do nothing.

#include <thread>

// When the peer's answers may reach the terminal's side. rx and rb answer each block and then
// discard their input: on a wire the answer takes byte times to go and come back, so the next
// block always comes after that purge, but a pty delivers it at once, and the purge drops it
// when the peer is quick enough; the receiver then waits seconds for a block that is gone.
enum class EPeerReplies {
    // As soon as the peer writes them.
    AtOnce,
    // Once the program on the slave has discarded its input after writing, as on a wire (or,
    // for a program that does not discard, kReplyHoldMs after it wrote).
    AfterPurge,
};

class CPeerSocketLink {
public:
    // How long the peer's answer waits for a purge that does not come.
    static constexpr int kReplyHoldMs = 100;

    // Makes masterFd non-blocking; it must stay open while the link runs.
    explicit CPeerSocketLink(int masterFd, EPeerReplies replies = EPeerReplies::AtOnce);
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
    // Copies what the slave's program wrote to the peer, until the master has nothing more;
    // tells whether it wrote data and whether it purged its input (packet mode only).
    void ReadTerminal(bool& peerGone, bool& wrote, bool& purged);
    // Writes all bytes unless the link stops first; false then or when the other side is gone.
    bool WriteAll(int fd, const char* bytes, long count);
    bool StopAsked() const;

    int m_masterFd;
    EPeerReplies m_replies;
    int m_peerFd = -1;
    int m_linkFd = -1;
    int m_stopPipe[2] = {-1, -1};
    std::thread m_thread;
};
