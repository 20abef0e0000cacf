// Composing the cells of a paint from their images.
#include "views/CCellPainter.h"

#include "views/CCellFont.h"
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

// Copies pixel rows of whole cells, count cells of width pixels a row, from row firstRow of
// their images on; the rows are written one after the other. A copy of a known size compiles
// to a few vector moves, where a call of memcpy per cell row of a few pixels would cost more
// than the copy: kWidth is the width when known, 0 otherwise.
using CCopyCellRows = void (*)(const std::uint32_t* const* images, int count, int width,
                               int firstRow, int rowCount, std::uint32_t* out, int stride);

template <int kWidth>
void CopyCellRows(const std::uint32_t* const* images, int count, int width, int firstRow,
                  int rowCount, std::uint32_t* out, int stride)
{
    const int cellWidth = kWidth > 0 ? kWidth : width;
    const std::size_t rowBytes = static_cast<std::size_t>(cellWidth) * sizeof(std::uint32_t);
    for (int y = 0; y < rowCount; ++y, out += stride) {
        const std::size_t offset = static_cast<std::size_t>(firstRow + y) * cellWidth;
        for (int i = 0; i < count; ++i)
            std::memcpy(out + i * cellWidth, images[i] + offset, rowBytes);
    }
}

// By width; widths of 33 pixels and more take the copy of entry 0.
constexpr int kFixedCopyWidths = 33;
constexpr auto kCopyCellRows = []<int... kWidths>(std::integer_sequence<int, kWidths...>)
{
    return std::array<CCopyCellRows, sizeof...(kWidths)>{&CopyCellRows<kWidths>...};
}
(std::make_integer_sequence<int, kFixedCopyWidths>{});

} // namespace

CCellPainter::CCellPainter(const CCellFont& font, std::size_t maxImageBytes)
    : m_font(font), m_cache(font, maxImageBytes)
{}

void CCellPainter::Draw(QPainter& painter, const QRect& area, QPoint origin, const CCellRows& rows,
                        QRgb background)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    m_cache.SetDevicePixelRatio(ratio);
    // Device pixels from here on. Every cell edge is its view pixel's place on the device, so
    // at a fractional ratio the cells keep their places and some are a pixel narrower.
    const int charWidth = m_font.GetCharWidth();
    const int lineHeight = m_font.GetLineHeight();
    const auto lineTop = [&](int line) { return ToDevice(origin.y() + line * lineHeight, ratio); };
    const int firstLine = static_cast<int>(rows.GetFirstLine());
    const int endLine = firstLine + rows.GetLineCount();
    const int columnCount = rows.GetColumnCount();
    const int left = ToDevice(area.left(), ratio);
    const int top = ToDevice(area.top(), ratio);
    const int right = ToDevice(area.left() + area.width(), ratio);
    const int bottom = ToDevice(area.top() + area.height(), ratio);
    const int cellsLeft =
        std::max(left, ToDevice(origin.x() + rows.GetFirstColumn() * charWidth, ratio));
    const int cellsRight = std::min(
        right, ToDevice(origin.x() + (rows.GetFirstColumn() + columnCount) * charWidth, ratio));
    const int cellsTop = std::max(top, lineTop(firstLine));
    const int cellsBottom = std::min(bottom, lineTop(endLine));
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

    // The columns' edges from the cells' left, the same for every line.
    m_columnEdges.resize(static_cast<std::size_t>(columnCount) + 1);
    bool uniform = true;
    for (int column = 0; column <= columnCount; ++column) {
        m_columnEdges[column] =
            ToDevice(origin.x() + (rows.GetFirstColumn() + column) * charWidth, ratio) - cellsLeft;
        if (column > 0 &&
            m_columnEdges[column] - m_columnEdges[column - 1] != m_cache.GetCellWidth())
            uniform = false;
    }
    const int cellsWidth = cellsRight - cellsLeft;
    int line = firstLine;
    while (line < endLine && lineTop(line + 1) <= cellsTop)
        ++line;
    while (line < endLine && lineTop(line) < cellsBottom) {
        const int bandFirst = line;
        const int y0 = std::max(cellsTop, lineTop(line));
        do
            ++line;
        while (line < endLine && lineTop(line) < cellsBottom &&
               (lineTop(line + 1) - y0) * cellsWidth <= kBandPixels);
        const int y1 = std::min(cellsBottom, lineTop(line));
        // Blanks on the background at the end of every line of the band are filled, not
        // composed.
        int endColumn = 0;
        for (int bandLine = bandFirst; bandLine < line; ++bandLine) {
            const CCell* cells = rows.GetRow(static_cast<std::uint32_t>(bandLine));
            int end = columnCount;
            while (end > endColumn && cells[end - 1].m_character == u' ' &&
                   cells[end - 1].m_background == background)
                --end;
            endColumn = std::max(endColumn, end);
        }
        const int stride = std::clamp(m_columnEdges[endColumn], 0, cellsWidth);
        fill(cellsLeft + stride, y0, cellsRight, y1);
        if (stride == 0)
            continue;
        const auto size = static_cast<std::size_t>(stride) * (y1 - y0);
        if (m_band.size() < size)
            m_band.resize(size);
        for (int bandLine = bandFirst; bandLine < line; ++bandLine) {
            const int row0 = std::max(y0, lineTop(bandLine));
            const int row1 = std::min(y1, lineTop(bandLine + 1));
            ComposeLine(rows.GetRow(static_cast<std::uint32_t>(bandLine)), endColumn,
                        m_band.data() + static_cast<std::size_t>(row0 - y0) * stride, stride,
                        row0 - lineTop(bandLine), row1 - row0, uniform);
        }
        // The pixels are opaque: as RGB32 they are copied onto the backing store as they are.
        QImage image(reinterpret_cast<const uchar*>(m_band.data()), stride, y1 - y0,
                     stride * static_cast<int>(sizeof(std::uint32_t)), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        painter.drawImage(QPointF(cellsLeft / ratio, y0 / ratio), image);
    }
}

