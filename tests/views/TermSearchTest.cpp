// The terminal's find bar over recorded lines: the modes as one table, going round with next
// and previous, the keys of the bar, and the marks of the visible matches.
#include "tests/views/TermViewFixture.h"

#include "views/CFindBar.h"
#include "views/CTimeColumn.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <optional>

namespace {

// Three received lines and a sent one; in caret format CR and LF show as ^M and ^J.
constexpr char kReceived[] = "boot ok\r\nERROR 12\r\nerror 7\r\n";
constexpr char kSent[] = "AT\r";

class TermSearchTest : public TermViewTest {
protected:
    void SetUp() override
    {
        OpenViews();
        // The size less one leaves out the literal's closing zero byte, which would otherwise be
        // recorded as data.
        m_doc->RecordRxBlock(reinterpret_cast<const unsigned char*>(kReceived),
                             static_cast<int>(sizeof(kReceived) - 1));
        m_doc->RecordTx(reinterpret_cast<const unsigned char*>(kSent),
                        static_cast<int>(sizeof(kSent) - 1));
        m_view->OnFind();
        m_bar = m_view->GetFindBar();
        ASSERT_NE(m_bar, nullptr);
    }

    void SetQuery(const char* text, bool hex, bool matchCase, bool regex)
    {
        m_bar->TextField()->setText(QString::fromLatin1(text));
        m_bar->HexBox()->setChecked(hex);
        m_bar->MatchCaseBox()->setChecked(matchCase);
        m_bar->RegexBox()->setChecked(regex);
    }
    // The match the search selected, or none.
    std::optional<CTermSearch::CMatch> Find(bool forward)
    {
        // The search may still run when FindNext returns, so message and selection are read after
        // the wait. The wait is an EXPECT because the fatal ASSERT macros need a function
        // returning void.
        m_view->FindNext(forward);
        EXPECT_TRUE(WaitUntil([&] { return !m_view->IsFindRunning(); }));
        if (!m_bar->GetMessage().isEmpty() || !m_view->HasSelection())
            return std::nullopt;
        const QPoint start = m_view->GetSelectionStart();
        // The end column is one past the match; the line comes from the start alone, so a match is
        // taken to lie within one line.
        return CTermSearch::CMatch{static_cast<std::uint32_t>(start.y()), start.x(),
                                   m_view->GetSelectionEnd().x()};
    }

    CFindBar* m_bar = nullptr;
};

TEST_F(TermSearchTest, EachModeFindsItsFirstMatchOrSaysWhy)
{
    // A match is line, first column and the column past its end. "R \d{2}" meets "R 12" in "ERROR
    // 12" at 4 to 8; the bytes 0D 0A come after the seven characters of "boot ok" and show as two
    // columns each, which gives 7 to 11.
    struct CCase {
        const char* name;
        const char* text;
        bool hex, matchCase, regex;
        std::optional<CTermSearch::CMatch> match;
        const char* message;
    };
    const CCase kCases[] = {
        {"plain, any case", "error", false, false, false, CTermSearch::CMatch{1, 0, 5}, ""},
        {"plain, matching case", "error", false, true, false, CTermSearch::CMatch{2, 0, 5}, ""},
        {"regular expression", "R \\d{2}", false, true, true, CTermSearch::CMatch{1, 4, 8}, ""},
        {"anchored, any case", "^ERROR 7", false, false, true, CTermSearch::CMatch{2, 0, 7}, ""},
        {"hex bytes", "0D 0A", true, false, false, CTermSearch::CMatch{0, 7, 11}, ""},
        {"hex without blanks", "4154", true, false, false, CTermSearch::CMatch{3, 0, 2}, ""},
        {"a control character as shown", "k^M^J", false, true, false, CTermSearch::CMatch{0, 6, 11},
         ""},
        {"no match", "reboot", false, false, false, std::nullopt, "Not found"},
        {"invalid regular expression", "(ERR", false, false, true, std::nullopt,
         "Not a valid regular expression: "},
        {"invalid hex", "0D 0", true, false, false, std::nullopt, "Hex bytes are pairs"},
    };
    for (const CCase& test : kCases) {
        SCOPED_TRACE(test.name);
        m_view->SetSelection(QPoint(0, 0), QPoint(-1, -1));
        SetQuery(test.text, test.hex, test.matchCase, test.regex);
        EXPECT_EQ(Find(true), test.match);
        const QString message = m_bar->GetMessage();
        // An empty expectation needs its own branch, since startsWith with an empty string holds
        // for any message.
        EXPECT_TRUE(*test.message ? message.startsWith(QString::fromLatin1(test.message))
                                  : message.isEmpty())
            << message.toStdString();
    }
}

TEST_F(TermSearchTest, NextAndPreviousGoRoundAndTheBarTakesItsKeys)
{
    SetQuery("error", false, false, false);
    EXPECT_EQ(Find(true), (CTermSearch::CMatch{1, 0, 5}));
    EXPECT_EQ(Find(true), (CTermSearch::CMatch{2, 0, 5}));
    EXPECT_EQ(Find(true), (CTermSearch::CMatch{1, 0, 5})) << "round to the first";
    EXPECT_EQ(Find(false), (CTermSearch::CMatch{2, 0, 5})) << "round to the last";

    QTest::keyClick(m_bar->TextField(), Qt::Key_F3, Qt::ShiftModifier);
    ASSERT_TRUE(WaitUntil([&] { return !m_view->IsFindRunning(); }));
    EXPECT_EQ(m_view->GetSelectionStart(), QPoint(0, 1));
    QTest::keyClick(m_bar->TextField(), Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return !m_view->IsFindRunning(); }));
    EXPECT_EQ(m_view->GetSelectionStart(), QPoint(0, 2));
    EXPECT_EQ(m_view->GetCopyText(), QStringLiteral("error")) << "selected as a copy would be";

    // Bar and time column share the view's margins: each spans the text beside the other.
    m_view->ShowTimeColumn(true);
    // QRect's bottom() and right() name the last pixel inside, hence the + 1 to reach a
    // neighbour's edge.
    const QRect text = m_view->viewport()->geometry();
    EXPECT_EQ(m_bar->geometry(),
              QRect(text.left(), text.bottom() + 1, text.width(), m_bar->height()));
    auto* column = m_view->findChild<CTimeColumn*>();
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->geometry().right() + 1, text.left());
    EXPECT_EQ(column->height(), text.height());

    QTest::keyClick(m_bar->TextField(), Qt::Key_Escape);
    EXPECT_FALSE(m_bar->isVisible());
    // The viewport is asked again because the rectangle in text was copied while the bar was open.
    EXPECT_EQ(column->height(), m_view->viewport()->height()) << "the text took the bar's room";
}

TEST_F(TermSearchTest, EveryVisibleMatchIsMarked)
{
    SetQuery("error", false, false, false);
    ASSERT_TRUE(Find(true));
    m_view->SetSelection(QPoint(0, 0), QPoint(-1, -1));
    const QImage picture = m_view->viewport()->grab().toImage();
    const auto markedInLine = [&](int line) {
        int marked = 0;
        const int top = CTermBaseView::kMargin + line * m_view->GetLineHeight();
        for (int y = top; y < top + m_view->GetLineHeight(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                marked += picture.pixelColor(x, y) == QColor(255, 224, 96) ? 1 : 0;
        return marked;
    };
    EXPECT_EQ(markedInLine(0), 0);
    EXPECT_GT(markedInLine(1), 0);
    EXPECT_GT(markedInLine(2), 0);
    EXPECT_EQ(markedInLine(3), 0);
}

} // namespace
