#pragma once
// The choices of a file transfer: the protocol and, for receiving, the folder the files land
// in (chosen on the history file dialog) and the name XMODEM's one file gets, as XMODEM
// carries none. The transfer commands fill it, run it and take the choices on OK.

#include "platform/framework/CDialog.h"
#include "portlib/CFileTransfer.h"

#include <memory>
#include <string>

namespace Ui {
class TransferDlg;
}

class CTransferDlg : public CDialog {
    Q_OBJECT

public:
    // receiving: the folder and the XMODEM name are asked too.
    explicit CTransferDlg(bool receiving, QWidget* parent = nullptr);
    ~CTransferDlg() override;

    ETransferProtocol m_protocol = ETransferProtocol::Zmodem;
    std::string m_folder;
    std::string m_xmodemName;

    Ui::TransferDlg& Controls() { return *m_ui; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void OnBrowse();
    // The XMODEM name is asked only for XMODEM.
    void OnProtocolChanged();

    std::unique_ptr<Ui::TransferDlg> m_ui;
    bool m_bReceiving;
};
