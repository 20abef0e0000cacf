#pragma once
// "Com port parameters...": edits a whole parameter set (port, rate, frame, flow control),
// with six presets. The port list is scanned afresh each time it drops down, never on opening.

#include "util/CToolTipDialog.h"

#include <memory>

class CDcb;
class CPortList;
class CPortManGui;
class QComboBox;

namespace Ui {
class CommParmDlg2;
}

struct CLinePreset;

class CCommParmDlg2 : public CToolTipDialog {
    Q_OBJECT

public:
    explicit CCommParmDlg2(QWidget* parent = nullptr);
    ~CCommParmDlg2() override;

    // The controls, by their role.
    QComboBox* PortCombo() const;
    QComboBox* BaudCombo() const;
    QComboBox* DataBitsCombo() const;
    QComboBox* ParityCombo() const;
    QComboBox* StopBitsCombo() const;
    QComboBox* FlowControlCombo() const;

    // Edited in place; not owned. Set before the dialog runs.
    CDcb* m_pDcb = nullptr;
    // Makes "Advanced" and "Details" work; without it both are disabled.
    CPortManGui* m_pPortMan = nullptr;
    // The ports to offer when there is no manager; the process's list when null.
    CPortList* m_pPortList = nullptr;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

private:
    CPortList& Ports() const;
    void ApplyEnabling();
    void ApplyPreset(const CLinePreset& preset);
    void OnPortDropDown();
    void OnPortChosen(int index);
    void OnAdvanced();
    void OnDetails();

    std::unique_ptr<Ui::CommParmDlg2> m_ui;
};
