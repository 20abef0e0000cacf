#pragma once
// The application object: owns the document manager and the recent-file list, knows the
// main frame, handles the application's commands and offers small services to all windows.

#include "platform/framework/CCmdTarget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDocManager;
class CDocument;
class CMDIFrameWnd;
class CMultiDocTemplate;
class CRecentFileList;
class QPrinter;

class CWinApp : public CCmdTarget {
public:
    // The settings section of the recent-file list.
    static constexpr std::string_view kRecentFileSection = "Recent File List";

    CWinApp();
    ~CWinApp() override;

    // The one application object, or null.
    static CWinApp* Instance();

    CDocManager& GetDocManager();
    // Replaces the document manager (and with it the templates it held).
    void SetDocManager(std::unique_ptr<CDocManager> docManager);
    void AddDocTemplate(std::unique_ptr<CMultiDocTemplate> docTemplate);

    CMDIFrameWnd* GetMainWnd() const { return m_pMainWnd; }
    void SetMainWnd(CMDIFrameWnd* mainWnd) { m_pMainWnd = mainWnd; }

    virtual CDocument* OpenDocumentFile(std::string_view pathName);
    void OnFileOpen();
    // Opens a new document with the first template.
    void OnFileNew();
    bool SaveAllModified();
    void CloseAllDocuments();

    // Reads the recent-file list (of maxRecentFiles entries) from the per-user settings.
    void LoadStdProfileSettings(unsigned maxRecentFiles = 4);
    void SaveStdProfileSettings();
    CRecentFileList* GetRecentFileList() const { return m_recentFiles.get(); }
    virtual void AddToRecentFileList(std::string_view pathName);

    // The one printer all views print on, at high resolution; made when first asked for.
    QPrinter& GetPrinter();

    // Services for all windows.
    // Queues a message for the main window; safe from any thread.
    void PostToMainWindow(unsigned message, std::uintptr_t wParam = 0,
                          std::intptr_t lParam = 0) const;
    // Has the main window handle the message before returning; its result, or 0.
    std::intptr_t SendToMainWindow(unsigned message, std::uintptr_t wParam = 0,
                                   std::intptr_t lParam = 0) const;
    // Whether the per-user settings hold this section.
    bool SectionExists(std::string_view section) const;
    // Appends the names of the section's sub-sections; nothing for a missing section.
    void ListSubSections(std::string_view section, std::vector<std::string>& names) const;

private:
    void OnOpenRecentFile(unsigned id);
    void OnFilePageSetup();

    std::unique_ptr<CDocManager> m_docManager;
    std::unique_ptr<CRecentFileList> m_recentFiles;
    std::unique_ptr<QPrinter> m_printer;
    CMDIFrameWnd* m_pMainWnd = nullptr;
};
