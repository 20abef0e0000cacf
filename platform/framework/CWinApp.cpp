// The application object and its services.
#include "platform/framework/CWinApp.h"

#include "platform/framework/CDialog.h"
#include "platform/framework/CDocManager.h"
#include "platform/framework/CDocument.h"
#include "platform/framework/CMDIFrameWnd.h"
#include "platform/framework/CMessageEvent.h"
#include "platform/framework/CMultiDocTemplate.h"
#include "platform/framework/CRecentFileList.h"
#include "platform/settings/SettingsPaths.h"
#include "resources/ResourceIds.h"

#include <QPageSetupDialog>
#include <QPrinter>

namespace {

// Routes the file, page-setup and exit commands to their handlers and makes the document manager
// and the printer on first use. Opening, saving and closing documents all pass through the
// manager. The recent-file list exists only after LoadStdProfileSettings; until then adding to it,
// saving it and opening from it do nothing. This pointer is what Instance() returns: the
// constructor of the latest object takes it over.
CWinApp* s_pApp = nullptr;

} // namespace

CWinApp::CWinApp()
{
    s_pApp = this;
    MapCommand(ResourceIds::kCmdFileOpen, [this] { OnFileOpen(); });
    MapCommandRange(ResourceIds::kCmdFileMruFirst, ResourceIds::kCmdFileMruLast,
                    [this](unsigned id) { OnOpenRecentFile(id); });
    MapCommand(ResourceIds::kCmdFilePageSetup, [this] { OnFilePageSetup(); });
    MapCommand(ResourceIds::kCmdAppExit, [this] {
        if (m_pMainWnd)
            m_pMainWnd->close();
    });
}

CWinApp::~CWinApp()
{
    // Documents go before the application whose services they may use.
    m_docManager.reset();
    // When a newer object has taken the pointer over, destroying the older one must not clear it.
    if (s_pApp == this)
        s_pApp = nullptr;
}

CWinApp* CWinApp::Instance()
{
    return s_pApp;
}

QPrinter& CWinApp::GetPrinter()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void CWinApp::OnFilePageSetup()
{
    // The dialog writes paper, orientation and margins into the printer when accepted.
    QPageSetupDialog dialog(&GetPrinter(), m_pMainWnd);
    CDialog::RunModal(dialog);
}

CDocManager& CWinApp::GetDocManager()
{
    if (!m_docManager)
        m_docManager = std::make_unique<CDocManager>();
    return *m_docManager;
}

void CWinApp::SetDocManager(std::unique_ptr<CDocManager> docManager)
{
    // The previous manager is destroyed here, so references from an earlier GetDocManager() call
    // dangle. After a null pointer is passed, the next GetDocManager() makes a fresh manager.
    m_docManager = std::move(docManager);
}

void CWinApp::AddDocTemplate(std::unique_ptr<CMultiDocTemplate> docTemplate)
{
    GetDocManager().AddDocTemplate(std::move(docTemplate));
}

CDocument* CWinApp::OpenDocumentFile(std::string_view pathName)
{
    return GetDocManager().OpenDocumentFile(pathName);
}

void CWinApp::OnFileOpen()
{
    GetDocManager().OnFileOpen();
}

void CWinApp::OnFileNew()
{
    // Without a registered template the command does nothing. The empty path stands for a new
    // document.
    if (const auto& templates = GetDocManager().GetTemplates(); !templates.empty())
        templates.front()->OpenDocumentFile({});
}

bool CWinApp::SaveAllModified()
{
    return GetDocManager().SaveAllModified();
}

void CWinApp::CloseAllDocuments()
{
    GetDocManager().CloseAllDocuments();
}

void CWinApp::LoadStdProfileSettings(unsigned maxRecentFiles)
{
    // A second call drops the list held so far, along with entries not yet saved, and reads it
    // again from the settings.
    m_recentFiles =
        std::make_unique<CRecentFileList>(std::string(kRecentFileSection), maxRecentFiles);
    m_recentFiles->ReadList(UserSettings());
}

void CWinApp::SaveStdProfileSettings()
{
    if (m_recentFiles)
        m_recentFiles->WriteList(UserSettings());
}

void CWinApp::AddToRecentFileList(std::string_view pathName)
{
    if (m_recentFiles)
        m_recentFiles->Add(pathName);
}

void CWinApp::OnOpenRecentFile(unsigned id)
{
    // The position in the id range is the position in the list: the first id gives 0, the next one
    // 1. The range may hold more ids than the list has entries, hence the check against
    // GetCount().
    const std::size_t index = id - ResourceIds::kCmdFileMruFirst;
    if (!m_recentFiles || index >= m_recentFiles->GetCount())
        return;
    // A file that no longer opens leaves the list.
    if (!OpenDocumentFile((*m_recentFiles)[index]))
        m_recentFiles->Remove(index);
}

void CWinApp::PostToMainWindow(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) const
{
    PostWindowMessage(m_pMainWnd, message, wParam, lParam);
}

std::intptr_t CWinApp::SendToMainWindow(unsigned message, std::uintptr_t wParam,
                                        std::intptr_t lParam) const
{
    // Without a main window the result is 0, which a caller cannot tell from a handler that
    // returned 0.
    return m_pMainWnd ? SendWindowMessage(m_pMainWnd, message, wParam, lParam) : 0;
}

bool CWinApp::SectionExists(std::string_view section) const
{
    return UserSettings().SectionExists(section);
}

void CWinApp::ListSubSections(std::string_view section, std::vector<std::string>& names) const
{
    UserSettings().ListSubSections(section, names);
}
