// The command center window on its layout.
#include "strings/gui/CCommandCenter.h"

#include "platform/framework/CDataExchange.h"
#include "platform/framework/CMessageBox.h"
#include "platform/framework/CMessageEvent.h"
#include "platform/framework/ResourceTexts.h"
#include "resources/ResourceIds.h"
#include "strings/CStringStoreCmdCenter.h"
#include "strings/gui/CCommandSetup.h"
#include "strings/gui/DialogPlacement.h"
#include "strings/gui/StringTexts.h"
#include "util/CListControl.h"

#include "ui_CommandCenterDlg.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

// Latin-1 maps each byte to one character, so bytes above 127 come back unchanged through
// toLatin1.
QString FromLatin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// The controls, the list and the button array have to be in place before OnInitDialog, because
// DoDataExchange works on all three. The window deletes itself when it closes, so it must be
// created with new.
CCommandCenter::CCommandCenter(QWidget* owner, CStringStoreCmdCenter& data)
    : CToolTipDialog(ResourceIds::kCommandCenterDialog, owner), m_owner(owner), m_data(data),
      m_ui(std::make_unique<Ui::CommandCenterDlg>())
{
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    m_ui->setupUi(this);
    setSizeGripEnabled(true);
    RestrictToStorableText(m_ui->commandCombo->lineEdit());
    m_list = std::make_unique<CListControl>(m_ui->commandCombo);
    // The list is filled afresh at each drop-down. The typed text is kept across the refill and
    // put back, so opening the list does not lose a text that the history does not hold yet.
    connect(m_ui->commandCombo, &CDropDownCombo::dropDown, this, [this] {
        const QString typed = m_ui->commandCombo->currentText();
        FillFromHistory();
        m_ui->commandCombo->setEditText(typed);
    });
    connect(m_ui->setup, &QPushButton::clicked, this, &CCommandCenter::OnSetup);
    for (int index = 0; index < kButtons; ++index) {
        // The button ids run on from kCmdCommandFirst in index order; OnButton relies on the same
        // sum for the command it posts, so index 3 is command 1074.
        m_buttons[static_cast<std::size_t>(index)] =
            FindControl<QPushButton>(this, ResourceIds::kCmdCommandFirst + index);
        connect(Button(index), &QPushButton::clicked, this, [this, index] { OnButton(index); });
    }
    RestoreDialogPlacement(*this, kWindowName);
    OnInitDialog();
    show();
}

// Also when the owner ends first and takes the window with it, without a close.
CCommandCenter::~CCommandCenter()
{
    SaveDialogPlacement(*this, kWindowName);
}

void CCommandCenter::EnableButtons(bool enable)
{
    // Buttons already in the wanted state are left alone, which keeps the frequent calls cheap.
    for (int index = 0; index < kButtons; ++index)
        if (QPushButton* button = Button(index); button->isEnabled() != enable)
            button->setEnabled(enable);
}

void CCommandCenter::FillFromHistory()
{
    const CStringHistory& history = m_data.GetHistory();
    m_list->ResetContent();
    // Empty history entries are skipped, so positions in the list and in the history can differ.
    // The position to select is therefore the one AddString returned, and it stays -1 when the
    // current entry is empty.
    int current = -1;
    for (int index = 0; index < history.GetSize(); ++index) {
        if (history.GetAt(index).empty())
            continue;
        const int added = m_list->AddString(FromLatin1(history.GetAt(index)));
        if (index == history.GetCurrentIndex())
            current = added;
    }
    m_list->SetCurSel(current);
}

void CCommandCenter::DoDataExchange(CDataExchange& exchange)
{
    if (!exchange.IsSaving()) {
        FillFromHistory();
        for (int index = 0; index < kButtons; ++index)
            Button(index)->setText(ShownAsTyped(m_data.GetLabel(index)));
        return;
    }
    CStringHistory& history = m_data.GetHistory();
    // The list's texts are added first and the box's text last, so that what was typed is the
    // latest addition to the history.
    for (int index = 0; index < m_list->GetCount(); ++index)
        history.Add(m_list->GetText(index).toLatin1().toStdString());
    // An empty box leaves the last text of the list current.
    if (const QString text = m_ui->commandCombo->currentText(); !text.isEmpty())
        history.Add(text.toLatin1().toStdString());
}

void CCommandCenter::OnButton(int index)
{
    // The history takes the box's text before the command goes out, so the owner finds it there.
    // m_owner is null after DetachOwner or once the owner is destroyed; the text is then stored
    // but no command is posted.
    UpdateData(true);
    if (m_owner)
        PostWindowMessage(m_owner, kWmCommand, ResourceIds::kCmdCommandFirst + index);
}

void CCommandCenter::OnSetup()
{
    // The setup gets the entries and the file name by separate calls, and both are taken back the
    // same way after OK. After Cancel m_data is unchanged.
    CCommandSetup setup(this);
    setup.GetWorkingCopy().Assign(m_data);
    setup.GetWorkingCopy().SetFileName(m_data.GetFileName());
    if (setup.DoModal() == CMessageBox::kIdOk) {
        m_data.Assign(setup.GetWorkingCopy());
        m_data.SetFileName(setup.GetWorkingCopy().GetFileName());
    }
    UpdateData(false);
}

void CCommandCenter::mousePressEvent(QMouseEvent* event)
{
    // A right click on one of the push buttons arrives here too, since QAbstractButton ignores
    // presses other than the left one and Qt passes them on to the parent.
    if (event->button() == Qt::RightButton) {
        event->accept();
        OnSetup();
        return;
    }
    CToolTipDialog::mousePressEvent(event);
}

void CCommandCenter::closeEvent(QCloseEvent* event)
{
    // The owner is told while the window still exists; accepting the event then leads to its
    // deletion through WA_DeleteOnClose.
    if (m_owner)
        SendWindowMessage(m_owner, kWmCommand, ResourceIds::kCmdCommandCenterClosed);
    // Closed for good: QDialog's own handler would only hide the window.
    event->accept();
}

// QDialog::reject would hide the window without a close event, so the owner would not be told and
// the window not deleted. closeEvent does not call reject in turn, so the two cannot recurse.
void CCommandCenter::reject()
{
    close();
}
