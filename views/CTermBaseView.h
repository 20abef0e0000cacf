#pragma once
// The common base of the views that show a terminal's recorded traffic: the screen font on
// whole character cells, the process-wide colours, the per-view display settings, mouse
// selection, copying to the clipboard and keyboard scrolling.
//
// A subclass tells how many view lines there are and builds the text of one line for a
// direction mask and a set of character classes; every mask and class combination gives the
// same width, so drawing the passes over each other puts each character once, in its colour.

#include "platform/framework/CScrollView.h"
#include "terminal/CHintTermView.h"
#include "terminal/CTermDataBag.h"
#include "views/CCellFont.h"
#include "views/CCellPainter.h"
#include "views/CCellRows.h"
#include "views/CPrintFont.h"
#include "views/ControlChars.h"

#include <QMargins>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class CTermDoc;
class CViewColors;

class CTermBaseView : public CScrollView {
    Q_OBJECT

public:
    // Character classes of GetLineText.
    static constexpr unsigned CLS_PRINTABLE = 1;
    static constexpr unsigned CLS_CONTROL = 2;
    // Direction masks: the unit's direction bits, and the hex view's offset column.
    static constexpr unsigned kMaskRx = DIR_RX;
    static constexpr unsigned kMaskTx = DIR_TX;
    static constexpr unsigned kMaskBoth = DIR_RX | DIR_TX;
    static constexpr unsigned kMaskOffsets = 0x0400;
    // What a printout shows: both directions and the offsets.
    static constexpr unsigned kMaskPrint = 0x0700;
    // A printed line is this many cells wide: the header, the rule, the margins.
    static constexpr int kPrintColumns = 81;
    // A header with a longer path shows the document's title.
    static constexpr int kMaxHeaderPath = 68;
    // Text starts this many pixels right of and below the document's origin.
    static constexpr int kMargin = 2;

    explicit CTermBaseView(QWidget* parent = nullptr);

    CTermDoc* GetDocument() const;

    // The store's line count; the hex view counts rows.
    virtual std::uint32_t GetViewLineCount() const;
    // Builds the text of one view line into text and stores its width in the line widths.
    virtual void GetLineText(unsigned directionMask, unsigned classes, std::uint32_t line,
                             QString& text) = 0;
    // Draws the area, in document pixels, of the view's content.
    virtual void OnDraw(QPainter& painter, const QRect& area) = 0;

    // Display settings of this view.
    EControlFormat GetControlFormat() const { return m_controlFormat; }
    bool IsMaskTo7Bit() const { return m_bMaskTo7Bit; }
    bool IsCrToCrLf() const { return m_bCrToCrLf; }
    // What the display-format dialog ends in on OK: the values are taken over and every view
    // of the document is updated.
    void ApplyDisplayFormats(bool crToCrLf, bool maskTo7Bit, int controlFormat);
    // What the colour dialog ends in on OK: the process-wide colours are replaced and the
    // views of this document updated; other terminals follow at their next redraw.
    void ApplyColors(const CViewColors& colors);

    int GetLineHeight() const { return m_cellFont.GetLineHeight(); }
    int GetCharWidth() const { return m_cellFont.GetCharWidth(); }

    // Selection in cells (x column, y line); the end is (-1, -1) while there is none.
    bool HasSelection() const { return m_selectionEnd.x() >= 0 && m_selectionEnd.y() >= 0; }
    QPoint GetSelectionStart() const { return m_selectionStart; }
    QPoint GetSelectionEnd() const { return m_selectionEnd; }
    // The cell under a point of the client area.
    QPoint CellAt(QPoint clientPoint) const;
    // Selects cells [start, end) as a mouse drag from start to end would.
    void SetSelection(QPoint start, QPoint end);
    // The room on one side of the text for a bar or column beside it (find bar, time column).
    void SetViewportMargin(Qt::Edge edge, int size);

    // What Copy puts on the clipboard: the selection, or every view line, each line after the
    // first ended by CR LF (all of them without a selection).
    QString GetCopyText();
    void OnEditCopy();

