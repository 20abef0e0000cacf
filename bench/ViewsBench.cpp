// Cost of painting a full-screen line view over stores of every size, of bringing a received
// 4096-byte block to the screen in both views of a terminal frame, and of a search that finds
// nothing in a full store.
#include "platform/framework/CMessageEvent.h"
#include "terminal/CTermDoc.h"
#include "views/CHexView.h"
#include "views/CLineView.h"
#include "views/CTermSearch.h"
#include "views/CTimeColumn.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <climits>
#include <QSplitter>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
// 196 characters and CR LF, which show as ^M^J: 200 columns.
constexpr std::size_t kLongLineText = 196;

std::string LongLine(std::size_t number)
{
    std::string line(kLongLineText, ' ');
    for (std::size_t k = 0; k < line.size(); ++k)
        line[k] = static_cast<char>(0x21 + (number + k) % 90);
    return line + "\r\n";
}

void Record(CTermDoc& doc, const std::string& bytes, bool transmitted)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (transmitted)
        doc.RecordTxBlock(data, static_cast<int>(bytes.size()));
    else
        doc.RecordRxBlock(data, static_cast<int>(bytes.size()));
}

enum EStore { kOneLine, kOneScreen, kManyLines, kFullStore };

// Long lines in both directions at the end of the store, whatever comes before them.
void FillStore(CTermDoc& doc, EStore store, int screenLines)
{
    switch (store) {
    case kOneLine: Record(doc, LongLine(0).substr(0, kLongLineText), false); return;
    case kOneScreen:
        for (int i = 0; i < screenLines; ++i)
            Record(doc, LongLine(i), i % 2 != 0);
        return;
    case kManyLines: {
        const int shortLines = static_cast<int>(CTermDataBag::MAX_LINES) - 1 - screenLines;
        std::string shorts;
        for (int i = 0; i < shortLines; ++i)
            shorts += "s\r\n";
        Record(doc, shorts, false);
        for (int i = 0; i < screenLines; ++i)
            Record(doc, LongLine(i), i % 2 != 0);
        return;
    }
    case kFullStore: {
        std::size_t units = 0;
        for (std::size_t i = 0;; ++i) {
            std::string line = LongLine(i);
            const std::size_t room = CTermDataBag::MAX_UNITS - units;
            if (line.size() > room)
                line.resize(room);
            Record(doc, line, i % 2 != 0);
            units += line.size();
            if (units == CTermDataBag::MAX_UNITS)
                return;
        }
    }
    }
}

// A terminal document with views, which leave it before it goes.
struct CViewedDoc {
    CViewedDoc()
    {
        m_doc.SetAutoDelete(false);
        m_doc.OnNewDocument();
    }
    ~CViewedDoc()
    {
        for (CView* view : std::vector<CView*>(m_doc.GetViews()))
            m_doc.RemoveView(view);
    }
    CTermDoc m_doc;
};

void Settle()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A screen-sized line view on a terminal document, shown; Fill gives the store its content
// and brings the view up to date.
struct CScreenLineView {
    CScreenLineView()
    {
        viewed.m_doc.AddView(&view);
        view.resize(kScreenWidth, kScreenHeight);
        view.show();
        view.OnInitialUpdate();
    }
    void Fill(EStore store)
    {
        FillStore(viewed.m_doc, store, kScreenHeight / view.GetLineHeight() + 1);
        viewed.m_doc.UpdateAllViews(nullptr, kHintDataChanged);
        Settle();
    }

    CViewedDoc viewed;
    CLineView view;
};

// A full repaint of a screen-sized line view that follows the end of the store.
void BM_LineViewPaint(benchmark::State& state)
{
    CScreenLineView screen;
    screen.Fill(static_cast<EStore>(state.range(0)));
    for (auto _ : state)
        screen.view.viewport()->repaint();
    state.counters["units"] = screen.viewed.m_doc.GetUnitCount();
    state.counters["lines"] = screen.viewed.m_doc.GetLineCount();
}
BENCHMARK(BM_LineViewPaint)
    ->ArgName("store")
    ->Arg(kOneLine)
    ->Arg(kOneScreen)
    ->Arg(kManyLines)
    ->Arg(kFullStore)
    ->Unit(benchmark::kMillisecond);

