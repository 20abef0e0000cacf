/*
 * Edits one port's rate record by way of the member variables: UpdateData(true) brings the
 * controls into them through DoDataExchange, UpdateData(false) shows them again. ReadRecord fills
 * the members from the process's table, and Apply writes them back and saves the table. Both find
 * the record through RecordKey, so m_portName has to be current before either runs. The default
 * and crystal buttons change the members and the display, and the table learns of it at the next
 * Apply.
 */
#include "portdialogs/CSpecialBaudDlg.h"

#include "platform/framework/CWaitCursor.h"
#include "portdialogs/CPortManGui.h"
#include "portdialogs/MachineSaveReport.h"
#include "portlib/CPortList.h"
#include "portlib/CSpecialBaudTable.h"
#include "resources/ResourceIds.h"
#include "util/CDropDownCombo.h"
#include "util/CListControl.h"

#include "ui_SpecialBaudDlg.h"

CSpecialBaudDlg::CSpecialBaudDlg(std::string portName, QWidget* parent)
    : CToolTipDialog(ResourceIds::kSpecialBaudDialog, parent), m_portName(std::move(portName)),
      m_ui(std::make_unique<Ui::SpecialBaudDlg>())
{
    // The widgets exist only after setupUi, so the connections have to follow it.
    m_ui->setupUi(this);
    connect(m_ui->ok, &QPushButton::clicked, this, &CSpecialBaudDlg::accept);
    connect(m_ui->cancel, &QPushButton::clicked, this, &CSpecialBaudDlg::reject);
    connect(m_ui->apply, &QPushButton::clicked, this, &CSpecialBaudDlg::Apply);
    connect(m_ui->defaults, &QPushButton::clicked, this, &CSpecialBaudDlg::OnDefault);
    connect(m_ui->xtal16, &QPushButton::clicked, this, [this] { ShowFactor(kXtal16Factor); });
    connect(m_ui->xtal32, &QPushButton::clicked, this, [this] { ShowFactor(kXtal32Factor); });
    connect(m_ui->portName, &CDropDownCombo::dropDown, this, &CSpecialBaudDlg::OnPortDropDown);
    // The activated signal comes from a choice by the user, not from filling the list in code, so
    // refilling does not reload the record over unsaved edits.
    connect(m_ui->portName, &QComboBox::activated, this, &CSpecialBaudDlg::OnPortChosen);
}

// Defined here because the unique_ptr needs the complete Ui::SpecialBaudDlg to delete it, and the
// header only declares that class.
CSpecialBaudDlg::~CSpecialBaudDlg() = default;

CDropDownCombo* CSpecialBaudDlg::PortCombo() const
{
    return m_ui->portName;
}

CPortList& CSpecialBaudDlg::Ports() const
{
    return m_pPortList ? *m_pPortList : ThePortList();
}

// Although const, this can add a port to the shared list: a name such as "/dev/ttyX" that the list
// does not contain is added first. Other unknown names go to DisplayNameOf as they are.
std::string CSpecialBaudDlg::RecordKey() const
{
    CPortList& ports = Ports();
    // A typed tty path is listed as the port manager lists it when it opens the path, so
    // both find the record under the same display name.
    if (!ports.Contains(m_portName) && m_portName.starts_with('/'))
        ports.AddTypedPath(m_portName);
    return ports.DisplayNameOf(m_portName);
}

bool CSpecialBaudDlg::OnInitDialog()
{
    const CWaitCursor wait;
    CListControl list(m_ui->portName);
    // The list and the members are filled before the base class takes its turn, so the port's
    // values are already in place by then.
    CPortManGui::FillPortCombo(list, m_portName, true, Ports());
    ReadRecord();
    return CToolTipDialog::OnInitDialog();
}

void CSpecialBaudDlg::DoDataExchange(CDataExchange& exchange)
{
    CToolTipDialog::DoDataExchange(exchange);
    QLineEdit* const applicationRates[] = {m_ui->applicationRate1, m_ui->applicationRate2,
                                           m_ui->applicationRate3, m_ui->applicationRate4};
    QLineEdit* const hardwareRates[] = {m_ui->hardwareRate1, m_ui->hardwareRate2,
                                        m_ui->hardwareRate3, m_ui->hardwareRate4};
    for (int i = 0; i < CFakeBaud2::kPairCount; ++i)
        exchange.UInt(applicationRates[i], m_applicationRates[i]);
    for (int i = 0; i < CFakeBaud2::kPairCount; ++i)
        exchange.UInt(hardwareRates[i], m_hardwareRates[i]);
    // The order counts when a field is refused: a bad factor leaves the rates before it taken,
    // while the port name and the ignore flag after it keep their old values.
    exchange.PositiveDouble(m_ui->factor, m_factor);
    exchange.ComboText(m_ui->portName, m_portName);
    exchange.Check(m_ui->ignore, m_bIgnore);
}

void CSpecialBaudDlg::ReadRecord()
{
    const CFakeBaud2 record = SpecialBauds().Lookup(RecordKey());
    m_factor = record.m_factor;
    for (int i = 0; i < CFakeBaud2::kPairCount; ++i) {
        m_applicationRates[i] = record.m_pairs[i].applicationRate;
        m_hardwareRates[i] = record.m_pairs[i].hardwareRate;
    }
    m_bIgnore = record.m_bIgnore;
}

void CSpecialBaudDlg::ShowFactor(double factor)
{
    // Takes the other edits first, since the reload below rewrites every field from the members
    // and would undo them. The 16 button gives 16 / 14.7456, about 1.085, the 32 button about
    // 2.170.
    UpdateData(true);
    m_factor = factor;
    UpdateData(false);
}

bool CSpecialBaudDlg::Apply()
{
    const bool taken = UpdateData(true);
    // Built after the exchange, which is what brings a newly typed port name into m_portName.
    const std::string key = RecordKey();
    CSpecialBaudTable& table = SpecialBauds();
    table.SetFactor(key, m_factor);
    for (int i = 0; i < CFakeBaud2::kPairCount; ++i)
        table.SetPair(key, i, m_applicationRates[i], m_hardwareRates[i]);
    table.SetIgnore(key, m_bIgnore);
    // A failed save is only reported: the result still depends on the fields alone, so OK closes
    // the dialog and the values hold in this process.
    ReportMachineSave(SaveSpecialBauds());
    return taken;
}

void CSpecialBaudDlg::accept()
{
    if (Apply())
        done(Accepted);
}

void CSpecialBaudDlg::OnPortDropDown()
{
    const CWaitCursor wait;
    // Takes a typed name first, because the refill empties the list and restores the text from
    // m_portName.
    UpdateData(true);
    CListControl list(m_ui->portName);
    CPortManGui::FillPortCombo(list, m_portName, true, Ports());
}

void CSpecialBaudDlg::OnPortChosen(int index)
{
    if (index < 0)
        return;
    // The name has to change before ReadRecord, which looks up the record by it. Edits not yet
    // applied to the previous port are dropped.
    m_portName = m_ui->portName->itemText(index).toLatin1().toStdString();
    ReadRecord();
    UpdateData(false);
}

void CSpecialBaudDlg::OnDefault()
{
    const CFakeBaud2 defaults;
    m_factor = defaults.m_factor;
    for (int i = 0; i < CFakeBaud2::kPairCount; ++i) {
        m_applicationRates[i] = defaults.m_pairs[i].applicationRate;
        m_hardwareRates[i] = defaults.m_pairs[i].hardwareRate;
    }
    m_bIgnore = defaults.m_bIgnore;
    UpdateData(false);
}
