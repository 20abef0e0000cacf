// Status-bar panes on QLabels.
#include "platform/framework/CStatusBar.h"

#include "platform/framework/CCmdUI.h"
#include "platform/framework/ResourceTexts.h"
#include "resources/ResourceIds.h"

#include <QLabel>

#include <algorithm>

namespace {

// The prompt pane keeps room for this many characters before the other panes shrink.
constexpr int kPromptMinChars = 16;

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

// A pane as wide as its string-table text, or as its text when that is longer; on a narrow
// bar it gives way down to the narrower of the two rather than hide the prompts.
class CStatusPane : public QLabel {
public:
    CStatusPane(QWidget* parent, int tableWidth) : QLabel(parent), m_tableWidth(tableWidth) {}

    // Never narrower than the measure SetPaneText holds the pane by, so that a grown pane
    // holds its next texts of the same length.
    QSize sizeHint() const override
    {
        const QSize text = QLabel::sizeHint();
        const int bound = TextWidthBound(*this, this->text()) + 2 * margin();
        return {std::max({text.width(), bound, m_tableWidth}), text.height()};
    }
    QSize minimumSizeHint() const override
    {
        const QSize text = QLabel::sizeHint();
        return {std::min(text.width(), m_tableWidth), text.height()};
    }

private:
    int m_tableWidth;
};

// Lets a held pane follow its texts again.
void Release(QWidget& pane)
{
    pane.setMinimumSize(0, 0);
    pane.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

} // namespace

CStatusBar::CStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar"));
    // The prompts show in a pane of their own that keeps a part of the bar, however long the
    // other panes' texts grow; the bar's own message area would give way to them.
    m_pPrompt = new QLabel(this);
    m_pPrompt->setObjectName(QStringLiteral("PromptPane"));
    m_pPrompt->setMinimumWidth(m_pPrompt->fontMetrics().averageCharWidth() * kPromptMinChars);
    m_pPrompt->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Pane 0 falls back to the idle prompt whenever a prompt is taken away.
    const QString ready = ResourceText(ResourceIds::kIdleMessage);
    connect(this, &QStatusBar::messageChanged, this, [this, ready](const QString& message) {
        if (message.isEmpty())
            showMessage(ready);
        else
            m_pPrompt->setText(message);
    });
    showMessage(ready);
}

void CStatusBar::SetIndicators(std::span<const unsigned> ids)
{
    for (QLabel* pane : m_panes)
        delete pane;
    removeWidget(m_pPrompt);
    m_paneIds.assign(ids.begin(), ids.end());
    m_panes.clear();
    m_colors.assign(ids.size(), CCmdUI::kDefaultTextColor);
    m_held.assign(ids.size(), false);
    for (const unsigned id : ids) {
        if (id == 0) {
            addPermanentWidget(m_pPrompt, 1);
            m_pPrompt->show();
            m_panes.push_back(nullptr);
            continue;
        }
        auto* pane = new CStatusPane(this, fontMetrics().horizontalAdvance(ResourceText(id)) + 4);
        pane->setObjectName(QStringLiteral("Pane%1").arg(id));
        // A text cut short keeps its start, where a port's name stands.
        pane->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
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
    } else if (!fits && m_held[slot]) {
        Release(*pane);
        m_held[slot] = false;
    }
    pane->setText(text);
}

void CStatusBar::resizeEvent(QResizeEvent* event)
{
    // A new width shares the bar out again; the texts hold the panes once more as they change.
    for (std::size_t slot = 0; slot < m_panes.size(); ++slot)
        if (m_held[slot]) {
            Release(*m_panes[slot]);
            m_held[slot] = false;
        }
    QStatusBar::resizeEvent(event);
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
