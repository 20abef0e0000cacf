// What the views paint from their cached cell images, read back cell by cell at device pixel
// ratios 1 and 2: each cell's background (view, find mark, selection) and ink of its
// character's colour inside it only; and a cache too small for a line paints it the same.
#include "tests/views/TermViewFixture.h"

#include "views/CCellFont.h"
#include "views/CCellPainter.h"
#include "views/CCellRows.h"
#include "views/CFindBar.h"
#include "views/CViewColors.h"

#include <QCheckBox>
#include <QGlyphRun>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Colours far apart (COLORREF, 0x00BBGGRR), so every anti-aliased pixel tells its colour.
constexpr std::uint32_t kRx = 0xFF0000;
constexpr std::uint32_t kRxControl = 0x00A000;
constexpr std::uint32_t kTx = 0x0000FF;
constexpr std::uint32_t kTxControl = 0xFF00FF;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kSelect = 0xC0C0C0;
const QRgb kMark = qRgb(255, 224, 96);

QRgb Rgb(std::uint32_t colorRef)
{
    return CViewColors::ToQColor(colorRef).rgb();
}

// How far the pixel lies from the background towards the ink colour, the same share on every
// channel the two differ in; -1 when it is no blend of them.
double InkShare(QRgb pixel, QRgb background, QRgb ink)
{
    const int from[] = {qRed(background), qGreen(background), qBlue(background)};
    const int to[] = {qRed(ink), qGreen(ink), qBlue(ink)};
    const int actual[] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
    double share = -1;
    for (int channel = 0; channel < 3; ++channel) {
        const int span = to[channel] - from[channel];
        if (span == 0) {
            if (std::abs(actual[channel] - from[channel]) > 8)
                return -1;
            continue;
        }
        const double s = static_cast<double>(actual[channel] - from[channel]) / span;
        if (s < -0.05 || s > 1.05 || (share >= 0 && std::abs(s - share) > 0.15))
            return -1;
        share = std::max(0.0, s);
    }
    // Ink of the background's own colour shows as background.
    return std::max(0.0, share);
}

// What a cell should show: its background and, unless blank, ink of its colour.
struct CExpected {
    QRgb m_background;
    QRgb m_ink;
    bool m_blank;
};

class CellPaintingTest : public TermViewTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        OpenViews();
        CViewColors colors;
        colors.m_rx = kRx;
        colors.m_rxControl = kRxControl;
        colors.m_tx = kTx;
        colors.m_txControl = kTxControl;
        colors.m_background = kWhite;
        colors.m_select = kSelect;
        m_view->ApplyColors(colors);
        // Without the focus the view draws no caret.
        m_view->clearFocus();
    }

    // The view's viewport as painted at the ratio: through the widget at 1, and through the
    // view's drawing into a picture of twice the pixels at 2, as a backing store of a screen
    // at 200% is.
    QImage Picture(CTermBaseView& view, int ratio)
    {
        if (ratio == 1)
            return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QSize size = view.viewport()->size();
        QImage picture(size * ratio, QImage::Format_RGB32);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::black);
        QPainter painter(&picture);
        painter.translate(-view.GetScrollPosition());
        view.OnDraw(painter, QRect(view.GetScrollPosition(), size));
        return picture;
    }

    // Every cell of the lines' first columns shows what the table says: the bottom row (below
    // every glyph) is its background, every pixel is the background or a blend towards its
    // ink, and a character has pixels of mostly ink.
    static void ExpectCells(const QImage& picture, const CTermBaseView& view, int ratio,
                            const std::vector<std::vector<CExpected>>& lines)
    {
        const int width = view.GetCharWidth() * ratio;
        const int height = view.GetLineHeight() * ratio;
        for (std::size_t line = 0; line < lines.size(); ++line)
            for (std::size_t column = 0; column < lines[line].size(); ++column) {
                const CExpected& cell = lines[line][column];
                const int left =
                    (CTermBaseView::kMargin + static_cast<int>(column) * view.GetCharWidth()) *
                    ratio;
                const int top =
                    (CTermBaseView::kMargin + static_cast<int>(line) * view.GetLineHeight()) *
                    ratio;
                int ink = 0;
                for (int y = top; y < top + height; ++y)
                    for (int x = left; x < left + width; ++x) {
                        const QRgb pixel = picture.pixel(x, y);
                        const double share = InkShare(pixel, cell.m_background, cell.m_ink);
                        ASSERT_GE(share, 0) << "cell " << column << "," << line << " pixel " << x
                                            << "," << y << ": " << std::hex << pixel;
                        ASSERT_TRUE(!cell.m_blank || share == 0)
                            << "ink in blank cell " << column << "," << line;
                        ink += share > 0.5 ? 1 : 0;
                    }
                EXPECT_EQ(picture.pixel(left + width / 2, top + height - 1), cell.m_background)
                    << "background of cell " << column << "," << line;
                if (!cell.m_blank)
                    EXPECT_GE(ink, 2 * ratio * ratio)
                        << "no character in cell " << column << "," << line;
            }
    }
};

