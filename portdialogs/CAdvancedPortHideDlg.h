#pragma once
// "Hide certain Comm Ports": edits the process's hide list in an always-open list and stores
// it machine-wide. Only "Apply" and OK change the list; "Default" empties the control.

#include "util/CToolTipDialog.h"

#include <memory>

class CEditListBox;

namespace Ui {
class AdvancedPortHideDlg;
}

class CAdvancedPortHideDlg : public CToolTipDialog {
    Q_OBJECT

public:
    explicit CAdvancedPortHideDlg(QWidget* parent = nullptr);
    ~CAdvancedPortHideDlg() override;

    CEditListBox* Entries() const;

    // "Apply", then close.
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void OnExample();
    void OnAdd();
    void OnRemove();
    void OnDefault();
    void OnApply();

    std::unique_ptr<Ui::AdvancedPortHideDlg> m_ui;
};
