// The string editing dialog on its layout.
#include "strings/gui/CStringsDlg.h"

#include "resources/ResourceIds.h"
#include "strings/gui/CStringPropPage.h"
#include "strings/gui/CStringSheet.h"
#include "strings/gui/DialogPlacement.h"
#include "strings/gui/StringFileDialogs.h"

#include "ui_StringsDlg.h"

#include <QVBoxLayout>

// Edits a deep copy of the caller's groups through a sheet with one page per group. The button
// handlers change that copy first and then tell the sheet which pages to make, so the pages follow
// the groups. The copy has to be filled before the sheet is made on it, and the sheet before the
// buttons that use it are connected.
CStringsDlg::CStringsDlg(const CStringStores& groups, QWidget* parent)
    : CToolTipDialog(ResourceIds::kStringsDialog, parent), m_ui(std::make_unique<Ui::StringsDlg>())
{
    m_workingCopy.Assign(groups);
    // Set beside the groups so that the file dialogs start from the caller's string file.
    m_workingCopy.SetStringFileName(groups.GetStringFileName());
    m_ui->setupUi(this);
    setSizeGripEnabled(true);
    // The sheet fills the placeholder and follows it through every resize.
    auto* frameLayout = new QVBoxLayout(m_ui->sheetFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    // Owned by its Qt parent, which is why m_sheet is a plain pointer.
    m_sheet = new CStringSheet(m_workingCopy, m_ui->sheetFrame);
    frameLayout->addWidget(m_sheet);

    connect(m_ui->currentToFile, &QPushButton::clicked, this, [this] {
        WriteFileDialog(m_workingCopy, CStringStores::EWriteMode::CurrentGroup, this);
    });
    connect(m_ui->allToFile, &QPushButton::clicked, this,
            [this] { WriteFileDialog(m_workingCopy, CStringStores::EWriteMode::AllGroups, this); });
    connect(m_ui->readOverwrite, &QPushButton::clicked, this, &CStringsDlg::OnReadOverwrite);
    connect(m_ui->importButton, &QPushButton::clicked, this, &CStringsDlg::OnImport);
    connect(m_ui->newPage, &QPushButton::clicked, this, &CStringsDlg::OnNewPage);
    connect(m_ui->deletePage, &QPushButton::clicked, this, [this] { m_sheet->DeleteActivePage(); });
    connect(m_ui->okButton, &QPushButton::clicked, this, &CStringsDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CStringsDlg::reject);
}

// Defined here because the unique_ptr needs the complete Ui::StringsDlg to delete it.
CStringsDlg::~CStringsDlg() = default;

bool CStringsDlg::OnInitDialog()
{
    RestoreDialogPlacement(*this, kWindowName);
    m_sheet->Init();
    return CToolTipDialog::OnInitDialog();
}

void CStringsDlg::accept()
{
    // Has to come before the base call, which ends the dialog: the caller then takes the groups as
    // they are.
    m_sheet->StoreActivePage();
    CToolTipDialog::accept();
}

void CStringsDlg::done(int result)
{
    // QDialog ends both accept and reject in done, so the placement is kept after Cancel too.
    SaveDialogPlacement(*this, kWindowName);
    CToolTipDialog::done(result);
}

void CStringsDlg::OnReadOverwrite()
{
    // Kept through a read that fails and changes nothing.
    m_sheet->StoreActivePage();
    // Also true when the chosen file could not be read; the pages are then rebuilt all the same.
    if (ReadFileDialog(m_workingCopy, CStringStores::EReadMode::Overwrite, this))
        m_sheet->RebuildPages();
}

void CStringsDlg::OnImport()
{
    // Read into a set of its own, so the groups being edited stay and only non-empty ones join
    // them.
    CStringStores read;
    if (!ReadFileDialog(read, CStringStores::EReadMode::Import, this))
        return;
    // The position of the first group appended: with 3 groups before, new pages start at position
    // 3.
    const int before = m_workingCopy.GetCount();
    m_workingCopy.AppendNonEmpty(read);
    m_sheet->AddPagesFrom(before);
}

void CStringsDlg::OnNewPage()
{
    const CStringStore& group = m_workingCopy.AddNew();
    m_sheet->AddPage(new CStringPropPage(*m_sheet, group.GetGuidText()));
}
