// The texts the views build: line texts in the four control formats, hex rows, what Copy puts
// on the clipboard, the display settings kept in the settings, and units no device sends.
#include "tests/views/ViewsFixture.h"

#include "platform/settings/SettingsPaths.h"
#include "tests/support/CTempDir.h"
#include "views/CViewColors.h"

#include <QClipboard>
#include <QGuiApplication>

#include <fstream>

namespace {

// Feeds bytes or a log file into the document and compares the texts the line and hex views build
// from it, character by character. Those texts depend on a direction mask, on character classes in
// the line view, and on the display formats. What is filtered out becomes blanks, so columns stay
// put whatever is asked for. Later tests follow the same texts to the clipboard, and follow the
// formats and colours through the settings store, which a line view reads when created and writes
// when destroyed.
constexpr unsigned kBothClasses = CTermBaseView::CLS_PRINTABLE | CTermBaseView::CLS_CONTROL;

// Takes UTF-16 literals up to their NUL, so expected characters beyond ASCII do not depend on the
// encoding of narrow strings.
QString U16(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// A hex row: 79 blanks with the given texts at their columns.
QString HexRow(std::initializer_list<std::pair<int, QString>> parts)
{
    QString row(CHexView::kRowWidth, QLatin1Char(' '));
    // Overwrites as many cells as the text has, which keeps the row at its width. A text running
    // past the last column would lengthen the row.
    for (const auto& [column, text] : parts)
        row.replace(column, text.size(), text);
    return row;
}

TEST_F(ViewsTest, LineTextShowsEachFormatMaskAndClassWithOneWidth)
{
    // m_direction says how the bytes enter the document, m_directionMask which direction is asked
    // for. When they differ, the result is blanks of the full width: "A[ CR][ LF]" takes 1 + 5 + 5
    // = 11 cells. The 7-bit mask clears the top bit before the character is classed, so 0x8D
    // becomes 0x0D and shows as "^M", and 0xC1 becomes "A". Without it, an upper-half byte shows
    // as the Unicode character of the same number.
    struct CCase {
        const char* m_what;
        TermUnit m_direction;
        std::string m_bytes;
        int m_format;
        bool m_mask7;
        unsigned m_directionMask;
        unsigned m_classes;
        QString m_expected;
    } cases[] = {
        {"caret", DIR_RX, "A\r\n", FMT_CARET, false, DIR_RX, kBothClasses, "A^M^J"},
        {"hex", DIR_RX, "A\r\n", FMT_HEX, false, DIR_RX, kBothClasses, "A\\x0D\\x0A"},
        {"name", DIR_RX, "A\r\n", FMT_NAME, false, DIR_RX, kBothClasses, "A[ CR][ LF]"},
        {"picture", DIR_RX, "A\r\n", FMT_PICTURE, false, DIR_RX, kBothClasses,
         U16(u"A\u240D\u240A")},
        {"printable only", DIR_RX, "A\r\n", FMT_CARET, false, DIR_RX, CTermBaseView::CLS_PRINTABLE,
         "A    "},
        {"control only", DIR_RX, "A\r\n", FMT_CARET, false, DIR_RX, CTermBaseView::CLS_CONTROL,
         " ^M^J"},
        {"other direction", DIR_RX, "A\r\n", FMT_NAME, false, DIR_TX, kBothClasses,
         QString(11, QLatin1Char(' '))},
        {"transmitted tab", DIR_TX, "\t", FMT_HEX, false, DIR_TX, kBothClasses, "\\x09"},
        {"delete in caret form", DIR_RX, "\x7F", FMT_CARET, false, DIR_RX, kBothClasses, "^<"},
        {"delete by name", DIR_RX, "\x7F", FMT_NAME, false, DIR_RX, kBothClasses, "[DEL]"},
        {"delete as picture", DIR_RX, "\x7F", FMT_PICTURE, false, DIR_RX, kBothClasses,
         U16(u"\u2421")},
        {"0x8D under the mask", DIR_RX, "\x8D", FMT_CARET, true, DIR_RX, kBothClasses, "^M"},
        {"0x8D without the mask", DIR_RX, "\x8D", FMT_CARET, false, DIR_RX, kBothClasses,
         U16(u"\u008D")},
        {"upper half", DIR_RX, "\x80\xAD\xE9\xFF", FMT_CARET, false, DIR_RX, kBothClasses,
         U16(u"\u0080\u00AD\u00E9\u00FF")},
        {"upper half under the mask", DIR_RX, "\xC1\xE9", FMT_CARET, true, DIR_RX, kBothClasses,
         "Ai"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_what);
        m_doc.DeleteContents();
        m_line->ApplyDisplayFormats(true, c.m_mask7, c.m_format);
        if (c.m_direction == DIR_RX)
            Receive(c.m_bytes);
        else
            Transmit(c.m_bytes);
        QString text;
        m_line->GetLineText(c.m_directionMask, c.m_classes, 0, text);
        EXPECT_EQ(text, c.m_expected);
        // Every pass lines up with every other.
        for (const unsigned mask : {0x0100u, 0x0200u, 0x0300u})
            for (const unsigned classes : {1u, 2u, 3u}) {
                // The same line is asked for in all nine combinations of direction and class. If a
                // hidden "^M" took one blank instead of two, everything after it would shift
                // between passes.
                m_line->GetLineText(mask, classes, 0, text);
                EXPECT_EQ(text.size(), c.m_expected.size()) << mask << " " << classes;
            }
    }
}

TEST_F(ViewsTest, LineTextOfALongLineEndsAfterItsFiveThousandthUnit)
{
    Receive(std::string(6000, 'a') + "\r\n");
    EXPECT_EQ(LineText(*m_line, 0), QString(5000, QLatin1Char('a')));
}

TEST_F(ViewsTest, HexRowsShowOffsetsDigitsAndCharactersInTheirColumns)
{
    // Seventeen bytes are one more than a row holds, so "q" (0x71) opens the second row at offset
    // 0x10.
    Receive("abcdefghijklmnopq");
    EXPECT_EQ(m_hex->GetViewLineCount(), 2u);
    EXPECT_EQ(m_hex->GetRowCount(), 2u);
    QString text;
    m_hex->GetLineText(CTermBaseView::kMaskRx | CTermBaseView::kMaskOffsets, 0, 1, text);
    EXPECT_EQ(text, HexRow({{0, "000010"}, {10, "71"}, {63, "q"}}));
    m_hex->GetLineText(CTermBaseView::kMaskRx, 0, 0, text);
    // Each byte takes three columns from 10 on. The second group of eight starts at 36, two
    // columns later than the spacing alone would put it, and the characters fill columns 63 to 78.
    // The class argument is 0 and yet all the bytes show: the hex view does not filter by class.
    EXPECT_EQ(text, HexRow({{10, "61 62 63 64 65 66 67 68"},
                            {36, "69 6A 6B 6C 6D 6E 6F 70"},
                            {63, "abcdefghijklmnop"}}));
    // Offsets only for their own mask; bytes only for their direction.
    m_hex->GetLineText(CTermBaseView::kMaskOffsets, 0, 1, text);
    EXPECT_EQ(text, HexRow({{0, "000010"}}));
    m_hex->GetLineText(CTermBaseView::kMaskTx, 0, 1, text);
    EXPECT_EQ(text, HexRow({}));

    m_doc.DeleteContents();
    Receive("\r\xC1");
    Transmit("A");
    m_hex->ApplyDisplayFormats(true, true, FMT_CARET);
    m_hex->GetLineText(CTermBaseView::kMaskRx, 0, 0, text);
    // The mask applies to the character column only: 0xC1 keeps its digits but shows as "A". A
    // control character shows as a dot.
    EXPECT_EQ(text, HexRow({{10, "0D C1"}, {63, ".A"}}));
    m_hex->GetLineText(CTermBaseView::kMaskTx, 0, 0, text);
    // The transmitted byte is the third in the row and keeps that place when the others are
    // hidden: 10 + 2 * 3 = 16 for the digits, 63 + 2 = 65 for the character.
    EXPECT_EQ(text, HexRow({{16, "41"}, {65, "A"}}));
}

TEST_F(ViewsTest, CopyPutsTheSelectionOrEveryLineOnTheClipboard)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    const auto copied = [&](CTermBaseView& view) {
        // Cleared first, so a copy that does nothing cannot pass on the text of the one before.
        clipboard->clear();
        view.OnEditCopy();
        return clipboard->text();
    };

    // An empty hex view still has its one row.
    EXPECT_EQ(copied(*m_hex), QString(79, QLatin1Char(' ')) + "\r\n");

    Receive("OK\r\n");
    // With no selection every line is copied and ended with CR LF, including the empty line that
    // follows the received line feed.
    EXPECT_EQ(copied(*m_line), "OK^M^J\r\n\r\n");

    m_doc.DeleteContents();
    Receive("Hello world\r\nsecond\r\nthird");
    // The end column is not included: cells 2 to 6 of "Hello world" are "llo w". A selection
    // within one line gets no CR LF.
    DragCells(*m_line, {2, 0}, {7, 0});
    EXPECT_EQ(copied(*m_line), "llo w");
    DragCells(*m_line, {7, 0}, {2, 0});
    EXPECT_EQ(copied(*m_line), "llo w");
    DragCells(*m_line, {2, 2}, {6, 0});
    EXPECT_EQ(copied(*m_line), "world^M^J\r\nsecond^M^J\r\nth\r\n");
    // Lines past the last are empty lines.
    DragCells(*m_line, {3, 1}, {4, 4});
    EXPECT_EQ(copied(*m_line), "ond^M^J\r\nthird\r\n\r\n\r\n");
    // No NUL ends the text.
    EXPECT_FALSE(clipboard->text().contains(QChar(0)));
}

TEST_F(ViewsTest, DisplaySettingsAreReadAtCreationAndWrittenAtDestruction)
{
    EXPECT_EQ(CViewColors::ToQColor(0x0000FF), QColor(Qt::red));
    EXPECT_EQ(CViewColors::Current().m_tx, 0x0000FFu);
    EXPECT_EQ(CViewColors::Current().m_txControl, 0x000080u);
    EXPECT_EQ(m_line->GetControlFormat(), FMT_CARET);
    EXPECT_TRUE(m_line->IsCrToCrLf());

    CSettingsStore& settings = UserSettings();
    const std::string_view section = CLineView::kTermViewSection;
    const std::pair<const char*, int> colors[] = {
        {"ColorRX", 0x010203},     {"ColorRXCTRL", 0x040506},     {"ColorTX", 0x070809},
        {"ColorTXCTRL", 0x0A0B0C}, {"ColorBackground", 0x0D0E0F}, {"ColorSelect", 0x101112},
    };
    // No two values are alike, so a colour read under another one's key would show.
    for (const auto& [key, value] : colors)
        settings.WriteInt(section, key, value);
    settings.WriteInt(section, "CRtoCRLF", 0);
    for (const auto& [stored, read] :
         {std::pair{2, FMT_NAME}, {3, FMT_PICTURE}, {4, FMT_CARET}, {-1, FMT_CARET}}) {
        SCOPED_TRACE(stored);
        // Has to be stored before the view is built, as the constructor reads it. The view of the
        // round before wrote its own format back on destruction, so each round stores the value
        // afresh. Values outside the known formats, such as 4 and -1, fall back to the caret form.
        settings.WriteInt(section, "CntrlCharFormat", stored);
        CLineView view;
        EXPECT_EQ(view.GetControlFormat(), read);
        EXPECT_FALSE(view.IsCrToCrLf());
    }
    const CViewColors& current = CViewColors::Current();
    EXPECT_EQ(current.m_rx, 0x010203u);
    EXPECT_EQ(current.m_rxControl, 0x040506u);
    EXPECT_EQ(current.m_tx, 0x070809u);
    EXPECT_EQ(current.m_txControl, 0x0A0B0Cu);
    EXPECT_EQ(current.m_background, 0x0D0E0Fu);
    EXPECT_EQ(current.m_select, 0x101112u);

    // current refers to the live table, so the change is made on a copy and reaches the table
    // through ApplyColors alone.
    CViewColors changed = current;
    changed.m_rx = 0xABCDEF;
    m_line->ApplyColors(changed);
    m_line->ApplyDisplayFormats(true, true, FMT_PICTURE);
    // Destroying the view is what writes the settings, so the store can be read only after this.
    m_line.reset();
    EXPECT_EQ(settings.GetInt(section, "ColorRX", 0), 0xABCDEF);
    EXPECT_EQ(settings.GetInt(section, "ColorSelect", 0), 0x101112);
    EXPECT_EQ(settings.GetInt(section, "CntrlCharFormat", 0), FMT_PICTURE);
    EXPECT_EQ(settings.GetInt(section, "CRtoCRLF", 0), 1);
}

TEST_F(ViewsTest, UnitsWithoutOneDirectionShowAsBlanksOfTheirWidth)
{
    // A log file may hold units no device produced: no direction, both, or the offset bit.
    CTempDir dir;
    const std::string path = dir.File("odd.kob");
    // The low byte is the character, the high byte holds the flags. In order: no direction, both
    // directions, the offset bit alone, one direction, and all three bits on a CR.
    const TermUnit units[] = {0x0041, 0x0342, 0x0443, 0x0144, 0x070D};
    {
        // Binary mode keeps the CR LF of the header as it is on platforms that translate line
        // ends. The size in the header has to match the number of units above.
        std::ofstream file(path, std::ios::binary);
        file << ";KOB, Version=1, Size=00000005\r\n";
        // Units are stored low byte first: 0x0342 is written as 42 03.
        for (const TermUnit unit : units)
            file.put(static_cast<char>(unit & 0xFF)).put(static_cast<char>(unit >> 8));
    }
    ASSERT_TRUE(m_doc.OnOpenDocument(path));
    // The first and third units have no direction and leave one blank each; a unit with both
    // directions shows once.
    EXPECT_EQ(LineText(*m_line, 0), " B D^M");
    QString text;
    for (const unsigned mask : {0x0100u, 0x0200u})
        for (const unsigned classes : {1u, 2u, 3u}) {
            m_line->GetLineText(mask, classes, 0, text);
            EXPECT_EQ(text.size(), 6);
        }
    // The offset bit in a unit must not match the offsets mask: only the row's offset may appear,
    // not the bytes 43 or 0D.
    m_hex->GetLineText(CTermBaseView::kMaskOffsets, 0, 0, text);
    EXPECT_EQ(text, HexRow({{0, "000000"}}));
    // Hidden units keep their columns here too: 42 stands second, at 13, and 44 fourth, at 19.
    EXPECT_EQ(LineText(*m_hex, 0), HexRow({{13, "42"}, {19, "44 0D"}, {64, "B"}, {66, "D."}}));
    EXPECT_FALSE(Grab(*m_line).isNull());
    EXPECT_FALSE(Grab(*m_hex).isNull());
}

} // namespace
