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
    // string-table text with its id, or as its own text when that is longer, while there is
    // room; the prompt pane keeps a part of a narrow bar.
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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* Pane(int index) const;

    QLabel* m_pPrompt; // pane 0, owned by the bar
    std::vector<unsigned> m_paneIds;
    std::vector<QLabel*> m_panes; // null for the prompt pane
    std::vector<std::uint32_t> m_colors;
    // Whether each pane is held at its size (SetPaneText).
    std::vector<bool> m_held;
};
