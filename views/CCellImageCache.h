#pragma once
// The pictures of single cells, each (character, colour, background) rendered once with the
// views' font at the device's pixel ratio and kept as opaque 32-bit pixels, so that a paint
// copies pixel rows instead of drawing glyphs.
//
// Memory is bounded: the images take at most kMaxBytes, room for about 15000 cells of the
// views' font at a device pixel ratio of 1 and 3800 at 2, where a screen shows a few hundred
// distinct cells and a few thousand at most; the colour tables take at most kMaxColorPairs
// of 2 KiB. When either is full, every image is dropped and rendered again as it is needed.

#include <QImage>
#include <QRgb>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class CCellFont;

class CCellImageCache {
public:
    static constexpr std::size_t kMaxBytes = std::size_t{8} << 20;
    static constexpr std::size_t kMaxColorPairs = 64;

    // The images take at most maxBytes, however few that leaves room for.
    explicit CCellImageCache(const CCellFont& font, std::size_t maxBytes = kMaxBytes);

    // The images' device pixels per view pixel; a new ratio drops every image.
    void SetDevicePixelRatio(qreal ratio);
    // A cell's size in device pixels.
    int GetCellWidth() const { return m_cellWidth; }
    int GetCellHeight() const { return m_cellHeight; }

    // The cell's pixels: GetCellHeight() rows of GetCellWidth() pixels (0xAARRGGBB, alpha
    // 255), valid until the next call.
    const std::uint32_t* Find(char16_t character, QRgb foreground, QRgb background);

    std::size_t GetImageCount() const { return m_imageCount; }
    // Counts the times every image was dropped: pixels found before a change are gone.
    std::uint64_t GetGeneration() const { return m_generation; }
    std::size_t GetMaxImages() const { return m_maxImages; }

private:
    // ISO 8859-1 and the control pictures have a slot in each colour pair's table; any other
    // character (no view shows one) is rendered every time it is asked for.
    static constexpr int kSlotCount = 0x200;
    static constexpr char16_t kPictureFirst = 0x2400;
    static int SlotOf(char16_t character);

    struct CColorPair {
        QRgb m_foreground;
        QRgb m_background;
        // Image numbers, -1 where not rendered yet.
        std::array<std::int32_t, kSlotCount> m_images;
    };
    CColorPair& PairFor(QRgb foreground, QRgb background);
    void Clear();
    void Render(char16_t character, QRgb foreground, QRgb background, std::uint32_t* out);

    const CCellFont& m_font;
    const std::size_t m_maxBytes;
    qreal m_ratio = 0;
    int m_cellWidth = 1;
    int m_cellHeight = 1;
    std::size_t m_cellPixels = 1;
    std::size_t m_maxImages = 1;
    std::size_t m_imageCount = 0;
    std::uint64_t m_generation = 0;
    // The images one after the other; the capacity is reserved once for m_maxImages.
    std::vector<std::uint32_t> m_pixels;
    std::vector<CColorPair> m_pairs;
    std::size_t m_lastPair = 0;
    // Where a cell is rendered before its pixels are kept, and a character without a slot.
    QImage m_canvas;
    std::vector<std::uint32_t> m_uncached;
};
