// Drawing on cells, selection, copy and keyboard scrolling of the terminal views.
#include "views/CTermBaseView.h"

#include "platform/framework/CMessageBox.h"
#include "platform/framework/CPrintInfo.h"
#include "resources/ResourceIds.h"
#include "terminal/CTermDoc.h"
#include "views/CColorPage.h"
#include "views/CDisplayFormatDlg.h"
#include "views/CViewColors.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace {

// This is reserved room, not a limit: StoreLineWidth grows the vector for later lines.
constexpr std::size_t kInitialLineWidths = 500;
// Measured for the rule's width; never printed.
constexpr char kRuler[] =
    "---------1---------2---------3---------4---------5---------6---------7---------8-";
// The size of the array counts the closing null character, hence the 1 taken off. The rule is thus
// as wide as the columns PrintHeader fills.
static_assert(sizeof(kRuler) - 1 == CTermBaseView::kPrintColumns);
// Lines of a page that carry no body: above the header, the header, the rule, the gaps.
constexpr int kPrintFrameLines = 7;
constexpr int kHeaderLine = 2;
// Rows count from 0 at the top of the page: the header is on row 2, the rule falls within row 3,
// and the body starts on row 5.
constexpr int kFirstBodyLine = 5;

// Floor division, for points left of or above the first cell.
int CellIndex(int pixel, int cellSize)
{
    // With cells of 10 pixels, -1 and -10 give -1 and -11 gives -2. Plain division would give 0
    // for -1 and so take a point outside for one in the first cell.
    return pixel >= 0 ? pixel / cellSize : -((cellSize - 1 - pixel) / cellSize);
}

// Reading order: the row decides, and the column counts only within the same row. Equal points are
// not before each other.
bool IsBefore(QPoint a, QPoint b)
{
    return a.y() < b.y() || (a.y() == b.y() && a.x() < b.x());
}

} // namespace

CTermBaseView::CTermBaseView(QWidget* parent)
    : CScrollView(parent), m_cellFont(*this), m_cellPainter(m_cellFont)
{
    // Every paint fills its whole area, so Qt needs to erase nothing first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    m_lineWidths.reserve(kInitialLineWidths);
    MapCommand(ResourceIds::kCmdEditCopy, [this] { OnEditCopy(); });
    MapCommand(ResourceIds::kCmdDisplayFormats, [this] { OnDisplayFormats(); });
    MapCommand(ResourceIds::kCmdColors, [this] { OnColors(); });
}

CTermDoc* CTermBaseView::GetDocument() const
{
    // The cast is unchecked, so a view of this class must be attached to a CTermDoc. A missing
    // document stays null.
    return static_cast<CTermDoc*>(CView::GetDocument());
}

std::uint32_t CTermBaseView::GetViewLineCount() const
{
    const CTermDoc* document = GetDocument();
    return document ? document->GetLineCount() : 0;
}

// The values are kept in this view, while the update goes out through the document. Without a
// document they are stored and no view is told.
void CTermBaseView::ApplyDisplayFormats(bool crToCrLf, bool maskTo7Bit, int controlFormat)
{
    m_bCrToCrLf = crToCrLf;
    m_bMaskTo7Bit = maskTo7Bit;
    m_controlFormat = ControlFormatFromInt(controlFormat);
    if (CTermDoc* document = GetDocument())
        document->UpdateAllViews(nullptr, kHintDataChanged);
}

void CTermBaseView::ApplyColors(const CViewColors& colors)
{
    // The painting code reads this shared set anew on each call, so replacing it is enough for the
    // next paint; the update below asks for that paint.
    CViewColors::Current() = colors;
    if (CTermDoc* document = GetDocument())
        document->UpdateAllViews(nullptr, kHintDataChanged);
}

void CTermBaseView::OnDisplayFormats()
{
    // The dialog starts from the values in force and works on its own members, so leaving it
    // without OK changes nothing.
    CDisplayFormatDlg dialog(this);
    dialog.m_bCrToCrLf = IsCrToCrLf();
    dialog.m_bMaskTo7Bit = IsMaskTo7Bit();
    dialog.m_nControlFormat = GetControlFormat();
    if (dialog.DoModal() == CMessageBox::kIdOk)
        ApplyDisplayFormats(dialog.m_bCrToCrLf, dialog.m_bMaskTo7Bit, dialog.m_nControlFormat);
}

