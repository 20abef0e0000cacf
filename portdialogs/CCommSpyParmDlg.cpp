// The spy parameter dialog: loading and taking the values, the presets, the port lists.
#include "portdialogs/CCommSpyParmDlg.h"

#include "platform/framework/CWaitCursor.h"
#include "portdialogs/ComboExchange.h"
#include "portdialogs/CPortManGui.h"
#include "portdialogs/LinePresets.h"
#include "portlib/CPortList.h"
#include "resources/ResourceIds.h"
#include "util/CDropDownCombo.h"
#include "util/CListControl.h"
#include "util/Latin1Text.h"

#include "ui_CommSpyParmDlg.h"

#include <optional>

namespace {

// An emptied list is no choice: the port stays.
void ExchangePortName(CDataExchange& exchange, QComboBox* combo, std::string& name)
{
    if (!exchange.IsSaving()) {
        combo->setEditText(Latin1(name));
        return;
    }
    // Blanks around the name are cut off: " COM3 " is stored as COM3, and a field of blanks alone
    // counts as empty and leaves the name as it was.
    const QString chosen = combo->currentText().trimmed();
    if (!chosen.isEmpty())
        name = chosen.toLatin1().toStdString();
}

} // namespace

CCommSpyParmDlg::CCommSpyParmDlg(QWidget* parent)
    : CToolTipDialog(ResourceIds::kSpyParmDialog, parent),
      m_ui(std::make_unique<Ui::CommSpyParmDlg>())
{
    m_ui->setupUi(this);
    connect(m_ui->ok, &QPushButton::clicked, this, &CCommSpyParmDlg::accept);
    connect(m_ui->cancel, &QPushButton::clicked, this, &CCommSpyParmDlg::reject);
    // Both port lists share one handler; the captured pointer tells it which of them to refill.
    for (CDropDownCombo* combo : {m_ui->firstPort, m_ui->secondPort})
        connect(combo, &CDropDownCombo::dropDown, this, [this, combo] { OnPortDropDown(combo); });

    // This needs the buttons that setupUi has made, as they are found by object name. The lambdas
    // refer to the table entries themselves, not to copies, so the table must live as long as the
    // dialog.
    for (const CLinePreset& preset : kLinePresets)
        connect(findChild<QPushButton*>(preset.buttonName), &QPushButton::clicked, this,
                [this, &preset] { ApplyPreset(preset); });
}

CCommSpyParmDlg::~CCommSpyParmDlg() = default;

QComboBox* CCommSpyParmDlg::FirstPortCombo() const
{
    return m_ui->firstPort;
}

QComboBox* CCommSpyParmDlg::SecondPortCombo() const
{
    return m_ui->secondPort;
}

QComboBox* CCommSpyParmDlg::BaudCombo() const
{
    return m_ui->baudRate;
}

QComboBox* CCommSpyParmDlg::DataBitsCombo() const
{
    return m_ui->dataBits;
}

QComboBox* CCommSpyParmDlg::ParityCombo() const
{
    return m_ui->parity;
}

QComboBox* CCommSpyParmDlg::StopBitsCombo() const
{
    return m_ui->stopBits;
}

CPortList& CCommSpyParmDlg::Ports() const
{
    return m_pPortList ? *m_pPortList : ThePortList();
}

bool CCommSpyParmDlg::OnInitDialog()
{
    CListControl baud(m_ui->baudRate), parity(m_ui->parity), stopBits(m_ui->stopBits),
        dataBits(m_ui->dataBits);
    // The rows have to be there before the exchange can match the members to them by item data,
    // hence the base class comes last. The two port lists get no rows here; OnPortDropDown fills
    // them.
    CPortManGui::FillBaudCombo(baud, m_baudRate);
    CPortManGui::FillParityCombo(parity, m_parity);
    CPortManGui::FillStopBitsCombo(stopBits, m_stopBits);
    CPortManGui::FillDataBitsCombo(dataBits, m_dataBits);
    return CToolTipDialog::OnInitDialog();
}

// Serves both directions, between the controls and the public members. Because the port names come
// first, a failed save may already have changed them.
void CCommSpyParmDlg::DoDataExchange(CDataExchange& exchange)
{
    CToolTipDialog::DoDataExchange(exchange);
    ExchangePortName(exchange, m_ui->firstPort, m_firstPortName);
    ExchangePortName(exchange, m_ui->secondPort, m_secondPortName);
    ExchangeBaudRate(exchange, m_ui->baudRate, m_baudRate);
    // After a failure the frame members keep their earlier values rather than being taken
    // half-checked.
    if (exchange.Failed())
        return;
    ExchangeItemData(exchange, m_ui->dataBits, m_dataBits);
    ExchangeItemData(exchange, m_ui->parity, m_parity);
    ExchangeItemData(exchange, m_ui->stopBits, m_stopBits);
}

// Merges a preset into what the controls hold now: they are saved to the members, the preset
// overwrites its own part, and the members are shown again. Without the first step, ports typed
// since the last exchange would fall back to their old names.
void CCommSpyParmDlg::ApplyPreset(const CLinePreset& preset)
{
    if (!UpdateData(true))
        return;
    // The rate is optional in a preset; when it is missing, the one just taken from the control
    // remains.
    if (preset.baudRate)
        m_baudRate = *preset.baudRate;
    m_dataBits = preset.dataBits;
    m_parity = preset.parity;
    m_stopBits = preset.stopBits;
    UpdateData(false);
}

void CCommSpyParmDlg::OnPortDropDown(QComboBox* combo)
{
    const CWaitCursor wait;
    CListControl port(combo);
    // Only the list that was opened is refilled, and the text in its field is passed along so that
    // it survives the clearing of the rows.
    CPortManGui::FillPortCombo(port, port.GetEditText().toLatin1().toStdString(), true, Ports());
}
