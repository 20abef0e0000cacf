// Composing the cells of a paint from their images.
#include "views/CCellPainter.h"

#include "views/CCellRows.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

int ToDevice(int pixel, qreal ratio)
{
    return static_cast<int>(std::lround(pixel * ratio));
}

// Copies pixel rows of whole cells, count cells a row, from row firstRow of their images on.
// A copy of a known size compiles to a few vector moves, where a call of memcpy per cell row
// of a few pixels would cost more than the copy; the rows are written one after the other.
using CCopyCellRows = void (*)(const std::uint32_t* const* images, int count, int firstRow,
                               int rowCount, std::uint32_t* out, int stride);

template <int kWidth>
void CopyCellRows(const std::uint32_t* const* images, int count, int firstRow, int rowCount,
                  std::uint32_t* out, int stride)
{
    for (int y = 0; y < rowCount; ++y, out += stride) {
        const std::size_t offset = static_cast<std::size_t>(firstRow + y) * kWidth;
        for (int i = 0; i < count; ++i)
            std::memcpy(out + i * kWidth, images[i] + offset, kWidth * sizeof(std::uint32_t));
    }
}

constexpr int kFixedCopyWidths = 33;
constexpr auto kCopyCellRows = []<int... kWidths>(std::integer_sequence<int, kWidths...>)
{
    return std::array<CCopyCellRows, sizeof...(kWidths)>{&CopyCellRows<kWidths>...};
}
(std::make_integer_sequence<int, kFixedCopyWidths>{});

void CopyAnyCellRows(const std::uint32_t* const* images, int count, int firstRow, int rowCount,
                     std::uint32_t* out, int stride, int width)
{
    for (int y = 0; y < rowCount; ++y, out += stride) {
        const std::size_t offset = static_cast<std::size_t>(firstRow + y) * width;
        for (int i = 0; i < count; ++i)
            std::memcpy(out + i * width, images[i] + offset, width * sizeof(std::uint32_t));
    }
}

} // namespace

CCellPainter::CCellPainter(const CCellFont& font, std::size_t maxImageBytes)
    : m_cache(font, maxImageBytes)
{}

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
    // into bands of lines small enough to stay in the processor's cache until drawn.
    fill(left, top, right, cellsTop);
    fill(left, cellsBottom, right, bottom);
    fill(left, cellsTop, cellsLeft, cellsBottom);
    fill(cellsRight, cellsTop, right, cellsBottom);
    const int firstLine = (cellsTop - gridTop) / cellHeight;
    const int lastLine = (cellsBottom - 1 - gridTop) / cellHeight;
    const int firstColumn = (cellsLeft - gridLeft) / cellWidth;
    const int lastColumn = (cellsRight - 1 - gridLeft) / cellWidth;
    const int bandLines = std::max(1, kBandPixels / ((cellsRight - cellsLeft) * cellHeight));
    const auto rowOf = [&](int line) {
        return rows.GetRow(rows.GetFirstLine() + static_cast<std::uint32_t>(line));
    };
    for (int bandFirst = firstLine; bandFirst <= lastLine; bandFirst += bandLines) {
        const int bandLast = std::min(lastLine, bandFirst + bandLines - 1);
        const int y0 = std::max(cellsTop, gridTop + bandFirst * cellHeight);
        const int y1 = std::min(cellsBottom, gridTop + (bandLast + 1) * cellHeight);
        // Blanks on the background at the end of every line of the band are filled, not
        // composed.
        int endColumn = firstColumn;
        for (int line = bandFirst; line <= bandLast; ++line) {
            const CCell* cells = rowOf(line);
            int end = lastColumn + 1;
            while (end > endColumn && cells[end - 1].m_character == u' ' &&
                   cells[end - 1].m_background == background)
                --end;
            endColumn = std::max(endColumn, end);
        }
        const int bandRight = std::min(cellsRight, gridLeft + endColumn * cellWidth);
        fill(bandRight, y0, cellsRight, y1);
        if (bandRight <= cellsLeft)
            continue;
        const int stride = bandRight - cellsLeft;
        const auto size = static_cast<std::size_t>(stride) * (y1 - y0);
        if (m_band.size() < size)
            m_band.resize(size);
        for (int line = bandFirst; line <= bandLast; ++line) {
            const int lineTop = gridTop + line * cellHeight;
            const int row0 = std::max(y0, lineTop);
            const int row1 = std::min(y1, lineTop + cellHeight);
            ComposeLine(rowOf(line), firstColumn, endColumn,
                        m_band.data() + static_cast<std::size_t>(row0 - y0) * stride, stride,
                        gridLeft - cellsLeft, row0 - lineTop, row1 - row0);
        }
        // The pixels are opaque: as RGB32 they are copied onto the backing store as they are.
        QImage image(reinterpret_cast<const uchar*>(m_band.data()), stride, y1 - y0,
                     stride * static_cast<int>(sizeof(std::uint32_t)), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        painter.drawImage(QPointF(cellsLeft / ratio, y0 / ratio), image);
    }
}

