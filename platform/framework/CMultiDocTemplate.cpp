// Making and closing the documents of one template.
#include "platform/framework/CMultiDocTemplate.h"

#include "platform/framework/CCreateContext.h"
#include "platform/framework/CDocument.h"
#include "platform/framework/CMDIChildWnd.h"
#include "platform/framework/CMDIFrameWnd.h"
#include "platform/framework/CMessageBox.h"
#include "platform/framework/CWinApp.h"
#include "platform/framework/PathNames.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"

#include <QMdiArea>

#include <algorithm>
#include <filesystem>
#include <strings.h>

// Builds documents with their child frames and views from three factories, and owns the documents
// in m_documents until they close. OpenDocumentFile lists a new document first, then loads it,
// makes its frame through CreateNewFrame and starts the views. RemoveDocument takes a document out
// of the list and destroys it, so the raw pointers handed out here hold only while the document is
// listed.
CMultiDocTemplate::CMultiDocTemplate(unsigned resourceId, CDocumentFactory newDocument,
                                     CFrameFactory newFrame, CViewFactory newView)
    : m_resourceId(resourceId), m_newDocument(std::move(newDocument)),
      m_newFrame(std::move(newFrame)), m_newView(std::move(newView))
{}

CMultiDocTemplate::~CMultiDocTemplate()
{
    // Destroying the list alone would skip OnCloseDocument, so each document is closed while the
    // other members still exist.
    CloseAllDocuments();
}

std::string CMultiDocTemplate::GetDocString(EDocString field) const
{
    const std::string_view text = LoadResourceString(m_resourceId);
    std::size_t begin = 0;
    // Each pass steps over one newline, so begin ends at the start of the wanted field. With
    // "a\nbc\nd" and field 1, begin becomes 2, the next newline is at 4, and the result is "bc".
    for (int index = 0; index < field; ++index) {
        begin = text.find('\n', begin);
        if (begin == std::string_view::npos)
            return {};
        ++begin;
    }
    // The last field has no newline after it: the length is then larger than the rest of the text,
    // and substr stops at the end.
    return std::string(text.substr(begin, text.find('\n', begin) - begin));
}

CMultiDocTemplate::EConfidence CMultiDocTemplate::MatchDocType(std::string_view pathName,
                                                               CDocument*& documentOut) const
{
    documentOut = nullptr;
    const std::string path = FullPathName(pathName);
    for (const auto& document : m_documents)
        if (document->GetPathName() == path) {
            documentOut = document.get();
            return EConfidence::YesAlreadyOpen;
        }
    const std::string filterExt = GetDocString(kFilterExt);
    const std::string extension = std::filesystem::path(pathName).extension().string();
    // extension() keeps its dot, so the filter field needs one too; ".TXT" fits ".txt". Without
    // the test for an empty filter, a file with no extension would count as native.
    if (!filterExt.empty() && ::strcasecmp(extension.c_str(), filterExt.c_str()) == 0)
        return EConfidence::YesAttemptNative;
    return EConfidence::MaybeForeign;
}

CDocument* CMultiDocTemplate::OpenDocumentFile(std::string_view pathName, bool makeVisible)
{
    // Calling an empty std::function throws, so a missing factory is turned into the null case
    // below.
    std::unique_ptr<CDocument> owned = m_newDocument ? m_newDocument() : nullptr;
    if (!owned) {
        CMessageBox::ShowId(ResourceIds::kFailedToCreateDocument, CMessageBox::kIconError);
        return nullptr;
    }
    CDocument* document = owned.get();
    document->SetDocTemplate(this);
    // Listed before any step that can fail, because closing removes a document by finding it here.
    m_documents.push_back(std::move(owned));

    // A file is read before its frame is made: a file that does not open leaves no frame
    // behind, whose views would store their settings as they go.
    if (!pathName.empty()) {
        if (!document->OnOpenDocument(pathName)) {
            // Closing may destroy the document, so the pointer is not used after this call.
            document->OnCloseDocument();
            return nullptr;
        }
        document->SetPathName(pathName);
    }
    CMDIChildWnd* frame = CreateNewFrame(document);
    if (!frame) {
        CMessageBox::ShowId(ResourceIds::kFailedToCreateDocument, CMessageBox::kIconError);
        RemoveDocument(document);
        return nullptr;
    }
    if (pathName.empty()) {
        // The number is taken before OnNewDocument runs, so a new document that fails still uses
        // one up.
        SetDefaultTitle(document);
        if (!document->OnNewDocument()) {
            document->OnCloseDocument();
            return nullptr;
        }
    }
    // Comes last, so that the views' first update finds the document already loaded or set up.
    frame->InitialUpdateFrame(document, makeVisible);
    return document;
}

CMDIChildWnd* CMultiDocTemplate::CreateNewFrame(CDocument* document)
{
    CMDIFrameWnd* mainFrame = CWinApp::Instance() ? CWinApp::Instance()->GetMainWnd() : nullptr;
    CMDIChildWnd* frame = m_newFrame ? m_newFrame() : nullptr;
    if (!frame)
        return nullptr;
    frame->SetDocTemplate(this);
    CCreateContext context{document, this, m_newView};
    if (!frame->OnCreateClient(context)) {
        // The frame is not in the MDI area yet, so nothing else deletes it.
        delete frame;
        return nullptr;
    }
    if (mainFrame)
        mainFrame->MdiArea()->addSubWindow(frame);
    return frame;
}

void CMultiDocTemplate::RemoveDocument(CDocument* document)
{
    const auto found =
        std::find_if(m_documents.begin(), m_documents.end(),
                     [document](const auto& owned) { return owned.get() == document; });
    // An unlisted document is ignored; the search compares addresses and never looks into the
    // document.
    if (found == m_documents.end())
        return;
    // Out of the list before it is destroyed, so that its destructor sees a consistent list.
    std::unique_ptr<CDocument> owned = std::move(*found);
    m_documents.erase(found);
}

bool CMultiDocTemplate::SaveAllModified()
{
    // Stops at the first document that refuses; those before it have already been asked and may
    // have been saved.
    for (const auto& document : m_documents)
        if (!document->SaveModified())
            return false;
    return true;
}

void CMultiDocTemplate::CloseAllDocuments()
{
    while (!m_documents.empty()) {
        CDocument* last = m_documents.back().get();
        last->OnCloseDocument();
        // OnCloseDocument may already have removed the document, so last is only compared as an
        // address and not dereferenced.
        if (!m_documents.empty() && m_documents.back().get() == last)
            m_documents.pop_back(); // a document without auto-delete stays otherwise
    }
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* document)
{
    // Counts from 1 for each template and does not reuse the numbers of closed documents.
    document->SetTitle(GetDocString(kDocName) + std::to_string(++m_untitledCount));
}
