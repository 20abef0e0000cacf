#pragma once
// One XMODEM, YMODEM or ZMODEM transfer on a terminal's port, done by the lrzsz programs: the
// manager lends them the open port (a serial or pty port directly, any other through a relay),
// their standard error tells the progress, and the port goes back to the reader when they
// end. Driven by Poll from the owner's thread.

#include "platform/sys/CChildProcess.h"
#include "portlib/CTransferProgress.h"
#include "portlib/CTransferRelay.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPortMan;

enum class ETransferProtocol { Xmodem, Xmodem1k, Ymodem, Zmodem };

class CFileTransfer {
public:
    // The cancel sequence of the protocols: eight CAN, then backspaces over them for a
    // receiver that took them as text.
    static constexpr unsigned char kCan = 0x18;
    static constexpr int kCancelCanCount = 8;
    static constexpr int kCancelBackspaceCount = 10;
    // How long a cancelled program gets to end before it is killed.
    static constexpr int kCancelGraceMs = 2000;

    // The manager must outlive the transfer.
    explicit CFileTransfer(CPortMan& portMan);
    // Cancels a transfer that still runs.
    ~CFileTransfer();
    CFileTransfer(const CFileTransfer&) = delete;
    CFileTransfer& operator=(const CFileTransfer&) = delete;

    // Starts sending the files (XMODEM: one only). False when it could not start; the
    // message tells why.
    bool StartSend(ETransferProtocol protocol, const std::vector<std::string>& paths);
    // Starts receiving into folder; XMODEM carries no name, so it needs xmodemName, a plain
    // file name. False when it could not start; the message tells why.
    bool StartReceive(ETransferProtocol protocol, const std::string& folder,
                      const std::string& xmodemName = {});
    // Reads the progress, waiting at most waitMs for news; when the program has ended, gives
    // the port back and sets the result. True once the transfer is over.
    bool Poll(int waitMs);
    // Ends the program by its process id and sends the cancel sequence; Poll finishes.
    void Cancel();

    bool IsRunning() const { return m_bRunning; }
    // Whether the bytes go through a relay (the port has no descriptor to lend).
    bool IsRelayed() const { return m_pRelay != nullptr; }
    ETransferProtocol Protocol() const { return m_protocol; }
    bool Succeeded() const { return m_bSucceeded; }
    const CTransferProgress& Progress() const { return m_progress; }
    // Why a start failed, or how the transfer ended (exit status and the program's last
    // message).
    const std::string& Message() const { return m_message; }
    // One line per file for the terminal: "Sent fw.bin by YMODEM, 131072 bytes".
    const std::vector<std::string>& Notes() const { return m_notes; }
    // Where the received files are.
    const std::vector<std::string>& ReceivedPaths() const { return m_receivedPaths; }

    static const char* ProtocolName(ETransferProtocol protocol);
    // Names of the package's programs for the protocol.
    static const char* SendProgram(ETransferProtocol protocol);
    static const char* ReceiveProgram(ETransferProtocol protocol);
    // XMODEM fills the last block up with this byte.
    static bool PadsFiles(ETransferProtocol protocol);
    // The command line that sends the files.
    static std::vector<std::string> SendCommand(ETransferProtocol protocol,
                                                const std::vector<std::string>& paths);

private:
    bool Start(ETransferProtocol protocol, bool sending, std::vector<std::string> argv,
               const std::string& workingDir);
    void Finish();
    void SendCancelSequence();
    void CheckReceivedNames();

    CPortMan& m_portMan;
    CChildProcess m_child;
    // For a port without a descriptor to lend, while the transfer runs.
    std::unique_ptr<CTransferRelay> m_pRelay;
    CTransferProgress m_progress;
    ETransferProtocol m_protocol = ETransferProtocol::Zmodem;
    bool m_bSending = false;
    bool m_bRunning = false;
    bool m_bSucceeded = false;
    bool m_bCancelled = false;
    int m_portFd = -1;
    std::string m_folder;
    std::string m_xmodemName;
    std::vector<std::string> m_sendPaths;
    std::string m_message;
    std::vector<std::string> m_notes;
    std::vector<std::string> m_receivedPaths;
};
