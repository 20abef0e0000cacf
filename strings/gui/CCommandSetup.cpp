// The command setup dialog on its layout.
#include "strings/gui/CCommandSetup.h"

#include "platform/framework/CDataExchange.h"
#include "resources/ResourceIds.h"
#include "strings/gui/DialogPlacement.h"
#include "strings/gui/StringFileDialogs.h"
#include "strings/gui/StringTexts.h"

#include "ui_CommandSetupDlg.h"

#include <QHeaderView>
#include <QTableWidget>

namespace {

QString FromLatin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The item must not be null; OnInitDialog puts one into every cell for this.
std::string Latin1(const QTableWidgetItem* item)
{
    return item->text().toLatin1().toStdString();
}

} // namespace

CCommandSetup::CCommandSetup(QWidget* parent)
    : CToolTipDialog(ResourceIds::kCommandSetupDialog, parent),
      m_ui(std::make_unique<Ui::CommandSetupDlg>())
{
    m_ui->setupUi(this);
    setSizeGripEnabled(true);
    connect(m_ui->toFile, &QPushButton::clicked, this,
            [this] { WriteFileDialog(m_workingCopy, this); });
    // After a successful read the cells are refilled from the working copy. Without this they
    // would still show the old entries, and the next save would write those over the ones just
    // read.
    connect(m_ui->fromFile, &QPushButton::clicked, this, [this] {
        if (ReadFileDialog(m_workingCopy, this))
            UpdateData(false);
    });
    connect(m_ui->okButton, &QPushButton::clicked, this, &CCommandSetup::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CCommandSetup::reject);
}

CCommandSetup::~CCommandSetup() = default;

// The number of rows is taken from the working copy once, here, and a row number is the entry's
// index from then on. The item loop must come before the first exchange, because DoDataExchange
// uses the items without a null check.
bool CCommandSetup::OnInitDialog()
{
    QTableWidget* list = m_ui->commandList;
    list->setColumnCount(5);
    list->setRowCount(m_workingCopy.GetCount());
    list->setHorizontalHeaderLabels({QString(), QStringLiteral("Label"), QStringLiteral("PreFix"),
                                     QStringLiteral("Command"), QStringLiteral("PostFix")});
    list->verticalHeader()->hide();
    // The key column is hidden rather than left out, so the EColumn values remain the real column
    // numbers of the table.
    list->setColumnHidden(kKeyColumn, true);
    list->setColumnWidth(kLabelColumn, 100);
    list->setColumnWidth(kPrefixColumn, 80);
    list->setColumnWidth(kCommandColumn, 200);
    list->horizontalHeader()->setStretchLastSection(true);
    // With CurrentChanged a cell opens its editor as soon as it becomes current, so an edit is
    // often still open when the dialog is confirmed; DoDataExchange has to commit it before
    // reading.
    list->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    list->setItemDelegate(new CStorableTextDelegate(list));
    for (int row = 0; row < list->rowCount(); ++row)
        for (int column = 0; column < list->columnCount(); ++column) {
            // QTableWidget::item returns null for a cell that was never given an item. The table
            // owns the items it is given.
            auto* item = new QTableWidgetItem;
            if (column == kKeyColumn)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            list->setItem(row, column, item);
        }
    // Cleared before the base class's OnInitDialog runs, because DoDataExchange returns at once
    // while the flag is set and an exchange started there would leave the cells blank.
    m_bListEmpty = false;
    RestoreDialogPlacement(*this, kWindowName);
    return CToolTipDialog::OnInitDialog();
}

void CCommandSetup::DoDataExchange(CDataExchange& exchange)
{
    if (m_bListEmpty)
        return;
    QTableWidget* list = m_ui->commandList;
    if (!exchange.IsSaving()) {
        // Loading overwrites the four visible columns of every row, so cell changes not yet saved
        // to the working copy are lost.
        for (int row = 0; row < list->rowCount(); ++row) {
            list->item(row, kLabelColumn)->setText(FromLatin1(m_workingCopy.GetLabel(row)));
            list->item(row, kPrefixColumn)->setText(FromLatin1(m_workingCopy.GetPrefix(row)));
            list->item(row, kCommandColumn)->setText(FromLatin1(m_workingCopy.GetCommand(row)));
            list->item(row, kPostfixColumn)->setText(FromLatin1(m_workingCopy.GetPostfix(row)));
        }
        return;
    }
    // Leaving a cell that is being edited commits what it holds.
    list->setCurrentIndex(QModelIndex());
    // This stores into the working copy only. CCommandCenter::OnSetup decides by the dialog's
    // result whether the entries go any further.
    for (int row = 0; row < list->rowCount(); ++row) {
        m_workingCopy.SetLabel(row, Latin1(list->item(row, kLabelColumn)));
        m_workingCopy.SetPrefix(row, Latin1(list->item(row, kPrefixColumn)));
        m_workingCopy.SetCommand(row, Latin1(list->item(row, kCommandColumn)));
        m_workingCopy.SetPostfix(row, Latin1(list->item(row, kPostfixColumn)));
    }
}

// QDialog's accept and reject both end in done, so the placement is saved after OK and Cancel
// alike, and before the base class hides the dialog.
void CCommandSetup::done(int result)
{
    SaveDialogPlacement(*this, kWindowName);
    CToolTipDialog::done(result);
}
