// Status-bar panes on QLabels.
#include "platform/framework/CStatusBar.h"

#include "platform/framework/CCmdUI.h"
#include "platform/framework/ResourceTexts.h"
#include "resources/ResourceIds.h"

#include <QLabel>

#include <algorithm>

namespace {

QColor PaneColor(const QWidget& pane, std::uint32_t colorRef)
{
    switch (colorRef) {
    case CCmdUI::kDefaultTextColor:
        return pane.palette().color(QPalette::Active, QPalette::WindowText);
    case CCmdUI::kButtonTextColor:
        return pane.palette().color(QPalette::Active, QPalette::ButtonText);
    case CCmdUI::kGrayTextColor:
        return pane.palette().color(QPalette::Disabled, QPalette::WindowText);
    default: return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
    }
}

// At least the width of the text, measured without laying it out: the sum of the characters'
// own advances, which kerning only narrows.
int TextWidthBound(const QWidget& pane, const QString& text)
{
    const QFontMetrics metrics = pane.fontMetrics();
    int width = 0;
    for (const QChar character : text)
        width += metrics.horizontalAdvance(character);
    return width;
}

} // namespace

CStatusBar::CStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar"));
    // Pane 0 falls back to the idle prompt whenever a prompt is taken away.
    const QString ready = ResourceText(ResourceIds::kIdleMessage);
    connect(this, &QStatusBar::messageChanged, this, [this, ready](const QString& message) {
        if (message.isEmpty())
            showMessage(ready);
    });
    showMessage(ready);
}

void CStatusBar::SetIndicators(std::span<const unsigned> ids)
{
    for (QLabel* pane : m_panes)
        delete pane;
    m_paneIds.assign(ids.begin(), ids.end());
    m_panes.clear();
    m_colors.assign(ids.size(), CCmdUI::kDefaultTextColor);
    m_minimumWidths.assign(ids.size(), 0);
    m_held.assign(ids.size(), false);
    for (const unsigned id : ids) {
        if (id == 0) {
            m_panes.push_back(nullptr);
            continue;
        }
        auto* pane = new QLabel(this);
        pane->setObjectName(QStringLiteral("Pane%1").arg(id));
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(ResourceText(id)) + 4);
        m_minimumWidths[m_panes.size()] = pane->minimumWidth();
        pane->setAlignment(Qt::AlignCenter);
        addPermanentWidget(pane);
        m_panes.push_back(pane);
    }
}

int CStatusBar::CommandToIndex(unsigned id) const
{
    for (std::size_t index = 0; index < m_paneIds.size(); ++index)
        if (m_paneIds[index] == id)
            return static_cast<int>(index);
    return -1;
}

QLabel* CStatusBar::Pane(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[static_cast<std::size_t>(index)] : nullptr;
}

QString CStatusBar::GetPaneText(int index) const
{
    if (index == 0)
        return currentMessage();
    const QLabel* pane = Pane(index);
    return pane ? pane->text() : QString();
}

void CStatusBar::SetPaneText(int index, const QString& text)
{
    QLabel* pane = Pane(index);
    if (!pane || pane->text() == text)
        return;
    // A new text asks for a new layout of the bar, which measures the text of every pane: a
    // count that changes many times a second would pay for that each time. A pane whose new
    // text fits in its present width is held at its size, which Qt lays out no more; one that
    // needs more room is let go and grows.
    const auto slot = static_cast<std::size_t>(index);
    const int needed = TextWidthBound(*pane, text) + 2 * pane->margin();
    const bool fits = pane->isVisible() && needed <= pane->width();
    if (fits && !m_held[slot]) {
        pane->setFixedSize(pane->size());
        m_held[slot] = true;
    } else if (!fits) {
        // At least as wide as the measure above, so that the text fits once the pane grew.
        pane->setMinimumSize(std::max(m_minimumWidths[slot], needed), 0);
        pane->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_held[slot] = false;
    }
    pane->setText(text);
}

std::uint32_t CStatusBar::GetPaneTextColor(int index) const
{
    return Pane(index) ? m_colors[static_cast<std::size_t>(index)] : CCmdUI::kDefaultTextColor;
}

void CStatusBar::SetPaneTextColor(int index, std::uint32_t colorRef)
{
    QLabel* pane = Pane(index);
    if (!pane || m_colors[static_cast<std::size_t>(index)] == colorRef)
        return;
    m_colors[static_cast<std::size_t>(index)] = colorRef;
    QPalette palette = pane->palette();
    palette.setColor(QPalette::WindowText, PaneColor(*this, colorRef));
    pane->setPalette(palette);
}