// A full paint of a screenful of lines into a picture of the device's pixels, at a device
// pixel ratio of 1 and of 2 (a screen at 200%, four times the pixels), cell images cached.
void BM_LineViewPaintAtRatio(benchmark::State& state)
{
    CScreenLineView screen;
    screen.Fill(kOneScreen);
    CLineView& view = screen.view;
    const auto ratio = static_cast<int>(state.range(0));
    const QSize size = view.viewport()->size();
    QImage picture(size * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    for (auto _ : state) {
        QPainter painter(&picture);
        painter.translate(-view.GetScrollPosition());
        view.OnDraw(painter, QRect(view.GetScrollPosition(), size));
    }
    state.counters["device_pixels"] = static_cast<double>(picture.width()) * picture.height();
}
BENCHMARK(BM_LineViewPaintAtRatio)->ArgName("ratio")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A full repaint of the same view with and without the time column beside its text, both
// brought to the screen in one update of the window, as the event loop does. Goal: the
// column adds under 10%.
void BM_LineViewPaintTimeColumn(benchmark::State& state)
{
    CScreenLineView screen;
    CLineView& view = screen.view;
    std::optional<CTimeColumn> column;
    if (state.range(1) != 0)
        column.emplace(view);
    screen.Fill(static_cast<EStore>(state.range(0)));
    for (auto _ : state) {
        view.viewport()->update();
        if (column)
            column->update();
        QCoreApplication::sendPostedEvents(view.window(), QEvent::UpdateRequest);
    }
    state.counters["units"] = screen.viewed.m_doc.GetUnitCount();
    state.counters["lines"] = screen.viewed.m_doc.GetLineCount();
}
BENCHMARK(BM_LineViewPaintTimeColumn)
    ->ArgNames({"store", "column"})
    ->ArgsProduct({{kOneLine, kOneScreen, kManyLines, kFullStore}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// One received block recorded into a store at its unit limit, then the update the reader's
// message brings and the paint of what it changed, in both views of a terminal frame.
void BM_ViewsReceiveBlock(benchmark::State& state)
{
    CViewedDoc viewed;
    QSplitter frame(Qt::Vertical);
    auto* lineView = new CLineView;
    auto* hexView = new CHexView;
    frame.addWidget(lineView);
    frame.addWidget(hexView);
    viewed.m_doc.AddView(lineView);
    viewed.m_doc.AddView(hexView);
    frame.resize(1000, 404);
    frame.setSizes({300, 100});
    frame.show();
    lineView->OnInitialUpdate();
    hexView->OnInitialUpdate();
    FillStore(viewed.m_doc, kFullStore, 0);
    viewed.m_doc.UpdateAllViews(nullptr, kHintDataChanged);
    Settle();

    // Received text with a CR LF every 64 bytes.
    std::string block(4096, ' ');
    for (std::size_t k = 0; k < block.size(); ++k)
        block[k] = k % 64 == 62 ? '\r' : k % 64 == 63 ? '\n' : static_cast<char>(0x20 + k % 90);
    for (auto _ : state) {
        Record(viewed.m_doc, block, false);
        viewed.m_doc.UpdateAllViews(nullptr, kHintDataChanged);
        Settle();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096);
    for (CView* view : std::vector<CView*>(viewed.m_doc.GetViews()))
        viewed.m_doc.RemoveView(view);
}
BENCHMARK(BM_ViewsReceiveBlock)->Unit(benchmark::kMicrosecond);

// A search through every line of a store without a match, from taking the snapshot of the
// lines to the answer: plain text, a regular expression and hex bytes. Goal: under 100 ms.
void BM_SearchFullStore(benchmark::State& state)
{
    const auto store = static_cast<EStore>(state.range(0));
    CTermSearch::CQuery query;
    switch (state.range(1)) {
    case 0: query.m_text = QStringLiteral("no such text"); break;
    case 1:
        query.m_text = QStringLiteral("ERR(OR)? \\d+");
        query.m_bRegex = true;
        break;
    default:
        query.m_text = QStringLiteral("0D 0D 0A");
        query.m_bHex = true;
        break;
    }
    CScreenLineView screen;
    screen.Fill(store);
    for (auto _ : state) {
        CTermSearch search;
        unsigned errorId = 0;
        QString argument;
        if (!search.SetQuery(query, errorId, argument)) {
            state.SkipWithError("query refused");
            break;
        }
        search.TakeSnapshot(screen.view);
        search.Begin(0, 0, true);
        CTermSearch::EStep step = CTermSearch::EStep::Continue;
        while (step == CTermSearch::EStep::Continue)
            step = search.Step(INT_MAX);
        benchmark::DoNotOptimize(step);
    }
    state.counters["units"] = screen.viewed.m_doc.GetUnitCount();
    state.counters["lines"] = screen.viewed.m_doc.GetLineCount();
}
BENCHMARK(BM_SearchFullStore)
    ->ArgNames({"store", "mode"})
    ->Args({kFullStore, 0})
    ->Args({kFullStore, 1})
    ->Args({kFullStore, 2})
    ->Args({kManyLines, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace
