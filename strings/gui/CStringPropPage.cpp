// A page of the string editing sheet on its layout.
#include "strings/gui/CStringPropPage.h"

#include "platform/framework/CWaitCursor.h"
#include "portdialogs/CPortManGui.h"
#include "portlib/CPortList.h"
#include "strings/CStringStores.h"
#include "strings/gui/CStringSheet.h"
#include "strings/gui/StringTexts.h"
#include "util/CListControl.h"

#include "ui_StringPropPage.h"

#include <QHeaderView>
#include <QTableWidget>

namespace {

// The values are the table's column numbers, so the header labels set in Build have to keep this
// order.
enum EColumn { kKeyColumn = 0, kLabelColumn = 1, kStringColumn = 2 };
constexpr int kKeyWidth = 30;
constexpr int kLabelWidth = 100;
// Rows 0 to 10 are F2 to F12, rows 11 to 22 Shift+F1 to Shift+F12; row r holds string r + 2.
constexpr int kFirstShiftRow = 11;

// The two ranges count from different starts: row 0 gives "F2" and row 10 "F12", while row 11
// gives "S1" (11 - 10) and row 22 "S12".
QString KeyText(int row)
{
    return row < kFirstShiftRow ? QStringLiteral("F%1").arg(row + 2)
                                : QStringLiteral("S%1").arg(row - 10);
}

std::string Latin1(const QString& text)
{
    return text.toLatin1().toStdString();
}

QString FromLatin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Keeps just the sheet and the identifier; until the first OnSetActive there are no controls. The
// sheet is held by reference and must outlive the page.
CStringPropPage::CStringPropPage(CStringSheet& sheet, std::string guid)
    : m_sheet(sheet), m_guid(std::move(guid))
{}

CStringPropPage::~CStringPropPage() = default;

// Null after Detach, or when the working copy finds no such group. UpdateData then does nothing,
// which makes late calls on a detached page harmless. The pointer should not be kept beyond the
// call, as the groups can be replaced.
CStringStore* CStringPropPage::Group() const
{
    return m_guid.empty() ? nullptr : m_sheet.GetWorkingCopy().Find(m_guid);
}

// Runs once, from the first OnSetActive. Creating m_ui is also what makes IsBuilt true.
void CStringPropPage::Build()
{
    m_ui = std::make_unique<Ui::StringPropPage>();
    m_ui->setupUi(this);
    RestrictToStorableText(m_ui->title);
    RestrictToStorableText(m_ui->port->lineEdit());
    m_portList = std::make_unique<CListControl>(m_ui->port);
    // The ports are gathered when the box is opened, not here, so showing a page does not wait for
    // them.
    connect(m_ui->port, &CDropDownCombo::dropDown, this, [this] { FillPortBox(); });

    QTableWidget* list = m_ui->strings;
    list->setColumnCount(3);
    list->setRowCount(kRows);
    list->setHorizontalHeaderLabels(
        {QStringLiteral("Key"), QStringLiteral("Label"), QStringLiteral("String")});
    list->verticalHeader()->hide();
    list->setColumnWidth(kKeyColumn, kKeyWidth);
    list->setColumnWidth(kLabelColumn, kLabelWidth);
    // The String column takes what is left whenever the page is resized.
    list->horizontalHeader()->setStretchLastSection(true);
    // A cell goes into editing as soon as it becomes current, so UpdateData must expect an open
    // editor when it saves.
    list->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    list->setItemDelegate(new CStorableTextDelegate(list));
    for (int row = 0; row < kRows; ++row) {
        // The key names are fixed by the row, so their cells cannot be edited and UpdateData
        // neither fills nor reads them.
        auto* key = new QTableWidgetItem(KeyText(row));
        key->setFlags(key->flags() & ~Qt::ItemIsEditable);
        list->setItem(row, kKeyColumn, key);
        // Empty items are created for every row because UpdateData uses what item() returns
        // without a null check.
        list->setItem(row, kLabelColumn, new QTableWidgetItem);
        list->setItem(row, kStringColumn, new QTableWidgetItem);
    }
}

// The wait cursor lasts until wait goes out of scope, after the box is filled.
void CStringPropPage::FillPortBox()
{
    CWaitCursor wait;
    CPortManGui::FillPortCombo(*m_portList, Latin1(m_ui->port->currentText()), true, ThePortList());
}

// Build has to come first: UpdateData returns without effect on a page that has no controls, and
// the first showing would stay blank. The group is selected in the working copy as well, so the
// store's current group follows the visible tab.
void CStringPropPage::OnSetActive()
{
    if (!IsBuilt())
        Build();
    m_sheet.GetWorkingCopy().Select(m_guid);
    m_sheet.SetTabTitle(m_sheet.indexOf(this));
    UpdateData(false);
}

// A page that was never shown has no controls to store, and its group keeps what it holds.
void CStringPropPage::OnKillActive()
{
    if (IsBuilt())
        UpdateData(true);
}

void CStringPropPage::UpdateData(bool saving)
{
    CStringStore* group = Group();
    if (!group || !IsBuilt())
        return;
    QTableWidget* list = m_ui->strings;
    if (!saving) {
        m_ui->port->setEditText(FromLatin1(group->GetPort()));
        m_ui->guid->setText(FromLatin1(m_guid));
        m_ui->title->setText(FromLatin1(group->GetTitle()));
        // Row 0 maps to string 2 and the last row, 22, to string 24. The saving loop below must
        // use the same offset.
        for (int row = 0; row < kRows; ++row) {
            list->item(row, kLabelColumn)->setText(FromLatin1(group->GetLabel(row + 2)));
            list->item(row, kStringColumn)->setText(FromLatin1(group->GetString(row + 2)));
        }
        return;
    }
    // A cell still being edited counts with what it holds: leaving it commits the edit.
    list->setCurrentIndex(QModelIndex());
    group->SetTitle(Latin1(m_ui->title->text()));
    for (int row = 0; row < kRows; ++row) {
        group->SetLabel(row + 2, Latin1(list->item(row, kLabelColumn)->text()));
        group->SetString(row + 2, Latin1(list->item(row, kStringColumn)->text()));
    }
    // Taken from the edit line, so a port that is not in the drop-down list is stored as well.
    group->SetPort(Latin1(m_ui->port->currentText()));
}
