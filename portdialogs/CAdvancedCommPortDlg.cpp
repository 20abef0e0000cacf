/*
 * Puts up a small window whose two buttons each run a further modal dialog on top of it. The
 * port's display name and the optional port list are held here only to be handed on to the
 * special-baud dialog; the hide dialog takes neither.
 */
#include "portdialogs/CAdvancedCommPortDlg.h"

#include "portdialogs/CAdvancedPortHideDlg.h"
#include "portdialogs/CSpecialBaudDlg.h"
#include "resources/ResourceIds.h"

#include "ui_AdvancedCommPortDlg.h"

CAdvancedCommPortDlg::CAdvancedCommPortDlg(std::string portDisplayName, QWidget* parent)
    : CToolTipDialog(ResourceIds::kAdvancedCommPortDialog, parent),
      m_portDisplayName(std::move(portDisplayName)),
      m_ui(std::make_unique<Ui::AdvancedCommPortDlg>())
{
    m_ui->setupUi(this);
    connect(m_ui->close, &QPushButton::clicked, this, &CAdvancedCommPortDlg::accept);
    connect(m_ui->hidePorts, &QPushButton::clicked, this, &CAdvancedCommPortDlg::OnHidePorts);
    connect(m_ui->specialBauds, &QPushButton::clicked, this, &CAdvancedCommPortDlg::OnSpecialBauds);
}

CAdvancedCommPortDlg::~CAdvancedCommPortDlg() = default;

void CAdvancedCommPortDlg::OnHidePorts()
{
    CAdvancedPortHideDlg dialog(this);
    dialog.DoModal();
}

void CAdvancedCommPortDlg::OnSpecialBauds()
{
    CSpecialBaudDlg dialog(m_portDisplayName, this);
    // Set before DoModal, which returns only when the dialog is over. A null list is passed on as
    // null.
    dialog.m_pPortList = m_pPortList;
    dialog.DoModal();
}
