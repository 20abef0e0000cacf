// What the views draw, read back from grabs of their viewports: each character in its cell and
// colour, the selection's background, the hex view's colours, and cells far to the right.
#include "tests/views/ViewsFixture.h"

#include "views/CCellFont.h"
#include "views/CViewColors.h"

#include <QFontInfo>

#include <cmath>
#include <map>

namespace {

// Colours far apart, so that every anti-aliased pixel of a glyph tells its colour.
constexpr std::uint32_t kBlue = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kMagenta = 0xFF00FF;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Whether a pixel is the colour blended over white: every channel the same share of the way.
bool IsTintOf(QRgb pixel, std::uint32_t colorRef)
{
    const QColor color = CViewColors::ToQColor(colorRef);
    const int target[] = {color.red(), color.green(), color.blue()};
    const int actual[] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
    double share = -1;
    for (int channel = 0; channel < 3; ++channel) {
        const int span = 255 - target[channel];
        if (span == 0) {
            if (actual[channel] < 250)
                return false;
            continue;
        }
        const double s = (255.0 - actual[channel]) / span;
        if (share >= 0 && std::abs(s - share) > 0.15)
            return false;
        share = s;
    }
    return share > 0;
}

class ViewDrawingTest : public ViewsTest {
protected:
    ViewDrawingTest()
    {
        CViewColors colors;
        colors.m_rx = kBlue;
        colors.m_rxControl = kGreen;
        colors.m_tx = kRed;
        colors.m_txControl = kMagenta;
        colors.m_background = kWhite;
        colors.m_defaultColor = kGreen;
        m_line->ApplyColors(colors);
        // Without the focus the line view draws no caret.
        m_line->clearFocus();
        m_hex->clearFocus();
    }

    // The cell's rectangle in the grab of a view scrolled as it is now.
    static QRect CellRect(const CTermBaseView& view, QPoint cell)
    {
        return QRect(CTermBaseView::kMargin + cell.x() * view.GetCharWidth(),
                     CTermBaseView::kMargin + cell.y() * view.GetLineHeight(), view.GetCharWidth(),
                     view.GetLineHeight())
            .translated(-view.GetScrollPosition());
    }

    // Checks that the cells hold ink of their colours only and that everything else is the
    // background.
    static void ExpectCells(const QImage& image, const CTermBaseView& view,
                            const std::map<std::pair<int, int>, std::uint32_t>& inkCells)
    {
        std::map<std::pair<int, int>, int> inkCount;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (IsTintOf(pixel, kWhite) || pixel == qRgb(255, 255, 255))
                    continue;
                const QPoint cell = view.CellAt(QPoint(x, y));
                const auto key = std::make_pair(cell.x(), cell.y());
                const auto expected = inkCells.find(key);
                ASSERT_NE(expected, inkCells.end())
                    << "ink at " << x << "," << y << " in cell " << cell.x() << "," << cell.y();
                ASSERT_TRUE(IsTintOf(pixel, expected->second))
                    << "cell " << cell.x() << "," << cell.y() << " pixel " << std::hex << pixel;
                ++inkCount[key];
            }
        for (const auto& [cell, color] : inkCells)
            EXPECT_GE(inkCount[cell], 3)
                << "no character in cell " << cell.first << "," << cell.second;
    }
};

TEST_F(ViewDrawingTest, EachCharacterStandsInItsCellInTheColourOfItsDirectionAndClass)
{
    Receive("A\r\n");
    Transmit("B\t");
    ExpectCells(Grab(*m_line), *m_line,
                {{{0, 0}, kBlue},
                 {{1, 0}, kGreen},
                 {{2, 0}, kGreen},
                 {{3, 0}, kGreen},
                 {{4, 0}, kGreen},
                 {{0, 1}, kRed},
                 {{1, 1}, kMagenta},
                 {{2, 1}, kMagenta}});
    // Received "A" then sent "B": digits, characters and the offset each in their colour.
    ExpectCells(Grab(*m_hex), *m_hex, [] {
        std::map<std::pair<int, int>, std::uint32_t> cells;
        for (int column = 0; column < 6; ++column)
            cells[{column, 0}] = kGreen;
        cells[{10, 0}] = cells[{11, 0}] = kBlue; // 41
        cells[{13, 0}] = kBlue;                  // 0D
        cells[{14, 0}] = kBlue;
        cells[{16, 0}] = kBlue; // 0A
        cells[{17, 0}] = kBlue;
        cells[{19, 0}] = cells[{20, 0}] = kRed; // 42
        cells[{22, 0}] = kRed;                  // 09
        cells[{23, 0}] = kRed;
        cells[{63, 0}] = kBlue;
        cells[{64, 0}] = cells[{65, 0}] = kBlue; // . .
        cells[{66, 0}] = kRed;
        cells[{67, 0}] = kRed;
        return cells;
    }());
}

