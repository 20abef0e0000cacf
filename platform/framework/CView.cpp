// The view base: its place between document and frame.
#include "platform/framework/CView.h"

#include "platform/framework/CDocument.h"
#include "platform/framework/CMDIChildWnd.h"
#include "platform/framework/CDialog.h"
#include "platform/framework/CMessageBox.h"
#include "platform/framework/CMessageEvent.h"
#include "platform/framework/CPrintInfo.h"
#include "platform/framework/ResourceTexts.h"
#include "platform/framework/CWinApp.h"
#include "resources/ResourceIds.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>

namespace {

// What a report calls the printer: the file it writes, or its name.
std::string PrinterName(const QPrinter& printer)
{
    // A printer set to write a file is named by that file; with neither name set, a resource text
    // stands in.
    const QString name =
        printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    if (name.isEmpty())
        return FormatResourceString(ResourceIds::kDefaultPrinterName, {});
    return name.toLatin1().toStdString();
}

} // namespace

CView::CView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Strong focus takes both Tab and clicks, and gaining focus is what makes this the frame's
    // active view.
    setFocusPolicy(Qt::StrongFocus);
}

CView::~CView()
{
    // The document must drop its pointer to this view before the view is gone.
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

CMDIChildWnd* CView::GetParentFrame() const
{
    // Walks up all the parents, since other widgets may stand between the view and its frame; the
    // nearest frame wins.
    for (QObject* parent = this->parent(); parent; parent = parent->parent())
        if (auto* frame = qobject_cast<CMDIChildWnd*>(parent))
            return frame;
    return nullptr;
}

void CView::OnInitialUpdate()
{
    // The first update has no sender and no hint, so an override of OnUpdate must accept null for
    // both.
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, std::intptr_t, CObject*)
{
    viewport()->update();
}

bool CView::event(QEvent* event)
{
    // An event that DeliverMessageEvent handles does not reach the scroll area.
    return DeliverMessageEvent(event, *this) || QAbstractScrollArea::event(event);
}

void CView::focusInEvent(QFocusEvent* event)
{
    if (CMDIChildWnd* frame = GetParentFrame())
        frame->SetActiveView(this);
    QAbstractScrollArea::focusInEvent(event);
}

bool CView::OnPreparePrinting(CPrintInfo& info)
{
    return DoPreparePrinting(info);
}

void CView::OnBeginPrinting(QPainter&, CPrintInfo&) {}

void CView::OnPrint(QPainter&, CPrintInfo&) {}

void CView::OnEndPrinting(QPainter&, CPrintInfo&) {}

bool CView::DoPreparePrinting(CPrintInfo& info)
{
    // Direct printing and previews ask nothing, so the printer keeps the settings it came with.
    if (info.m_bDirect || info.m_bPreview)
        return true;
    QPrintDialog dialog(&info.m_printer, window());
    return CDialog::RunModal(dialog) == QDialog::Accepted;
}

bool CView::RunPrintJob(QPrinter& printer, CPrintInfo& info)
{
    // What the print queue shows for the job.
    if (m_pDocument)
        printer.setDocName(QString::fromLatin1(m_pDocument->GetTitle()));
    QPainter painter;
    // When this fails, neither OnBeginPrinting nor OnEndPrinting runs, which keeps the two paired.
    if (!painter.begin(&printer)) {
        CMessageBox::ShowId(ResourceIds::kFailedToStartPrinting, {PrinterName(printer)},
                            CMessageBox::kIconError);
        return false;
    }
    // Measured for each job, because a preview can draw again with another page setup.
    info.m_rectDraw = QRect(0, 0, printer.width(), printer.height());
    OnBeginPrinting(painter, info);
    // The pages chosen in the print dialog, within those the view has; all when none were.
    unsigned first = info.GetMinPage();
    // Read only after OnBeginPrinting, where the view sets its last page; read earlier, it would
    // still be 1 on a first run.
    unsigned last = info.GetMaxPage();
    // A fromPage of 0 means no range was chosen. For a view of 5 pages, a choice of 3 to 9 prints
    // 3 to 5.
    if (!info.m_bPreview && printer.fromPage() > 0) {
        first = std::max(first, static_cast<unsigned>(printer.fromPage()));
        last = std::min(last, static_cast<unsigned>(std::max(printer.toPage(), 1)));
    }
    bool printed = true;
    for (unsigned page = first; page <= last && printed; ++page) {
        // begin() has already opened the first page, so three pages need only two calls of
        // newPage().
        if (page != first && !printer.newPage()) {
            printed = false;
            break;
        }
        info.m_nCurPage = page;
        OnPrint(painter, info);
    }
    // Runs after a failed page too, and before the painter ends, so the view can release what it
    // set up for the job.
    OnEndPrinting(painter, info);
    // end() stands first so that it is called even when a page has failed; the other order would
    // skip it.
    printed = painter.end() && printed;
    if (!printed)
        CMessageBox::ShowId(ResourceIds::kPrintingFailed, {PrinterName(printer)},
                            CMessageBox::kIconError);
    return printed;
}

bool CView::OnFilePrint(QPrinter& printer, bool direct)
{
    CPrintInfo info(printer);
    info.m_bDirect = direct;
    if (!OnPreparePrinting(info))
        return false;
    return RunPrintJob(printer, info);
}

bool CView::OnFilePrintPreview(QPrinter& printer)
{
    CPrintInfo info(printer);
    // Makes DoPreparePrinting skip the print dialog and RunPrintJob ignore any page range left in
    // the printer.
    info.m_bPreview = true;
    if (!OnPreparePrinting(info))
        return false;
    QPrintPreviewDialog dialog(&printer, window());
    // Stays false once any drawing has failed, though later redraws still run. The handler refers
    // to this local and to info, which works because the modal dialog ends before they do.
    bool drawn = true;
    // The preview draws the pages again whenever its page setup changes.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
            [&](QPrinter* previewPrinter) { drawn = RunPrintJob(*previewPrinter, info) && drawn; });
    CDialog::RunModal(dialog);
    return drawn;
}

void CView::MapPrintCommands(bool direct)
{
    // The printer is looked up when a command runs, not when it is mapped; without an application
    // object the command does nothing.
    const auto printer = []() -> QPrinter* {
        CWinApp* app = CWinApp::Instance();
        return app ? &app->GetPrinter() : nullptr;
    };
    MapCommand(ResourceIds::kCmdFilePrint, [this, printer] {
        if (QPrinter* shared = printer())
            OnFilePrint(*shared);
    });
    MapCommand(ResourceIds::kCmdFilePrintPreview, [this, printer] {
        if (QPrinter* shared = printer())
            OnFilePrintPreview(*shared);
    });
    if (direct)
        MapCommand(ResourceIds::kCmdFilePrintDirect, [this, printer] {
            if (QPrinter* shared = printer())
                OnFilePrint(*shared, true);
        });
}