void CCellPainter::ComposeLine(const CCell* cells, int endColumn, std::uint32_t* out, int stride,
                               int firstRow, int rowCount, bool uniform)
{
    const int cellWidth = m_cache.GetCellWidth();
    rowCount = std::min(rowCount, m_cache.GetCellHeight() - firstRow);
    const auto find = [&](int column) {
        const CCell& cell = cells[column];
        return m_cache.Find(cell.m_character, cell.m_foreground, cell.m_background);
    };
    // A cell by itself, cut to the band and to its own width: row by row.
    const auto copyCell = [&](int column, const std::uint32_t* image) {
        const int cellLeft = m_columnEdges[column];
        const int x0 = std::max(0, cellLeft);
        const int x1 = std::min({stride, m_columnEdges[column + 1], cellLeft + cellWidth});
        if (x0 >= x1)
            return;
        std::uint32_t* to = out + x0;
        const std::uint32_t* in =
            image + static_cast<std::size_t>(firstRow) * cellWidth + (x0 - cellLeft);
        for (int y = 0; y < rowCount; ++y, to += stride, in += cellWidth)
            std::memcpy(to, in, static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t));
    };
    const auto inBand = [&](int column) {
        return m_columnEdges[column] < stride && m_columnEdges[column + 1] > 0;
    };
    if (!uniform) {
        for (int column = 0; column < endColumn; ++column)
            if (inBand(column))
                copyCell(column, find(column));
        return;
    }
    // The whole cells, and the cut ones at either end.
    int wholeFirst = 0;
    while (wholeFirst < endColumn && m_columnEdges[wholeFirst] < 0)
        ++wholeFirst;
    int wholeEnd = endColumn;
    while (wholeEnd > wholeFirst && m_columnEdges[wholeEnd] > stride)
        --wholeEnd;
    for (int column = 0; column < endColumn; ++column)
        if ((column < wholeFirst || column >= wholeEnd) && inBand(column))
            copyCell(column, find(column));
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
    if (!found) {
        for (int column = wholeFirst; column < wholeEnd; ++column)
            copyCell(column, find(column));
        return;
    }
    const CCopyCellRows copy =
        kCopyCellRows[cellWidth < kFixedCopyWidths ? static_cast<std::size_t>(cellWidth) : 0];
    copy(m_lineImages.data(), static_cast<int>(count), cellWidth, firstRow, rowCount,
         out + (count > 0 ? m_columnEdges[wholeFirst] : 0), stride);
}
