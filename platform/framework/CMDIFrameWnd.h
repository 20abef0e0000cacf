#pragma once
// The multiple-document main frame: child frames in an MDI area, menus, accelerator tables,
// tool bars and the status bar built from resources, and the command machinery.
//
// Commands go to the active view, its document, its child frame, this frame and the
// application, in that order; the first target with a handler takes it. Update handlers are
// asked the same way whenever the event loop goes idle (and at once on the kick-idle
// message), and their answers are shown on every menu item, tool-bar button and status pane
// of the command. A command whose update handler disables it is never carried out.

#include "platform/framework/CCmdTarget.h"
#include "platform/framework/CCmdUI.h"

#include <QElapsedTimer>
#include <QKeySequence>
#include <QString>
#include <QMainWindow>
#include <QTimer>

#include <map>
#include <unordered_map>
#include <span>
#include <utility>
#include <vector>

class QAction;
class QKeyEvent;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class CDocument;
class CMDIChildWnd;
class CStatusBar;
class CView;
struct CMenuItemResource;

class CMDIFrameWnd : public QMainWindow, public CCmdTarget {
    Q_OBJECT

public:
    // A widget with this property set to true, and its children, take their keys themselves:
    // the accelerators leave them alone (a text field inside a frame, where Del deletes).
    static constexpr const char* kOwnKeysProperty = "kob3OwnKeys";

    explicit CMDIFrameWnd(QWidget* parent = nullptr);
    ~CMDIFrameWnd() override;

    // Title from the first field of the string with the resource id, and the menu and
    // accelerator table of that id as the ones shown without a child frame.
    bool LoadFrame(unsigned resourceId);
    // A tool bar with one button per id (0: a separator); title from the string table. A
    // button shows the command's icon; without one, its tool tip, or its prompt when the
    // string has no tool tip. Menu items show the icon beside their text.
    QToolBar* CreateToolBar(unsigned barId, unsigned titleId, std::span<const unsigned> buttons);
    CStatusBar* CreateStatusBar(std::span<const unsigned> paneIds);
    CStatusBar* GetStatusBar() const { return m_pStatusBar; }

    QMdiArea* MdiArea() const { return m_pMdiArea; }
    CMDIChildWnd* MDIGetActive() const;
    CView* GetActiveView() const;
    CDocument* GetActiveDocument() const;
    // The resource id of the menu shown now.
    unsigned GetCurrentMenuId() const { return m_currentMenuId; }

    // Carries the command out through the route; false when it is disabled or unhandled.
    bool ExecuteCommand(unsigned id);
    // What the update handlers say about the command now.
    CCmdUI QueryCommandState(unsigned id) const;
    // Whether a target on the route has a handler of the command, whatever its update handler
    // says about it now.
    bool IsCommandHandled(unsigned id) const;
    // Command states and panes follow at most this often while events keep coming.
    static constexpr int kIdleRefreshIntervalMs = 100;
    // Refreshes every menu item, button and pane; runs when the event loop goes idle after a
    // quiet spell, else once the interval since the last refresh is over. A text
    // from an update handler goes to the buttons at once and to a menu item when its menu
    // opens; without one, each shows the text it was made with.
    void UpdateCommandStates();
    // An action of the command that follows the update handlers like the tool-bar buttons,
    // for bars built by others; owned by the frame.
    QAction* CommandAction(unsigned id, const QString& text);

    bool OnWindowMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                         std::intptr_t& result) override;

protected:
    // Qt event handlers
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    using CRoute = std::vector<CCmdTarget*>;
    using CAccelTable = std::vector<std::pair<QKeySequence, unsigned>>;

    CRoute CommandRoute() const;
    static bool Route(const CRoute& route, unsigned id, ECmdMsg kind, CCmdUI* ui);
    static CCmdUI QueryState(const CRoute& route, unsigned id);
    void UpdatePanes(const CRoute& route);

    QAction* NewCommandAction(unsigned id, const QString& text);
    // Texts of the update handlers for the items of a menu about to open.
    void UpdateMenuTexts(QMenu& menu);
    const std::vector<QMenu*>& MenusFor(unsigned menuId);
    void FillMenu(QMenu& menu, std::span<const CMenuItemResource> items);
    void RefreshRecentFiles(QMenu& menu, QAction* placeholder);
    const CAccelTable& AccelTableFor(unsigned tableId);
    // The menu of the active child's template, or the frame's own.
    void ShowMenuOfActiveChild();
    bool TranslateAccelerator(const QKeyEvent& key);

    void OnWindowNew();

    QMdiArea* m_pMdiArea;
    CStatusBar* m_pStatusBar = nullptr;
    // The idle refresh: at once when the loop goes idle after a quiet spell, else once the
    // interval since the last one is over, so that a stream of events pays for a few a second.
    void OnAboutToBlock();
    void RefreshAtIdle();
    QElapsedTimer m_sinceIdleRefresh;
    QTimer m_idleRefreshTimer;
    bool m_bTimerRefreshed = false;

    unsigned m_frameResourceId = 0;
    unsigned m_currentMenuId = 0;
    std::map<unsigned, std::vector<QAction*>> m_actionsById;
    // The text each action was made with, shown while no update handler gives one; menu
    // items take their texts only when their menu opens.
    struct CDefaultText {
        QString m_text;
        bool m_bMenuItem = false;
    };
    std::unordered_map<const QAction*, CDefaultText> m_defaultTexts;
    std::map<unsigned, std::vector<QMenu*>> m_menus;
    std::map<unsigned, CAccelTable> m_accelTables;
    std::map<QAction*, std::vector<QAction*>> m_recentFileActions;
};
