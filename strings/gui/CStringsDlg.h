#pragma once
// The string editing dialog: the sheet of string groups over buttons that write, read and
// import string files and add or delete groups. It works on a deep copy of the terminal's
// groups; the caller takes the copy after OK, so Cancel drops every change, files read
// included.

#include "strings/CStringStores.h"
#include "util/CToolTipDialog.h"

#include <memory>

class CStringSheet;

namespace Ui {
class StringsDlg;
}

class CStringsDlg : public CToolTipDialog {
    Q_OBJECT

public:
    // Under this name the dialog's placement is kept.
    static constexpr std::string_view kWindowName = "StringSheet";

    explicit CStringsDlg(const CStringStores& groups, QWidget* parent = nullptr);
    ~CStringsDlg() override;

    // The groups as the dialog left them (with the string file last chosen).
    CStringStores& GetWorkingCopy() { return m_workingCopy; }
    CStringSheet& GetSheet() const { return *m_sheet; }
    Ui::StringsDlg& Controls() { return *m_ui; }

    // OK: the active page stores its controls first.
    void accept() override;
    void done(int result) override;

protected:
    bool OnInitDialog() override;

private:
    void OnReadOverwrite();
    void OnImport();
    void OnNewPage();

    CStringStores m_workingCopy;
    std::unique_ptr<Ui::StringsDlg> m_ui;
    CStringSheet* m_sheet;
};
