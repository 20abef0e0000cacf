// Printouts of the line view and the hex view, read back from PDF files with poppler's tools.
#include "platform/framework/CPrintInfo.h"
#include "resources/ResourceIds.h"
#include "tests/support/CTempDir.h"
#include "tests/views/PdfPages.h"
#include "tests/views/ViewsFixture.h"

#include <QFile>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Prints views into PDF files of a temporary folder and compares what poppler reads back with what
// the store was given. Each test has one printer for all its jobs, so a page range, page size or
// margin set once stays for the printouts after it, while Print and NextPath give every job its
// own file. How many lines fit a page is asked of the view after a printout, so tests that depend
// on it print once before they fill the store. Dialogs are answered by a handler set up before the
// call that opens them.
constexpr int kImageDpi = 300;

// A numbered line as the caret format prints it: 7 gives "L0007^M^J".
QString Numbered(int line)
{
    return QStringLiteral("L%1^M^J").arg(line, 4, 10, QLatin1Char('0'));
}

// The same lines as received bytes: the first five characters, then a real CR and LF in place of
// the printed ones. Counts must stay within 10000, since a fifth digit would be cut off.
std::string NumberedLines(int count)
{
    std::string bytes;
    for (int line = 0; line < count; ++line)
        bytes += Numbered(line).left(5).toStdString() + "\r\n";
    return bytes;
}

// The body of a page: its lines below the header, the blank ones at the end left out.
QStringList Body(const QStringList& lines)
{
    // Only blank lines between the header and the first text are dropped here; those at the end
    // are already gone from what PageLines returns.
    QStringList body = lines.mid(1);
    while (!body.isEmpty() && body.front().trimmed().isEmpty())
        body.removeFirst();
    return body;
}

// The dark runs of one row of pixels: start and end (past the last) column.
std::vector<std::pair<int, int>> DarkRuns(const QImage& image, int y)
{
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < image.width(); ++x) {
        if (qGray(image.pixel(x, y)) >= 128)
            continue;
        // The run's end is the next column it could take, so a dark pixel there extends it.
        // Columns 3, 4 and 5 give (3, 4), then (3, 5), then (3, 6); a gap starts a new run.
        if (!runs.empty() && runs.back().second == x)
            ++runs.back().second;
        else
            runs.emplace_back(x, x + 1);
    }
    return runs;
}

class PrintingTest : public ViewsTest {
protected:
    PrintingTest() { m_printer.setOutputFormat(QPrinter::PdfFormat); }

    QString NextPath()
    {
        // A new name for each job, so a file that exists can only come from the job under test.
        return QString::fromStdString(
            m_folder.File("printout" + std::to_string(++m_jobs) + ".pdf"));
    }

    // Prints the view without the print dialog into a new file of the temporary folder.
    CPdfPages Print(CTermBaseView& view)
    {
        const QString path = NextPath();
        m_printer.setOutputFileName(path);
        // An expectation and not an assertion, because the ASSERT macros cannot be used in a
        // function that returns a value. After a failed printout the caller goes on with a file
        // whose page count reads 0.
        EXPECT_TRUE(view.OnFilePrint(m_printer, true));
        return CPdfPages(path);
    }

    // The pages the preview of the view shows.
    int PreviewPages(CTermBaseView& view)
    {
        // Stays -1 when no dialog comes or it has no preview widget, which no expected page count
        // equals.
        int pages = -1;
        CModalAnswers answers([&](QDialog& dialog) {
            auto* preview = dialog.findChild<QPrintPreviewWidget*>();
            EXPECT_TRUE(preview);
            if (preview) {
                // Makes the widget request its pages now, so they are drawn before they are
                // counted.
                preview->updatePreview();
                pages = preview->pageCount();
            }
            return static_cast<int>(QDialog::Rejected);
        });
        EXPECT_TRUE(view.OnFilePrintPreview(m_printer));
        EXPECT_EQ(answers.m_dialogs, 1);
        return pages;
    }

