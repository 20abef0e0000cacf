#pragma once
// The time column of a line view: left of its text, the time of day (hh:mm:ss.mmm) of the
// block that started each visible line, in the received or transmitted colour. It is a
// widget of its own in the view's left margin, so the view's cells, selection and copy text
// stay as they are; it repaints with the view's text and when the view scrolls.

#include "views/CCellFont.h"
#include "views/CCellPainter.h"
#include "views/CCellRows.h"

#include <QString>
#include <QWidget>

#include <cstdint>

class CLineView;

class CTimeColumn : public QWidget {
    Q_OBJECT

public:
    // "hh:mm:ss.mmm" and a blank.
    static constexpr int kColumnCells = 13;

    // Takes the view's left margin; the view owns the column.
    explicit CTimeColumn(CLineView& view);
    // Gives the margin back.
    ~CTimeColumn() override;

    // The text of a time of day in nanoseconds since the epoch, in local time.
    static QString FormatTime(std::int64_t wallNs);
    // The same into text with the local time's offset from UTC given, for many times at once.
    static void FormatTime(std::int64_t wallNs, int utcOffsetSeconds, QString& text);

protected:
    // Qt event handlers
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();

    CLineView& m_view;
    CCellFont m_cellFont;
    CCellPainter m_cellPainter;
    // Reused by every paint.
    CCellRows m_cellRows;
    QString m_text;
};
