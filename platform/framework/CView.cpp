// The view base: its place between document and frame.
#include "platform/framework/CView.h"

#include "platform/framework/CDocument.h"
#include "platform/framework/CMDIChildWnd.h"
#include "platform/framework/CMessageEvent.h"

CView::CView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
}

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

CMDIChildWnd* CView::GetParentFrame() const
{
    for (QObject* parent = this->parent(); parent; parent = parent->parent())
        if (auto* frame = qobject_cast<CMDIChildWnd*>(parent))
            return frame;
    return nullptr;
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, std::intptr_t, CObject*)
{
    viewport()->update();
}

bool CView::event(QEvent* event)
{
    return DeliverMessageEvent(event, *this) || QAbstractScrollArea::event(event);
}

void CView::focusInEvent(QFocusEvent* event)
{
    if (CMDIChildWnd* frame = GetParentFrame())
        frame->SetActiveView(this);
    QAbstractScrollArea::focusInEvent(event);
}