TEST_P(CellPaintingTest, CellsShowTheirCharactersColoursMarksAndSelection)
{
    const int ratio = GetParam();
    const auto record = [&](bool transmit, const std::string& bytes) {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        if (transmit)
            m_doc->RecordTxBlock(data, static_cast<int>(bytes.size()));
        else
            m_doc->RecordRxBlock(data, static_cast<int>(bytes.size()));
        m_doc->UpdateAllViews(nullptr, kHintDataChanged);
    };
    // "ab^Ac^M^J", then "xy^I" sent.
    record(false, "ab\x01"
                  "c\r\n");
    record(true, "xy\t");
    // The find bar marks every "b"; the selection covers the sent "xy".
    m_view->OnFind();
    CFindBar* bar = m_view->GetFindBar();
    ASSERT_NE(bar, nullptr);
    bar->TextField()->setText(QStringLiteral("b"));
    bar->HexBox()->setChecked(false);
    bar->RegexBox()->setChecked(false);
    m_view->FindNext(true);
    ASSERT_TRUE(WaitUntil([&] { return !m_view->IsFindRunning(); }));
    m_view->SetSelection(QPoint(0, 1), QPoint(2, 1));

    const QRgb white = Rgb(kWhite);
    const CExpected blank{white, white, true};
    const auto ink = [&](std::uint32_t color) { return CExpected{white, Rgb(color), false}; };
    const CExpected rxControl = ink(kRxControl);
    std::vector<std::vector<CExpected>> lines = {
        {ink(kRx),
         {kMark, Rgb(kRx), false},
         rxControl,
         rxControl,
         ink(kRx),
         rxControl,
         rxControl,
         rxControl,
         rxControl,
         blank,
         blank},
        {{Rgb(kSelect), Rgb(kTx), false},
         {Rgb(kSelect), Rgb(kTx), false},
         ink(kTxControl),
         ink(kTxControl),
         blank,
         blank},
        {blank, blank, blank},
    };
    ExpectCells(Picture(*m_view, ratio), *m_view, ratio, lines);

    // Control pictures come from another font; each stays inside its own cell.
    m_view->ApplyDisplayFormats(true, false, FMT_PICTURE);
    lines[0] = {
        ink(kRx), {kMark, Rgb(kRx), false}, rxControl, ink(kRx), rxControl, rxControl, blank,
        blank};
    lines[1] = {{Rgb(kSelect), Rgb(kTx), false},
                {Rgb(kSelect), Rgb(kTx), false},
                ink(kTxControl),
                blank,
                blank};
    ExpectCells(Picture(*m_view, ratio), *m_view, ratio, lines);
}

INSTANTIATE_TEST_SUITE_P(DevicePixelRatios, CellPaintingTest, ::testing::Values(1, 2));

