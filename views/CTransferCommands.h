#pragma once
// The Transfer menu of a terminal: send and receive files by XMODEM, YMODEM or ZMODEM through
// the lrzsz programs on the terminal's port, the progress dialog while one runs, one note per
// file in the terminal when it ends, and the ZMODEM auto-start: when the setting is on, a
// ZMODEM sender's start in the received bytes offers to receive.
//
// One transfer at a time; none while the terminal is off line or sends a file of its own.

#include "platform/framework/CCmdTarget.h"
#include "portlib/CFileTransfer.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CPortMan;
class CTransferProgressDlg;

class CTransferCommands : public QObject {
    Q_OBJECT

public:
    // How often a running transfer's progress is read.
    static constexpr int kPollMs = 50;
    // What a ZMODEM sender sends first: "rz", CR and the start of its ZRQINIT header.
    static constexpr std::string_view kZmodemStart{"rz\r**\x18"
                                                   "B00",
                                                   9};

    // canStart: whether the terminal is on line and sends nothing else; recordNote writes a
    // line into the terminal in the colour of transmitted data. The manager and the parent
    // must outlive the commands.
    using FCanStart = std::function<bool()>;
    using FRecordNote = std::function<void(const std::string& line)>;
    CTransferCommands(CPortMan& portMan, QWidget* parent, FCanStart canStart,
                      FRecordNote recordNote);
    // Cancels a transfer that still runs.
    ~CTransferCommands() override;

    // Registers the menu commands and their update handlers on the target.
    void Map(CCmdTarget& target);
    // The settings of section: auto-start and the folder last received into.
    void LoadSettings(std::string_view section);
    void SaveSettings(std::string_view section) const;

    bool IsRunning() const { return m_pTransfer && m_pTransfer->IsRunning(); }
    // Start without asking; false, with the reason shown, when the transfer cannot start.
    bool StartSend(ETransferProtocol protocol, const std::vector<std::string>& paths);
    bool StartReceive(ETransferProtocol protocol, const std::string& folder,
                      const std::string& xmodemName = {});
    // Ends a running transfer and records how it ended.
    void Cancel();
    // The last transfer, or null before the first.
    const CFileTransfer* Transfer() const { return m_pTransfer.get(); }
    CTransferProgressDlg* ProgressDialog() const { return m_pProgress.get(); }

    bool IsAutoStartOn() const { return m_bAutoStart.load(std::memory_order_relaxed); }
    void SetAutoStart(bool on) { m_bAutoStart.store(on, std::memory_order_relaxed); }
    // The reader thread: looks for a ZMODEM sender's start in the received bytes while
    // auto-start is on; a match posts the offer to this object's thread.
    void WatchReceived(const unsigned char* bytes, unsigned count);

signals:
    // A transfer ended; the notes are recorded by then.
    void finished();

private:
    void OnSendFile();
    void OnReceiveFiles(bool offered);
    void OnZmodemOffered();
    bool Started(bool started);
    void OnTick();

    CPortMan& m_portMan;
    QWidget* m_pParent;
    FCanStart m_canStart;
    FRecordNote m_recordNote;
    std::unique_ptr<CFileTransfer> m_pTransfer;
    std::unique_ptr<CTransferProgressDlg> m_pProgress;
    QTimer m_timer;
    ETransferProtocol m_protocol = ETransferProtocol::Zmodem;
    std::string m_folder;
    std::string m_xmodemName;
    std::atomic<bool> m_bAutoStart{false};
    // Set by the reader on a match, cleared when the offer was answered: one offer at a time
    // although the sender repeats its start.
    std::atomic<bool> m_bOfferPending{false};
    // The reader thread's own: how much of kZmodemStart the last bytes matched.
    std::size_t m_matched = 0;
};
