// Scroll sizes and positions on the scroll area's bars.
#include "platform/framework/CScrollView.h"

#include <QScrollBar>

#include <algorithm>

CScrollView::CScrollView(QWidget* parent) : CView(parent) {}

void CScrollView::SetScrollSizes(QSize total, QSize page, QSize line)
{
    m_totalSize = total.expandedTo(QSize(0, 0));
    m_pageSize = page.expandedTo(QSize(1, 1));
    m_lineSize = line.expandedTo(QSize(1, 1));
    UpdateBars();
}

QPoint CScrollView::GetScrollPosition() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void CScrollView::ScrollToPosition(QPoint position)
{
    // The bars clamp to their ranges.
    horizontalScrollBar()->setValue(position.x());
    verticalScrollBar()->setValue(position.y());
}

void CScrollView::OnScroll(Qt::Orientation orientation, QAbstractSlider::SliderAction action)
{
    QScrollBar* bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    bar->triggerAction(action);
}

QSize CScrollView::GetClientSize() const
{
    return viewport()->size();
}

void CScrollView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    UpdateBars();
}

void CScrollView::scrollContentsBy(int dx, int dy)
{
    // The pixels that stay visible move in the backing store and only the uncovered strip is
    // drawn again: a view that follows a stream scrolls on every update.
    viewport()->scroll(dx, dy);
}

void CScrollView::UpdateBars()
{
    // Policies first: a bar that appears or goes changes the viewport, and the ranges below
    // are taken from the viewport as it is then. Setting a policy lays the area out again, so
    // only a change is set.
    const auto policy = [](int total) {
        return total > 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    };
    if (horizontalScrollBarPolicy() != policy(m_totalSize.width()))
        setHorizontalScrollBarPolicy(policy(m_totalSize.width()));
    if (verticalScrollBarPolicy() != policy(m_totalSize.height()))
        setVerticalScrollBarPolicy(policy(m_totalSize.height()));
    const QSize client = viewport()->size();
    QScrollBar* horizontal = horizontalScrollBar();
    QScrollBar* vertical = verticalScrollBar();
    horizontal->setRange(0, std::max(0, m_totalSize.width() - client.width()));
    horizontal->setPageStep(m_pageSize.width());
    horizontal->setSingleStep(m_lineSize.width());
    vertical->setRange(0, std::max(0, m_totalSize.height() - client.height()));
    vertical->setPageStep(m_pageSize.height());
    vertical->setSingleStep(m_lineSize.height());
}
