#pragma once
// A view that scrolls over a document area of a given size: total size, page and line steps,
// and the position, in document pixels, on the scroll bars of the scroll area.
//
// A bar is shown only while its total size is above zero. Positions are full ints, so areas
// far taller than 65535 pixels scroll and drag like small ones.

#include "platform/framework/CView.h"

#include <QAbstractSlider>
#include <QPoint>
#include <QSize>

class CScrollView : public CView {
    Q_OBJECT

public:
    // While one lives, the scroll sizes and the position may change in several steps and the
    // bars repaint once at its end, if their picture changed.
    class CBarChanges {
    public:
        explicit CBarChanges(CScrollView& view);
        ~CBarChanges();
        CBarChanges(const CBarChanges&) = delete;
        CBarChanges& operator=(const CBarChanges&) = delete;

    private:
        CScrollView& m_view;
    };

    explicit CScrollView(QWidget* parent = nullptr);

    // Total is the document area; page and line are the steps of a page and a line request.
    void SetScrollSizes(QSize total, QSize page, QSize line);
    QSize GetTotalSize() const { return m_totalSize; }

    // The document point at the viewport's top left corner.
    QPoint GetScrollPosition() const;
    // Clamped to the area the scroll sizes allow.
    void ScrollToPosition(QPoint position);

    // A scroll request on one bar: line or page up and down, to the start or the end.
    void OnScroll(Qt::Orientation orientation, QAbstractSlider::SliderAction action);

    // The viewport's size: the client area.
    QSize GetClientSize() const;

protected:
    // Qt event handlers
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateBars();

    QSize m_totalSize{0, 0};
    QSize m_pageSize{0, 0};
    QSize m_lineSize{0, 0};
};