// The cells as glyphs drawn one by one onto their backgrounds, as a painter with a glyph per
// cell draws them.
QImage GlyphByGlyph(const CCellFont& font, const CCellRows& rows, QSize size, int ratio)
{
    QImage picture(size * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    QPainter painter(&picture);
    for (int line = 0; line < rows.GetLineCount(); ++line)
        for (int column = 0; column < rows.GetColumnCount(); ++column) {
            const CCell& cell = rows.GetRow(static_cast<std::uint32_t>(line))[column];
            const QPoint corner(column * font.GetCharWidth(), line * font.GetLineHeight());
            painter.fillRect(QRect(corner, QSize(font.GetCharWidth(), font.GetLineHeight())),
                             QColor::fromRgb(cell.m_background));
            const std::uint32_t glyph = font.GlyphFor(cell.m_character);
            const QPointF baseline(corner.x(), corner.y() + font.GetAscent());
            QGlyphRun run;
            run.setRawFont(font.GetRawFont());
            run.setRawData(&glyph, &baseline, 1);
            painter.setPen(QColor::fromRgb(cell.m_foreground));
            painter.drawGlyphRun(QPointF(0, 0), run);
        }
    return picture;
}

// The pixels that differ. Large glyphs are filled as outlines, whose edge pixels may differ by
// a shade with their place on the device: a few in ten thousand do.
int Differences(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return count;
}

TEST(CellPainterTest, CellsLookAsDrawnGlyphByGlyphAlsoCutOrFromACacheTooSmallForALine)
{
    QImage device(1, 1, QImage::Format_RGB32);
    const CCellFont font(device);
    CCellRows rows;
    const QRgb background = qRgb(255, 255, 255);
    constexpr int kColumns = 40;
    rows.Reset(0, 2, 0, kColumns, background);
    QString text;
    for (int i = 0; i < kColumns; ++i)
        text += QChar(static_cast<char16_t>(u'0' + i));
    rows.PutText(0, text, qRgb(200, 0, 0));
    rows.PutText(1, text, qRgb(0, 0, 200));
    rows.FillBackground(1, 5, 30, qRgb(0, 200, 0));
    const QRect area(0, 0, kColumns * font.GetCharWidth(), 2 * font.GetLineHeight());
    const auto paint = [&](CCellPainter& painter, int ratio, const QRect& part) {
        QImage picture(area.size() * ratio, QImage::Format_RGB32);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::black);
        QPainter qpainter(&picture);
        painter.Draw(qpainter, part, QPoint(0, 0), rows, background);
        return picture.copy(QRect(part.topLeft() * ratio, part.size() * ratio));
    };
    // An area that starts and ends inside cells, as a paint after a scroll by a few pixels.
    const QRect cut = area.adjusted(3, 5, -7, -4);
    // At 5 a cell is wider than the copies of a known width.
    for (int ratio : {1, 2, 5}) {
        const QImage expected = GlyphByGlyph(font, rows, area.size(), ratio);
        CCellPainter roomy(font);
        const int allowed = expected.width() * expected.height() / 10000;
        EXPECT_LE(Differences(paint(roomy, ratio, area), expected), allowed) << "ratio " << ratio;
        EXPECT_LE(Differences(paint(roomy, ratio, cut),
                              expected.copy(QRect(cut.topLeft() * ratio, cut.size() * ratio))),
                  allowed)
            << "cut, ratio " << ratio;
        // Room for three cells: every line is looked up again and copied cell by cell.
        const auto cellBytes = static_cast<std::size_t>(font.GetCharWidth() * ratio) *
                               static_cast<std::size_t>(font.GetLineHeight() * ratio) *
                               sizeof(std::uint32_t);
        CCellPainter tiny(font, 3 * cellBytes);
        EXPECT_LE(Differences(paint(tiny, ratio, area), expected), allowed) << "ratio " << ratio;
        EXPECT_EQ(tiny.GetCache().GetMaxImages(), 3u);
        EXPECT_LE(tiny.GetCache().GetImageCount(), 3u);
    }
}

