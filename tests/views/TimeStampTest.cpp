// Arrival times of what the reader thread records from a pseudo-terminal fed line by line.
#include "tests/views/TermViewFixture.h"

#include "platform/settings/SettingsPaths.h"
#include "views/CTimeColumn.h"

#include <QImage>
#include <QRegularExpression>

#include <chrono>
#include <string>

namespace {

// Checks the time the document keeps for each line, first against the wall clock and then as the
// view presents it. One test brackets each stamp between a clock reading before the write and one
// after the arrival. The other records two lines directly and follows their times into the drawn
// column, the copied text and the settings.
std::int64_t WallNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST_F(TermViewTest, ReaderStampsLieBetweenTheWriteAndItsArrivalAndRise)
{
    OpenViews();
    // The wall-clock offset is taken once; a millisecond covers its rounding and any step of
    // the system clock in between is not expected during a test.
    constexpr std::int64_t kSlackNs = 1'000'000;
    std::int64_t previous = 0;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const std::string line = "line " + std::to_string(i) + "\r\n";
        const std::uint32_t before = m_doc->GetUnitCount();
        const std::int64_t written = WallNowNs();
        ASSERT_TRUE(m_pty.MasterWrite(line));
        ASSERT_TRUE(WaitUntil([&] { return m_doc->GetUnitCount() >= before + line.size(); }));
        const std::int64_t seen = WallNowNs();
        std::int64_t stamp = 0;
        ASSERT_TRUE(m_doc->GetLineTime(static_cast<std::uint32_t>(i), stamp));
        EXPECT_GE(stamp, written - kSlackNs);
        EXPECT_LE(stamp, seen + kSlackNs);
        EXPECT_GT(stamp, previous);
        previous = stamp;
    }
}

TEST_F(TermViewTest, TheTimeColumnStandsBesideTheTextAndOnlyCopyWithTimeStampsTakesIt)
{
    OpenViews();
    // Recorded without the port: a sent line with its line end and received text without one make
    // exactly two lines. The views are told by the explicit update below.
    m_doc->RecordTx(reinterpret_cast<const unsigned char*>("one\r\n"), 5);
    m_doc->RecordRxBlock(reinterpret_cast<const unsigned char*>("two"), 3);
    m_doc->UpdateAllViews(nullptr, kHintDataChanged);
    const int textLeft = m_view->viewport()->geometry().left();
    EXPECT_FALSE(m_view->IsTimeColumnShown()) << "off by default";

    m_view->ShowTimeColumn(true);
    EXPECT_EQ(m_view->viewport()->geometry().left(),
              textLeft + CTimeColumn::kColumnCells * m_view->GetCharWidth());
    auto* column = m_view->findChild<CTimeColumn*>();
    ASSERT_NE(column, nullptr);
    const QImage picture = column->grab().toImage();
    // Counts the pixels that are not white in one line's band, which starts at the margin plus the
    // line number times the line height.
    const auto inks = [&](int line) {
        int count = 0;
        const int top = CTermBaseView::kMargin + line * m_view->GetLineHeight();
        for (int y = top; y < top + m_view->GetLineHeight(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                count += picture.pixelColor(x, y) != Qt::white ? 1 : 0;
        return count;
    };
    EXPECT_GT(inks(0), 0);
    EXPECT_GT(inks(1), 0);
    EXPECT_EQ(inks(2), 0) << "no third line";

    // The recorded CR and LF appear as ^M^J; the real line break after each line is added by the
    // copy.
    EXPECT_EQ(m_view->GetCopyText(), QStringLiteral("one^M^J\r\ntwo\r\n"));
    std::int64_t first = 0;
    std::int64_t second = 0;
    ASSERT_TRUE(m_doc->GetLineTime(0, first));
    ASSERT_TRUE(m_doc->GetLineTime(1, second));
    EXPECT_EQ(m_view->GetCopyTextWithTimes(),
              CTimeColumn::FormatTime(first) + QStringLiteral(" one^M^J\r\n") +
                  CTimeColumn::FormatTime(second) + QStringLiteral(" two\r\n"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                    .match(CTimeColumn::FormatTime(first))
                    .hasMatch());

    // New views on the same document have to take the column's state from the settings, as the old
    // view is gone.
    CloseViews();
    EXPECT_EQ(UserSettings().GetInt(CLineView::kTermViewSection, "TimeStamps", 0), 1);
    OpenViews();
    EXPECT_TRUE(m_view->IsTimeColumnShown()) << "kept in the settings";
}

} // namespace
