#pragma once
// An about box: product name, version and legal notice from the version resource, and the
// company name in a hidden control. The dialog that derives from it brings the layout, with
// the controls kAboutProductName, kAboutProductVersion, kAboutLegalNotice and kAboutCompanyName.

#include "platform/framework/CDialog.h"
#include "resources/ResourceIds.h"

#include <string>

class CAboutDlg : public CDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(unsigned dialogId, QWidget* parent = nullptr);

    std::string m_legalNotice;
    std::string m_productName;
    std::string m_productVersion;
    std::string m_companyName;

protected:
    void DoDataExchange(CDataExchange& exchange) override;
    // Puts the text into the label with this id, when the layout has one.
    void ShowText(unsigned controlId, const std::string& text);
};
