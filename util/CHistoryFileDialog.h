#pragma once
// The program's file open and save dialog: Qt's own file dialog with a "Path History:" list
// above it that offers the folders remembered in PathNames.
//
// Paths are bytes in the file system's encoding. Nothing changes the working folder: the
// dialog starts in the folder of the initial file name, else where the last dialog of this
// run ended, else in the working folder.

#include "resources/ResourceIds.h"

#include <QFileDialog>

#include <memory>
#include <string>

class CListControl;

namespace Ui {
class HistoryFileRow;
}

class CHistoryFileDialog : public QFileDialog {
    Q_OBJECT

public:
    // Option flags.
    static constexpr unsigned kHideReadOnly = 0x0004;
    static constexpr unsigned kOverwritePrompt = 0x0002;

    // filter: "description|pattern|...||" pairs, or the same with zero bytes in place of "|".
    // A default extension with a wildcard is none.
    CHistoryFileDialog(bool openFileDialog, const std::string& defaultExt,
                       const std::string& fileName, unsigned flags, const std::string& filter,
                       QWidget* parent = nullptr,
                       unsigned templateId = ResourceIds::kHistoryFileTemplate);
    ~CHistoryFileDialog() override;

    // Wins over the start folder when set.
    void SetInitialDir(const std::string& folder) { m_initialDir = folder; }
    // CMessageBox::kIdOk or kIdCancel.
    int DoModal();
    // The chosen file's full path after OK.
    std::string GetPathName() const { return m_pathName; }

    // The prompt for a file to transmit: path in (start folder and name) and out; filter as
    // for the constructor; the first filter's pattern gives the default extension.
    static bool PromptFileName(std::string& path, const std::string& filter, bool openFileDialog);
    // The Qt name filters of a filter text ("*.*" shows as "*").
    static QStringList NameFilters(const std::string& filter);
    // The pattern PromptFileName uses as default extension: "*" and the first filter's
    // pattern from its first ".", for example "*.*"; empty when there is none.
    static std::string DefaultExtensionOf(const std::string& filter);

    // The folder the last dialog of this run ended in; empty before the first one.
    static std::string LastFolder();

    void done(int result) override;

private:
    void OnFolderShown(const QString& folder);
    void OnHistoryChosen(int index);

    std::unique_ptr<Ui::HistoryFileRow> m_row;
    std::unique_ptr<CListControl> m_pathHistory;
    std::string m_startFolder;
    std::string m_initialDir;
    std::string m_pathName;
    bool m_bOpenFileDialog;
    bool m_bFirstFolderChange = true;
};
