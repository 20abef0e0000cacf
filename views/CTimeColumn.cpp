// Placing the column in the view's margin and painting the visible lines' times.
#include "views/CTimeColumn.h"

#include "terminal/CTermDoc.h"
#include "views/CLineView.h"
#include "views/CViewColors.h"

#include <QDateTime>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

// The column watches both the view and its viewport, since either can change size alone and the
// viewport's paints tell when the text changed. Place takes the margin before the column is first
// shown.
CTimeColumn::CTimeColumn(CLineView& view)
    : QWidget(&view), m_view(view), m_cellFont(*this), m_cellPainter(m_cellFont)
{
    // Qt no longer clears the background, so paintEvent has to cover the whole area it is asked
    // for, including parts without a line.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    view.installEventFilter(this);
    view.viewport()->installEventFilter(this);
    connect(view.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    Place();
    show();
}

// Needs the view to be still alive. Qt drops the event filters by itself when the filtering object
// goes.
CTimeColumn::~CTimeColumn()
{
    m_view.SetViewportMargin(Qt::LeftEdge, 0);
}

namespace {

constexpr std::int64_t kNsPerMs = 1000000;
constexpr std::int64_t kMsPerDay = 86400000;
// Times further than this from the one the local offset was taken for take it anew (a change
// to or from summer time may lie between).
constexpr std::int64_t kOffsetReachMs = 3600000;

// The offset holds for that moment, not for today, so a time from the other side of a summer time
// change is still shown as its clock read then.
int UtcOffsetAt(std::int64_t wallMs)
{
    return QDateTime::fromMSecsSinceEpoch(wallMs).offsetFromUtc();
}

} // namespace

QString CTimeColumn::FormatTime(std::int64_t wallNs)
{
    QString text;
    FormatTime(wallNs, UtcOffsetAt(wallNs / kNsPerMs), text);
    return text;
}

void CTimeColumn::FormatTime(std::int64_t wallNs, int utcOffsetSeconds, QString& text)
{
    // 23:30 UTC is 84600000 ms into the day; an offset of 3600 s makes it 88200000, and the
    // remainder 1800000 reads 00:30:00.000.
    std::int64_t ms = (wallNs / kNsPerMs + std::int64_t{utcOffsetSeconds} * 1000) % kMsPerDay;
    // The remainder is negative for a negative sum: time 0 with an offset of -3600 s gives
    // -3600000, which becomes 82800000, or 23:00.
    if (ms < 0)
        ms += kMsPerDay;
    const int values[] = {static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                          static_cast<int>(ms / 1000 % 60)};
    // Three groups of two digits and a separator, then three digits, fill the 12 characters
    // exactly.
    text.resize(12);
    QChar* out = text.data();
    for (int i = 0; i < 3; ++i) {
        *out++ = QLatin1Char(static_cast<char>('0' + values[i] / 10));
        *out++ = QLatin1Char(static_cast<char>('0' + values[i] % 10));
        *out++ = QLatin1Char(i < 2 ? ':' : '.');
    }
    const int millis = static_cast<int>(ms % 1000);
    *out++ = QLatin1Char(static_cast<char>('0' + millis / 100));
    *out++ = QLatin1Char(static_cast<char>('0' + millis / 10 % 10));
    *out = QLatin1Char(static_cast<char>('0' + millis % 10));
}

void CTimeColumn::Place()
{
    const int width = kColumnCells * m_view.GetCharWidth();
    // Set before the geometry is read, because the margin moves the viewport to the right; the
    // column then fills the gap beside it.
    m_view.SetViewportMargin(Qt::LeftEdge, width);
    const QRect text = m_view.viewport()->geometry();
    setGeometry(text.left() - width, text.top(), width, text.height());
}

bool CTimeColumn::eventFilter(QObject* watched, QEvent* event)
{
    // The view's size, or the text's room beside a bar below it, changed.
    if ((watched == &m_view || watched == m_view.viewport()) && event->type() == QEvent::Resize)
        Place();
    // What the view repaints may have new lines: the column follows, band for band.
    else if (watched == m_view.viewport() && event->type() == QEvent::Paint)
        update(0, static_cast<QPaintEvent*>(event)->rect().top(), width(),
               static_cast<QPaintEvent*>(event)->rect().height());
    // The base class returns false, so the view and viewport still get their events.
    return QWidget::eventFilter(watched, event);
}

void CTimeColumn::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const CViewColors& colors = CViewColors::Current();
    const QRgb background = CViewColors::ToQColor(colors.m_background).rgb();
    const CTermDoc* document = m_view.GetDocument();
    const int lineHeight = m_view.GetLineHeight();
    const int scrollY = m_view.GetScrollPosition().y();
    const int top = event->rect().top() + scrollY - CTermBaseView::kMargin;
    const int bottom = event->rect().bottom() + scrollY - CTermBaseView::kMargin;
    const std::uint32_t lineCount = document ? document->GetLineCount() : 0;
    // This return also guards the arithmetic below, where lineCount - 1 would wrap around for 0
    // lines and a negative bottom would become a huge line number.
    if (lineCount == 0 || bottom < 0) {
        painter.fillRect(event->rect(), QColor::fromRgb(background));
        return;
    }
    const auto first = static_cast<std::uint32_t>(std::max(0, top / lineHeight));
    const std::uint32_t last =
        std::min(static_cast<std::uint32_t>(bottom / lineHeight), lineCount - 1);
    // A band wholly below the last line has first greater than last: it gets 0 rows, the loop does
    // not run, and Draw gets just the background.
    m_cellRows.Reset(first, first <= last ? static_cast<int>(last - first) + 1 : 0, 0, kColumnCells,
                     background);
    const QRgb rx = CViewColors::ToQColor(colors.m_rx).rgb();
    const QRgb tx = CViewColors::ToQColor(colors.m_tx).rgb();
    std::int64_t offsetTakenMs = 0;
    int utcOffset = 0;
    bool offsetTaken = false;
    for (std::uint32_t line = first; line <= last; ++line) {
        std::int64_t wallNs = 0;
        TermUnit unit = 0;
        // A line without a known time or without a unit keeps a blank row. Otherwise its first
        // unit decides the colour.
        if (!document->GetLineTime(line, wallNs) || document->GetLine(line, &unit, 1) == 0)
            continue;
        const std::int64_t wallMs = wallNs / kNsPerMs;
        if (!offsetTaken || wallMs - offsetTakenMs > kOffsetReachMs ||
            offsetTakenMs - wallMs > kOffsetReachMs) {
            utcOffset = UtcOffsetAt(wallMs);
            offsetTakenMs = wallMs;
            offsetTaken = true;
        }
        FormatTime(wallNs, utcOffset, m_text);
        m_cellRows.PutText(line, m_text, (unit & DIR_TX) ? tx : rx);
    }
    m_cellPainter.Draw(painter, event->rect(),
                       QPoint(CTermBaseView::kMargin, CTermBaseView::kMargin - scrollY), m_cellRows,
                       background);
}
