/*
 * Edits the process's hide list by way of a control: opening fills the control from HidePorts(),
 * the buttons change only what the control shows, and OnApply carries its entries back into the
 * list and saves it. OK passes through accept, which applies before it closes. Cancel therefore
 * drops what was changed since the last apply, but does not undo that apply.
 */
#include "portdialogs/CAdvancedPortHideDlg.h"

#include "portdialogs/MachineSaveReport.h"
#include "portlib/HidePorts.h"
#include "resources/ResourceIds.h"
#include "util/CEditListBox.h"
#include "util/CListControl.h"
#include "util/HistoryCombo.h"

#include "ui_AdvancedPortHideDlg.h"

CAdvancedPortHideDlg::CAdvancedPortHideDlg(QWidget* parent)
    : CToolTipDialog(ResourceIds::kHidePortsDialog, parent),
      m_ui(std::make_unique<Ui::AdvancedPortHideDlg>())
{
    m_ui->setupUi(this);
    connect(m_ui->ok, &QPushButton::clicked, this, &CAdvancedPortHideDlg::accept);
    connect(m_ui->cancel, &QPushButton::clicked, this, &CAdvancedPortHideDlg::reject);
    connect(m_ui->apply, &QPushButton::clicked, this, &CAdvancedPortHideDlg::OnApply);
    connect(m_ui->example, &QPushButton::clicked, this, &CAdvancedPortHideDlg::OnExample);
    connect(m_ui->add, &QPushButton::clicked, this, &CAdvancedPortHideDlg::OnAdd);
    connect(m_ui->remove, &QPushButton::clicked, this, &CAdvancedPortHideDlg::OnRemove);
    connect(m_ui->defaults, &QPushButton::clicked, this, &CAdvancedPortHideDlg::OnDefault);
}

CAdvancedPortHideDlg::~CAdvancedPortHideDlg() = default;

CEditListBox* CAdvancedPortHideDlg::Entries() const
{
    return m_ui->entries;
}

bool CAdvancedPortHideDlg::OnInitDialog()
{
    if (!CToolTipDialog::OnInitDialog())
        return false;
    // The wrapper is made anew in each handler; the entries and the selection live in the widget.
    CListControl list(m_ui->entries);
    FillCombo(HidePorts(), list, false);
    return true;
}

void CAdvancedPortHideDlg::OnExample()
{
    // Without a chosen entry, so that "Apply" takes the example rather than the entry.
    CListControl list(m_ui->entries);
    list.SetCurSel(-1);
    list.SetEditText(QStringLiteral("AVMISDN"));
}

void CAdvancedPortHideDlg::OnAdd()
{
    CListControl list(m_ui->entries);
    list.AddString(list.GetEditText());
}

void CAdvancedPortHideDlg::OnRemove()
{
    CListControl list(m_ui->entries);
    // Without a selection the index is negative: nothing is deleted and the typed text stays.
    if (const int selected = list.GetCurSel(); selected >= 0) {
        list.DeleteString(selected);
        // The deleted name would otherwise still stand in the edit field and come back with the
        // next apply.
        list.SetEditText(QString());
    }
}

void CAdvancedPortHideDlg::OnDefault()
{
    // The edit field goes too: it holds the last chosen entry, which "Apply" would take.
    CListControl list(m_ui->entries);
    list.ResetContent();
    list.SetEditText(QString());
}

void CAdvancedPortHideDlg::OnApply()
{
    // The control is read into a separate history first; only then is the shared list cleared and
    // refilled with the texts that pass IsUsableHideText. The others are skipped without a
    // message.
    CStringHistory taken;
    TakeFromCombo(taken, CListControl(m_ui->entries));
    // This must stay a reference: a copy would be saved, but the running process would go on with
    // the old entries.
    CStringHistory& hidePorts = HidePorts();
    hidePorts.Clear();
    for (int i = 0; i < taken.GetSize(); ++i)
        if (IsUsableHideText(taken.GetAt(i)))
            hidePorts.Add(taken.GetAt(i));
    ReportMachineSave(SaveHidePorts(hidePorts));
}

void CAdvancedPortHideDlg::accept()
{
    OnApply();
    done(Accepted);
}
