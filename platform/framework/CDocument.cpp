// The document base: views, title and path, and the framework's document steps.
#include "platform/framework/CDocument.h"

#include "platform/framework/CDocManager.h"
#include "platform/framework/CMDIChildWnd.h"
#include "platform/framework/CMessageBox.h"
#include "platform/framework/CMultiDocTemplate.h"
#include "platform/framework/CView.h"
#include "platform/framework/CWinApp.h"
#include "platform/framework/PathNames.h"
#include "platform/framework/ResourceTexts.h"
#include "resources/ResourceIds.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

// Keeps a document and its views linked in both directions and runs the save and close steps.
// Views point back to the document, so joining, leaving and destruction must update both sides.
// Losing the last view leads through OnChangedViewList to OnCloseDocument, which may destroy the
// object. The menu commands go through the same virtual steps that subclasses extend, with
// SaveModified as the question asked before data is dropped.
CDocument::CDocument()
{
    MapCommand(ResourceIds::kCmdFileClose, [this] { OnFileClose(); });
    MapCommand(ResourceIds::kCmdFileSave, [this] { DoFileSave(); });
    MapCommand(ResourceIds::kCmdFileSaveAs, [this] { DoSave({}); });
}

CDocument::~CDocument()
{
    // Views may outlive the document, so their back pointers are cleared.
    for (CView* view : m_viewList)
        view->m_pDocument = nullptr;
}

void CDocument::AddView(CView* view)
{
    if (!view || std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end())
        return;
    // A view belongs to one document at a time. Leaving the former one may close and destroy it if
    // this was its last view.
    if (view->m_pDocument)
        view->m_pDocument->RemoveView(view);
    m_viewList.push_back(view);
    view->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* view)
{
    const auto found = std::find(m_viewList.begin(), m_viewList.end(), view);
    if (found == m_viewList.end())
        return;
    m_viewList.erase(found);
    view->m_pDocument = nullptr;
    OnChangedViewList(); // may destroy this document: nothing may follow
}

void CDocument::OnChangedViewList()
{
    if (m_viewList.empty() && m_bAutoDelete)
        OnCloseDocument();
}

void CDocument::UpdateAllViews(CView* sender, std::intptr_t hint, CObject* hintObject)
{
    // Indexing with a fresh size check copes with an OnUpdate that adds views, which could
    // invalidate iterators.
    for (std::size_t i = 0; i < m_viewList.size(); ++i)
        if (m_viewList[i] != sender)
            m_viewList[i]->OnUpdate(sender, hint, hintObject);
}

std::vector<CMDIChildWnd*> CDocument::GetFrames() const
{
    std::vector<CMDIChildWnd*> frames;
    // Several views can share one frame, as in a split window; the search keeps that frame from
    // being listed twice.
    for (CView* view : m_viewList)
        if (CMDIChildWnd* frame = view->GetParentFrame();
            frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    return frames;
}

void CDocument::SetTitle(std::string_view title)
{
    m_title = title;
    for (CMDIChildWnd* frame : GetFrames())
        frame->OnUpdateFrameTitle();
}

void CDocument::SetPathName(std::string_view pathName, bool addToRecentFiles)
{
    // The path is stored before the title, because SetTitle refreshes the captions and these check
    // whether a path exists. "/data/a.kob" gives the title "a.kob".
    m_pathName = FullPathName(pathName);
    SetTitle(std::filesystem::path(m_pathName).filename().string());
    if (addToRecentFiles && CWinApp::Instance())
        CWinApp::Instance()->AddToRecentFileList(m_pathName);
}

bool CDocument::OnNewDocument()
{
    DeleteContents();
    m_pathName.clear();
    // Comes after DeleteContents, so a flag set by an override while emptying does not remain.
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(std::string_view)
{
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(std::string_view)
{
    SetModifiedFlag(false);
    return true;
}

void CDocument::OnCloseDocument()
{
    // The frames go first; their views leave the list as they are destroyed, which must not
    // close this document a second time.
    const bool autoDelete = m_bAutoDelete;
    m_bAutoDelete = false;
    // Each pass must shorten the list: deleting a frame destroys its views, which then leave it. A
    // view without a frame is only detached, not deleted.
    while (!m_viewList.empty()) {
        CView* view = m_viewList.front();
        if (CMDIChildWnd* frame = view->GetParentFrame())
            delete frame;
        else
            RemoveView(view);
    }
    // Restored because it decides below whether the template destroys the document.
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete && m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this); // destroys this document
}

bool CDocument::DoSave(std::string_view pathName, bool replace)
{
    std::string newName(pathName);
    if (newName.empty()) {
        CWinApp* app = CWinApp::Instance();
        newName = m_pathName;
        // A document never saved is offered its title plus the template's extension, so "Doc1"
        // with ".kob" suggests "Doc1.kob".
        if (newName.empty() && m_pDocTemplate)
            newName = m_title + m_pDocTemplate->GetDocString(CMultiDocTemplate::kFilterExt);
        if (!app ||
            !app->GetDocManager().PromptForFileName(newName, ResourceIds::kSaveFileTitle,
                                                    kPromptOverwrite, false, m_pDocTemplate))
            return false;
    }
    // A failed write returns before SetPathName, so path and title still name the former file.
    if (!OnSaveDocument(newName))
        return false;
    // With replace false the data is written under the other name, but the document keeps its own
    // path and title.
    if (replace)
        SetPathName(newName);
    return true;
}

bool CDocument::DoFileSave()
{
    // A file that is missing, or that cannot be both read and written, yields an empty name, which
    // makes DoSave prompt.
    const bool writable = !m_pathName.empty() && ::access(m_pathName.c_str(), R_OK | W_OK) == 0;
    return DoSave(writable ? m_pathName : std::string{});
}

bool CDocument::SaveModified()
{
    // True means the caller may go on and drop the data: nothing to save, saved, or declined by
    // the user.
    if (!IsModified())
        return true;
    const CMessageArgument name =
        m_pathName.empty() ? CMessageArgument(m_title) : CMessageArgument::Path(m_pathName);
    switch (CMessageBox::ShowId(ResourceIds::kAskToSave, {name},
                                CMessageBox::kYesNoCancel | CMessageBox::kIconQuestion)) {
    case CMessageBox::kIdYes: return DoFileSave();
    case CMessageBox::kIdNo: return true;
    default: return false;
    }
}

bool CDocument::CanCloseFrame(CMDIChildWnd* frame)
{
    // With two frames open, closing one asks nothing, as the other still shows the document.
    const auto frames = GetFrames();
    const bool lastFrame = frames.size() == 1 && frames.front() == frame;
    return !lastFrame || SaveModified();
}

void CDocument::OnFileClose()
{
    // OnCloseDocument may destroy this object, so it has to be the last step.
    if (SaveModified())
        OnCloseDocument();
}

void CDocument::ReportOpenFailure(std::string_view pathName, int errorNumber)
{
    CMessageBox::ShowId(ResourceIds::kFailedToOpenDocument,
                        {CMessageArgument::Path(pathName), CauseText(errorNumber)},
                        CMessageBox::kIconError);
}

void CDocument::ReportSaveFailure(std::string_view pathName, int errorNumber)
{
    CMessageBox::ShowId(ResourceIds::kFailedToSaveDocument,
                        {CMessageArgument::Path(pathName), CauseText(errorNumber)},
                        CMessageBox::kIconError);
}
