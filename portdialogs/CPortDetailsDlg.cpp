// Details dialog of a serial port.
#include "portdialogs/CPortDetailsDlg.h"

#include "resources/ResourceIds.h"

#include "ui_PortDetailsDlg.h"

// The caller has looked up both facts beforehand, so the dialog needs neither the port list nor
// the port.
CPortDetailsDlg::CPortDetailsDlg(std::string displayName, bool usesLineSettings, QWidget* parent)
    : CToolTipDialog(ResourceIds::kPortDetailsDialog, parent),
      m_ui(std::make_unique<Ui::PortDetailsDlg>()), m_displayName(std::move(displayName)),
      m_bUsesLineSettings(usesLineSettings)
{
    m_ui->setupUi(this);
    connect(m_ui->ok, &QPushButton::clicked, this, &CPortDetailsDlg::accept);
}

CPortDetailsDlg::~CPortDetailsDlg() = default;

// Static and free of any control, so the wording can be had without making a dialog.
std::string CPortDetailsDlg::LineSettingsText(bool usesLineSettings)
{
    return usesLineSettings ? "This device uses serial parameters (Baudrate etc.)"
                            : "This device always uses the fastest speed, it therefore ignores "
                              "any serial parameters (Baudrate etc.)";
}

void CPortDetailsDlg::DoDataExchange(CDataExchange& exchange)
{
    // There is nothing to edit, so the saving direction has no work. The controls are filled when
    // the exchange loads.
    if (exchange.IsSaving())
        return;
    m_ui->deviceName->setText(QString::fromLatin1(m_displayName.c_str()));
    m_ui->detailsText->setText(QString::fromLatin1(LineSettingsText(m_bUsesLineSettings).c_str()));
}
