#pragma once
// The command center's setup: an editable list of the eleven entries (label, prefix, command,
// postfix) with buttons that write and read command files. It works on a copy, so Cancel
// drops every change, a file read with "From File" included.

#include "strings/CStringStoreCmdCenter.h"
#include "util/CToolTipDialog.h"

#include <memory>

namespace Ui {
class CommandSetupDlg;
}

class CCommandSetup : public CToolTipDialog {
    Q_OBJECT

public:
    static constexpr std::string_view kWindowName = "CmdCenterSetup";
    enum EColumn { kKeyColumn, kLabelColumn, kPrefixColumn, kCommandColumn, kPostfixColumn };

    explicit CCommandSetup(QWidget* parent = nullptr);
    ~CCommandSetup() override;

    CStringStoreCmdCenter& GetWorkingCopy() { return m_workingCopy; }
    Ui::CommandSetupDlg& Controls() { return *m_ui; }

    void done(int result) override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

private:
    CStringStoreCmdCenter m_workingCopy;
    std::unique_ptr<Ui::CommandSetupDlg> m_ui;
    // Set until the list has its rows.
    bool m_bListEmpty = true;
};