void CTermBaseView::OnColors()
{
    CColorPage dialog(this);
    dialog.m_colors = CViewColors::Current();
    if (dialog.DoModal() == CMessageBox::kIdOk)
        ApplyColors(dialog.m_colors);
}

// Turns a point of the viewport into a column and row of the whole text by adding the scroll
// position. With cells 8 wide and 16 high, a point 20 right of and 40 below the text's origin is
// column 2, row 2. Points left of or above the text count as index 0, but there is no upper bound:
// the row may lie past the last line, which DrawSelection and GetCopyText allow for.
QPoint CTermBaseView::CellAt(QPoint clientPoint) const
{
    // The cells start at the margin, where the text is drawn.
    const QPoint point = clientPoint + GetScrollPosition() - QPoint(kMargin, kMargin);
    return {std::max(0, CellIndex(point.x(), GetCharWidth())),
            std::max(0, CellIndex(point.y(), GetLineHeight()))};
}

void CTermBaseView::SetSelection(QPoint start, QPoint end)
{
    // Ending a drag in progress keeps the next mouse move from overwriting the end set here.
    m_bTracking = false;
    m_selectionStart = start;
    m_selectionEnd = end;
    viewport()->update();
}

void CTermBaseView::SetViewportMargin(Qt::Edge edge, int size)
{
    switch (edge) {
    case Qt::LeftEdge: m_viewportMargins.setLeft(size); break;
    case Qt::RightEdge: m_viewportMargins.setRight(size); break;
    case Qt::TopEdge: m_viewportMargins.setTop(size); break;
    case Qt::BottomEdge: m_viewportMargins.setBottom(size); break;
    }
    // Qt takes all four margins at once, so the member remembers the other three edges while one
    // changes.
    setViewportMargins(m_viewportMargins);
}

void CTermBaseView::StoreLineWidth(std::uint32_t line, int width)
{
    if (line >= m_lineWidths.size())
        m_lineWidths.resize(static_cast<std::size_t>(line) + 1, 0);
    m_lineWidths[line] = width;
}

int CTermBaseView::GetLineWidth(std::uint32_t line) const
{
    return line < m_lineWidths.size() ? m_lineWidths[line] : 0;
}

// Fills one text for each pass, in the same order. The texts span must be at least as long as the
// passes span, as the index is not checked.
void CTermBaseView::GetLineTexts(std::uint32_t line, std::span<const CTextPass> passes,
                                 std::span<QString> texts)
{
    for (std::size_t i = 0; i < passes.size(); ++i)
        GetLineText(passes[i].m_directionMask, passes[i].m_classes, line, texts[i]);
}

// Paints the part of the text inside the area, given in coordinates of the whole text as
// paintEvent supplies it. The visible lines and columns are collected in m_cellRows first: texts,
// then marks, then the selection's background. One Draw call then puts the finished rows on the
// screen.
void CTermBaseView::DrawLines(QPainter& painter, const QRect& area,
                              std::span<const CTextPass> passes)
{
    const CViewColors& colors = CViewColors::Current();
    const QRgb background = CViewColors::ToQColor(colors.m_background).rgb();
    const std::uint32_t lineCount = GetViewLineCount();
    const int lineHeight = GetLineHeight();
    const int charWidth = GetCharWidth();
    const int lastDrawable = CellIndex(area.bottom() - kMargin, lineHeight);
    const auto firstLine =
        static_cast<std::uint32_t>(std::max(0, CellIndex(area.top() - kMargin, lineHeight)));
    const bool noLines = lineCount == 0 || lastDrawable < 0;
    const auto lastLine =
        noLines ? 0 : std::min(static_cast<std::uint32_t>(lastDrawable), lineCount - 1);
    if (noLines || firstLine > lastLine) {
        // The viewport is marked as opaque, so an area without lines must still be filled or old
        // pixels would stay.
        painter.fillRect(area, QColor::fromRgb(background));
        return;
    }
    const int firstColumn = std::max(0, CellIndex(area.left() - kMargin, charWidth));
    const int lastColumn = CellIndex(area.right() - kMargin, charWidth);
    // Both the last line and the last column belong to the range, hence the 1 added to each count.
    m_cellRows.Reset(firstLine, static_cast<int>(lastLine - firstLine) + 1, firstColumn,
                     lastColumn - firstColumn + 1, background);

    // Passes beyond kMaxPasses are left out, since the colour array below has room for no more.
    passes = passes.first(std::min(passes.size(), kMaxPasses));
    const std::span<QString> texts(m_passTexts.data(), passes.size());
    std::array<QRgb, kMaxPasses> passColors{};
    for (std::size_t i = 0; i < passes.size(); ++i)
        passColors[i] = CViewColors::ToQColor(passes[i].m_color).rgb();
    for (std::uint32_t line = firstLine; line <= lastLine; ++line) {
        GetLineTexts(line, passes, texts);
        for (std::size_t i = 0; i < passes.size(); ++i)
            m_cellRows.PutText(line, texts[i], passColors[i]);
    }
    DrawMarks(m_cellRows, firstLine, lastLine);
    DrawSelection(firstLine, lastLine, lineCount);
    m_cellPainter.Draw(painter, area, QPoint(kMargin, kMargin), m_cellRows, background);
}

