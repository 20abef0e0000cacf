#pragma once
// Paints cells without a glyph per cell: each exposed line is composed from the cached cell
// images by copying their pixel rows into one strip, which is drawn at once. The strip's
// buffer is kept between paints, so painting allocates nothing once it has grown.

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
    explicit CCellPainter(const CCellFont& font);

    // Paints the area, in the painter's coordinates: the rows' cells, cell (line 0, column 0)
    // with its top left corner at origin, and the background wherever there is no cell.
    void Draw(QPainter& painter, const QRect& area, QPoint origin, const CCellRows& rows,
              QRgb background);

    const CCellImageCache& GetCache() const { return m_cache; }

private:
    // Composes columns [firstColumn, endColumn) of a line whose cell 0 has its top left corner
    // at lineOrigin into the strip's rectangle and draws it; in device pixels.
    void DrawStrip(QPainter& painter, const CCell* cells, int firstColumn, int endColumn,
                   const QRect& strip, QPoint lineOrigin, qreal ratio);

    CCellImageCache m_cache;
    std::vector<std::uint32_t> m_strip;
};