    // The display-format dialog for this view, and the colour dialog.
    void OnDisplayFormats();
    void OnColors();

    // Printing: the print font and page layout at begin, the header, the rule and the page's
    // lines for each page. Every page shows kPrintColumns cells, centred.
    void OnBeginPrinting(QPainter& painter, CPrintInfo& info) override;
    void OnPrint(QPainter& painter, CPrintInfo& info) override;
    void OnEndPrinting(QPainter& painter, CPrintInfo& info) override;
    // The page layout of the job that runs, in printer pixels.
    int GetPrintLineHeight() const { return m_printLineHeight; }
    int GetRuleWidth() const { return m_ruleWidth; }
    int GetLeftMargin() const { return m_leftMargin; }
    std::uint32_t GetLinesPerPage() const { return m_linesPerPage; }
    // The view lines the job prints: the page count is those over the lines per page.
    std::uint32_t GetPrintLines() const { return m_printLines; }
    // The text of the page's header line.
    QString PrintHeader(unsigned page) const;

protected:
    struct CTextPass {
        unsigned m_directionMask;
        unsigned m_classes;
        std::uint32_t m_color;
    };
    static constexpr std::size_t kMaxPasses = 4;

    // The cells of the lines in the area: the text pass by pass, each character in its pass's
    // colour, on the background, the marks or the selection.
    void DrawLines(QPainter& painter, const QRect& area, std::span<const CTextPass> passes);
    // What Copy puts before a line's text: nothing here; the time with Copy with Time Stamps.
    virtual void AppendCopyPrefix(std::uint32_t /*line*/, QString& /*text*/) {}
    // Marks under the selection and the text of the lines drawn, as the cells' background
    // (the find bar's matches; the selected one shows as the selection).
    virtual void DrawMarks(CCellRows& /*rows*/, std::uint32_t /*firstLine*/,
                           std::uint32_t /*lastLine*/)
    {}
    // The line's text for each pass; a subclass that reads the line once may do better.
    virtual void GetLineTexts(std::uint32_t line, std::span<const CTextPass> passes,
                              std::span<QString> texts);
    // How many view lines a printout runs over; the default is the view lines.
    virtual std::uint32_t GetPrintLineCount() const { return GetViewLineCount(); }
    void StoreLineWidth(std::uint32_t line, int width);
    int GetLineWidth(std::uint32_t line) const;

    void SetCrToCrLf(bool on) { m_bCrToCrLf = on; }
    void SetControlFormat(int format) { m_controlFormat = ControlFormatFromInt(format); }

    // What the store held at this view's last scroll-size update.
    CTermDataBag::CUnitMark m_unitsSeen;
    // Sent with the synchronise commands.
    CHintTermView m_hint;

    // Qt event handlers
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void DrawSelection(std::uint32_t firstLine, std::uint32_t lastLine, std::uint32_t lineCount);
    // Start and end of the selection, the earlier first.
    std::pair<QPoint, QPoint> OrderedSelection() const;

    CCellFont m_cellFont;
    CCellPainter m_cellPainter;
    EControlFormat m_controlFormat = FMT_CARET;
    bool m_bMaskTo7Bit = false;
    bool m_bCrToCrLf = true;
    bool m_bTracking = false;
    QPoint m_selectionStart{0, 0};
    QPoint m_selectionEnd{-1, -1};
    std::vector<int> m_lineWidths;
    QMargins m_viewportMargins;
    // Reused by every paint.
    CCellRows m_cellRows;
    std::array<QString, kMaxPasses> m_passTexts;
    QString m_copyLine;

    // While a print job runs.
    std::optional<CPrintFont> m_printFont;
    int m_printLineHeight = 0;
    int m_leftMargin = 0;
    int m_ruleWidth = 0;
    int m_printLastColumn = 0;
    std::uint32_t m_linesPerPage = 1;
    std::uint32_t m_printLines = 0;
    QString m_printText;
};
