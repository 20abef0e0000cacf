// The port selection dialog.
#include "portdialogs/CPortDlg2.h"

#include "platform/framework/CWaitCursor.h"
#include "portdialogs/CPortManGui.h"
#include "portlib/CPortList.h"
#include "resources/ResourceIds.h"
#include "util/CEditListBox.h"
#include "util/CListControl.h"

#include "ui_PortDlg2.h"

#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

CPortDlg2::CPortDlg2(QWidget* parent)
    : CToolTipDialog(ResourceIds::kPortDialog, parent), m_ui(std::make_unique<Ui::PortDlg2>())
{
    m_ui->setupUi(this);
    connect(m_ui->ok, &QPushButton::clicked, this, &CPortDlg2::accept);
    connect(m_ui->cancel, &QPushButton::clicked, this, &CPortDlg2::reject);
    connect(m_ui->advanced, &QPushButton::clicked, this, &CPortDlg2::OnAdvanced);
    connect(m_ui->details, &QPushButton::clicked, this, &CPortDlg2::OnDetails);
}

CPortDlg2::~CPortDlg2() = default;

CEditListBox* CPortDlg2::PortList() const
{
    return m_ui->portName;
}

bool CPortDlg2::OnInitDialog()
{
    // Covers the whole method, since FillPortCombo below scans the ports anew and the list has to
    // be complete when the dialog opens.
    const CWaitCursor wait;
    if (!CToolTipDialog::OnInitDialog())
        return false;
    m_ui->details->setVisible(true);
    m_ui->details->setEnabled(m_pPortMan != nullptr);
    m_ui->advanced->setEnabled(m_pPortMan != nullptr);
    CListControl list(m_ui->portName);
    // The manager's own list goes first, then the one set by the caller, then the process's list.
    CPortList& ports =
        m_pPortMan ? m_pPortMan->GetPortList() : (m_pPortList ? *m_pPortList : ThePortList());
    // The rows are added without clearing. The row for m_portName is selected, or the name is put
    // in the edit field when no row fits.
    CPortManGui::FillPortCombo(list, m_portName, false, ports);
    // Has to follow the filling, because the width is measured from the rows.
    ShowNamesWhole();
    return true;
}

void CPortDlg2::ShowNamesWhole()
{
    // A port's description follows its name: the list is as wide as its longest entry, up to
    // half the screen, so that the dialog opens showing it whole.
    QListWidget* names = m_ui->portName->List();
    // The text column plus both frame edges and the scroll bar: a column of 400 with a frame of 1
    // and a bar of 16 needs 418.
    const int needed = names->sizeHintForColumn(0) + 2 * names->frameWidth() +
                       names->verticalScrollBar()->sizeHint().width();
    const QScreen* shown = screen();
    // Without a screen to measure, the limit equals the need and so has no effect.
    const int limit = shown ? shown->availableGeometry().width() / 2 : needed;
    // On a screen 1920 wide the limit is 960: a need of 418 is met in full, one of 1200 is cut to
    // 960. The outer maximum keeps a larger minimum width that the form has set.
    names->setMinimumWidth(std::max(names->minimumWidth(), std::min(needed, limit)));
}

void CPortDlg2::DoDataExchange(CDataExchange& exchange)
{
    CToolTipDialog::DoDataExchange(exchange);
    // The edit field is what counts, not the selected row, which is how a typed name gets through.
    exchange.Text(m_ui->portName->Edit(), m_portName);
}

void CPortDlg2::OnAdvanced()
{
    // UpdateData brings m_portName up to the text now in the field before the manager looks the
    // port up.
    if (m_pPortMan && UpdateData(true))
        m_pPortMan->ShowAdvancedSettings(m_portName);
}

void CPortDlg2::OnDetails()
{
    if (m_pPortMan && UpdateData(true))
        m_pPortMan->ShowPortDetails(m_portName);
}
