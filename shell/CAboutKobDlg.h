#pragma once
// The application's about box: the program's texts and the versions of the libraries it is
// built on.

#include "util/CAboutDlg.h"

#include <memory>
#include <string>

namespace Ui {
class AboutKobDlg;
}

class CAboutKobDlg : public CAboutDlg {
    Q_OBJECT

public:
    explicit CAboutKobDlg(QWidget* parent = nullptr);
    ~CAboutKobDlg() override;

    std::string m_portLibVersion;
    std::string m_utilLibVersion;
    // There is no docking kit: the Qt run-time takes its place.
    std::string m_toolkitVersion;

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    std::unique_ptr<Ui::AboutKobDlg> m_ui;
};