    CTempDir m_folder;
    QPrinter m_printer{QPrinter::HighResolution};
    int m_jobs = 0;
};

TEST_F(PrintingTest, TheLineViewPrintsAndPreviewsAndTheHexViewAlsoPrintsWithoutTheDialog)
{
    const struct {
        unsigned m_command;
        bool m_lineView;
        bool m_hexView;
    } kCases[] = {
        {ResourceIds::kCmdFilePrint, true, true},
        {ResourceIds::kCmdFilePrintPreview, true, true},
        {ResourceIds::kCmdFilePrintDirect, false, true},
    };
    // The direct command is the one on which the views differ: the hex view handles it, the line
    // view does not.
    for (const auto& [command, lineView, hexView] : kCases) {
        SCOPED_TRACE(command);
        EXPECT_EQ(m_line->OnCmdMsg(command, ECmdMsg::HasHandler, nullptr), lineView);
        EXPECT_EQ(m_hex->OnCmdMsg(command, ECmdMsg::HasHandler, nullptr), hexView);
    }
}

TEST_F(PrintingTest, FiveLinesPrintOnOnePageInTheViewsControlFormat)
{
    for (int i = 0; i < 5; ++i)
        Receive("A\r\n");
    const CPdfPages pdf = Print(*m_line);
    ASSERT_EQ(pdf.PageCount(), 1);
    const QStringList lines = pdf.PageLines(1);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.front().trimmed().endsWith(QStringLiteral("Page 1")))
        << lines.front().toStdString();
    // Compares the whole list, so a sixth line or a blank one in between fails as well as a wrong
    // text.
    EXPECT_EQ(Body(lines), QStringList(5, QStringLiteral("A^M^J")));
    // Lines per page and the page count come from the printer's page.
    EXPECT_GT(m_line->GetLinesPerPage(), 20u);
    EXPECT_EQ(PreviewPages(*m_line), 1);
}

// The control pictures of the fourth format need a font that has them, which the machines
// the tests run on lack.
TEST_F(PrintingTest, ControlCharactersPrintInTheViewsFormat)
{
    Receive("A\r\n");
    const struct {
        int m_format;
        QString m_text;
    } kCases[] = {
        {FMT_CARET, QStringLiteral("A^M^J")},
        {FMT_HEX, QStringLiteral("A\\x0D\\x0A")},
        {FMT_NAME, QStringLiteral("A[ CR][ LF]")},
    };
    for (const auto& [format, text] : kCases) {
        SCOPED_TRACE(format);
        // The store is not refilled between the rounds: the same three bytes are printed each time
        // and only the view's format changes.
        m_line->ApplyDisplayFormats(true, false, format);
        const QStringList body = Body(Print(*m_line).PageLines(1));
        ASSERT_FALSE(body.isEmpty());
        EXPECT_EQ(body.front().trimmed(), text) << body.front().toStdString();
    }
}

TEST_F(PrintingTest, AStoreOneLineLongerThanTwoPagesPrintsThreeWithEveryLineOnItsPage)
{
    // Printed for its effect on the view, whose lines per page are read next and decide how much
    // is received.
    Print(*m_line);
    const int perPage = static_cast<int>(m_line->GetLinesPerPage());
    ASSERT_GT(perPage, 0);
    // One line more than two full pages is the least that needs a third.
    Receive(NumberedLines(2 * perPage + 1));
    const CPdfPages pdf = Print(*m_line);
    ASSERT_EQ(pdf.PageCount(), 3);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const QStringList body = Body(pdf.PageLines(page));
        ASSERT_FALSE(body.isEmpty());
        const int first = (page - 1) * perPage;
        EXPECT_EQ(body.front(), Numbered(first));
        EXPECT_EQ(body.back(), Numbered(std::min(first + perPage, 2 * perPage + 1) - 1));
        EXPECT_EQ(body.size(), std::min(perPage, 2 * perPage + 1 - first));
    }
    EXPECT_EQ(PreviewPages(*m_line), 3);
}