TEST_F(ViewDrawingTest, TheSelectionHasItsBackgroundBehindTheSelectedCells)
{
    Receive("abcdef\r\nghi");
    DragCells(*m_line, {1, 0}, {4, 0});
    const QImage image = Grab(*m_line);
    const QRgb select = CViewColors::ToQColor(CViewColors::Current().m_select).rgb();
    // The bottom row of a cell is below every glyph.
    const auto background = [&](QPoint cell) {
        const QRect rect = CellRect(*m_line, cell);
        return image.pixel(rect.center().x(), rect.bottom());
    };
    EXPECT_NE(background({0, 0}), select);
    for (int column = 1; column < 4; ++column)
        EXPECT_EQ(background({column, 0}), select) << column;
    EXPECT_NE(background({4, 0}), select);
    EXPECT_NE(background({1, 1}), select);

    // Over two lines: to the end of the first line's text, then from the start of the next.
    DragCells(*m_line, {4, 0}, {2, 1});
    const QImage twoLines = Grab(*m_line);
    const auto backgroundOf = [&](QPoint cell) {
        const QRect rect = CellRect(*m_line, cell);
        return twoLines.pixel(rect.center().x(), rect.bottom());
    };
    EXPECT_EQ(backgroundOf({7, 0}), select); // the J of ^M^J
    EXPECT_EQ(backgroundOf({9, 0}), select);
    EXPECT_NE(backgroundOf({10, 0}), select);
    EXPECT_EQ(backgroundOf({0, 1}), select);
    EXPECT_NE(backgroundOf({2, 1}), select);
}

TEST_F(ViewDrawingTest, CharactersFarRightAndAfterASoftHyphenKeepTheirCells)
{
    Receive(std::string(1000, ' ') + "W\r\n\xAD W");
    // The scrollable area grows to the widest line once it has been painted.
    ASSERT_TRUE(
        WaitUntil([&] { return m_line->GetTotalSize().width() > 1005 * m_line->GetCharWidth(); }));
    m_line->ScrollToPosition(QPoint(1000 * m_line->GetCharWidth() - 100, 0));
    ExpectCells(Grab(*m_line), *m_line,
                {{{1000, 0}, kBlue},
                 {{1001, 0}, kGreen},
                 {{1002, 0}, kGreen},
                 {{1003, 0}, kGreen},
                 {{1004, 0}, kGreen}});
    m_line->ScrollToPosition(QPoint(0, 0));
    ExpectCells(Grab(*m_line), *m_line, {{{0, 1}, kBlue}, {{2, 1}, kBlue}});
}

TEST_F(ViewDrawingTest, TheCaretIsAGreyCellAfterTheLastCharacterWhileTheViewHasTheFocus)
{
    Receive("AB");
    const QRect caret(m_line->GetCaretPosition(),
                      QSize(m_line->GetCharWidth(), m_line->GetLineHeight()));
    EXPECT_EQ(caret.topLeft(), QPoint(2 + 2 * m_line->GetCharWidth(), 2));
    EXPECT_EQ(Grab(*m_line).pixel(caret.center()), qRgb(255, 255, 255));
    m_line->activateWindow();
    m_line->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return m_line->hasFocus(); }));
    EXPECT_EQ(Grab(*m_line).pixel(caret.center()), qRgb(0x80, 0x80, 0x80));
}

TEST_F(ViewsTest, TheScreenFontIsTheFixedPitchStandInForCourierNew)
{
    const CCellFont font(*m_line);
    const QFontInfo info(font.GetFont());
    EXPECT_TRUE(info.fixedPitch());
    EXPECT_EQ(m_line->GetLineHeight(), font.GetLineHeight());
    if (info.family() != QStringLiteral("Liberation Mono") || m_line->logicalDpiY() != 96)
        GTEST_SKIP() << "metrics known for Liberation Mono at 96 dpi, not "
                     << info.family().toStdString() << " at " << m_line->logicalDpiY();
    EXPECT_EQ(font.GetLineHeight(), 17);
    EXPECT_EQ(font.GetCharWidth(), 8);
}

} // namespace
