// Details dialog of a HID device.
#include "portdialogs/CHidDetailsDlg.h"

#include "resources/ResourceIds.h"
#include "util/Latin1Text.h"

#include "ui_HidDetailsDlg.h"

// Takes the details by value and moves them in: the dialog shows the state collected by its caller
// and asks no device itself.
CHidDetailsDlg::CHidDetailsDlg(CHidDetails details, QWidget* parent)
    : CToolTipDialog(ResourceIds::kHidDetailsDialog, parent),
      m_ui(std::make_unique<Ui::HidDetailsDlg>()), m_details(std::move(details))
{
    m_ui->setupUi(this);
    connect(m_ui->ok, &QPushButton::clicked, this, &CHidDetailsDlg::accept);
}

CHidDetailsDlg::~CHidDetailsDlg() = default;

void CHidDetailsDlg::DoDataExchange(CDataExchange& exchange)
{
    // The exchange runs one way only; nothing is read back from the controls.
    if (exchange.IsSaving())
        return;
    m_ui->deviceName->setText(Latin1(m_details.displayName));
    m_ui->vendorId->setText(Latin1(m_details.vendorId));
    m_ui->productId->setText(Latin1(m_details.productId));
    m_ui->usagePage->setText(Latin1(m_details.usagePage));
    m_ui->usage->setText(Latin1(m_details.usage));
    // Set as plain text, so that characters such as < in the details are shown and not read as
    // markup.
    m_ui->detailsText->setPlainText(Latin1(m_details.text));
}