// Dragging upward leaves the end before the start: start (5, 3) and end (2, 1) come back as (2, 1)
// and (5, 3). The members keep the order of the drag, so the anchor stays put while the mouse
// moves.
std::pair<QPoint, QPoint> CTermBaseView::OrderedSelection() const
{
    if (IsBefore(m_selectionEnd, m_selectionStart))
        return {m_selectionEnd, m_selectionStart};
    return {m_selectionStart, m_selectionEnd};
}

void CTermBaseView::DrawSelection(std::uint32_t firstLine, std::uint32_t lastLine,
                                  std::uint32_t lineCount)
{
    // The rows are cast to unsigned below, so HasSelection must keep out the (-1, -1) that a mouse
    // press stores as the end.
    if (!HasSelection())
        return;
    const auto [start, end] = OrderedSelection();
    const auto from = std::max(firstLine, static_cast<std::uint32_t>(start.y()));
    // The range is cut to the painted lines and to the text, as a drag can end below the last
    // line. The subtraction needs at least one line, which DrawLines has checked before its call.
    const auto to = std::min({lastLine, static_cast<std::uint32_t>(end.y()), lineCount - 1});
    const QRgb color = CViewColors::ToQColor(CViewColors::Current().m_select).rgb();
    for (std::uint32_t line = from; line <= to && from <= to; ++line) {
        const int first = line == static_cast<std::uint32_t>(start.y()) ? start.x() : 0;
        // A middle line is marked from column 0 to its stored width; a line whose width was never
        // stored counts as 0 wide.
        const int last = line == static_cast<std::uint32_t>(end.y()) ? end.x() : GetLineWidth(line);
        m_cellRows.FillBackground(line, first, last, color);
    }
}

// Without a selection the whole text is copied, each line with its line end. A selection within
// one line is copied without a line end, while one over several lines has one after every line,
// the last included.
QString CTermBaseView::GetCopyText()
{
    static const QString kLineEnd = QStringLiteral("\r\n");
    const std::uint32_t lineCount = GetViewLineCount();
    // The returned reference points to m_copyLine, which the next call overwrites, so each result
    // must be used up before another line is fetched.
    const auto lineText = [&](std::uint32_t line) -> const QString& {
        // A selected line past the last one is copied as an empty line.
        if (line < lineCount)
            GetLineText(kMaskBoth, CLS_PRINTABLE | CLS_CONTROL, line, m_copyLine);
        else
            m_copyLine.resize(0);
        return m_copyLine;
    };
    QString text;
    if (!HasSelection()) {
        for (std::uint32_t line = 0; line < lineCount; ++line) {
            AppendCopyPrefix(line, text);
            text += lineText(line) + kLineEnd;
        }
        return text;
    }
    const auto [start, end] = OrderedSelection();
    const auto startLine = static_cast<std::uint32_t>(start.y());
    const auto endLine = static_cast<std::uint32_t>(end.y());
    AppendCopyPrefix(startLine, text);
    // The end column is not included: from column 3 to column 5 takes the two characters at 3 and
    // 4.
    if (startLine == endLine)
        return text + lineText(startLine).mid(start.x(), end.x() - start.x());
    text += lineText(startLine).mid(start.x()) + kLineEnd;
    for (std::uint32_t line = startLine + 1; line < endLine; ++line) {
        AppendCopyPrefix(line, text);
        text += lineText(line) + kLineEnd;
    }
    AppendCopyPrefix(endLine, text);
    // A line shorter than the end column is taken whole, and an end at column 0 adds just the line
    // end.
    text += lineText(endLine).left(end.x()) + kLineEnd;
    return text;
}

