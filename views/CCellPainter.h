#pragma once
// Paints cells without a glyph per cell: the exposed lines are composed from the cached cell
// images by copying their pixel rows into a band of a few lines, which is drawn at once. The
// band's buffer is kept between paints, so painting allocates nothing once it has grown.

#include "views/CCellImageCache.h"

#include <QPoint>
#include <QRect>
#include <QRgb>

#include <cstdint>
#include <vector>

class CCellFont;
class CCellRows;
struct CCell;
class QPainter;

class CCellPainter {
public:
    explicit CCellPainter(const CCellFont& font,
                          std::size_t maxImageBytes = CCellImageCache::kMaxBytes);

    // Paints the area, in the painter's coordinates: the rows' cells, cell (line 0, column 0)
    // with its top left corner at origin, and the background wherever there is no cell.
    void Draw(QPainter& painter, const QRect& area, QPoint origin, const CCellRows& rows,
              QRgb background);

    const CCellImageCache& GetCache() const { return m_cache; }

private:
    // A band of lines composed at once holds at most this many pixels.
    static constexpr int kBandPixels = 64 * 1024;

    // Composes rows [firstRow, firstRow + rowCount) of the images of the line's cells 0 to
    // endColumn - 1 into out, stride pixels a row, cut to [0, stride); the cells' edges are
    // m_columnEdges. When uniform, every cell is as wide as its image.
    void ComposeLine(const CCell* cells, int endColumn, std::uint32_t* out, int stride,
                     int firstRow, int rowCount, bool uniform);

    const CCellFont& m_font;
    CCellImageCache m_cache;
    std::vector<std::uint32_t> m_band;
    // The images of a line's cells while it is composed.
    std::vector<const std::uint32_t*> m_lineImages;
    // The device pixel edges of the paint's columns, from the left of the first one shown.
    std::vector<int> m_columnEdges;
};
