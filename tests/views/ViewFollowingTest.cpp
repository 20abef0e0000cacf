// How the views follow the store: the last line and its caret, sideways scrolling, a cleared
// or trimmed store, keys and the scroll box, synchronising the hex view, what new data repaints,
// and the coalesced updates of the reader threads' entry points.
#include "tests/views/ViewsFixture.h"

#include "platform/framework/CCmdUI.h"
#include "platform/framework/CMessageEvent.h"
#include "resources/ResourceIds.h"

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

std::string Lines(int count, const std::string& text)
{
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += text + "\r\n";
    return lines;
}

// Collects what the widget paints.
class CPaintLog : public QObject {
public:
    explicit CPaintLog(QWidget* widget) { widget->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

    QRegion m_painted;
};

// Lets every pending paint happen.
void FlushPaints()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Counts the updates it receives and what the store held at each.
class CCountingView : public CView {
public:
    void OnUpdate(CView*, std::intptr_t, CObject*) override
    {
        ++m_updates;
        m_lastUnitCount = static_cast<CTermDoc*>(GetDocument())->GetUnitCount();
    }

    int m_updates = 0;
    std::uint32_t m_lastUnitCount = 0;
};

TEST_F(ViewsTest, TheLastLineShowsWithEmptyLinesBelowAndTheCaretAfterIt)
{
    Receive(Lines(100, "line") + "last");
    const int lineHeight = m_line->GetLineHeight();
    const int clientHeight = m_line->GetClientSize().height();
    const QPoint scroll = m_line->GetScrollPosition();
    EXPECT_EQ(scroll.y(), ((101 + 4) * lineHeight - clientHeight) / lineHeight * lineHeight);
    EXPECT_EQ(m_line->GetCaretPosition(),
              QPoint(2 + 4 * m_line->GetCharWidth(), 2 + 100 * lineHeight - scroll.y()));
    const int emptyBelow = clientHeight - (2 + 101 * lineHeight - scroll.y());
    EXPECT_GE(emptyBelow, 3 * lineHeight - 2);
    EXPECT_LE(emptyBelow, 4 * lineHeight);

    // The hex view's last row sits at its bottom edge.
    const int rows = static_cast<int>(m_hex->GetRowCount());
    EXPECT_EQ(m_hex->GetScrollPosition().y(),
              2 + rows * lineHeight - m_hex->GetClientSize().height());
}

TEST_F(ViewsTest, FollowingKeepsOneDistanceToTheEndOfTheRange)
{
    // Never at the end of the range, and back at one distance to it whenever the view
    // scrolls after the last line: the slider of a view that follows does not move back and
    // forth while lines come in, at any count per update. At the end of a tall range Qt
    // would put the hex view's slider a pixel short every other time.
    Receive(Lines(100, "line"));
    for (const CTermBaseView* view :
         {static_cast<CTermBaseView*>(m_line.get()), static_cast<CTermBaseView*>(m_hex.get())}) {
        const QScrollBar* bar = view->verticalScrollBar();
        const int distance = bar->maximum() - bar->value();
        EXPECT_GT(distance, 0);
        int scrolls = 0;
        for (int update = 1; update <= 24; ++update) {
            SCOPED_TRACE(update);
            const int before = bar->value();
            Receive(Lines(update % 7, "more"));
            EXPECT_GT(bar->maximum() - bar->value(), 0);
            if (bar->value() != before) {
                ++scrolls;
                EXPECT_EQ(bar->maximum() - bar->value(), distance);
            }
        }
        EXPECT_GT(scrolls, 8);
    }
}

TEST_F(ViewsTest, TheCaretFollowsALongLineSidewaysAndCountsCellsAsTheLineDoes)
{
    Receive(std::string(300, 'x'));
    const int charWidth = m_line->GetCharWidth();
    const int clientWidth = m_line->GetClientSize().width();
    EXPECT_EQ(m_line->GetScrollPosition().x(), 300 * charWidth - clientWidth / 2);
    EXPECT_EQ(m_line->GetCaretPosition().x(), 2 + clientWidth / 2);

    // DEL and a byte that the mask makes a control character take their format's width.
    m_doc.DeleteContents();
    m_line->ApplyDisplayFormats(true, true, FMT_NAME);
    Receive("\x7F\x8D"
            "A");
    EXPECT_EQ(LineText(*m_line, 0), "[DEL][ CR]A");
    EXPECT_EQ(m_line->GetCaretPosition(), QPoint(2 + 11 * charWidth, 2));
}

TEST_F(ViewsTest, AClearedStoreSitsAtTheOriginWithTheCaretTopLeft)
{
    Receive(Lines(200, std::string(120, 'y')));
    ASSERT_GT(m_line->GetScrollPosition().y(), 0);
    m_doc.DeleteContents();
    Update();
    EXPECT_EQ(m_line->GetScrollPosition(), QPoint(0, 0));
    EXPECT_EQ(m_line->GetCaretPosition(), QPoint(2, 2));
    EXPECT_EQ(m_hex->GetScrollPosition(), QPoint(0, 0));
    EXPECT_EQ(m_hex->GetRowCount(), 0u);
}

TEST_F(ViewsTest, KeysScrollOncePerPressAndTheScrollBoxLandsWhereItIsDragged)
{
    // Keys on an empty store move nothing and break nothing.
    for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_End, Qt::Key_Down, Qt::Key_Right})
        for (CTermBaseView* view : {static_cast<CTermBaseView*>(m_line.get()),
                                    static_cast<CTermBaseView*>(m_hex.get())}) {
            QTest::keyClick(view, key);
            EXPECT_EQ(view->GetScrollPosition().y(), 0);
        }

    Receive(Lines(10000, std::string(200, 'z')));
    // Painting the wide lines widens the scrollable area.
    FlushPaints();
    const int lineHeight = m_line->GetLineHeight();
    const int page = m_line->GetClientSize().height() / 2;
    const int bottom = m_line->verticalScrollBar()->maximum();
    ASSERT_GT(bottom, 65535);
    const struct {
        Qt::Key m_key;
        QPoint m_position;
    } steps[] = {
        {Qt::Key_Home, {0, 0}},
        {Qt::Key_Down, {0, lineHeight}},
        {Qt::Key_PageDown, {0, lineHeight + page}},
        {Qt::Key_PageUp, {0, lineHeight}},
        {Qt::Key_Up, {0, 0}},
        {Qt::Key_Right, {10 * m_line->GetCharWidth(), 0}},
        {Qt::Key_Left, {0, 0}},
        {Qt::Key_End, {0, bottom}},
    };
    m_line->ScrollToPosition(QPoint(0, 0));
    for (const auto& step : steps) {
        SCOPED_TRACE(step.m_key);
        QTest::keyClick(m_line.get(), step.m_key);
        EXPECT_EQ(m_line->GetScrollPosition(), step.m_position);
    }

    QScrollBar* bar = m_line->verticalScrollBar();
    bar->setSliderDown(true);
    bar->setSliderPosition(100000);
    bar->setSliderDown(false);
    EXPECT_EQ(m_line->GetScrollPosition().y(), 100000);
    EXPECT_EQ(m_line->CellAt(QPoint(0, 0)).y(), (100000 - 2) / lineHeight);
}

