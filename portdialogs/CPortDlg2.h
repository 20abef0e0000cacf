#pragma once
// "Select serial port": picks a port by its display name from an always-open list; a name
// typed into its edit field is taken as it stands.

#include "util/CToolTipDialog.h"

#include <memory>
#include <string>

class CEditListBox;
class CPortList;
class CPortManGui;

namespace Ui {
class PortDlg2;
}

class CPortDlg2 : public CToolTipDialog {
    Q_OBJECT

public:
    explicit CPortDlg2(QWidget* parent = nullptr);
    ~CPortDlg2() override;

    CEditListBox* PortList() const;

    // In: the name to show first; after OK: the text of the port list.
    std::string m_portName;
    // Makes "Advanced" and "Details" work; without it both are disabled.
    CPortManGui* m_pPortMan = nullptr;
    // The ports to offer when there is no manager; the process's list when null.
    CPortList* m_pPortList = nullptr;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void OnAdvanced();
    void OnDetails();
    void ShowNamesWhole();

    std::unique_ptr<Ui::PortDlg2> m_ui;
};
