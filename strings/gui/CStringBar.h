#pragma once
// The string bar: a strip of two rows of buttons docked in the main frame. Its buttons only
// issue commands (the editing dialog, strings 2 to 24, the next and previous group); the
// active terminal view handles them and its update handlers give the captions and enabled
// states, which the idle-time update brings to the buttons. A right click anywhere on the bar
// asks for the editing dialog.

#include <QDockWidget>

#include <memory>

class CMDIFrameWnd;
class QPushButton;

namespace Ui {
class StringBarDlg;
}

class CStringBar : public QDockWidget {
    Q_OBJECT

public:
    explicit CStringBar(CMDIFrameWnd& frame);
    ~CStringBar() override;

    // The button of the command, or null.
    QPushButton* Button(unsigned commandId) const;

protected:
    // Qt event handlers
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CMDIFrameWnd& m_frame;
    std::unique_ptr<Ui::StringBarDlg> m_ui;
};