void CTermBaseView::OnEditCopy()
{
    const QString text = GetCopyText();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // setText returns no result, so reading the text back is how a failure is noticed.
    if (clipboard)
        clipboard->setText(text);
    // The platform may refuse the text (no clipboard, another owner): tell it, as no copy.
    if (!clipboard || clipboard->text() != text)
        CMessageBox::ShowId(ResourceIds::kFailedToOpenClipboard, CMessageBox::kOk);
}

void CTermBaseView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QPoint position = GetScrollPosition();
    // The painter moves by minus the scroll position and the area by plus the same amount, so
    // OnDraw works in coordinates of the whole text. Scrolled down by 200, a damaged strip at
    // viewport row 10 is handed over as 210 and still lands at 10.
    painter.translate(-position);
    OnDraw(painter, event->rect().translated(position));
}

void CTermBaseView::keyPressEvent(QKeyEvent* event)
{
    // Once per key-down, whatever repeat count the event carries.
    using EAction = QAbstractSlider::SliderAction;
    Qt::Orientation orientation = Qt::Vertical;
    EAction action = EAction::SliderNoAction;
    switch (event->key()) {
    case Qt::Key_PageUp: action = EAction::SliderPageStepSub; break;
    case Qt::Key_PageDown: action = EAction::SliderPageStepAdd; break;
    case Qt::Key_Home: action = EAction::SliderToMinimum; break;
    case Qt::Key_End: action = EAction::SliderToMaximum; break;
    case Qt::Key_Up: action = EAction::SliderSingleStepSub; break;
    case Qt::Key_Down: action = EAction::SliderSingleStepAdd; break;
    case Qt::Key_Left:
        orientation = Qt::Horizontal;
        action = EAction::SliderSingleStepSub;
        break;
    case Qt::Key_Right:
        orientation = Qt::Horizontal;
        action = EAction::SliderSingleStepAdd;
        break;
    // Other keys go to the base class, which decides on accepting them; hence the return before
    // the accept below.
    default: CScrollView::keyPressEvent(event); return;
    }
    OnScroll(orientation, action);
    event->accept();
}

void CTermBaseView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        CScrollView::mousePressEvent(event);
        return;
    }
    // Qt sends the moves to this widget until the button is released.
    m_bTracking = true;
    // The anchor is a cell of the whole text, not a screen position, so it stays on its character
    // when the view scrolls during the drag. The end has no cell until a move or the release sets
    // one.
    m_selectionStart = CellAt(event->position().toPoint());
    m_selectionEnd = QPoint(-1, -1);
    viewport()->update();
}

void CTermBaseView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bTracking)
        return;
    m_selectionEnd = CellAt(event->position().toPoint());
    viewport()->update();
}

void CTermBaseView::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button during a drag does not end it.
    if (!m_bTracking || event->button() != Qt::LeftButton)
        return;
    m_bTracking = false;
    m_selectionEnd = CellAt(event->position().toPoint());
    viewport()->update();
}

