// The parameter dialog: loading and taking the parameter set, presets, the enabling rule.
#include "portdialogs/CCommParmDlg2.h"

#include "platform/framework/CWaitCursor.h"
#include "portdialogs/ComboExchange.h"
#include "portdialogs/CPortManGui.h"
#include "portdialogs/LinePresets.h"
#include "portdialogs/PortValueTables.h"
#include "portlib/CDcb.h"
#include "portlib/CPortList.h"
#include "resources/ResourceIds.h"
#include "util/CDropDownCombo.h"
#include "util/CListControl.h"
#include "util/Latin1Text.h"

#include "ui_CommParmDlg2.h"

#include <optional>

namespace {} // namespace

CCommParmDlg2::CCommParmDlg2(QWidget* parent)
    : CToolTipDialog(ResourceIds::kCommParmDialog, parent),
      m_ui(std::make_unique<Ui::CommParmDlg2>())
{
    m_ui->setupUi(this);
    connect(m_ui->ok, &QPushButton::clicked, this, &CCommParmDlg2::accept);
    connect(m_ui->cancel, &QPushButton::clicked, this, &CCommParmDlg2::reject);
    connect(m_ui->advanced, &QPushButton::clicked, this, &CCommParmDlg2::OnAdvanced);
    connect(m_ui->details, &QPushButton::clicked, this, &CCommParmDlg2::OnDetails);
    connect(m_ui->portName, &CDropDownCombo::dropDown, this, &CCommParmDlg2::OnPortDropDown);
    connect(m_ui->portName, &QComboBox::activated, this, &CCommParmDlg2::OnPortChosen);

    // The buttons are looked up by the object names in the preset table, so this has to follow
    // setupUi, and a renamed button needs its table entry changed too. Each lambda keeps a
    // reference to its table entry, which must therefore outlive the dialog.
    for (const CLinePreset& preset : kLinePresets)
        connect(findChild<QPushButton*>(preset.buttonName), &QPushButton::clicked, this,
                [this, &preset] { ApplyPreset(preset); });
}

CCommParmDlg2::~CCommParmDlg2() = default;

QComboBox* CCommParmDlg2::PortCombo() const
{
    return m_ui->portName;
}

QComboBox* CCommParmDlg2::BaudCombo() const
{
    return m_ui->baudRate;
}

QComboBox* CCommParmDlg2::DataBitsCombo() const
{
    return m_ui->dataBits;
}

QComboBox* CCommParmDlg2::ParityCombo() const
{
    return m_ui->parity;
}

QComboBox* CCommParmDlg2::StopBitsCombo() const
{
    return m_ui->stopBits;
}

QComboBox* CCommParmDlg2::FlowControlCombo() const
{
    return m_ui->flowControl;
}

// The manager's list wins over m_pPortList, so the dialog asks about ports in the same list the
// manager uses.
CPortList& CCommParmDlg2::Ports() const
{
    if (m_pPortMan)
        return m_pPortMan->GetPortList();
    return m_pPortList ? *m_pPortList : ThePortList();
}

bool CCommParmDlg2::OnInitDialog()
{
    // Everything below, DoDataExchange included, dereferences m_pDcb.
    if (!m_pDcb)
        return false;
    CListControl baud(m_ui->baudRate), parity(m_ui->parity), stopBits(m_ui->stopBits),
        dataBits(m_ui->dataBits), flowControl(m_ui->flowControl);
    // The lists are filled before the base class's OnInitDialog, so that the rows and their item
    // data exist when the exchange looks up the current values.
    CPortManGui::FillBaudCombo(baud, m_pDcb->m_dcb.baudRate);
    CPortManGui::FillParityCombo(parity, m_pDcb->m_dcb.parity);
    CPortManGui::FillStopBitsCombo(stopBits, m_pDcb->m_dcb.stopBits);
    CPortManGui::FillDataBitsCombo(dataBits, m_pDcb->m_dcb.byteSize);
    CPortManGui::FillFlowControlCombo(flowControl, static_cast<unsigned>(m_pDcb->GetFlowControl()));
    m_ui->advanced->setEnabled(m_pPortMan != nullptr);
    m_ui->details->setEnabled(m_pPortMan != nullptr);
    return CToolTipDialog::OnInitDialog();
}

