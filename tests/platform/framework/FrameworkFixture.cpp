// The recording document, view and application of the framework tests.
#include "tests/platform/framework/FrameworkFixture.h"

#include "platform/framework/CMDIFrameWnd.h"

#include "platform/framework/CMDIChildWnd.h"
#include "platform/framework/CMultiDocTemplate.h"
#include "platform/framework/CDocManager.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

// Supplies the common ground of the framework tests: a shown main frame with its application, and
// documents, views and message boxes that record what happens to them. AddTemplate registers
// factories for the recording classes, and OpenNew and ViewOf cast back to them, so they suit only
// documents from such templates. The wait helpers run a real event loop, in which posted messages
// and idle work are handled.
bool CRecordingDoc::OnOpenDocument(std::string_view pathName)
{
    if (!m_bOpenSucceeds) {
        ReportOpenFailure(pathName, ENOENT);
        return false;
    }
    return CDocument::OnOpenDocument(pathName);
}

bool CRecordingDoc::OnSaveDocument(std::string_view pathName)
{
    m_saved.emplace_back(pathName);
    return CDocument::OnSaveDocument(pathName);
}

void CRecordingView::OnUpdate(CView* sender, std::intptr_t hint, CObject* hintObject)
{
    m_updates.push_back({sender, hint, hintObject});
}

void RunUntilIdle()
{
    // A real event loop: it blocks when idle, which is when the frames refresh their commands
    // (QTest::qWait only polls and never goes idle), at the latest one interval after the last.
    QEventLoop loop;
    // The extra 20 ms let a refresh that is due at the end of the interval still happen.
    QTimer::singleShot(CMDIFrameWnd::kIdleRefreshIntervalMs + 20, &loop, &QEventLoop::quit);
    loop.exec();
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Tested before the loop runs, so a condition that already holds handles no events. The time
    // is checked between rounds, so a wait can outlast its limit by about one round.
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        RunUntilIdle();
    }
    return true;
}

CMessageBoxRecorder::CMessageBoxRecorder(int answer) : m_answer(answer)
{
    // The responder reads m_answer at each box, so a test may change it later. It holds this,
    // which is why the destructor must remove it.
    CMessageBox::SetResponder([this](const std::string& text, unsigned) {
        m_texts.push_back(text);
        return m_answer;
    });
}

CMessageBoxRecorder::~CMessageBoxRecorder()
{
    CMessageBox::SetResponder({});
}

FrameworkTest::FrameworkTest() : m_frame(std::make_unique<CMDIFrameWnd>())
{
    m_app.SetMainWnd(m_frame.get());
    m_frame->LoadFrame(128);
    m_frame->show();
}

FrameworkTest::~FrameworkTest()
{
    // Documents close while the main frame, which contains their child frames, still exists.
    m_app.CloseAllDocuments();
    m_frame.reset();
}

CMultiDocTemplate* FrameworkTest::AddTemplate(unsigned resourceId)
{
    auto docTemplate = std::make_unique<CMultiDocTemplate>(
        resourceId, [] { return std::make_unique<CRecordingDoc>(); },
        [] { return new CMDIChildWnd; }, [] { return new CRecordingView; });
    // Taken before the move; the application owns the template from then on.
    CMultiDocTemplate* raw = docTemplate.get();
    m_app.AddDocTemplate(std::move(docTemplate));
    return raw;
}

CRecordingDoc* FrameworkTest::OpenNew(CMultiDocTemplate* docTemplate)
{
    // The empty path asks for a new document instead of a file.
    return static_cast<CRecordingDoc*>(docTemplate->OpenDocumentFile({}));
}

CRecordingView* FrameworkTest::ViewOf(CDocument* document) const
{
    return document && !document->GetViews().empty()
               ? static_cast<CRecordingView*>(document->GetViews().front())
               : nullptr;
}
