// The version texts into the about box.
#include "util/CAboutDlg.h"

#include "platform/framework/ResourceTexts.h"
#include "util/VersionInfo.h"

#include <QLabel>

// Fetches the version texts once at construction and puts them into the labels when data moves to
// the controls. The texts are public members, so a change made before that exchange is what the
// box shows.
CAboutDlg::CAboutDlg(unsigned dialogId, QWidget* parent)
    : CDialog(parent), m_legalNotice(GetLegalNotice()), m_productName(GetProductName()),
      m_productVersion(GetProductVersion()), m_companyName(GetCompanyName())
{
    SetControlId(this, dialogId);
}

void CAboutDlg::DoDataExchange(CDataExchange& exchange)
{
    CDialog::DoDataExchange(exchange);
    // The labels are for display only, so there is nothing to read back.
    if (exchange.IsSaving())
        return;
    ShowText(ResourceIds::kAboutProductName, m_productName);
    ShowText(ResourceIds::kAboutProductVersion, m_productVersion);
    ShowText(ResourceIds::kAboutLegalNotice, m_legalNotice);
    ShowText(ResourceIds::kAboutCompanyName, m_companyName);
    if (QWidget* company = FindControl(this, ResourceIds::kAboutCompanyName))
        company->hide();
}

void CAboutDlg::ShowText(unsigned controlId, const std::string& text)
{
    if (auto* label = FindControl<QLabel>(this, controlId))
        label->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}
