// The file-name prompt on the history file dialog.
#include "shell/CMyDocManager.h"

#include "platform/framework/CMessageBox.h"
#include "platform/framework/ResourceTexts.h"
#include "util/CHistoryFileDialog.h"

#include <QApplication>

// Joins the template's filters into one filter string, runs the history file dialog with it and
// hands the chosen path back through fileName.
bool CMyDocManager::PromptForFileName(std::string& fileName, unsigned titleId, unsigned flags,
                                      bool openFileDialog, CMultiDocTemplate* docTemplate)
{
    std::string defaultExtension;
    std::string filter;
    // Each filter adds its name and its pattern, both closed by a bar, and one more bar ends the
    // list, so a single filter gives "name|pattern||".
    for (const CFileFilter& entry : GetFileFilters(docTemplate, defaultExtension))
        filter += entry.m_name + '|' + entry.m_pattern + '|';
    filter += '|';

    CHistoryFileDialog dialog(openFileDialog, defaultExtension, fileName,
                              CHistoryFileDialog::kHideReadOnly |
                                  CHistoryFileDialog::kOverwritePrompt | flags,
                              filter, QApplication::activeWindow());
    dialog.setWindowTitle(ResourceText(titleId));
    if (dialog.DoModal() != CMessageBox::kIdOk)
        return false;
    fileName = dialog.GetPathName();
    return true;
}
