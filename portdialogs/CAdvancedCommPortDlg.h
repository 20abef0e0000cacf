#pragma once
// "Advanced Comm Ports": the way to the machine-wide settings of serial ports, the hidden
// ports and the special baud rates of the port it was opened for.

#include "util/CToolTipDialog.h"

#include <memory>
#include <string>

class CPortList;

namespace Ui {
class AdvancedCommPortDlg;
}

class CAdvancedCommPortDlg : public CToolTipDialog {
    Q_OBJECT

public:
    CAdvancedCommPortDlg(std::string portDisplayName, QWidget* parent = nullptr);
    ~CAdvancedCommPortDlg() override;

    // The ports the special-baud dialog offers; the process's list when null.
    CPortList* m_pPortList = nullptr;

private:
    void OnHidePorts();
    void OnSpecialBauds();

    std::string m_portDisplayName;
    std::unique_ptr<Ui::AdvancedCommPortDlg> m_ui;
};
