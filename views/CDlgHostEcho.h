#pragma once
// The host-echo dialog: whether received bytes are answered after a number of them or after a
// given character, that number and that character. The terminal view fills the settings, runs
// it and takes them back on OK.

#include "platform/framework/CDialog.h"
#include "views/CHostEchoSettings.h"

#include <memory>

namespace Ui {
class HostEchoDlg;
}

class CDlgHostEcho : public CDialog {
    Q_OBJECT

public:
    explicit CDlgHostEcho(QWidget* parent = nullptr);
    ~CDlgHostEcho() override;

    CHostEchoSettings m_settings;

    // For those who fill the dialog in: the controls.
    Ui::HostEchoDlg& Controls() { return *m_ui; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    // The character as a number in C notation (decimal, 0x hexadecimal, 0 octal) at the start
    // of the field, between 0 and 255.
    void ExchangeCharacter(CDataExchange& exchange);

    std::unique_ptr<Ui::HostEchoDlg> m_ui;
};
