#pragma once
// The progress of a file transfer, shown beside the terminal while it runs: the file, the
// bytes so far (of the total when the program names one), the rate and a progress bar; Cancel
// ends the transfer. At the end it shows how the transfer ended and the button closes it.

#include "platform/framework/CDialog.h"

#include <functional>
#include <memory>
#include <string>

class CTransferProgress;

namespace Ui {
class TransferProgressDlg;
}

class CTransferProgressDlg : public CDialog {
    Q_OBJECT

public:
    // onCancel runs when Cancel is pressed while the transfer runs.
    CTransferProgressDlg(std::function<void()> onCancel, QWidget* parent = nullptr);
    ~CTransferProgressDlg() override;

    // note: a line shown under the progress while it runs (XMODEM's padding), or empty.
    void ShowProgress(const CTransferProgress& progress, const std::string& note);
    // The transfer is over: its result, and the button closes the dialog.
    void ShowResult(const CTransferProgress& progress, const std::string& result);
    bool IsFinished() const { return m_bFinished; }

    Ui::TransferProgressDlg& Controls() { return *m_ui; }

    static std::string BytesText(const CTransferProgress& progress);
    static std::string RateText(const CTransferProgress& progress);

protected:
    void reject() override;

private:
    void OnCancel();

    std::unique_ptr<Ui::TransferProgressDlg> m_ui;
    std::function<void()> m_onCancel;
    bool m_bFinished = false;
};