TEST_F(PrintingTest, ThePrintDialogChoosesThePagesAndCancelPrintsNothing)
{
    Print(*m_line);
    Receive(NumberedLines(2 * static_cast<int>(m_line->GetLinesPerPage()) + 1));
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        CModalAnswers answers([&](QDialog& dialog) {
            EXPECT_TRUE(qobject_cast<QPrintDialog*>(&dialog));
            // Set in both rounds, before the answer, so the cancelled one shows that a chosen
            // range alone prints nothing.
            m_printer.setFromTo(2, 2);
            return static_cast<int>(ok ? QDialog::Accepted : QDialog::Rejected);
        });
        const QString path = NextPath();
        m_printer.setOutputFileName(path);
        // Without the second argument the dialog is shown, which the count below confirms.
        EXPECT_EQ(m_line->OnFilePrint(m_printer), ok);
        EXPECT_EQ(answers.m_dialogs, 1);
        EXPECT_EQ(QFile::exists(path), ok);
        if (ok) {
            const CPdfPages pdf(path);
            ASSERT_EQ(pdf.PageCount(), 1);
            // The file's only page is its first, yet it keeps the number it has in the whole
            // printout.
            EXPECT_TRUE(pdf.PageLines(1).front().trimmed().endsWith(QStringLiteral("Page 2")));
        }
    }
}

TEST_F(PrintingTest, TheHeaderNamesThePathAndEndsWithThePageOnTheRulesEnd)
{
    Receive("OK\r\n");
    const std::string path = m_folder.File("traffic.kob");
    m_doc.SetPathName(path, false);
    const CPdfPages pdf = Print(*m_line);
    const auto words = pdf.PageWords(1);
    // Finds the first word equal to the text. A missing one is recorded as a failure and gives a
    // null box, so the test goes on to the checks below.
    const auto word = [&](const QString& text) {
        const auto found = std::find_if(words.begin(), words.end(), [&](const CPdfPages::CWord& w) {
            return w.m_text == text;
        });
        EXPECT_NE(found, words.end()) << text.toStdString();
        return found == words.end() ? QRectF() : found->m_box;
    };
    const QRectF pathBox = word(QString::fromStdString(path));
    const QRectF pageBox = word(QStringLiteral("Page"));
    const QRectF numberBox = word(QStringLiteral("1"));
    const QRectF bodyBox = word(QStringLiteral("OK^M^J"));
    // Equal tops mean that the path, "Page" and the number stand on one line.
    EXPECT_NEAR(pageBox.top(), pathBox.top(), 0.1);
    EXPECT_NEAR(numberBox.top(), pathBox.top(), 0.1);
    // Body lines start on the header's first cell.
    EXPECT_NEAR(bodyBox.left(), pathBox.left(), 0.1);

    // The rule: one dark run on its row, from the header's left edge to the page number's end.
    const QImage image = pdf.PageImage(1, kImageDpi);
    ASSERT_FALSE(image.isNull());
    // Boxes are in points, 72 to the inch, and the image in pixels: 300 / 72 is about 4.17 pixels
    // a point.
    const double pixelsPerPoint = kImageDpi / 72.0;
    int ruleRow = -1;
    // Looks only between the path's box and the body, so neither text is taken for the rule, and
    // stops at the first row with a dark pixel. A path box ending at 61 points, pixel 254.2,
    // starts the search on row 255.
    for (int y = static_cast<int>(pathBox.bottom() * pixelsPerPoint) + 1;
         y < static_cast<int>(bodyBox.top() * pixelsPerPoint) && ruleRow < 0; ++y)
        if (!DarkRuns(image, y).empty())
            ruleRow = y;
    ASSERT_GE(ruleRow, 0);
    const auto runs = DarkRuns(image, ruleRow);
    ASSERT_EQ(runs.size(), 1u);
    // The rule's width comes in the printer's dots: 7200 dots at 1200 to the inch would be 432
    // points.
    const double ruleWidth = m_line->GetRuleWidth() * 72.0 / m_printer.resolution();
    EXPECT_NEAR((runs[0].second - runs[0].first) / pixelsPerPoint, ruleWidth, 1.0);
    EXPECT_NEAR(runs[0].first / pixelsPerPoint, pathBox.left(), 1.0);
    EXPECT_NEAR(runs[0].second / pixelsPerPoint, numberBox.right(), 1.0);

    // No colour anywhere, though the store shows in colour on the screen.
    Transmit("TX\r\n");
    // Printed after a transmitted line has joined the received one, so both directions are on the
    // page.
    const QImage coloured = Print(*m_line).PageImage(1, 100);
    ASSERT_FALSE(coloured.isNull());
    bool grey = true;
    for (int y = 0; y < coloured.height() && grey; ++y)
        for (int x = 0; x < coloured.width() && grey; ++x) {
            const QRgb pixel = coloured.pixel(x, y);
            // Equal red, green and blue make a grey, black and white included, so smoothed edges
            // of letters pass. The first coloured pixel ends both loops.
            grey = qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel);
        }
    EXPECT_TRUE(grey);
}

