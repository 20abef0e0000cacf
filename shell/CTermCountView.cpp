// Drawing the store's counts, recording typed characters, clearing the store.
#include "shell/CTermCountView.h"

#include "platform/framework/CCmdUI.h"
#include "resources/ResourceIds.h"
#include "terminal/CHintTermView.h"
#include "terminal/CTermDoc.h"

#include <QKeyEvent>
#include <QPainter>

// Shows the byte and line counts of the attached terminal document, asking the document at each
// paint instead of keeping a copy. Typed characters go into the document as transmitted, and Clear
// Window empties it and tells its views. Without a document the counts read 0, Clear Window is
// disabled and keys go to the base class.
CTermCountView::CTermCountView(QWidget* parent) : CView(parent)
{
    MapCommand(ResourceIds::kCmdClearWindow, [this] { OnClearWindow(); });
    MapUpdate(ResourceIds::kCmdClearWindow, [this](CCmdUI& ui) {
        ui.Enable(GetDocument() && GetDocument()->GetUnitCount() > 0);
    });
}

CTermDoc* CTermCountView::GetDocument() const
{
    return static_cast<CTermDoc*>(CView::GetDocument());
}

QString CTermCountView::GetText() const
{
    const CTermDoc* document = GetDocument();
    return QStringLiteral("Bytes: %1  Lines: %2")
        .arg(document ? document->GetUnitCount() : 0)
        .arg(document ? document->GetLineCount() : 0);
}

void CTermCountView::OnClearWindow()
{
    if (CTermDoc* document = GetDocument()) {
        document->DeleteContents();
        // The views are told after the contents are gone, so that they read the emptied store;
        // nullptr leaves no view out, this one included.
        document->UpdateAllViews(nullptr, kHintDataChanged);
    }
}

void CTermCountView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.drawText(viewport()->rect(), Qt::AlignCenter, GetText());
}

void CTermCountView::keyPressEvent(QKeyEvent* event)
{
    CTermDoc* document = GetDocument();
    const QString text = event->text();
    // Keys without text, such as the arrows, are left to the base class.
    if (!document || text.isEmpty()) {
        CView::keyPressEvent(event);
        return;
    }
    // One byte per character; a character beyond ISO 8859-1 cannot be sent and is ignored.
    for (const QChar c : text)
        if (c.unicode() <= 0xFF)
            document->RecordTxChar(static_cast<unsigned char>(c.unicode()));
}
