#pragma once
// The status bar: pane 0 shows prompts ("Ready" when idle), the other panes show texts that
// the update handlers of their ids set, each in a colour of its own.

#include <QStatusBar>

#include <cstdint>
#include <span>
#include <vector>

class QLabel;

class CStatusBar : public QStatusBar {
    Q_OBJECT

public:
    explicit CStatusBar(QWidget* parent = nullptr);

    // Pane ids in order; 0 is the stretching prompt pane. Each other pane is as wide as the
    // string-table text with its id.
    void SetIndicators(std::span<const unsigned> ids);

    int GetCount() const { return static_cast<int>(m_paneIds.size()); }
    unsigned GetItemId(int index) const { return m_paneIds[static_cast<std::size_t>(index)]; }
    // The index of the pane with this id, or -1.
    int CommandToIndex(unsigned id) const;

    QString GetPaneText(int index) const;
    void SetPaneText(int index, const QString& text);
    std::uint32_t GetPaneTextColor(int index) const;
    // A 0x00BBGGRR colour or one of CCmdUI's palette colours.
    void SetPaneTextColor(int index, std::uint32_t colorRef);

private:
    QLabel* Pane(int index) const;

    std::vector<unsigned> m_paneIds;
    std::vector<QLabel*> m_panes; // null for the prompt pane
    std::vector<std::uint32_t> m_colors;
    // Each pane's own minimum width, and whether it is held at its size (SetPaneText).
    std::vector<int> m_minimumWidths;
    std::vector<bool> m_held;
};
