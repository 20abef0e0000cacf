// The child frame: views, active view, caption and closing.
#include "platform/framework/CMDIChildWnd.h"

#include "platform/framework/CCreateContext.h"
#include "platform/framework/CDocument.h"
#include "platform/framework/CMessageEvent.h"
#include "platform/framework/CView.h"
#include "platform/framework/PathNames.h"

#include <QCloseEvent>

// Hosts a document's views in an MDI sub-window. OnCreateClient makes the view and joins it to the
// document; InitialUpdateFrame then updates the views and shows the frame, so it must run after
// creation. The active view links the frame to its document for the caption and the closing
// question.
CMDIChildWnd::CMDIChildWnd()
{
    setAttribute(Qt::WA_DeleteOnClose);
}

bool CMDIChildWnd::OnCreateClient(CCreateContext& context)
{
    CView* view = CreateView(context);
    if (!view)
        return false;
    setWidget(view);
    return true;
}

CView* CMDIChildWnd::CreateView(CCreateContext& context, QWidget* parent)
{
    if (!context.m_newView)
        return nullptr;
    CView* view = context.m_newView();
    if (!view)
        return nullptr;
    if (parent)
        view->setParent(parent);
    if (context.m_pCurrentDoc)
        context.m_pCurrentDoc->AddView(view);
    // The first view made becomes active; later ones, as in a split frame, do not displace it.
    if (!m_pActiveView)
        m_pActiveView = view;
    return view;
}

void CMDIChildWnd::SetActiveView(CView* view)
{
    m_pActiveView = view;
}

CDocument* CMDIChildWnd::GetActiveDocument() const
{
    return m_pActiveView ? m_pActiveView->GetDocument() : nullptr;
}

void CMDIChildWnd::InitialUpdateFrame(CDocument* document, bool makeVisible)
{
    if (document)
        for (CView* view : document->GetViews())
            if (view->GetParentFrame() == this)
                view->OnInitialUpdate();
    OnUpdateFrameTitle();
    if (makeVisible) {
        show();
        if (m_pActiveView)
            m_pActiveView->setFocus();
    }
}

void CMDIChildWnd::OnUpdateFrameTitle()
{
    CDocument* document = GetActiveDocument();
    if (!document)
        return;
    // A document with a path is titled with the file's name, which is a path's bytes.
    const std::string& title = document->GetTitle();
    // A title without a path is Latin-1 text and needs the other conversion.
    setWindowTitle(document->GetPathName().empty() ? QString::fromLatin1(title) : PathToQt(title));
}

bool CMDIChildWnd::event(QEvent* event)
{
    return DeliverMessageEvent(event, *this) || QMdiSubWindow::event(event);
}

void CMDIChildWnd::closeEvent(QCloseEvent* event)
{
    // A refusal keeps the frame open; a frame without a document closes unasked, and closing
    // deletes it.
    if (CDocument* document = GetActiveDocument(); document && !document->CanCloseFrame(this)) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}