void CCellPainter::ComposeLine(const CCell* cells, int firstColumn, int endColumn,
                               std::uint32_t* out, int stride, int gridLeft, int firstRow,
                               int rowCount)
{
    const int cellWidth = m_cache.GetCellWidth();
    const auto find = [&](int column) {
        const CCell& cell = cells[column];
        return m_cache.Find(cell.m_character, cell.m_foreground, cell.m_background);
    };
    // A cell cut by the band's edge: its part inside, row by row.
    const auto copyPart = [&](int column, const std::uint32_t* image) {
        const int cellLeft = gridLeft + column * cellWidth;
        const int x0 = std::max(0, cellLeft);
        const int x1 = std::min(stride, cellLeft + cellWidth);
        std::uint32_t* to = out + x0;
        const std::uint32_t* in =
            image + static_cast<std::size_t>(firstRow) * cellWidth + (x0 - cellLeft);
        for (int y = 0; y < rowCount; ++y, to += stride, in += cellWidth)
            std::memcpy(to, in, static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t));
    };
    // The whole cells, and the cut ones at either end.
    int wholeFirst = firstColumn;
    while (wholeFirst < endColumn && gridLeft + wholeFirst * cellWidth < 0)
        ++wholeFirst;
    int wholeEnd = endColumn;
    while (wholeEnd > wholeFirst && gridLeft + wholeEnd * cellWidth > stride)
        --wholeEnd;
    for (int column = firstColumn; column < endColumn; ++column) {
        const int cellLeft = gridLeft + column * cellWidth;
        if ((column < wholeFirst || column >= wholeEnd) && cellLeft < stride &&
            cellLeft + cellWidth > 0)
            copyPart(column, find(column));
    }
    // The images of the whole cells, found once for all their rows. A cache that fills up
    // meanwhile drops what was found before: then they are found again, and a line with
    // more distinct cells than the cache holds is copied cell by cell.
    const auto count = static_cast<std::size_t>(std::max(0, wholeEnd - wholeFirst));
    if (m_lineImages.size() < count)
        m_lineImages.resize(count);
    bool found = false;
    for (int attempt = 0; attempt < 2 && !found; ++attempt) {
        const std::uint64_t generation = m_cache.GetGeneration();
        for (std::size_t i = 0; i < count; ++i)
            m_lineImages[i] = find(wholeFirst + static_cast<int>(i));
        found = m_cache.GetGeneration() == generation;
    }
    std::uint32_t* const wholeOut = out + gridLeft + wholeFirst * cellWidth;
    if (!found) {
        for (int column = wholeFirst; column < wholeEnd; ++column)
            copyPart(column, find(column));
    } else if (cellWidth < kFixedCopyWidths) {
        kCopyCellRows[static_cast<std::size_t>(cellWidth)](
            m_lineImages.data(), static_cast<int>(count), firstRow, rowCount, wholeOut, stride);
    } else {
        CopyAnyCellRows(m_lineImages.data(), static_cast<int>(count), firstRow, rowCount, wholeOut,
                        stride, cellWidth);
    }
}
