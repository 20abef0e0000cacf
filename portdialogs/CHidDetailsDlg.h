#pragma once
// The details of a HID device: its numbers and link collections.

#include "portdialogs/HidDetails.h"
#include "util/CToolTipDialog.h"

#include <memory>

namespace Ui {
class HidDetailsDlg;
}

class CHidDetailsDlg : public CToolTipDialog {
    Q_OBJECT

public:
    explicit CHidDetailsDlg(CHidDetails details, QWidget* parent = nullptr);
    ~CHidDetailsDlg() override;

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    std::unique_ptr<Ui::HidDetailsDlg> m_ui;
    CHidDetails m_details;
};
