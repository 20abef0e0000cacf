#pragma once
// The colour dialog: the seven colours all views share, each on a colour-picker button, and a
// button that puts the reset colours back. The view fills the fields with the colours in use,
// runs it and takes them back on OK.

#include "platform/framework/CDialog.h"
#include "views/CViewColors.h"

#include <memory>

namespace Ui {
class ColorDlg;
}

class CColorPage : public CDialog {
    Q_OBJECT

public:
    explicit CColorPage(QWidget* parent = nullptr);
    ~CColorPage() override;

    // What "Reset colors" sets, and what a new dialog holds.
    static CViewColors ResetColors();

    CViewColors m_colors = ResetColors();

    // For those who fill the dialog in: the controls.
    Ui::ColorDlg& Controls() { return *m_ui; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void OnResetColors();

    std::unique_ptr<Ui::ColorDlg> m_ui;
};
