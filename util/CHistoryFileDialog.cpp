// The history row above Qt's file dialog, and the folders and files it remembers.
#include "util/CHistoryFileDialog.h"

#include "platform/framework/CMessageBox.h"
#include "platform/framework/PathNames.h"
#include "util/CListControl.h"
#include "util/HistoryCombo.h"
#include "util/HistoryLists.h"
#include "util/Latin1Text.h"

#include "ui_HistoryFileRow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>

#include <vector>

namespace {

// Puts a row of remembered folders above Qt's own file dialog and keeps the list, the shown folder
// and the histories in step. The constructor sets up modes, filters and the row; DoModal picks the
// start folder, fills the list and runs the dialog; OnFolderShown and OnHistoryChosen follow the
// moves while it is open, and done stores the outcome. s_lastFolder is shared by the dialogs of
// the process and is how one hands its folder to the next.
std::string s_lastFolder;

std::string WithSeparator(std::string folder)
{
    // An empty folder stays empty, since a separator alone would name the root.
    if (!folder.empty() && folder.back() != CDirectoryNameHistory::kFolderSeparator)
        folder += CDirectoryNameHistory::kFolderSeparator;
    return folder;
}

// The folder part of a path, with its separator; empty when the path names no folder.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// An existing folder the user may enter.
bool IsEnterableFolder(const std::string& folder)
{
    const QFileInfo info(PathToQt(folder));
    // For a folder, the execute permission is the right to enter it.
    return info.isDir() && info.isExecutable();
}

// The filter's texts between "|" (or between zero bytes when it holds no "|").
std::vector<std::string> FilterParts(const std::string& filter)
{
    const char separator = filter.find('|') != std::string::npos ? '|' : '\0';
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < filter.size()) {
        std::size_t end = filter.find(separator, start);
        if (end == std::string::npos)
            end = filter.size();
        // An empty part ends the list: "Text|*.txt||" gives "Text" and "*.txt" and stops at the
        // second of the closing separators.
        if (end == start)
            break;
        parts.push_back(filter.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// "*.txt", ".txt" and "txt" give "txt"; an extension with a wildcard ("*.*") gives none.
std::string SuffixOf(std::string extension)
{
    if (extension.starts_with("*."))
        extension.erase(0, 2);
    else if (extension.starts_with('.'))
        extension.erase(0, 1);
    return extension.find_first_of("*?") == std::string::npos ? extension : std::string();
}

// Qt's file dialog has no extra template: the history row goes above its own rows.
void InsertRowAbove(QFileDialog& dialog, QWidget* row)
{
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid) {
        row->setParent(&dialog);
        return;
    }
    struct CPlacedItem {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    std::vector<CPlacedItem> items;
    // Taking item 0 moves the others down, so 0 is the next one until the grid is empty. The
    // position must be read before the item leaves the grid, which then no longer knows it.
    while (grid->count() > 0) {
        CPlacedItem placed{};
        grid->getItemPosition(0, &placed.row, &placed.column, &placed.rowSpan, &placed.columnSpan);
        placed.item = grid->takeAt(0);
        items.push_back(placed);
    }
    // A column span of -1 reaches to the right edge. The former row 0 goes back in as row 1, and
    // so on.
    grid->addWidget(row, 0, 0, 1, -1);
    for (const CPlacedItem& placed : items)
        grid->addItem(placed.item, placed.row + 1, placed.column, placed.rowSpan,
                      placed.columnSpan);
}

} // namespace

CHistoryFileDialog::CHistoryFileDialog(bool openFileDialog, const std::string& defaultExt,
                                       const std::string& fileName, unsigned flags,
                                       const std::string& filter, QWidget* parent,
                                       unsigned templateId)
    : QFileDialog(parent), m_row(std::make_unique<Ui::HistoryFileRow>()),
      m_bOpenFileDialog(openFileDialog)
{
    // Only Qt's own dialog takes the extra row.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(openFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(openFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Qt asks before overwriting unless told not to, so the option is set when the flag is
    // missing.
    if (!(flags & kOverwritePrompt))
        setOption(QFileDialog::DontConfirmOverwrite);
    if (const std::string suffix = SuffixOf(defaultExt); !suffix.empty())
        setDefaultSuffix(Latin1(suffix));
    if (const QStringList filters = NameFilters(filter); !filters.isEmpty())
        setNameFilters(filters);

    auto* rowWidget = new QWidget(this);
    m_row->setupUi(rowWidget);
    rowWidget->setProperty("controlId", templateId);
    m_pathHistory = std::make_unique<CListControl>(m_row->pathHistory);
    InsertRowAbove(*this, rowWidget);
    connect(m_row->pathHistory, &QComboBox::activated, this, &CHistoryFileDialog::OnHistoryChosen);
    connect(this, &QFileDialog::directoryEntered, this, &CHistoryFileDialog::OnFolderShown);

    if (!fileName.empty()) {
        m_startFolder = FolderOf(fileName);
        if (!m_startFolder.empty())
            PathNames().Add(m_startFolder);
        // FolderOf returns a leading piece of the same text, so its length is where the name
        // starts: "/a/b.txt" splits into "/a/" and "b.txt".
        const std::string name = fileName.substr(m_startFolder.size());
        if (!name.empty())
            selectFile(PathToQt(name));
    }
}

CHistoryFileDialog::~CHistoryFileDialog() = default;

int CHistoryFileDialog::DoModal()
{
    // A folder from the file name is already set here. The choice stays in m_startFolder, so a
    // second call on the same object does not look at s_lastFolder again.
    if (m_startFolder.empty())
        m_startFolder =
            !s_lastFolder.empty() ? s_lastFolder : WithSeparator(PathFromQt(QDir::currentPath()));
    const std::string folder = m_initialDir.empty() ? m_startFolder : WithSeparator(m_initialDir);
    // The history gets the folder before the list is filled from it.
    PathNames().Add(folder);
    FillCombo(PathNames(), *m_pathHistory, false, EHistoryText::Path);

    // Keep the preselected name: moving to a folder clears the file-name field.
    auto* fileNameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString name = fileNameEdit ? fileNameEdit->text() : QString();
    setDirectory(PathToQt(folder));
    if (fileNameEdit && !name.isEmpty())
        fileNameEdit->setText(name);
    // directoryEntered reports the user's moves, not setDirectory, so the list is brought up to
    // date by a direct call.
    OnFolderShown(PathToQt(folder));
    return exec() == QDialog::Accepted ? CMessageBox::kIdOk : CMessageBox::kIdCancel;
}

// Records the folder as the last one and makes it the list's current entry, adding it when the
// list lacks it. The separator is added first so that the exact search finds the form the history
// holds.
void CHistoryFileDialog::OnFolderShown(const QString& shown)
{
    const std::string folder = WithSeparator(PathFromQt(shown));
    s_lastFolder = folder;
    const QString text = PathToQt(folder);
    int index = m_pathHistory->FindStringExact(text);
    if (index < 0)
        index = m_pathHistory->AddString(text);
    m_pathHistory->SetCurSel(index);
    // The first call comes from DoModal with the start folder. Folders browsed through later enter
    // this dialog's list but not PathNames.
    if (m_bFirstFolderChange) {
        m_bFirstFolderChange = false;
        PathNames().Add(folder);
    }
}

void CHistoryFileDialog::OnHistoryChosen(int index)
{
    const QString text = m_pathHistory->GetText(index);
    if (text.isEmpty())
        return;
    const std::string folder = PathFromQt(text);
    if (!IsEnterableFolder(folder)) {
        // Both places must drop the folder: removed from the list alone, it would come back when
        // the next dialog fills its list from PathNames.
        m_pathHistory->DeleteString(index);
        PathNames().Remove(folder);
        return;
    }
    auto* fileNameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = fileNameEdit ? fileNameEdit->text() : QString();
    setDirectory(text);
    OnFolderShown(text);
    if (fileNameEdit)
        fileNameEdit->setText(typed);
}

// A cancelled dialog also leaves its folder for the next one, while the path and the histories
// change only when a file was accepted.
void CHistoryFileDialog::done(int result)
{
    s_lastFolder = WithSeparator(PathFromQt(directory().absolutePath()));
    if (result == QDialog::Accepted && !selectedFiles().isEmpty()) {
        m_pathName = PathFromQt(selectedFiles().constFirst());
        PathNames().Add(FolderOf(m_pathName));
        // Only a save dialog adds the file itself to SourceNames; opening one remembers just its
        // folder.
        if (!m_bOpenFileDialog)
            SourceNames().Add(m_pathName);
    }
    // Comes last because it ends exec, and the caller of DoModal then reads m_pathName.
    QFileDialog::done(result);
}

std::string CHistoryFileDialog::LastFolder()
{
    return s_lastFolder;
}

QStringList CHistoryFileDialog::NameFilters(const std::string& filter)
{
    const std::vector<std::string> parts = FilterParts(filter);
    QStringList filters;
    // Parts are taken in pairs; a last description without a pattern is left out.
    for (std::size_t at = 0; at + 1 < parts.size(); at += 2) {
        QString description = Latin1(parts[at]).trimmed();
        // Qt reads the patterns from the parentheses at the end of a filter.
        if (description.endsWith(QLatin1Char(')')))
            description = description.left(description.lastIndexOf(QLatin1Char('('))).trimmed();
        QStringList patterns = Latin1(parts[at + 1]).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            // As a wildcard "*.*" asks for a dot in the name, while "*" also shows a file such as
            // "README".
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        // "Text|*.txt;*.log||" becomes "Text (*.txt *.log)". Both texts go in with one arg call,
        // so a "%2" inside the description is not taken for a placeholder.
        filters << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

std::string CHistoryFileDialog::DefaultExtensionOf(const std::string& filter)
{
    const std::vector<std::string> parts = FilterParts(filter);
    if (parts.size() < 2)
        return {};
    // The text runs from the first dot to the end of the part, so "*.txt;*.log" comes back whole.
    // SuffixOf then finds a wildcard in "txt;*.log" and no default suffix is set.
    const std::size_t dot = parts[1].find('.');
    return dot == std::string::npos ? std::string() : "*" + parts[1].substr(dot);
}

bool CHistoryFileDialog::PromptFileName(std::string& path, const std::string& filter,
                                        bool openFileDialog)
{
    CHistoryFileDialog dialog(openFileDialog, DefaultExtensionOf(filter), path,
                              kHideReadOnly | kOverwritePrompt, filter,
                              QApplication::activeWindow());
    // On cancel the caller's path keeps its old value.
    if (dialog.DoModal() != CMessageBox::kIdOk)
        return false;
    path = dialog.GetPathName();
    return true;
}