void CCommParmDlg2::DoDataExchange(CDataExchange& exchange)
{
    CToolTipDialog::DoDataExchange(exchange);
    CDcbRecord& dcb = m_pDcb->m_dcb;
    if (exchange.IsSaving()) {
        m_pDcb->m_displayName = m_ui->portName->currentText().toLatin1().toStdString();
    } else {
        m_ui->portName->setEditText(Latin1(m_pDcb->m_displayName));
    }
    ExchangeBaudRate(exchange, m_ui->baudRate, dcb.baudRate);
    // With a failure by this point the frame and flow control stay as they were, although the port
    // name has already been taken over when saving.
    if (exchange.Failed())
        return;
    ExchangeItemData(exchange, m_ui->parity, dcb.parity);
    ExchangeItemData(exchange, m_ui->stopBits, dcb.stopBits);
    ExchangeItemData(exchange, m_ui->dataBits, dcb.byteSize);
    // Flow control is reached through a getter and a setter rather than as one field, so a local
    // variable carries it: to the control when loading, back through SetFlowControl when saving.
    int flowControl = m_pDcb->GetFlowControl();
    ExchangeItemData(exchange, m_ui->flowControl, flowControl);
    if (exchange.IsSaving())
        m_pDcb->SetFlowControl(flowControl);
    else
        ApplyEnabling();
}

// Greys out the rate, frame, flow control and presets for a port that has no line settings. The
// port list is left out on purpose of the rule: it must stay usable so that another port can be
// chosen. The answer depends on m_displayName, which has to be current before the call.
void CCommParmDlg2::ApplyEnabling()
{
    const bool lineSettings = Ports().HasLineSettings(m_pDcb->m_displayName);
    for (QWidget* control :
         {static_cast<QWidget*>(m_ui->baudRate), static_cast<QWidget*>(m_ui->dataBits),
          static_cast<QWidget*>(m_ui->parity), static_cast<QWidget*>(m_ui->stopBits),
          static_cast<QWidget*>(m_ui->flowControl), static_cast<QWidget*>(m_ui->preset7E2),
          static_cast<QWidget*>(m_ui->preset8N1), static_cast<QWidget*>(m_ui->preset9600_7E2),
          static_cast<QWidget*>(m_ui->preset9600_8N1), static_cast<QWidget*>(m_ui->preset38400_8N1),
          static_cast<QWidget*>(m_ui->preset115200_8N1)})
        control->setEnabled(lineSettings);
}

void CCommParmDlg2::ApplyPreset(const CLinePreset& preset)
{
    // The controls are taken first, because the reload at the end rewrites them all from the set:
    // a port name or flow control just changed by hand would be lost. If they cannot be taken, the
    // preset is not applied.
    if (!UpdateData(true))
        return;
    CDcbRecord& dcb = m_pDcb->m_dcb;
    // A preset without a rate changes the frame only: with 19200 in the field, 19200 stays.
    if (preset.baudRate)
        dcb.baudRate = *preset.baudRate;
    dcb.byteSize = preset.dataBits;
    dcb.parity = preset.parity;
    dcb.stopBits = preset.stopBits;
    UpdateData(false);
}

void CCommParmDlg2::OnPortDropDown()
{
    const CWaitCursor wait;
    CListControl port(m_ui->portName);
    // The text in the field goes in as the current name, so refilling the rows does not lose it.
    // The old rows are cleared first, as this runs at each drop-down and they would pile up.
    CPortManGui::FillPortCombo(port, port.GetEditText().toLatin1().toStdString(), true, Ports());
}

void CCommParmDlg2::OnPortChosen(int index)
{
    CListControl port(m_ui->portName);
    // The name is stored at once rather than on OK, because ApplyEnabling reads it from the set.
    m_pDcb->m_displayName = port.GetText(index).toLatin1().toStdString();
    ApplyEnabling();
}

void CCommParmDlg2::OnAdvanced()
{
    // The manager is given the name from the set, so the controls are taken over first; nothing
    // opens when that fails.
    if (m_pPortMan && UpdateData(true))
        m_pPortMan->ShowAdvancedSettings(m_pDcb->m_displayName);
}

void CCommParmDlg2::OnDetails()
{
    if (m_pPortMan && UpdateData(true))
        m_pPortMan->ShowPortDetails(m_pDcb->m_displayName);
}