TEST_F(ViewsTest, SynchronisingMovesTheHexViewToTheRowOfTheLine)
{
    // Lines of ten units: line 4 starts at unit 40, in the row with offset 000020.
    Receive(Lines(50, "12345678"));
    const int lineHeight = m_line->GetLineHeight();
    m_line->ScrollToPosition(QPoint(0, 4 * lineHeight));
    ASSERT_TRUE(m_line->OnCmdMsg(ResourceIds::kCmdSyncViewsTop, ECmdMsg::Command, nullptr));
    EXPECT_EQ(m_hex->GetScrollPosition().y(), 2 * lineHeight);
    QString top;
    m_hex->GetLineText(CTermBaseView::kMaskOffsets, 0,
                       m_hex->CellAt(QPoint(0, CTermBaseView::kMargin)).y(), top);
    EXPECT_TRUE(top.startsWith("000020")) << top.toStdString();
    EXPECT_EQ(m_line->GetScrollPosition().y(), 4 * lineHeight);

    // To the bottom: the line below the last visible one becomes the hex view's last row.
    const int line = m_line->GetClientSize().height() / lineHeight + 4;
    ASSERT_TRUE(m_line->OnCmdMsg(ResourceIds::kCmdSyncViewsBottom, ECmdMsg::Command, nullptr));
    const int row = line * 10 / 16;
    EXPECT_EQ(m_hex->GetScrollPosition().y(),
              row * lineHeight + 2 + lineHeight - m_hex->GetClientSize().height());

    // A synchronise update without its hint object changes nothing.
    const QPoint before = m_hex->GetScrollPosition();
    m_hex->OnUpdate(nullptr, kHintSynchronize, nullptr);
    EXPECT_EQ(m_hex->GetScrollPosition(), before);
}

