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

// A pane as wide as its string-table text, or as its text when that is longer; on a narrow
// bar it gives way down to the narrower of the two rather than hide the prompts.
class CStatusPane : public QLabel {
public:
    CStatusPane(QWidget* parent, int tableWidth) : QLabel(parent), m_tableWidth(tableWidth) {}

    QSize sizeHint() const override
    {
        const QSize text = QLabel::sizeHint();
        return {std::max(text.width(), m_tableWidth), text.height()};
    }
    QSize minimumSizeHint() const override
    {
        const QSize text = QLabel::sizeHint();
        return {std::min(text.width(), m_tableWidth), text.height()};
    }

private:
    int m_tableWidth;
};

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
    for (const unsigned id : ids) {
        if (id == 0) {
            addPermanentWidget(m_pPrompt, 1);
            m_pPrompt->show();
            m_panes.push_back(nullptr);
            continue;
        }
        auto* pane = new CStatusPane(this, fontMetrics().horizontalAdvance(ResourceText(id)) + 4);
        pane->setObjectName(QStringLiteral("Pane%1").arg(id));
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
    if (QLabel* pane = Pane(index); pane && pane->text() != text)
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
