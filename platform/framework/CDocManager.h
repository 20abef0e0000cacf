#pragma once
// The document manager: the list of templates, opening a file with the template that claims
// its extension, and the file-name prompt, which an application may replace.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDocument;
class CMultiDocTemplate;

// Options of the file-name prompt.
inline constexpr unsigned kPromptHideReadOnly = 0x0004;
inline constexpr unsigned kPromptOverwrite = 0x0002;
inline constexpr unsigned kPromptPathMustExist = 0x0800;
inline constexpr unsigned kPromptFileMustExist = 0x1000;

struct CFileFilter {
    std::string m_name;    // "Kob File (*.kob)"
    std::string m_pattern; // "*.kob"
};

class CDocManager {
public:
    CDocManager() = default;
    CDocManager(const CDocManager&) = delete;
    CDocManager& operator=(const CDocManager&) = delete;
    virtual ~CDocManager();

    void AddDocTemplate(std::unique_ptr<CMultiDocTemplate> docTemplate);
    const std::vector<std::unique_ptr<CMultiDocTemplate>>& GetTemplates() const
    {
        return m_templates;
    }

    // An open document of that path is only brought forward; otherwise the first template
    // that claims the extension opens it (the first template when none does). Null on failure.
    CDocument* OpenDocumentFile(std::string_view pathName);
    // Asks for a file and opens it.
    void OnFileOpen();

    // Asks for a file name; true when the user chose one, which is then in fileName.
    // titleId is a string-table id; docTemplate (or all templates when null) gives the filters.
    virtual bool PromptForFileName(std::string& fileName, unsigned titleId, unsigned flags,
                                   bool openFileDialog, CMultiDocTemplate* docTemplate);
    // The filter entries of the prompt: the template's (or every template's), then all files.
    // defaultExtension gets the first entry's extension without its dot ("kob").
    std::vector<CFileFilter> GetFileFilters(CMultiDocTemplate* docTemplate,
                                            std::string& defaultExtension) const;

    bool SaveAllModified();
    void CloseAllDocuments();
    std::size_t GetOpenDocumentCount() const;

private:
    std::vector<std::unique_ptr<CMultiDocTemplate>> m_templates;
};
