// Composing the cells of a paint from their images.
#include "views/CCellPainter.h"

#include "views/CCellRows.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

int ToDevice(int pixel, qreal ratio)
{
    return static_cast<int>(std::lround(pixel * ratio));
}

} // namespace

CCellPainter::CCellPainter(const CCellFont& font) : m_cache(font) {}

void CCellPainter::Draw(QPainter& painter, const QRect& area, QPoint origin, const CCellRows& rows,
                        QRgb background)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    m_cache.SetDevicePixelRatio(ratio);
    const int cellWidth = m_cache.GetCellWidth();
    const int cellHeight = m_cache.GetCellHeight();
    // Device pixels from here on: the area, and the cells' grid cut to it.
    const int left = ToDevice(area.left(), ratio);
    const int top = ToDevice(area.top(), ratio);
    const int right = ToDevice(area.left() + area.width(), ratio);
    const int bottom = ToDevice(area.top() + area.height(), ratio);
    const int gridLeft = ToDevice(origin.x(), ratio) + rows.GetFirstColumn() * cellWidth;
    const int gridTop =
        ToDevice(origin.y(), ratio) + static_cast<int>(rows.GetFirstLine()) * cellHeight;
    const int cellsLeft = std::max(left, gridLeft);
    const int cellsRight = std::min(right, gridLeft + rows.GetColumnCount() * cellWidth);
    const int cellsTop = std::max(top, gridTop);
    const int cellsBottom = std::min(bottom, gridTop + rows.GetLineCount() * cellHeight);
    const QColor backgroundColor = QColor::fromRgb(background);
    const auto fill = [&](int x0, int y0, int x1, int y1) {
        if (x0 < x1 && y0 < y1)
            painter.fillRect(QRectF(x0 / ratio, y0 / ratio, (x1 - x0) / ratio, (y1 - y0) / ratio),
                             backgroundColor);
    };
    if (cellsLeft >= cellsRight || cellsTop >= cellsBottom) {
        fill(left, top, right, bottom);
        return;
    }
    // The background around the cells is filled where it is; the cells' pixels are composed
    // line by line into a strip that stays in the processor's cache until it is drawn.
    fill(left, top, right, cellsTop);
    fill(left, cellsBottom, right, bottom);
    fill(left, cellsTop, cellsLeft, cellsBottom);
    fill(cellsRight, cellsTop, right, cellsBottom);
    const int firstLine = (cellsTop - gridTop) / cellHeight;
    const int lastLine = (cellsBottom - 1 - gridTop) / cellHeight;
    const int firstColumn = (cellsLeft - gridLeft) / cellWidth;
    const int lastColumn = (cellsRight - 1 - gridLeft) / cellWidth;
    for (int line = firstLine; line <= lastLine; ++line) {
        const CCell* cells = rows.GetRow(rows.GetFirstLine() + static_cast<std::uint32_t>(line));
        const int y0 = std::max(cellsTop, gridTop + line * cellHeight);
        const int y1 = std::min(cellsBottom, gridTop + (line + 1) * cellHeight);
        // Blanks on the background at the end of a line are filled, not composed.
        int endColumn = lastColumn + 1;
        while (endColumn > firstColumn && cells[endColumn - 1].m_character == u' ' &&
               cells[endColumn - 1].m_background == background)
            --endColumn;
        const int stripRight = std::min(cellsRight, gridLeft + endColumn * cellWidth);
        fill(stripRight, y0, cellsRight, y1);
        if (endColumn > firstColumn)
            DrawStrip(painter, cells, firstColumn, endColumn,
                      QRect(QPoint(cellsLeft, y0), QPoint(stripRight - 1, y1 - 1)),
                      QPoint(gridLeft, gridTop + line * cellHeight), ratio);
    }
}

void CCellPainter::DrawStrip(QPainter& painter, const CCell* cells, int firstColumn, int endColumn,
                             const QRect& strip, QPoint lineOrigin, qreal ratio)
{
    const int cellWidth = m_cache.GetCellWidth();
    const int width = strip.width();
    const int height = strip.height();
    const auto size = static_cast<std::size_t>(width) * height;
    if (m_strip.size() < size)
        m_strip.resize(size);
    std::uint32_t* const pixels = m_strip.data();
    // The strip's rows within the line's cells.
    const int firstRow = strip.top() - lineOrigin.y();
    for (int column = firstColumn; column < endColumn; ++column) {
        const int cellLeft = lineOrigin.x() + column * cellWidth;
        const int x0 = std::max(strip.left(), cellLeft);
        const int x1 = std::min(strip.left() + width, cellLeft + cellWidth);
        if (x0 >= x1)
            continue;
        const CCell& cell = cells[column];
        std::uint32_t* out = pixels + (x0 - strip.left());
        const int span = x1 - x0;
        if (cell.m_character == u' ') {
            for (int y = 0; y < height; ++y, out += width)
                std::fill_n(out, span, cell.m_background);
            continue;
        }
        const std::uint32_t* in =
            m_cache.Find(cell.m_character, cell.m_foreground, cell.m_background) +
            static_cast<std::size_t>(firstRow) * cellWidth + (x0 - cellLeft);
        for (int y = 0; y < height; ++y, out += width, in += cellWidth)
            std::copy_n(in, span, out);
    }
    // The pixels are opaque: as RGB32 they are copied onto the backing store as they are.
    QImage image(reinterpret_cast<const uchar*>(pixels), width, height,
                 width * static_cast<int>(sizeof(std::uint32_t)), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(strip.left() / ratio, strip.top() / ratio), image);
}
