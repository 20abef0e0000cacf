#pragma once
// The child frame of a terminal: the terminal view above the hex view of the same document.
// All child frames share one stored placement ("Settings"/"TermWindowPos"), so the last one
// closed places the next one; the heights of the two views are kept in the frame's section.

#include "platform/framework/CMDIChildWnd.h"

#include <QRect>

#include <string_view>

class QSplitter;

class CTermWnd : public CMDIChildWnd {
    Q_OBJECT

public:
    static constexpr int kDefaultTextViewHeight = 300;
    static constexpr int kDefaultHexViewHeight = 100;

    // The section of the views' heights: "TermView", or the spy window's own.
    explicit CTermWnd(std::string_view settingsSection = "TermView");
    ~CTermWnd() override;

    // The upper view comes from the template, the hex view is made here; both join the
    // document, and the upper view is the active one.
    bool OnCreateClient(CCreateContext& context) override;

    std::string_view SettingsSection() const { return m_settingsSection; }

protected:
    // Qt event handlers
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void RememberNormalGeometry();

    std::string_view m_settingsSection;
    QSplitter* m_pSplitter = nullptr;
    // Where the frame is when neither maximised nor minimised; Qt keeps no such rectangle
    // for a child window.
    QRect m_normalGeometry;
    bool m_bPlaced = false;
};
