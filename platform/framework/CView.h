#pragma once
// A view of a document: a scroll area (scroll bars off until a view turns them on) that
// shows its document and takes commands and posted window messages.

#include "platform/framework/CCmdTarget.h"

#include <QAbstractScrollArea>

#include <cstdint>

class CDocument;
class CMDIChildWnd;
class CObject;
class QPainter;
class QPrinter;
struct CPrintInfo;

class CView : public QAbstractScrollArea, public CCmdTarget {
    Q_OBJECT

public:
    explicit CView(QWidget* parent = nullptr);
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    // The child frame the view lives in, or null.
    CMDIChildWnd* GetParentFrame() const;

    // Called once after the frame and all its views exist; the default calls OnUpdate.
    virtual void OnInitialUpdate();
    // The document changed; hint and hint object say what. The default repaints.
    virtual void OnUpdate(CView* sender, std::intptr_t hint, CObject* hintObject);

    // Printing. Prepare runs before the printer starts (the default asks with the print
    // dialog); begin sets the last page, print draws the current page, end frees what begin
    // made. The base prints nothing.
    virtual bool OnPreparePrinting(CPrintInfo& info);
    virtual void OnBeginPrinting(QPainter& painter, CPrintInfo& info);
    virtual void OnPrint(QPainter& painter, CPrintInfo& info);
    virtual void OnEndPrinting(QPainter& painter, CPrintInfo& info);
    // The print dialog, unless the job prints directly or is a preview; false on Cancel.
    bool DoPreparePrinting(CPrintInfo& info);

    // The print commands on a printer: with the print dialog or directly, and the preview.
    // A printer that cannot start or fails on the way is reported, and the job is not
    // reported as printed.
    bool OnFilePrint(QPrinter& printer, bool direct = false);
    bool OnFilePrintPreview(QPrinter& printer);

protected:
    // Binds print and preview, and print-without-dialog when direct is set, to the
    // application's printer.
    void MapPrintCommands(bool direct);

    // Qt event handlers
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // Begin, every page of the job, end; false when the printer failed.
    bool RunPrintJob(QPrinter& printer, CPrintInfo& info);

    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};
