// Scroll sizes and positions on the scroll area's bars.
#include "platform/framework/CScrollView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>

#include <algorithm>

namespace {

// A scroll bar that repaints on a new range, page or value only when its picture changes: a
// view that follows a stream sets its bars on every update, and in a long document the
// slider mostly stays on the same pixels, while drawing a styled bar costs more than drawing
// the new lines. While held, changes only collect, so that a range that grows and a value
// that follows it to the end count as one change, and what they changed repaints at most
// every kHeldRepaintMs: while a short document grows, the slider moves on every update, and
// ten moves a second still show it move. The user's own scrolling repaints at once.
class CQuietScrollBar : public QScrollBar {
public:
    static constexpr int kHeldRepaintMs = 100;

    CQuietScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent)
    {
        m_repaintDelay.setSingleShot(true);
        QObject::connect(&m_repaintDelay, &QTimer::timeout, this, [this] {
            if (CurrentLook() != m_painted)
                update();
        });
    }

    void Hold() { ++m_holds; }
    void Release()
    {
        if (--m_holds != 0 || CurrentLook() == m_painted || m_repaintDelay.isActive())
            return;
        const qint64 since = m_sincePaint.isValid() ? m_sincePaint.elapsed() : kHeldRepaintMs;
        if (since >= kHeldRepaintMs)
            update();
        else
            m_repaintDelay.start(static_cast<int>(kHeldRepaintMs - since));
    }

protected:
    bool event(QEvent* event) override
    {
        // After the style's polish, which may set the attribute: a bar that draws its whole
        // rectangle repaints alone, while the repaint of a see-through bar repaints the frame
        // and the window behind it too.
        const bool handled = QScrollBar::event(event);
        if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
            setAttribute(Qt::WA_OpaquePaintEvent, !IsTransient());
        return handled;
    }

    void sliderChange(SliderChange change) override
    {
        // A transient bar shows itself on every change.
        if (change == SliderOrientationChange || IsTransient()) {
            QScrollBar::sliderChange(change);
            return;
        }
        if (m_holds == 0 && CurrentLook() != m_painted)
            update();
    }

    void paintEvent(QPaintEvent* event) override
    {
        m_painted = CurrentLook();
        m_sincePaint.restart();
        if (testAttribute(Qt::WA_OpaquePaintEvent)) {
            QPainter painter(this);
            painter.fillRect(event->rect(), palette().window());
        }
        QScrollBar::paintEvent(event);
    }

private:
    bool IsTransient() const
    {
        return style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this) != 0;
    }

    // What a style draws from the range and the value: the slider, whether the bar can move
    // at all, and whether it can still move towards each end.
    struct CLook {
        QRect m_slider;
        bool m_bMovable = false;
        bool m_bAtMinimum = false;
        bool m_bAtMaximum = false;
        bool operator==(const CLook&) const = default;
    };

    CLook CurrentLook() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                        this),
                minimum() < maximum(), value() == minimum(), value() == maximum()};
    }

    CLook m_painted;
    int m_holds = 0;
    QElapsedTimer m_sincePaint;
    QTimer m_repaintDelay;
};

CQuietScrollBar* QuietBar(QScrollBar* bar)
{
    return static_cast<CQuietScrollBar*>(bar);
}

} // namespace

CScrollView::CScrollView(QWidget* parent) : CView(parent)
{
    setHorizontalScrollBar(new CQuietScrollBar(Qt::Horizontal, this));
    setVerticalScrollBar(new CQuietScrollBar(Qt::Vertical, this));
    // The area lays its bars out again, and repaints both, after every range change; the
    // bars' ranges change on every update of a view that follows a stream. UpdateBars asks
    // for the layout when a bar comes or goes.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
        disconnect(bar, SIGNAL(rangeChanged(int, int)), this, SLOT(_q_showOrHideScrollBars()));
}

CScrollView::CBarChanges::CBarChanges(CScrollView& view) : m_view(view)
{
    QuietBar(m_view.horizontalScrollBar())->Hold();
    QuietBar(m_view.verticalScrollBar())->Hold();
}

CScrollView::CBarChanges::~CBarChanges()
{
    QuietBar(m_view.horizontalScrollBar())->Release();
    QuietBar(m_view.verticalScrollBar())->Release();
}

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
    const bool horizontalNeeded = horizontal->maximum() > 0;
    const bool verticalNeeded = vertical->maximum() > 0;
    horizontal->setRange(0, std::max(0, m_totalSize.width() - client.width()));
    horizontal->setPageStep(m_pageSize.width());
    horizontal->setSingleStep(m_lineSize.width());
    vertical->setRange(0, std::max(0, m_totalSize.height() - client.height()));
    vertical->setPageStep(m_pageSize.height());
    vertical->setSingleStep(m_lineSize.height());
    if (horizontalNeeded != (horizontal->maximum() > 0) ||
        verticalNeeded != (vertical->maximum() > 0)) {
        QEvent layoutRequest(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &layoutRequest);
    }
}
