// Rendering single cells with the views' font and keeping their pixels.
#include "views/CCellImageCache.h"

#include "views/CCellFont.h"

#include <QColor>
#include <QGlyphRun>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

// Renders a cell on first request and afterwards returns its stored pixels. Find turns the
// character into a slot and the colours into a pair, whose table holds the image's number in one
// contiguous pixel buffer; Render fills a new image by way of the canvas. A new ratio, a full
// image buffer or a full pair list empties everything through Clear, which advances the generation
// so that callers holding several pointers can notice.
CCellImageCache::CCellImageCache(const CCellFont& font, std::size_t maxBytes)
    : m_font(font), m_maxBytes(maxBytes)
{
    // Clear runs before the list would outgrow this, so adding a pair never moves the others.
    m_pairs.reserve(kMaxColorPairs);
    // m_ratio starts at 0, so this call passes the equality test and sets up sizes, buffers and
    // canvas.
    SetDevicePixelRatio(1);
}

void CCellImageCache::SetDevicePixelRatio(qreal ratio)
{
    if (ratio == m_ratio)
        return;
    m_ratio = ratio;
    // At a fractional ratio a cell covers this many device pixels at most.
    const auto deviceSize = [ratio](int size) {
        // Rounds up, 9 pixels at 1.25 becoming 12; the small subtraction keeps floating-point
        // noise just above a whole number from adding a pixel.
        return std::max(1, static_cast<int>(std::ceil(size * ratio - 1e-6)));
    };
    m_cellWidth = deviceSize(m_font.GetCharWidth());
    m_cellHeight = deviceSize(m_font.GetLineHeight());
    m_cellPixels = static_cast<std::size_t>(m_cellWidth) * m_cellHeight;
    // At least one image, even if it exceeds m_maxBytes, since Find must have a place to render
    // into. With 8 MiB and cells of 8 by 17 pixels, 544 bytes each, there is room for 15420.
    m_maxImages = std::max<std::size_t>(1, m_maxBytes / (m_cellPixels * sizeof(std::uint32_t)));
    // Only the pages the images fill are touched.
    std::vector<std::uint32_t>().swap(m_pixels);
    m_pixels.reserve(m_maxImages * m_cellPixels);
    m_canvas = QImage(m_cellWidth, m_cellHeight, QImage::Format_RGB32);
    m_canvas.setDevicePixelRatio(ratio);
    m_uncached.resize(m_cellPixels);
    Clear();
}

void CCellImageCache::Clear()
{
    m_pixels.clear();
    m_imageCount = 0;
    ++m_generation;
    m_pairs.clear();
    m_lastPair = 0;
}

int CCellImageCache::SlotOf(char16_t character)
{
    if (character < 0x100)
        return character;
    // U+2401 lands in slot 0x101, right behind the 256 slots of the first range.
    if (character >= kPictureFirst && character < kPictureFirst + 0x100)
        return 0x100 + (character - kPictureFirst);
    return -1;
}

CCellImageCache::CColorPair& CCellImageCache::PairFor(QRgb foreground, QRgb background)
{
    // Cells of one colour come in runs: the pair of the last cell is tried first.
    if (m_lastPair < m_pairs.size() && m_pairs[m_lastPair].m_foreground == foreground &&
        m_pairs[m_lastPair].m_background == background)
        return m_pairs[m_lastPair];
    for (std::size_t i = 0; i < m_pairs.size(); ++i)
        if (m_pairs[i].m_foreground == foreground && m_pairs[i].m_background == background) {
            m_lastPair = i;
            return m_pairs[i];
        }
    // Clearing drops the images too, because their numbers are recorded only in the pairs.
    if (m_pairs.size() == kMaxColorPairs)
        Clear();
    CColorPair& pair = m_pairs.emplace_back();
    pair.m_foreground = foreground;
    pair.m_background = background;
    pair.m_images.fill(-1);
    m_lastPair = m_pairs.size() - 1;
    return pair;
}

const std::uint32_t* CCellImageCache::Find(char16_t character, QRgb foreground, QRgb background)
{
    const int slot = SlotOf(character);
    if (slot < 0) {
        Render(character, foreground, background, m_uncached.data());
        return m_uncached.data();
    }
    CColorPair* pair = &PairFor(foreground, background);
    std::int32_t image = pair->m_images[static_cast<std::size_t>(slot)];
    if (image < 0) {
        if (m_imageCount == m_maxImages) {
            Clear();
            // Clear destroyed the pair that was found above, so the pointer must be fetched again
            // before the image number is stored.
            pair = &PairFor(foreground, background);
        }
        image = static_cast<std::int32_t>(m_imageCount++);
        pair->m_images[static_cast<std::size_t>(slot)] = image;
        // Stays within the reserved capacity, so growing does not move the images already handed
        // out.
        m_pixels.resize(m_imageCount * m_cellPixels);
        Render(character, foreground, background,
               m_pixels.data() + static_cast<std::size_t>(image) * m_cellPixels);
    }
    return m_pixels.data() + static_cast<std::size_t>(image) * m_cellPixels;
}

void CCellImageCache::Render(char16_t character, QRgb foreground, QRgb background,
                             std::uint32_t* out)
{
    m_canvas.fill(background);
    {
        // The block ends the painter before the canvas pixels are read below.
        QPainter painter(&m_canvas);
        painter.setPen(QColor::fromRgb(foreground));
        const QPointF baseline(0, m_font.GetAscent());
        const std::uint32_t glyph = m_font.GlyphFor(character);
        // A byte the font has no letter for (the C1 codes) shows the font's missing-glyph box;
        // a control picture the font lacks comes from Qt's font substitution, cut to the cell.
        if (glyph != 0 || character < 0x100) {
            QGlyphRun run;
            run.setRawFont(m_font.GetRawFont());
            run.setRawData(&glyph, &baseline, 1);
            painter.drawGlyphRun(QPointF(0, 0), run);
        } else {
            painter.setFont(m_font.GetFont());
            painter.drawText(baseline, QString(QChar(character)));
        }
    }
    const auto rowBytes = static_cast<std::size_t>(m_cellWidth) * sizeof(std::uint32_t);
    for (int y = 0; y < m_cellHeight; ++y)
        std::memcpy(out + static_cast<std::size_t>(y) * m_cellWidth, m_canvas.constScanLine(y),
                    rowBytes);
}
