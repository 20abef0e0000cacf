// Hex rows, their drawing, following new data and synchronising.
#include "views/CHexView.h"

#include "terminal/CTermDoc.h"
#include "views/CViewColors.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kOffsetDigits = 6;
constexpr int kFirstByteColumn = 10;
constexpr int kSecondHalfGap = 2;
constexpr int kFirstCharColumn = 63;

int ByteColumn(std::uint32_t index)
{
    return kFirstByteColumn + 3 * static_cast<int>(index) + (index >= 8 ? kSecondHalfGap : 0);
}

} // namespace

CHexView::CHexView(QWidget* parent) : CTermBaseView(parent)
{
    MapPrintCommands(true);
}

std::uint32_t CHexView::GetPrintLineCount() const
{
    const CTermDoc* document = GetDocument();
    return RowsFor(document ? document->GetUnitCount() : 0);
}

std::uint32_t CHexView::RowsFor(std::uint32_t unitCount)
{
    return (unitCount + kUnitsPerRow - 1) / kUnitsPerRow;
}

std::uint32_t CHexView::GetViewLineCount() const
{
    const CTermDoc* document = GetDocument();
    return (document ? document->GetUnitCount() : 0) / kUnitsPerRow + 1;
}

void CHexView::GetLineText(unsigned directionMask, unsigned, std::uint32_t row, QString& text)
{
    TermUnit units[kUnitsPerRow];
    const CTermDoc* document = GetDocument();
    const std::uint32_t first = row * kUnitsPerRow;
    const std::uint32_t count = document ? document->GetUnits(first, units, kUnitsPerRow) : 0;
    text.resize(kRowWidth);
    std::fill_n(text.data(), kRowWidth, QLatin1Char(' '));
    QChar* const out = text.data();
    if (directionMask & kMaskOffsets)
        for (int digit = 0; digit < kOffsetDigits; ++digit)
            out[digit] =
                QLatin1Char(kHexDigits[(first >> (4 * (kOffsetDigits - 1 - digit))) & 0xF]);
    const std::uint8_t charMask = IsMaskTo7Bit() ? 0x7F : 0xFF;
    for (std::uint32_t i = 0; i < count; ++i) {
        if ((units[i] & directionMask & kMaskBoth) == 0)
            continue;
        // The digits show the whole byte; the mask applies to the character column only.
        const auto byte = static_cast<std::uint8_t>(units[i] & 0xFF);
        const int column = ByteColumn(i);
        out[column] = QLatin1Char(kHexDigits[byte >> 4]);
        out[column + 1] = QLatin1Char(kHexDigits[byte & 0xF]);
        const auto character = static_cast<std::uint8_t>(byte & charMask);
        out[kFirstCharColumn + i] =
            IsControlByte(character) ? QLatin1Char('.') : QChar(char16_t{character});
    }
    StoreLineWidth(row, kRowWidth);
}

void CHexView::OnDraw(QPainter& painter, const QRect& area)
{
    const CViewColors& colors = CViewColors::Current();
    if (m_rows == 0) {
        painter.fillRect(area, CViewColors::ToQColor(colors.m_background));
        return;
    }
    const CTextPass passes[] = {
        {kMaskRx, CLS_PRINTABLE | CLS_CONTROL, colors.m_rx},
        {kMaskTx, CLS_PRINTABLE | CLS_CONTROL, colors.m_tx},
        {kMaskOffsets, CLS_PRINTABLE | CLS_CONTROL, colors.m_defaultColor},
    };
    DrawLines(painter, area, passes);
}

int CHexView::ContentBottom() const
{
    return kMargin + static_cast<int>(m_rows) * GetLineHeight();
}

QRect CHexView::ContentColumns() const
{
    const int width = HasSelection()
                          ? viewport()->width()
                          : std::min(viewport()->width(), 2 * kMargin + kRowWidth * GetCharWidth());
    return QRect(0, 0, width, viewport()->height());
}

void CHexView::UpdateScrollSizes()
{
    const CTermDoc* document = GetDocument();
    RememberStore(document ? document->GetUnitMark() : CTermDataBag::CUnitMark{});
}

void CHexView::RememberStore(CTermDataBag::CUnitMark mark)
{
    m_unitsSeen = mark;
    m_rows = RowsFor(m_unitsSeen.unitCount);
    // No horizontal scrolling: the rows have a fixed width. The area ends a row below the
    // last one, so that a view that follows keeps one distance to the end of its range: at
    // the end of a range taller than 524287 pixels Qt puts the slider one pixel short every
    // other time, and each such move repaints the bar.
    const int lineHeight = GetLineHeight();
    SetScrollSizes(QSize(0, m_rows > 0 ? ContentBottom() + lineHeight : 0),
                   QSize(0, kPageRows * lineHeight), QSize(0, lineHeight));
}

void CHexView::OnInitialUpdate()
{
    UpdateScrollSizes();
    ScrollToPosition(QPoint(0, 0));
    // From nothing seen, so whatever the store holds already is drawn and followed.
    m_unitsSeen = {};
    OnUpdate(nullptr, kHintDataChanged, nullptr);
}

void CHexView::OnUpdate(CView* sender, std::intptr_t hint, CObject* hintObject)
{
    if (sender == this || !GetDocument())
        return;
    if (hint == kHintDataChanged) {
        OnDataChanged();
    } else if (hint == kHintSynchronize) {
        if (const auto* sync = dynamic_cast<const CHintTermView*>(hintObject))
            OnSynchronize(*sync);
    }
}

void CHexView::OnDataChanged()
{
    const CBarChanges barChanges(*this);
    // One reading of the store for the comparison and for what is seen from now on.
    const CTermDataBag::CUnitMark seen = m_unitsSeen;
    const CTermDataBag::CUnitMark mark = GetDocument()->GetUnitMark();
    const bool grew = mark.trimGeneration == seen.trimGeneration && mark.unitCount > seen.unitCount;
    const int scrollY = GetScrollPosition().y();
    RememberStore(mark);
    if (grew) {
        // From the row of the first new unit down to the last row.
        const int top = kMargin + static_cast<int>(seen.unitCount / kUnitsPerRow) * GetLineHeight();
        viewport()->update(
            QRect(0, top - scrollY, ContentColumns().width(), ContentBottom() - top));
    } else {
        // Cleared or trimmed, perhaps grown again since: every row moved.
        viewport()->update();
    }
    const int clientHeight = GetClientSize().height();
    if (ContentBottom() > GetScrollPosition().y() + clientHeight)
        ScrollToPosition(QPoint(0, ContentBottom() - clientHeight));
}

void CHexView::scrollContentsBy(int dx, int dy)
{
    // A view that follows a fast stream jumps by more than its height on every update. Then
    // nothing is left to move: only the rows are drawn again, the background right of them
    // stays as it is.
    if (dx == 0 && std::abs(dy) >= viewport()->height()) {
        viewport()->update(ContentColumns());
        return;
    }
    CTermBaseView::scrollContentsBy(dx, dy);
}

void CHexView::OnSynchronize(const CHintTermView& hint)
{
    const std::uint32_t unit = GetDocument()->GetLineStart(hint.m_line);
    const int lineHeight = GetLineHeight();
    int target = static_cast<int>(unit / kUnitsPerRow) * lineHeight;
    if (hint.m_mode == CHintTermView::kSyncBottom)
        target += kMargin + lineHeight - GetClientSize().height();
    viewport()->update();
    ScrollToPosition(QPoint(0, std::max(0, target)));
}