TEST_F(ViewsTest, NewDataRepaintsItsBandAndATrimThatGrewBackRepaintsEverything)
{
    Receive(Lines(3, "abc"));
    CPaintLog log(m_line->viewport());
    FlushPaints();
    log.m_painted = {};
    Receive("more\r\n");
    ASSERT_TRUE(WaitUntil([&] { return !log.m_painted.isEmpty(); }));
    const int lineHeight = m_line->GetLineHeight();
    // From the old last line (3) to the new one (4).
    EXPECT_EQ(log.m_painted.boundingRect().top(), 2 + 3 * lineHeight);
    EXPECT_EQ(log.m_painted.boundingRect().bottom(), 2 + 5 * lineHeight - 1);

    // A store at its line limit trims a third of its lines and grows past the count the view
    // saw before it is updated again: every line moved.
    m_doc.DeleteContents();
    Receive(Lines(99996, "x"));
    const std::uint32_t seen = m_doc.GetUnitCount();
    FlushPaints();
    // A selection over the last lines, which the trim takes away from under it.
    DragCells(*m_line, m_line->CellAt(QPoint(0, 40)), m_line->CellAt(QPoint(30, 200)));
    ASSERT_TRUE(m_line->HasSelection());
    FlushPaints();
    log.m_painted = {};
    m_doc.RecordRxBlock(
        reinterpret_cast<const unsigned char*>(Lines(1500, std::string(98, 'n')).data()),
        1500 * 100);
    ASSERT_GT(m_doc.GetUnitCount(), seen);
    ASSERT_LT(m_doc.GetLineCount(), 99996u);
    Update();
    ASSERT_TRUE(WaitUntil([&] { return !log.m_painted.isEmpty(); }));
    EXPECT_EQ(log.m_painted, QRegion(m_line->viewport()->rect()));
    // It shows the last lines, with the caret after them.
    const int lastLine = static_cast<int>(m_doc.GetLineCount()) - 1;
    EXPECT_EQ(m_line->GetCaretPosition().y(),
              2 + lastLine * lineHeight - m_line->GetScrollPosition().y());
    EXPECT_LT(m_line->GetCaretPosition().y(), m_line->GetClientSize().height());
    EXPECT_FALSE(Grab(*m_line).isNull());
    EXPECT_FALSE(m_line->GetCopyText().isEmpty());
}

