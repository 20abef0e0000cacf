// The find bar's controls and keys.
#include "views/CFindBar.h"

#include "platform/framework/CMDIFrameWnd.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

QString Tip(unsigned id)
{
    return QString::fromLatin1(LoadResourceString(id));
}

} // namespace

CFindBar::CFindBar(QWidget* parent)
    : QWidget(parent), m_pText(new QLineEdit(this)), m_pHex(new QCheckBox(tr("He&x"), this)),
      m_pMatchCase(new QCheckBox(tr("Match &case"), this)),
      m_pRegex(new QCheckBox(tr("Re&gular expression"), this)), m_pMessage(new QLabel(this))
{
    // Keeps the frame's accelerators off while the bar has the focus, so that F3 and Esc reach
    // eventFilter.
    setProperty(CMDIFrameWnd::kOwnKeysProperty, true);
    // A child widget paints no background of its own by default, so the parent's contents would
    // show between the controls.
    setAutoFillBackground(true);
    auto* previous = new QToolButton(this);
    previous->setText(tr("&Previous"));
    auto* next = new QToolButton(this);
    next->setText(tr("&Next"));
    auto* close = new QToolButton(this);
    close->setText(tr("Close"));

    m_pText->setToolTip(Tip(ResourceIds::kFindText));
    m_pHex->setToolTip(Tip(ResourceIds::kFindHex));
    m_pMatchCase->setToolTip(Tip(ResourceIds::kFindMatchCase));
    m_pRegex->setToolTip(Tip(ResourceIds::kFindRegex));
    next->setToolTip(Tip(ResourceIds::kFindNext));
    previous->setToolTip(Tip(ResourceIds::kFindPrevious));
    close->setToolTip(Tip(ResourceIds::kFindClose));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    // The only stretch in the row: the text field takes all the spare width.
    layout->addWidget(m_pText, 1);
    layout->addWidget(m_pHex);
    layout->addWidget(m_pMatchCase);
    layout->addWidget(m_pRegex);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(m_pMessage);
    layout->addWidget(close);

    // Two objects share one filter: the text field for its keys, the parent for its resizes.
    m_pText->installEventFilter(this);
    if (parent)
        parent->installEventFilter(this);
    connect(next, &QToolButton::clicked, this, [this] { Find(true); });
    connect(previous, &QToolButton::clicked, this, [this] { Find(false); });
    // The bar does not hide itself; closing is left to the handler, and without one the button
    // does nothing.
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    // Hex bytes have no case and no pattern.
    connect(m_pHex, &QCheckBox::toggled, this, [this](bool hex) {
        m_pMatchCase->setEnabled(!hex);
        m_pRegex->setEnabled(!hex);
    });
    // An old outcome does not fit a changed text. textEdited comes from the user's typing only, so
    // a setText from code leaves the message standing.
    connect(m_pText, &QLineEdit::textEdited, this, [this] { SetMessage(QString()); });
}

CTermSearch::CQuery CFindBar::GetQuery() const
{
    CTermSearch::CQuery query;
    query.m_text = m_pText->text();
    query.m_bHex = m_pHex->isChecked();
    query.m_bMatchCase = m_pMatchCase->isChecked();
    query.m_bRegex = m_pRegex->isChecked();
    return query;
}

// Also works on a bar already shown: the focus returns to the field, and typing replaces the
// selected old text.
void CFindBar::Open()
{
    show();
    m_pText->setFocus(Qt::ShortcutFocusReason);
    m_pText->selectAll();
}

void CFindBar::SetMessage(const QString& message)
{
    m_pMessage->setText(message);
}

QString CFindBar::GetMessage() const
{
    return m_pMessage->text();
}

// Buttons and keys both end here. The bar does no searching; the handler is expected to read
// GetQuery and report through SetMessage.
void CFindBar::Find(bool forward)
{
    if (m_onFind)
        m_onFind(forward);
}

// Keys are handled only while the text field has the focus; on a check box or button they take
// Qt's usual way.
bool CFindBar::eventFilter(QObject* watched, QEvent* event)
{
    // No return here: the resize is only observed and goes on to the base class, so the parent
    // still handles it.
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_onParentResize)
        m_onParentResize();
    if (watched != m_pText || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool shift = (key->modifiers() & Qt::ShiftModifier) != 0;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // With Shift held, shift is true and Find(false) looks for the previous match. Returning true
    // keeps the key from the line edit.
    case Qt::Key_F3: Find(!shift); return true;
    case Qt::Key_Escape:
        if (m_onClose)
            m_onClose();
        // Esc is consumed even without a close handler.
        return true;
    // Everything else goes on to the field, or nothing could be typed.
    default: return QWidget::eventFilter(watched, event);
    }
}
