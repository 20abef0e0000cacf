#pragma once
// The find bar of a terminal: what to find, as text or hex bytes, with match case and regular
// expression, buttons for the next and previous match and a line that tells the outcome.
// Enter and F3 find the next match, Shift+Enter and Shift+F3 the previous one, Esc closes; the
// bar takes its keys itself, so the terminal's accelerators do not act while it has the focus.

#include "views/CTermSearch.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

class CFindBar : public QWidget {
    Q_OBJECT

public:
    // forward: true for the next match.
    using CFindHandler = std::function<void(bool forward)>;

    explicit CFindBar(QWidget* parent = nullptr);

    void SetFindHandler(CFindHandler handler) { m_onFind = std::move(handler); }
    void SetCloseHandler(std::function<void()> handler) { m_onClose = std::move(handler); }
    // Told when the parent's size changed, so that the parent places the bar again.
    void SetParentResizeHandler(std::function<void()> handler)
    {
        m_onParentResize = std::move(handler);
    }

    CTermSearch::CQuery GetQuery() const;
    // Shows the bar with the focus in its text field, the text selected.
    void Open();
    // The outcome line: empty, or a reason such as "Not found".
    void SetMessage(const QString& message);
    QString GetMessage() const;

    // The parts, for tests.
    QLineEdit* TextField() const { return m_pText; }
    QCheckBox* HexBox() const { return m_pHex; }
    QCheckBox* MatchCaseBox() const { return m_pMatchCase; }
    QCheckBox* RegexBox() const { return m_pRegex; }

protected:
    // Qt event handlers
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Find(bool forward);

    QLineEdit* m_pText;
    QCheckBox* m_pHex;
    QCheckBox* m_pMatchCase;
    QCheckBox* m_pRegex;
    QLabel* m_pMessage;
    CFindHandler m_onFind;
    std::function<void()> m_onClose;
    std::function<void()> m_onParentResize;
};