TEST_F(ViewsTest, ReadersPostOneUpdateAtATimeAndNeverWait)
{
    CCountingView counter;
    m_doc.AddView(&counter);
    const unsigned char bytes[] = "ab";
    // Two reader threads, as a spy view has, while the user-interface thread does not run.
    std::thread rx([&] {
        for (int i = 0; i < 500; ++i)
            m_line->OnRxData(bytes, 2);
    });
    std::thread tx([&] {
        for (int i = 0; i < 500; ++i)
            m_line->OnTxData(bytes, 2);
    });
    rx.join();
    tx.join();
    QCoreApplication::sendPostedEvents(m_line.get(), CMessageEvent::EventType());
    EXPECT_EQ(counter.m_updates, 1);
    EXPECT_EQ(counter.m_lastUnitCount, 2000u);

    // Data right after an update comes with the next one, a moment later.
    m_line->OnRxData(bytes, 1);
    EXPECT_TRUE(WaitUntil([&] { return counter.m_updates == 2; }));
    EXPECT_EQ(counter.m_lastUnitCount, 2001u);
    // After a quiet spell a single byte shows at once.
    QTest::qWait(2 * CLineView::kMinUpdateIntervalMs);
    m_line->OnRxData(bytes, 1);
    QCoreApplication::sendPostedEvents(m_line.get(), CMessageEvent::EventType());
    EXPECT_EQ(counter.m_updates, 3);
    EXPECT_EQ(counter.m_lastUnitCount, 2002u);
    m_doc.RemoveView(&counter);
}

TEST_F(ViewsTest, TinyViewsAClearUnderASelectionAndOddHintsBreakNothing)
{
    m_line->resize(1, 1);
    m_hex->resize(1, 1);
    Receive(Lines(20, "tiny"));
    EXPECT_FALSE(m_line->grab().isNull());
    EXPECT_FALSE(m_hex->grab().isNull());
    m_line->resize(kLineViewSize);
    DragCells(*m_line, {0, 1}, {3, 3});
    m_doc.DeleteContents();
    Receive("a");
    EXPECT_FALSE(Grab(*m_line).isNull());
    m_line->OnEditCopy();
    m_line->OnUpdate(nullptr, 7, nullptr);
    m_hex->OnUpdate(nullptr, 7, nullptr);
    CCmdUI paste(ResourceIds::kCmdEditPaste);
    ASSERT_TRUE(m_line->OnCmdMsg(ResourceIds::kCmdEditPaste, ECmdMsg::UpdateUI, &paste));
    EXPECT_FALSE(paste.IsEnabled());
}

} // namespace

// The hex view as the window shows it: the backing store's pixels, not a fresh rendering.
QImage ShownViewport(CTermBaseView& view)
{
    const QRect area(view.viewport()->mapTo(view.window(), QPoint(0, 0)), view.viewport()->size());
    return view.screen()
        ->grabWindow(view.window()->winId(), area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

TEST_F(ViewsTest, AHexViewThatJumpsPastItsHeightPaintsItsRowsAndShowsWhatAFullPaintShows)
{
    const std::string block(16 * 40, 'h');
    Receive(block);
    FlushPaints();
    CPaintLog log(m_hex->viewport());
    const int rowsRight = 2 * CTermBaseView::kMargin + CHexView::kRowWidth * m_hex->GetCharWidth();
    ASSERT_LT(rowsRight, m_hex->viewport()->width());
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "with a selection past the rows' end" : "without a selection");
        if (selected)
            DragCells(*m_hex, m_hex->CellAt(QPoint(20, 20)),
                      m_hex->CellAt(QPoint(rowsRight + 20, 60)));
        FlushPaints();
        log.m_painted = {};
        Transmit(block);
        FlushPaints();
        ASSERT_FALSE(log.m_painted.isEmpty());
        // The background right of the rows stays as it is, unless a selection may reach there.
        EXPECT_EQ(log.m_painted.boundingRect().right() + 1,
                  selected ? m_hex->viewport()->width() : rowsRight);
        EXPECT_EQ(ShownViewport(*m_hex), Grab(*m_hex));
    }
}
