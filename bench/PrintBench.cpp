// Cost of drawing one printed page of a full store, as the print preview records it, for the
// first and the last page of both views; and of a whole full store printed to PDF.
#include "platform/framework/CPrintInfo.h"
#include "terminal/CTermDoc.h"
#include "tests/support/CTempDir.h"
#include "tests/support/TestSettings.h"
#include "views/CHexView.h"
#include "views/CLineView.h"

#include <QApplication>
#include <QPainter>
#include <QPicture>
#include <QPrinter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

enum EView { kLineView, kHexView };
// The last page may be short or end in blank lines: the last full one draws as much as the
// first, from the far end of the store.
enum EPage { kFirstPage, kLastPage, kLastFullPage };

void Record(CTermDoc& doc, const std::string& bytes)
{
    doc.RecordRxBlock(reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<int>(bytes.size()));
}

// The line view's store ends at its line limit, with 18 characters and CR LF a line; the hex
// view's at its unit limit, so that it has its most rows.
void FillStore(CTermDoc& doc, EView view)
{
    std::string block;
    if (view == kLineView) {
        // The line after the last CR LF counts as well.
        for (std::uint32_t line = 0; line + 1 < CTermDataBag::MAX_LINES; ++line) {
            char text[32];
            std::snprintf(text, sizeof(text), "line %06u %6s\r\n", line, "data");
            block += text;
        }
        Record(doc, block);
        return;
    }
    std::uint32_t units = 0;
    while (units < CTermDataBag::MAX_UNITS) {
        const std::uint32_t count = std::min<std::uint32_t>(4096, CTermDataBag::MAX_UNITS - units);
        block.assign(count, 'h');
        Record(doc, block);
        units += count;
    }
}

// A document with one view over a full store, and a PDF printer.
struct CPrintedDoc {
    explicit CPrintedDoc(EView kind)
    {
        m_doc.SetAutoDelete(false);
        m_doc.OnNewDocument();
        if (kind == kLineView)
            m_view = std::make_unique<CLineView>();
        else
            m_view = std::make_unique<CHexView>();
        m_doc.AddView(m_view.get());
        m_view->resize(1000, 600);
        m_view->OnInitialUpdate();
        FillStore(m_doc, kind);
        m_doc.UpdateAllViews(nullptr, kHintDataChanged);
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        m_printer.setOutputFileName(QString::fromStdString(m_folder.File("printout.pdf")));
    }
    ~CPrintedDoc() { m_doc.RemoveView(m_view.get()); }

    CTempDir m_folder;
    CTermDoc m_doc;
    std::unique_ptr<CTermBaseView> m_view;
    QPrinter m_printer{QPrinter::HighResolution};
};

void BM_PrintPage(benchmark::State& state)
{
    CPrintedDoc printed(static_cast<EView>(state.range(0)));
    CPrintInfo info(printed.m_printer);
    info.m_bPreview = true;
    info.m_rectDraw = QRect(0, 0, printed.m_printer.width(), printed.m_printer.height());
    QPicture layout;
    QPainter layoutPainter(&layout);
    printed.m_view->OnBeginPrinting(layoutPainter, info);
    const std::uint32_t storeLines = printed.m_view->GetViewLineCount();
    switch (state.range(1)) {
    case kFirstPage: info.m_nCurPage = info.GetMinPage(); break;
    case kLastPage: info.m_nCurPage = info.GetMaxPage(); break;
    default: info.m_nCurPage = storeLines / printed.m_view->GetLinesPerPage(); break;
    }
    // Once untimed, so that the font's caches are warm for every case alike.
    {
        QPicture page;
        QPainter painter(&page);
        printed.m_view->OnPrint(painter, info);
    }
    for (auto _ : state) {
        QPicture page;
        QPainter painter(&page);
        printed.m_view->OnPrint(painter, info);
        painter.end();
        benchmark::DoNotOptimize(page.size());
    }
    printed.m_view->OnEndPrinting(layoutPainter, info);
    state.counters["page"] = info.m_nCurPage;
    state.counters["lines"] = storeLines;
}
BENCHMARK(BM_PrintPage)
    ->ArgNames({"view", "page"})
    ->Args({kLineView, kFirstPage})
    ->Args({kLineView, kLastPage})
    ->Args({kLineView, kLastFullPage})
    ->Args({kHexView, kFirstPage})
    ->Args({kHexView, kLastPage})
    ->Args({kHexView, kLastFullPage})
    ->Unit(benchmark::kMillisecond);

// Every page of a full store into a PDF file, as Print Direct does it.
void BM_PrintFullStoreToPdf(benchmark::State& state)
{
    CPrintedDoc printed(static_cast<EView>(state.range(0)));
    bool ok = true;
    for (auto _ : state)
        ok = printed.m_view->OnFilePrint(printed.m_printer, true) && ok;
    if (!ok)
        state.SkipWithError("the printout failed");
    const std::uint32_t perPage = printed.m_view->GetLinesPerPage();
    state.counters["pages"] = (printed.m_view->GetPrintLines() + perPage - 1) / perPage;
}
BENCHMARK(BM_PrintFullStoreToPdf)
    ->ArgName("view")
    ->Arg(kLineView)
    ->Arg(kHexView)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    // The views keep their settings in the settings file: never the user's own.
    RedirectSettingsForTests();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
