/*
 * Runs file transfers for a terminal, from the menu or from a sender's start seen in the received
 * bytes. The menu handlers ask for files, protocol and folder, then go through StartSend or
 * StartReceive, which create the transfer, and Started, which opens the progress dialog and starts
 * the timer. From there OnTick polls until the end, records the notes and emits finished.
 * WatchReceived runs on the reader thread and shares just two atomic flags with the rest; its
 * offer reaches the object's own thread as a queued call.
 */
#include "views/CTransferCommands.h"

#include "platform/framework/CCmdUI.h"
#include "platform/framework/CMessageBox.h"
#include "platform/framework/ResourceTexts.h"
#include "platform/settings/SettingsPaths.h"
#include "resources/ResourceIds.h"
#include "util/CHistoryFileDialog.h"
#include "views/CTransferDlg.h"
#include "views/CTransferProgressDlg.h"

#include <QDir>

namespace {

using namespace ResourceIds;

constexpr char kAutoStartKey[] = "ZmodemAutoStart";
constexpr char kFolderKey[] = "TransferFolder";
constexpr char kProtocolKey[] = "TransferProtocol";
constexpr char kNotNow[] = "the terminal is off line or sends a file of its own.";

} // namespace

CTransferCommands::CTransferCommands(CPortMan& portMan, QWidget* parent, FCanStart canStart,
                                     FRecordNote recordNote)
    : m_portMan(portMan), m_pParent(parent), m_canStart(std::move(canStart)),
      m_recordNote(std::move(recordNote))
{
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &CTransferCommands::OnTick);
}

CTransferCommands::~CTransferCommands()
{
    m_timer.stop();
    // Cancels and gives the port back while the manager is still there.
    m_pTransfer.reset();
}

void CTransferCommands::Map(CCmdTarget& target)
{
    target.MapCommand(kCmdTransferSendFile, [this] { OnSendFile(); });
    target.MapCommand(kCmdTransferReceiveFiles, [this] { OnReceiveFiles(false); });
    // One handler serves both commands. IsRunning is tested as well because m_canStart speaks for
    // the terminal, not for a transfer of this object.
    const auto canStart = [this](CCmdUI& ui) { ui.Enable(!IsRunning() && m_canStart()); };
    target.MapUpdate(kCmdTransferSendFile, canStart);
    target.MapUpdate(kCmdTransferReceiveFiles, canStart);
    target.MapCommand(kCmdTransferZmodemAutoStart, [this] { SetAutoStart(!IsAutoStartOn()); });
    target.MapUpdate(kCmdTransferZmodemAutoStart,
                     [this](CCmdUI& ui) { ui.SetCheck(IsAutoStartOn() ? 1 : 0); });
}

void CTransferCommands::LoadSettings(std::string_view section)
{
    const CSettingsStore& settings = UserSettings();
    SetAutoStart(settings.GetInt(section, kAutoStartKey, 0) != 0);
    m_folder = settings.GetString(section, kFolderKey, "");
    const int protocol =
        settings.GetInt(section, kProtocolKey, static_cast<int>(ETransferProtocol::Zmodem));
    // A stored number outside the enumeration leaves the present protocol as it is. The test
    // relies on Xmodem being the lowest value and Zmodem the highest.
    if (protocol >= static_cast<int>(ETransferProtocol::Xmodem) &&
        protocol <= static_cast<int>(ETransferProtocol::Zmodem))
        m_protocol = static_cast<ETransferProtocol>(protocol);
}

void CTransferCommands::SaveSettings(std::string_view section) const
{
    CSettingsStore& settings = UserSettings();
    settings.WriteInt(section, kAutoStartKey, IsAutoStartOn() ? 1 : 0);
    settings.WriteString(section, kFolderKey, m_folder);
    settings.WriteInt(section, kProtocolKey, static_cast<int>(m_protocol));
}

// Makes a new transfer object for each start, so the result of the last one stays readable through
// Transfer() until then. While one runs, its object must be kept, as replacing it would destroy
// the running transfer.
bool CTransferCommands::StartSend(ETransferProtocol protocol, const std::vector<std::string>& paths)
{
    if (!m_canStart()) {
        CMessageBox::ShowId(kTransferNotStarted, {kNotNow});
        return false;
    }
    // A running transfer refuses a second one with its reason.
    if (!IsRunning())
        m_pTransfer = std::make_unique<CFileTransfer>(m_portMan);
    return Started(m_pTransfer->StartSend(protocol, paths));
}

bool CTransferCommands::StartReceive(ETransferProtocol protocol, const std::string& folder,
                                     const std::string& xmodemName)
{
    if (!m_canStart()) {
        CMessageBox::ShowId(kTransferNotStarted, {kNotNow});
        return false;
    }
    // A running transfer refuses a second one with its reason.
    if (!IsRunning())
        m_pTransfer = std::make_unique<CFileTransfer>(m_portMan);
    return Started(m_pTransfer->StartReceive(protocol, folder, xmodemName));
}

void CTransferCommands::Cancel()
{
    if (!IsRunning())
        return;
    m_pTransfer->Cancel();
    // Handles the end at once instead of at the next tick, up to 50 ms later.
    OnTick();
}