TEST(CellImageCacheTest, AFullCacheDropsItsImagesOnlyWhenItNeedsRoomForANewOne)
{
    QImage device(1, 1, QImage::Format_RGB32);
    const CCellFont font(device);
    const std::size_t cellPixels =
        static_cast<std::size_t>(font.GetCharWidth()) * font.GetLineHeight();
    const QRgb white = qRgb(255, 255, 255);
    const QRgb black = qRgb(0, 0, 0);
    CCellImageCache cache(font, 3 * cellPixels * sizeof(std::uint32_t));
    for (const char16_t character : {u'a', u'b', u'c'})
        cache.Find(character, black, white);
    const std::uint64_t full = cache.GetGeneration();
    const std::uint32_t* b = cache.Find(u'b', black, white);
    const std::vector<std::uint32_t> kept(b, b + cellPixels);
    EXPECT_EQ(cache.GetGeneration(), full);
    EXPECT_EQ(cache.GetImageCount(), 3u);
    // The corner is background, and the letter has ink.
    EXPECT_EQ(kept.front(), white);
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](QRgb pixel) { return pixel != white; }));
    cache.Find(u'd', black, white);
    EXPECT_EQ(cache.GetGeneration(), full + 1);
    EXPECT_EQ(cache.GetImageCount(), 1u);
    const std::uint32_t* again = cache.Find(u'b', black, white);
    EXPECT_EQ(std::vector<std::uint32_t>(again, again + cellPixels), kept);

    // Colour pairs are bounded too.
    CCellImageCache colours(font);
    for (int i = 0; i < static_cast<int>(CCellImageCache::kMaxColorPairs); ++i)
        colours.Find(u'x', qRgb(i, 0, 0), white);
    EXPECT_EQ(colours.GetImageCount(), CCellImageCache::kMaxColorPairs);
    const std::uint64_t before = colours.GetGeneration();
    colours.Find(u'x', qRgb(0, 0, 0), white);
    EXPECT_EQ(colours.GetGeneration(), before);
    colours.Find(u'x', qRgb(0, 255, 0), white);
    EXPECT_EQ(colours.GetGeneration(), before + 1);
    EXPECT_EQ(colours.GetImageCount(), 1u);
}

TEST(CellPainterTest, AtAFractionalRatioEveryCellKeepsItsPlace)
{
    QImage device(1, 1, QImage::Format_RGB32);
    const CCellFont font(device);
    constexpr int kLines = 40;
    constexpr int kColumns = 60;
    const auto colorOf = [](int line, int column) {
        return qRgb(line * 6, 255 - column * 4, (line * 37 + column * 11) % 256);
    };
    CCellRows rows;
    rows.Reset(0, kLines, 0, kColumns, qRgb(255, 255, 255));
    for (int line = 0; line < kLines; ++line)
        for (int column = 0; column < kColumns; ++column)
            rows.FillBackground(static_cast<std::uint32_t>(line), column, column + 1,
                                colorOf(line, column));
    const QPoint origin(CTermBaseView::kMargin, CTermBaseView::kMargin);
    const QSize size(origin.x() + kColumns * font.GetCharWidth(),
                     origin.y() + kLines * font.GetLineHeight());
    for (const double ratio : {1.25, 1.5, 1.75}) {
        QImage picture((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
        picture.setDevicePixelRatio(ratio);
        {
            QPainter painter(&picture);
            CCellPainter cells(font);
            cells.Draw(painter, QRect(QPoint(0, 0), size), origin, rows, qRgb(255, 255, 255));
        }
        // The middle of each cell, where the view's pixels put it.
        for (int line = 0; line < kLines; ++line)
            for (int column = 1; column < kColumns; ++column) {
                const QPointF middle(origin.x() + (column + 0.5) * font.GetCharWidth(),
                                     origin.y() + (line + 0.5) * font.GetLineHeight());
                const QPoint pixel = (middle * ratio).toPoint();
                ASSERT_EQ(picture.pixel(pixel), colorOf(line, column))
                    << "ratio " << ratio << " cell " << column << "," << line;
            }
    }
}

} // namespace
