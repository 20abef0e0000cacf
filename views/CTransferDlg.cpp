/*
 * Asks for the protocol of a transfer and, when receiving, for the folder and a file name. The
 * caller sets the public members, runs the dialog and reads them back after OK. DoDataExchange
 * carries the values both ways and checks them on the way out, while OnProtocolChanged keeps the
 * name field in step with the chosen protocol.
 */
#include "views/CTransferDlg.h"

#include "platform/framework/CMessageBox.h"
#include "util/CHistoryFileDialog.h"

#include "ui_TransferDlg.h"

#include <filesystem>
#include <system_error>

namespace {

// The order is that of the combo box entries, so an index into one is an index into the other.
constexpr ETransferProtocol kProtocols[] = {ETransferProtocol::Xmodem, ETransferProtocol::Xmodem1k,
                                            ETransferProtocol::Ymodem, ETransferProtocol::Zmodem};

// A protocol not in the table selects the last entry, Zmodem.
int IndexOf(ETransferProtocol protocol)
{
    for (int i = 0; i < static_cast<int>(std::size(kProtocols)); ++i)
        if (kProtocols[i] == protocol)
            return i;
    return static_cast<int>(std::size(kProtocols)) - 1;
}

} // namespace

CTransferDlg::CTransferDlg(bool receiving, QWidget* parent)
    : CDialog(parent), m_ui(std::make_unique<Ui::TransferDlg>()), m_bReceiving(receiving)
{
    m_ui->setupUi(this);
    setWindowTitle(receiving ? QStringLiteral("Receive Files") : QStringLiteral("Send File"));
    for (const ETransferProtocol protocol : kProtocols)
        m_ui->protocol->addItem(QString::fromLatin1(CFileTransfer::ProtocolName(protocol)));
    for (QWidget* widget :
         {static_cast<QWidget*>(m_ui->folderLabel), static_cast<QWidget*>(m_ui->folder),
          static_cast<QWidget*>(m_ui->browseButton), static_cast<QWidget*>(m_ui->xmodemNameLabel),
          static_cast<QWidget*>(m_ui->xmodemName)})
        widget->setVisible(receiving);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CTransferDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CTransferDlg::reject);
    connect(m_ui->browseButton, &QPushButton::clicked, this, &CTransferDlg::OnBrowse);
    // Connected after the combo box is filled, because adding the first entry already changes the
    // current index.
    connect(m_ui->protocol, &QComboBox::currentIndexChanged, this,
            &CTransferDlg::OnProtocolChanged);
}

CTransferDlg::~CTransferDlg() = default;

// On saving, the members are written at the very end, so a failed check leaves all three as they
// were.
void CTransferDlg::DoDataExchange(CDataExchange& exchange)
{
    int index = IndexOf(m_protocol);
    exchange.ComboIndex(m_ui->protocol, index);
    if (!exchange.IsSaving()) {
        m_ui->folder->setText(QString::fromStdString(m_folder));
        m_ui->xmodemName->setText(QString::fromStdString(m_xmodemName));
        // Called directly, because the combo box signals nothing when the index set is the one it
        // already had.
        OnProtocolChanged();
        return;
    }
    // Without a selection the index is -1, which must not reach the table.
    if (exchange.Failed() || index < 0 || index >= static_cast<int>(std::size(kProtocols)))
        return;
    const ETransferProtocol protocol = kProtocols[index];
    const std::string folder = m_ui->folder->text().trimmed().toStdString();
    const std::string name = m_ui->xmodemName->text().trimmed().toStdString();
    if (m_bReceiving) {
        std::error_code error;
        // The overload with an error code returns false for a missing or unreadable path instead
        // of throwing.
        if (!std::filesystem::is_directory(folder, error)) {
            exchange.Fail(m_ui->folder, "Choose an existing folder to receive into.");
            return;
        }
        // The name becomes a file in the chosen folder, so "a/b", "." and ".." are refused along
        // with an empty one. For other protocols the field is not checked.
        if (CFileTransfer::PadsFiles(protocol) &&
            (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)) {
            exchange.Fail(m_ui->xmodemName,
                          "XMODEM carries no file name: enter a plain name for the file.");
            return;
        }
    }
    m_protocol = protocol;
    m_folder = folder;
    m_xmodemName = name;
}

// Fills in the text field alone; m_folder changes when the dialog is confirmed.
void CTransferDlg::OnBrowse()
{
    CHistoryFileDialog dialog(true, {}, {}, CHistoryFileDialog::kHideReadOnly,
                              "All Files (*.*)|*.*||", this);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.SetInitialDir(m_ui->folder->text().toStdString());
    if (dialog.DoModal() == CMessageBox::kIdOk)
        m_ui->folder->setText(QString::fromStdString(dialog.GetPathName()));
}

void CTransferDlg::OnProtocolChanged()
{
    const int index = m_ui->protocol->currentIndex();
    // The index is tested first because an empty selection gives -1. The name can be edited when
    // receiving with a protocol that pads files, the same case in which DoDataExchange demands it.
    const bool xmodem = index >= 0 && index < static_cast<int>(std::size(kProtocols)) &&
                        CFileTransfer::PadsFiles(kProtocols[index]);
    m_ui->xmodemName->setEnabled(m_bReceiving && xmodem);
    m_ui->xmodemNameLabel->setEnabled(m_bReceiving && xmodem);
}
