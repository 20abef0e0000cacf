// Choosing the template for a file and asking for file names.
#include "platform/framework/CDocManager.h"

#include "platform/framework/CDocument.h"
#include "platform/framework/CMDIChildWnd.h"
#include "platform/framework/CMultiDocTemplate.h"
#include "platform/framework/PathNames.h"
#include "platform/framework/ResourceTexts.h"
#include "resources/ResourceIds.h"

#include <QApplication>
#include <QFileDialog>
#include <QMdiArea>

// Owns the document templates and passes each request on to them. Opening a file asks the
// templates in the order they were added, while saving, closing and counting walk the whole list.
// The file prompt builds its filters from the templates' strings and serves both opening and
// saving. On destruction the documents are closed in the destructor body, while the templates they
// refer to still exist.
CDocManager::~CDocManager()
{
    CloseAllDocuments();
}

void CDocManager::AddDocTemplate(std::unique_ptr<CMultiDocTemplate> docTemplate)
{
    if (docTemplate)
        m_templates.push_back(std::move(docTemplate));
}

CDocument* CDocManager::OpenDocumentFile(std::string_view pathName)
{
    // Remembers the first template that claims the file, but the search goes on: a later template
    // may already have the document open, and that one wins.
    CMultiDocTemplate* native = nullptr;
    for (const auto& docTemplate : m_templates) {
        CDocument* open = nullptr;
        const auto confidence = docTemplate->MatchDocType(pathName, open);
        if (confidence == CMultiDocTemplate::EConfidence::YesAlreadyOpen) {
            // A document can show in several frames; each is activated in turn, so the last one
            // listed ends up active.
            for (CMDIChildWnd* frame : open->GetFrames())
                if (QMdiArea* area = frame->mdiArea())
                    area->setActiveSubWindow(frame);
            return open;
        }
        if (confidence == CMultiDocTemplate::EConfidence::YesAttemptNative && !native)
            native = docTemplate.get();
    }
    // A file no template claims goes to the first one added, so the order of AddDocTemplate calls
    // matters.
    if (!native && !m_templates.empty())
        native = m_templates.front().get();
    return native ? native->OpenDocumentFile(pathName) : nullptr;
}

void CDocManager::OnFileOpen()
{
    std::string fileName;
    if (PromptForFileName(fileName, ResourceIds::kOpenFileTitle,
                          kPromptHideReadOnly | kPromptFileMustExist, true, nullptr))
        OpenDocumentFile(fileName);
}

std::vector<CFileFilter> CDocManager::GetFileFilters(CMultiDocTemplate* docTemplate,
                                                     std::string& defaultExtension) const
{
    std::vector<CFileFilter> filters;
    defaultExtension.clear();
    const auto add = [&](const CMultiDocTemplate& entry) {
        const std::string name = entry.GetDocString(CMultiDocTemplate::kFilterName);
        const std::string extension = entry.GetDocString(CMultiDocTemplate::kFilterExt);
        if (name.empty() || extension.empty())
            return;
        // Only the first accepted entry sets the default: ".kob" gives "kob" here and "*.kob" as
        // its pattern. Templates lacking a name or extension are passed over and cannot claim this
        // place.
        if (filters.empty())
            defaultExtension = extension.substr(extension.front() == '.' ? 1 : 0);
        filters.push_back({name, "*" + extension});
    };
    if (docTemplate)
        add(*docTemplate);
    else
        for (const auto& entry : m_templates)
            add(*entry);
    filters.push_back({FormatResourceString(ResourceIds::kAllFilesFilter, {}), "*.*"});
    return filters;
}

bool CDocManager::PromptForFileName(std::string& fileName, unsigned titleId, unsigned flags,
                                    bool openFileDialog, CMultiDocTemplate* docTemplate)
{
    std::string defaultExtension;
    QStringList nameFilters;
    for (const CFileFilter& filter : GetFileFilters(docTemplate, defaultExtension)) {
        // Qt reads the patterns from the parentheses; "*" is its spelling of all files.
        const QString pattern =
            filter.m_pattern == "*.*" ? QStringLiteral("*") : QString::fromLatin1(filter.m_pattern);
        // Drops the pattern already in the name, so it is not shown twice: "Kob File (*.kob)" is
        // cut to "Kob File" and then gets "(*.kob)" back from the pattern.
        const QString name = QString::fromLatin1(filter.m_name).section(QStringLiteral(" ("), 0, 0);
        nameFilters << QStringLiteral("%1 (%2)").arg(name, pattern);
    }
    QFileDialog dialog(QApplication::activeWindow(), ResourceText(titleId), PathToQt(fileName));
    dialog.setNameFilters(nameFilters);
    dialog.setDefaultSuffix(QString::fromLatin1(defaultExtension));
    if (openFileDialog) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode((flags & kPromptFileMustExist) ? QFileDialog::ExistingFile
                                                          : QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Qt asks before overwriting by default, so the option is the inverse of the flag.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !(flags & kPromptOverwrite));
    }
    // On cancel fileName keeps what the caller passed in, which also served as the dialog's
    // starting path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = PathFromQt(dialog.selectedFiles().front());
    return true;
}

bool CDocManager::SaveAllModified()
{
    // Stops at the first template that reports false; documents saved before that stay saved.
    for (const auto& docTemplate : m_templates)
        if (!docTemplate->SaveAllModified())
            return false;
    return true;
}

void CDocManager::CloseAllDocuments()
{
    for (const auto& docTemplate : m_templates)
        docTemplate->CloseAllDocuments();
}

std::size_t CDocManager::GetOpenDocumentCount() const
{
    std::size_t count = 0;
    for (const auto& docTemplate : m_templates)
        count += docTemplate->GetDocuments().size();
    return count;
}
