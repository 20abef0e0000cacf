// Asking for string files and reporting what went wrong with them.
#include "strings/gui/StringFileDialogs.h"

#include "platform/framework/CMessageBox.h"
#include "platform/framework/CWaitCursor.h"
#include "util/CHistoryFileDialog.h"

#include <QString>

#include <functional>
#include <optional>

// Sends every reading and writing of string files through RunWithPath, which asks for a path, runs
// the operation on it and reports a failure. The four public functions supply only the mode, the
// starting name and two callbacks for the operation and its error text.
const std::string kStringFileFilter = "KOB String Files (*.kos)|*.kos|All Files (*.*)|*.*||";

namespace {

constexpr const char* kStringFileSuffix = "kos";

// The path the user chose, or nothing after Cancel. A bare name gets ".kos" while the string
// file filter is chosen; with "All Files" it stays as typed.
std::optional<std::string> AskForPath(bool open, const std::string& fileName, QWidget* parent)
{
    CHistoryFileDialog dialog(open, "*.kos", fileName,
                              CHistoryFileDialog::kHideReadOnly |
                                  CHistoryFileDialog::kOverwritePrompt,
                              kStringFileFilter, parent);
    // The string files come first in kStringFileFilter, so this is their filter; changing that
    // order would give the suffix to another one. value(0) yields an empty string if there are no
    // filters.
    const QString stringFiles = dialog.nameFilters().value(0);
    // With the dialog as context object the connection ends with it, so the captured reference
    // cannot outlive it.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, stringFiles](const QString& filter) {
                         dialog.setDefaultSuffix(filter == stringFiles ? kStringFileSuffix : "");
                     });
    if (dialog.DoModal() != CMessageBox::kIdOk)
        return std::nullopt;
    return dialog.GetPathName();
}

// The error text is fetched by a callback because it exists only once the operation has failed.
bool RunWithPath(bool open, const std::string& fileName, QWidget* parent,
                 const std::function<bool(const std::string&)>& operation,
                 const std::function<std::string()>& error)
{
    const std::optional<std::string> path = AskForPath(open, fileName, parent);
    // Cancel leaves before the operation runs, so the data is untouched.
    if (!path)
        return false;
    bool ok = false;
    {
        // The block ends the wait cursor before a message box can open.
        CWaitCursor wait;
        ok = operation(*path);
    }
    if (!ok)
        CMessageBox::Show(error(), CMessageBox::kOk | CMessageBox::kIconWarning);
    return true;
}

} // namespace

bool WriteFileDialog(CStringStores& set, CStringStores::EWriteMode mode, QWidget* parent)
{
    // Capturing by reference is enough, as both callbacks run before RunWithPath returns.
    return RunWithPath(
        false, set.GetStringFileName(), parent,
        [&set, mode](const std::string& path) { return set.WriteChosenFile(path, mode); },
        [&set] { return set.GetFileError(); });
}

bool ReadFileDialog(CStringStores& set, CStringStores::EReadMode mode, QWidget* parent)
{
    return RunWithPath(
        true, set.GetStringFileName(), parent,
        [&set, mode](const std::string& path) { return set.ReadChosenFile(path, mode); },
        [&set] { return set.GetFileError(); });
}

bool WriteFileDialog(CStringStoreCmdCenter& entries, QWidget* parent)
{
    // The same steps for a class that has no write mode and names its file differently.
    return RunWithPath(
        false, entries.GetFileName(), parent,
        [&entries](const std::string& path) { return entries.WriteChosenFile(path); },
        [&entries] { return entries.GetFileError(); });
}

bool ReadFileDialog(CStringStoreCmdCenter& entries, QWidget* parent)
{
    return RunWithPath(
        true, entries.GetFileName(), parent,
        [&entries](const std::string& path) { return entries.ReadChosenFile(path); },
        [&entries] { return entries.GetFileError(); });
}
