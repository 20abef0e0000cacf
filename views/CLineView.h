#pragma once
// A view that shows the recorded traffic line by line, each byte coloured by direction and by
// whether it is a control character. It follows new data to the last line, puts its caret
// after it, keeps its display settings in its settings section, and offers the recording
// entry points of the port callbacks.
//
// OnRxData and OnTxData run on reader threads (two at once for a spy view): they record and
// post one update message, never more than one waiting, and never wait themselves.

#include "views/CTermBaseView.h"

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <string>
#include <string_view>

// Posted by a line view to itself: update all views of the document with the hint in the
// first parameter.
inline constexpr unsigned UWM_UPDATE_VIEWS = 0x07F7;

class CLineView : public CTermBaseView {
    Q_OBJECT

public:
    static constexpr std::string_view kTermViewSection = "TermView";
    // Longer lines are shown cut after this many units.
    static constexpr std::uint32_t kMaxLineUnits = 5000;
    // Under a flood of data the views are brought up to date at most this often (25 times a
    // second reads as smooth scrolling, and each update repaints the scroll bars and the new
    // band of both views); data after a quiet spell shows at once.
    static constexpr int kMinUpdateIntervalMs = 40;

    // Reads the colours and display settings of the section.
    explicit CLineView(std::string_view settingsSection = kTermViewSection,
                       QWidget* parent = nullptr);
    // Writes them back.
    ~CLineView() override;

    void GetLineText(unsigned directionMask, unsigned classes, std::uint32_t line,
                     QString& text) override;
    void OnDraw(QPainter& painter, const QRect& area) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, std::intptr_t hint, CObject* hintObject) override;

    // Remembers what the store holds and grows the scrollable area when the content reaches
    // its edge.
    void UpdateScrollSizes();

    // Reader threads: record the bytes and ask for an update of the views.
    virtual void OnTxData(const unsigned char* bytes, int count);
    virtual void OnRxData(const unsigned char* bytes, int count);

    // The caret's cell corner in client pixels.
    QPoint GetCaretPosition() const;

protected:
    void GetLineTexts(std::uint32_t line, std::span<const CTextPass> passes,
                      std::span<QString> texts) override;
    // The scroll height in lines: the lines and the blank ones below them.
    std::uint32_t GetPrintLineCount() const override;
    // Clear Window: nothing in a plain line view; the terminal and spy views clear the store.
    virtual void OnClearWindow() {}

    // Qt event handlers
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Builds the text of units into text; returns its width.
    int BuildLineText(const TermUnit* units, std::uint32_t count, unsigned directionMask,
                      unsigned classes, QString& text) const;
    int LineWidth(const TermUnit* units, std::uint32_t count) const;
    // The widest line becomes at least width + 2.
    void RaiseWidestLine(int width);
    // What the store held when an update began: compared with what was seen before, and
    // then remembered, as one moment, so data recorded meanwhile is new at the next update.
    void RememberStore(CTermDataBag::CUnitMark mark, std::uint32_t lineCount);
    void GrowScrollArea(std::uint32_t lineCount);
    void ApplyScrollSizes();
    void OnStoreGrew(CTermDataBag::CUnitMark mark, std::uint32_t lineCount);
    void OnStoreShrunk(CTermDataBag::CUnitMark mark, std::uint32_t lineCount);
    // The caret's cell after the last character of the last line, in document pixels without
    // the margin; raises the widest line to it.
    QPoint ComputeCaret();
    // Scrolls the caret into view when it left the visible area, or to the last line when
    // toLastLine is set, and puts it there.
    void FollowCaret(QPoint caret, std::uint32_t lineCount, bool toLastLine);
    void SetCaret(QPoint documentPosition);
    QRect CaretRect() const;
    void OnSynchronize(CHintTermView::EMode mode);
    void PostUpdate();
    void OnUpdateViewsMessage(std::intptr_t hint);
    void DeliverUpdate();

    void LoadSettings();
    void SaveSettings() const;

    std::string m_settingsSection;
    std::uint32_t m_linesSeen = 0;
    int m_widestLine = 40;
    int m_scrollWidth = 0;
    int m_scrollHeight = 0;
    // The caret's cell corner in document pixels, margin included.
    QPoint m_caretPosition{kMargin, kMargin};
    std::vector<TermUnit> m_lineUnits;

    // Set by a reader thread when it posts an update; cleared on this thread just before the
    // views are updated, so data recorded during the update posts again.
    std::atomic<bool> m_bUpdatePosted{false};
    QElapsedTimer m_sinceUpdate;
    QTimer m_updateDelay;
    std::intptr_t m_pendingHint = kHintDataChanged;
    // A paint met a line wider than the scrollable area: grow it once the paint is over.
    bool m_bGrowQueued = false;
};