TEST_F(PrintingTest, AHeaderWithAPathOver68CharactersNamesTheTitleAndTheNumberStaysInCell81)
{
    // The slash and 70 letters, then "/long.kob" with 9 characters, make a path of 80, well over
    // the 68 of the test's name.
    const std::string folder = "/" + std::string(70, 'd');
    m_doc.SetPathName(folder + "/long.kob", false);
    ASSERT_EQ(m_doc.GetTitle(), "long.kob");
    for (int page = 1; page <= 2; ++page)
        EXPECT_EQ(m_line->PrintHeader(page).size(), 81);
    EXPECT_TRUE(m_line->PrintHeader(12).endsWith(QStringLiteral(" Page 12")));
    const QStringList lines = Print(*m_line).PageLines(1);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.front().trimmed().startsWith(QStringLiteral("long.kob ")));
    // No piece of the folder may be left in the header, not even a shortened one.
    EXPECT_FALSE(lines.front().contains(QStringLiteral("ddd")));
}

TEST_F(PrintingTest, TheHexViewPrintsItsRowsWithOffsets)
{
    // One full row of 16 bytes and a 17th, which opens a second row at offset 0x10.
    Receive(std::string(16, 'A') + "\xe4");
    const CPdfPages pdf = Print(*m_hex);
    ASSERT_EQ(pdf.PageCount(), 1);
    const QStringList body = Body(pdf.PageLines(1));
    ASSERT_EQ(body.size(), 2);
    // Runs of blanks are reduced to one before comparing, so the texts and their order are checked
    // but not the width of the columns.
    EXPECT_EQ(
        body[0].simplified(),
        QStringLiteral("000000 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 AAAAAAAAAAAAAAAA"));
    EXPECT_EQ(body[1].simplified(), QStringLiteral("000010 E4 ") + QChar(0xE4));
    EXPECT_EQ(PreviewPages(*m_hex), 1);
}

TEST_F(PrintingTest, AnEmptyStorePrintsOnePage)
{
    // The hex view has no rows: the page has its header alone. The line view has its blank
    // scroll lines.
    for (CTermBaseView* view :
         {static_cast<CTermBaseView*>(m_hex.get()), static_cast<CTermBaseView*>(m_line.get())}) {
        const CPdfPages pdf = Print(*view);
        EXPECT_EQ(pdf.PageCount(), 1);
        const QStringList lines = pdf.PageLines(1);
        // PageLines drops blank lines at the end, so the line view's empty lines vanish and both
        // views leave the header alone.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0].trimmed(), QStringLiteral("Page 1"));
    }
}

