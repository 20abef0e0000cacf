// Drawing the count and counting typed characters.
#include "shell/CCountView.h"

#include "shell/CCountDoc.h"

#include <QKeyEvent>
#include <QPainter>

// Paints the document's count as centred text and passes the length of typed text to the document,
// whose Record has the views updated.
CCountView::CCountView(QWidget* parent) : CView(parent) {}

CCountDoc* CCountView::GetDocument() const
{
    return static_cast<CCountDoc*>(CView::GetDocument());
}

QString CCountView::GetText() const
{
    const CCountDoc* document = GetDocument();
    return QStringLiteral("%1 characters typed").arg(document ? document->GetCount() : 0);
}

void CCountView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.drawText(viewport()->rect(), Qt::AlignCenter, GetText());
}

void CCountView::keyPressEvent(QKeyEvent* event)
{
    if (CCountDoc* document = GetDocument(); document && !event->text().isEmpty()) {
        // The size is in UTF-16 units, so a character outside the basic plane counts as two. Keys
        // without text go to the base class.
        document->Record(static_cast<std::size_t>(event->text().size()));
        return;
    }
    CView::keyPressEvent(event);
}
