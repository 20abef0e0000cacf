#pragma once
// The details of a serial port: its name and whether it uses the line parameters.

#include "util/CToolTipDialog.h"

#include <memory>
#include <string>

namespace Ui {
class PortDetailsDlg;
}

class CPortDetailsDlg : public CToolTipDialog {
    Q_OBJECT

public:
    CPortDetailsDlg(std::string displayName, bool usesLineSettings, QWidget* parent = nullptr);
    ~CPortDetailsDlg() override;

    // The text for either kind of port.
    static std::string LineSettingsText(bool usesLineSettings);

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    std::unique_ptr<Ui::PortDetailsDlg> m_ui;
    std::string m_displayName;
    bool m_bUsesLineSettings;
};