TEST_F(PrintingTest, AByteE4PrintsAsAUmlautInBothViews)
{
    Receive("\xe4\r\n");
    // In Latin-1 the byte and the character's code are both E4. The body's lines are joined so
    // that the character is found on whichever line it stands.
    EXPECT_TRUE(Body(Print(*m_line).PageLines(1)).join(QLatin1Char('\n')).contains(QChar(0xE4)));
    EXPECT_TRUE(Body(Print(*m_hex).PageLines(1)).join(QLatin1Char('\n')).contains(QChar(0xE4)));
}

TEST_F(PrintingTest, APrinterThatCannotStartIsReportedAndNothingIsPrinted)
{
    // A plain file stands where the path needs a folder, so nothing can be created below it,
    // whatever rights the user running the tests has.
    const std::string blocker = m_folder.File("plain-file");
    QFile file(QString::fromStdString(blocker));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString path = QString::fromStdString(blocker + "/printout.pdf");
    m_printer.setOutputFileName(path);
    CMessageBoxLog boxes;
    EXPECT_FALSE(m_line->OnFilePrint(m_printer, true));
    ASSERT_EQ(boxes.m_texts.size(), 1u);
    EXPECT_EQ(boxes.m_texts[0], "Printing could not be started on " + path.toStdString() + ".");
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(PrintingTest, APageTooSmallForEightLinesPrintsOneLinePerPage)
{
    Receive(std::string(20, 'B')); // two hex rows
    m_printer.setFullPage(false);
    m_printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // Printed once so that the view's line height is known for this printer before page sizes are
    // derived from it.
    Print(*m_hex);
    // From dots to millimetres, 25.4 to the inch: 200 dots at 1200 to the inch are about 4.23 mm.
    const double lineMm = m_hex->GetPrintLineHeight() * 25.4 / m_printer.resolution();
    // Below 7 lines high, and between 7 and 8.
    for (const double lines : {4.0, 7.5}) {
        SCOPED_TRACE(lines);
        m_printer.setPageSize(QPageSize(QSizeF(210, lines * lineMm), QPageSize::Millimeter));
        m_printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        const CPdfPages pdf = Print(*m_hex);
        EXPECT_EQ(m_hex->GetLinesPerPage(), 1u);
        // Two hex rows at one line a page make two pages.
        EXPECT_EQ(pdf.PageCount(), 2);
    }
}

TEST_F(PrintingTest, PrintAndPreviewWhileAReaderRecords)
{
    Receive(NumberedLines(50));
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread reader([&] {
        const std::string line = NumberedLines(1);
        // At a serial line's pace, so the printouts stay short; bounded in case the
        // printing never ends.
        for (int i = 0; i < 100000 && !stop.load(); ++i) {
            m_line->OnRxData(reinterpret_cast<const unsigned char*>(line.data()),
                             static_cast<int>(line.size()));
            blocks.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Waits until the reader is well under way, so that the printouts really overlap with
    // recording.
    ASSERT_TRUE(WaitUntil([&] { return blocks.load() > 100; }));
    const CPdfPages linePdf = Print(*m_line);
    const CPdfPages hexPdf = Print(*m_hex);
    const int linePreview = PreviewPages(*m_line);
    const int hexPreview = PreviewPages(*m_hex);
    stop = true;
    // The thread uses the view and the two atomics by reference and must end before they do.
    reader.join();
    EXPECT_GE(linePdf.PageCount(), 1);
    EXPECT_GE(hexPdf.PageCount(), 1);
    EXPECT_GE(linePreview, 1);
    EXPECT_GE(hexPreview, 1);
    // Every page was drawn from what the store held then: whole lines, in order.
    const QStringList body = Body(linePdf.PageLines(1));
    ASSERT_FALSE(body.isEmpty());
    EXPECT_EQ(body.front(), Numbered(0));
}

} // namespace
