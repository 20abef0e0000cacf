// The about box of Kob3.
#include "shell/CAboutKobDlg.h"

#include "portlib/PortLibVersion.h"
#include "resources/ResourceIds.h"
#include "util/VersionInfo.h"

#include "ui_AboutKobDlg.h"

#include <QApplication>
#include <QPainter>

namespace {

// Fills the about box with a picture and the library versions. The constructor collects the
// version texts and sets the icon, falling back to a drawn tile when the application has none.
// DoDataExchange later puts the texts into their controls, after the base class has handled its
// own part.
constexpr int kIconSize = 48;

// The program's picture while it has no window icon: a terminal tile with its name.
QPixmap ProgramPicture()
{
    QPixmap picture(kIconSize, kIconSize);
    // A new pixmap has undefined contents; clearing it keeps the area outside the rounded corners
    // transparent.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x3a, 0x5f));
    painter.drawRoundedRect(QRectF(2, 2, kIconSize - 4, kIconSize - 4), 8, 8);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(kIconSize / 3);
    painter.setFont(font);
    painter.setPen(QColor(0x7f, 0xff, 0x7f));
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("K3"));
    return picture;
}

} // namespace

CAboutKobDlg::CAboutKobDlg(QWidget* parent)
    : CAboutDlg(ResourceIds::kAboutKobDialog, parent), m_portLibVersion(kPortLibVersionText),
      m_utilLibVersion(kUtilLibVersionText), m_toolkitVersion(std::string("Qt ") + qVersion()),
      m_ui(std::make_unique<Ui::AboutKobDlg>())
{
    // This creates the controls, so it must come before any use of m_ui's members.
    m_ui->setupUi(this);
    const QIcon icon = QApplication::windowIcon();
    m_ui->programIcon->setPixmap(icon.isNull() ? ProgramPicture()
                                               : icon.pixmap(kIconSize, kIconSize));
    connect(m_ui->ok, &QPushButton::clicked, this, &CAboutKobDlg::accept);
}

// Defined here because the header only declares Ui::AboutKobDlg, and unique_ptr needs the complete
// type to delete it.
CAboutKobDlg::~CAboutKobDlg() = default;

void CAboutKobDlg::DoDataExchange(CDataExchange& exchange)
{
    CAboutDlg::DoDataExchange(exchange);
    // The versions are for display, so nothing is read back from them.
    if (exchange.IsSaving())
        return;
    ShowText(ResourceIds::kAboutPortLibVersion, m_portLibVersion);
    ShowText(ResourceIds::kAboutUtilLibVersion, m_utilLibVersion);
    ShowText(ResourceIds::kAboutToolkitVersion, m_toolkitVersion);
}