// Works out the layout that PrintHeader's line and OnPrint's pages rely on, so it must run before
// the first page. The font comes first, since the line height, the rule's width and all that
// follows are measured with it.
void CTermBaseView::OnBeginPrinting(QPainter&, CPrintInfo& info)
{
    // Cell tops in printer pixels: the font's height and external leading, no screen gap.
    m_printFont.emplace(info.m_printer);
    m_printLineHeight = m_printFont->GetLineHeight();
    m_ruleWidth = m_printFont->MeasureWidth(QLatin1String(kRuler));
    const QRect page = info.m_rectDraw;
    // At least one line a page, however small the page is.
    const int bodyHeight = page.height() - kPrintFrameLines * m_printLineHeight;
    // On a page 6600 high with lines of 100, seven lines go to the frame and 5900 / 100 = 59
    // remain for the body.
    m_linesPerPage = static_cast<std::uint32_t>(std::max(1, bodyHeight / m_printLineHeight));
    // The count is fixed for the whole job: OnPrint stops at it, so lines added meanwhile do not
    // run past the last page.
    m_printLines = GetPrintLineCount();
    // The division rounds up: 130 lines at 59 a page give (130 + 58) / 59 = 3 pages.
    info.SetMaxPage((m_printLines + m_linesPerPage - 1) / m_linesPerPage);
    // The rule is centred, and the text starts at its left end. A page 5000 wide with a rule of
    // 4100 gets a margin of 450; a rule wider than the page gets 0.
    m_leftMargin = std::max(0, (page.width() - m_ruleWidth) / 2);
    // Characters past the printable width are left out rather than cut in half.
    m_printLastColumn =
        static_cast<int>((page.width() - m_leftMargin) / m_printFont->GetCellWidth()) - 1;
}

QString CTermBaseView::PrintHeader(unsigned page) const
{
    const CTermDoc* document = GetDocument();
    QString name;
    if (document) {
        name = QString::fromLatin1(document->GetPathName());
        // A document never saved has no path: its title names it.
        if (name.isEmpty() || name.size() > kMaxHeaderPath)
            name = QString::fromLatin1(document->GetTitle());
    }
    const QString pageText = QStringLiteral("Page %1").arg(page);
    // The blanks push the page number to the right end of the 81 columns: a name of 20 characters
    // and "Page 3" leave 81 - 26 = 55. At least one blank stays between them when the name is too
    // long.
    const auto blanks = std::max<qsizetype>(1, kPrintColumns - name.size() - pageText.size());
    return name + QString(blanks, QLatin1Char(' ')) + pageText;
}

void CTermBaseView::OnPrint(QPainter& painter, CPrintInfo& info)
{
    // The font exists between OnBeginPrinting and OnEndPrinting; outside that span there is no
    // layout to print with.
    if (!m_printFont)
        return;
    const CPrintFont& font = *m_printFont;
    const int lineHeight = m_printLineHeight;
    painter.setPen(Qt::black);
    font.DrawText(painter, PrintHeader(info.m_nCurPage), m_printLastColumn,
                  QPointF(m_leftMargin, kHeaderLine * lineHeight));

    const std::uint64_t first = std::uint64_t{info.m_nCurPage - 1} * m_linesPerPage;
    const std::uint64_t end = std::min<std::uint64_t>(first + m_linesPerPage, m_printLines);
    for (std::uint64_t line = first; line < end; ++line) {
        GetLineText(kMaskPrint, CLS_PRINTABLE | CLS_CONTROL, static_cast<std::uint32_t>(line),
                    m_printText);
        // The row starts again at kFirstBodyLine on each page, whatever the line's number in the
        // text.
        const int row = static_cast<int>(line - first) + kFirstBodyLine;
        font.DrawText(painter, m_printText, m_printLastColumn,
                      QPointF(m_leftMargin, row * lineHeight));
    }

    // A hairline on a 1200-dpi printer is hardly visible: the rule is a point thick.
    const int ruleY = kHeaderLine * lineHeight + (3 * lineHeight) / 2;
    // A point is 1/72 inch, so 600 dpi gives a pen 8 pixels thick. Below 72 dpi the division gives
    // 0, which Qt would take as a hairline, hence the minimum of 1.
    painter.setPen(QPen(Qt::black, std::max(1, info.m_printer.resolution() / 72)));
    painter.drawLine(m_leftMargin, ruleY, m_leftMargin + m_ruleWidth, ruleY);
}

void CTermBaseView::OnEndPrinting(QPainter&, CPrintInfo&)
{
    // The font was made for this job's printer. Dropping it also turns OnPrint off until the next
    // OnBeginPrinting.
    m_printFont.reset();
}