// The common end of both starts. On failure it shows the transfer's own message and leaves the
// timer and the progress dialog alone; on success a new dialog replaces that of the transfer
// before.
bool CTransferCommands::Started(bool started)
{
    if (!started) {
        CMessageBox::ShowId(kTransferNotStarted, {m_pTransfer->Message()});
        return false;
    }
    m_pProgress = std::make_unique<CTransferProgressDlg>([this] { Cancel(); }, m_pParent);
    m_pProgress->ShowProgress(m_pTransfer->Progress(), {});
    m_pProgress->show();
    m_timer.start();
    return true;
}

void CTransferCommands::OnTick()
{
    if (!m_pTransfer) {
        m_timer.stop();
        return;
    }
    const bool over = m_pTransfer->Poll(0);
    // Protocols that pad files get an extra text, during the transfer and again after a success,
    // but not after a failure.
    const bool pads = CFileTransfer::PadsFiles(m_pTransfer->Protocol());
    if (!over) {
        if (m_pProgress)
            m_pProgress->ShowProgress(m_pTransfer->Progress(),
                                      pads ? FormatResourceString(kTransferPadding, {}) : "");
        return;
    }
    // Stopped before the notes and the signal, so the end is handled once. The notes come before
    // finished, whose receivers may count on them.
    m_timer.stop();
    for (const std::string& note : m_pTransfer->Notes())
        m_recordNote(note);
    if (m_pProgress) {
        std::string result = m_pTransfer->Message();
        if (pads && m_pTransfer->Succeeded())
            result += " " + FormatResourceString(kTransferPadding, {});
        m_pProgress->ShowResult(m_pTransfer->Progress(), result);
    }
    emit finished();
}

// Asks for the files first and the protocol second; cancelling either dialog changes nothing.
void CTransferCommands::OnSendFile()
{
    if (IsRunning() || !m_canStart())
        return;
    CHistoryFileDialog files(true, {}, {}, CHistoryFileDialog::kHideReadOnly,
                             "All Files (*.*)|*.*||", m_pParent);
    files.setFileMode(QFileDialog::ExistingFiles);
    if (files.DoModal() != CMessageBox::kIdOk || files.selectedFiles().isEmpty())
        return;
    std::vector<std::string> paths;
    for (const QString& path : files.selectedFiles())
        paths.push_back(QDir::toNativeSeparators(path).toStdString());
    CTransferDlg dialog(false, m_pParent);
    dialog.m_protocol = m_protocol;
    if (dialog.DoModal() != CMessageBox::kIdOk)
        return;
    // Remembered before the start, so the choice stays for the next dialog even if the transfer
    // fails to start. StartSend tests m_canStart again, as the terminal's state may have changed
    // while the dialogs were open.
    m_protocol = dialog.m_protocol;
    StartSend(m_protocol, paths);
}

void CTransferCommands::OnReceiveFiles(bool offered)
{
    if (IsRunning() || !m_canStart())
        return;
    CTransferDlg dialog(true, m_pParent);
    // An offer comes from a ZMODEM sender, so that protocol is preselected whatever was used last;
    // the user can still change it.
    dialog.m_protocol = offered ? ETransferProtocol::Zmodem : m_protocol;
    // Until a folder has been chosen or loaded, the home directory is proposed.
    dialog.m_folder = m_folder.empty() ? QDir::homePath().toStdString() : m_folder;
    dialog.m_xmodemName = m_xmodemName;
    if (dialog.DoModal() != CMessageBox::kIdOk)
        return;
    m_protocol = dialog.m_protocol;
    m_folder = dialog.m_folder;
    m_xmodemName = dialog.m_xmodemName;
    StartReceive(m_protocol, m_folder, m_xmodemName);
}

// Compares byte by byte and keeps the count in m_matched between calls, so a start split over two
// blocks is found: if one block ends after 3 matching bytes, the next goes on at the fourth.
void CTransferCommands::WatchReceived(const unsigned char* bytes, unsigned count)
{
    if (!IsAutoStartOn())
        return;
    for (unsigned i = 0; i < count; ++i) {
        const auto byte = static_cast<char>(bytes[i]);
        // The start's first byte appears nowhere else in it, so a mismatch starts over.
        if (byte == kZmodemStart[m_matched])
            ++m_matched;
        else
            m_matched = byte == kZmodemStart[0] ? 1 : 0;
        // All 9 bytes have matched. The count must go back to 0 here, or the next byte would be
        // compared past the end of the pattern.
        if (m_matched == kZmodemStart.size()) {
            m_matched = 0;
            // exchange returns the old value, so just the match that turns the flag from false to
            // true posts an offer. The call is queued because dialogs must run on this object's
            // thread, not on the reader's.
            if (!m_bOfferPending.exchange(true))
                QMetaObject::invokeMethod(this, &CTransferCommands::OnZmodemOffered,
                                          Qt::QueuedConnection);
        }
    }
}

// Tests the conditions again, since they may have changed while the call was queued. The flag is
// cleared after the question and the receive dialog are closed, so starts repeated meanwhile bring
// no second offer.
void CTransferCommands::OnZmodemOffered()
{
    if (IsAutoStartOn() && !IsRunning() && m_canStart() &&
        CMessageBox::ShowId(kTransferZmodemOffer, CMessageBox::kYesNo) == CMessageBox::kIdYes)
        OnReceiveFiles(true);
    m_bOfferPending.store(false);
}
