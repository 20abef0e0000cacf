// The about box of Kob3.
#include "shell/CAboutKobDlg.h"

#include "portlib/PortLibVersion.h"
#include "resources/ResourceIds.h"
#include "util/VersionInfo.h"

#include "ui_AboutKobDlg.h"

#include <QApplication>
#include <QStyle>

namespace {

constexpr int kIconSize = 48;

} // namespace

CAboutKobDlg::CAboutKobDlg(QWidget* parent)
    : CAboutDlg(ResourceIds::kAboutKobDialog, parent), m_portLibVersion(kPortLibVersionText),
      m_utilLibVersion(kUtilLibVersionText), m_toolkitVersion(std::string("Qt ") + qVersion()),
      m_ui(std::make_unique<Ui::AboutKobDlg>())
{
    m_ui->setupUi(this);
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    m_ui->programIcon->setPixmap(icon.pixmap(kIconSize, kIconSize));
    connect(m_ui->ok, &QPushButton::clicked, this, &CAboutKobDlg::accept);
}

CAboutKobDlg::~CAboutKobDlg() = default;

void CAboutKobDlg::DoDataExchange(CDataExchange& exchange)
{
    CAboutDlg::DoDataExchange(exchange);
    if (exchange.IsSaving())
        return;
    ShowText(ResourceIds::kAboutPortLibVersion, m_portLibVersion);
    ShowText(ResourceIds::kAboutUtilLibVersion, m_utilLibVersion);
    ShowText(ResourceIds::kAboutToolkitVersion, m_toolkitVersion);
}
