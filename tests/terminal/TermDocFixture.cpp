// The logging view, the scripted prompt and the application of the terminal document tests.
#include "tests/terminal/TermDocFixture.h"

#include "platform/framework/CMDIChildWnd.h"
#include "platform/framework/CMessageBox.h"
#include "platform/framework/CMultiDocTemplate.h"
#include "resources/ResourceIds.h"
#include "terminal/CTermDoc.h"

// The unit count is read now, not later, so a test can tell what was stored when the update came;
// without a document it is 0.
void CUpdateLogView::OnUpdate(CView* sender, std::intptr_t hint, CObject* hintObject)
{
    const auto* document = static_cast<const CTermDoc*>(GetDocument());
    m_updates.push_back({sender, hint, hintObject, document ? document->GetUnitCount() : 0});
}

bool CScriptedDocManager::PromptForFileName(std::string& fileName, unsigned titleId, unsigned flags,
                                            bool open, CMultiDocTemplate*)
{
    // Logged before the answer replaces it, so the entry holds the suggested name.
    m_prompts.push_back({fileName, titleId, flags, open});
    if (m_answer.empty())
        return false;
    fileName = m_answer;
    return true;
}

// The responder is one for the whole process and points at this object, so only one log may live
// at a time and the destructor must take it out.
CBoxLog::CBoxLog()
{
    CMessageBox::SetResponder([this](const std::string& text, unsigned) {
        m_texts.push_back(text);
        return CMessageBox::kIdOk;
    });
}

CBoxLog::~CBoxLog()
{
    CMessageBox::SetResponder({});
}

TermDocAppTest::TermDocAppTest() : m_frame(std::make_unique<CMDIFrameWnd>())
{
    auto manager = std::make_unique<CScriptedDocManager>();
    // Kept before the move: afterwards the application owns the manager, and later the template,
    // and these are plain pointers to them.
    m_manager = manager.get();
    m_app.SetDocManager(std::move(manager));
    auto docTemplate = std::make_unique<CMultiDocTemplate>(
        ResourceIds::kTermResource, [] { return std::make_unique<CTermDoc>(); },
        [] { return new CMDIChildWnd; }, [] { return new CUpdateLogView; });
    m_template = docTemplate.get();
    m_app.AddDocTemplate(std::move(docTemplate));
    m_app.SetMainWnd(m_frame.get());
    m_frame->LoadFrame(ResourceIds::kMainFrameResource);
    m_frame->show();
}

TermDocAppTest::~TermDocAppTest()
{
    // The documents close while the frame that holds their windows still exists; m_boxes, declared
    // first, outlives both and still answers boxes.
    m_app.CloseAllDocuments();
    m_frame.reset();
}

CTermDoc* TermDocAppTest::OpenNew()
{
    return static_cast<CTermDoc*>(m_template->OpenDocumentFile({}));
}

CTermDoc* TermDocAppTest::Open(const std::string& path)
{
    return static_cast<CTermDoc*>(m_app.OpenDocumentFile(path));
}

CUpdateLogView* TermDocAppTest::ViewOf(CTermDoc* document)
{
    return document && !document->GetViews().empty()
               ? static_cast<CUpdateLogView*>(document->GetViews().front())
               : nullptr;
}

std::size_t TermDocAppTest::OpenDocumentCount() const
{
    return m_template->GetDocuments().size();
}
