#pragma once
// The display-format dialog of one view: how control characters are shown, the 7-bit mask and
// the CR-to-CRLF flag. The view fills the fields, runs it and takes them back on OK.

#include "platform/framework/CDialog.h"

#include <memory>

namespace Ui {
class DisplayFormatDlg;
}

class CDisplayFormatDlg : public CDialog {
    Q_OBJECT

public:
    explicit CDisplayFormatDlg(QWidget* parent = nullptr);
    ~CDisplayFormatDlg() override;

    bool m_bCrToCrLf = true;
    bool m_bMaskTo7Bit = false;
    // 0 to 3, the control formats in the order of their radio buttons.
    int m_nControlFormat = 0;

    // For those who fill the dialog in: the controls.
    Ui::DisplayFormatDlg& Controls() { return *m_ui; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    std::unique_ptr<Ui::DisplayFormatDlg> m_ui;
};
