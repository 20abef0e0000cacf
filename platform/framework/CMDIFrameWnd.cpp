// The main frame: resources into widgets, command routing and the idle-time update.
#include "platform/framework/CMDIFrameWnd.h"

#include "platform/framework/CDocument.h"
#include "platform/framework/CMDIChildWnd.h"
#include "platform/framework/CMessageEvent.h"
#include "platform/framework/CMultiDocTemplate.h"
#include "platform/framework/CRecentFileList.h"
#include "platform/framework/CStatusBar.h"
#include "platform/framework/CView.h"
#include "platform/framework/CommandIcons.h"
#include "platform/framework/CWinApp.h"
#include "platform/framework/PathNames.h"
#include "platform/framework/ResourceTexts.h"
#include "resources/FrameResources.h"
#include "resources/ResourceIds.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace {

// The update handler's text, or the text the action was made with.
void ApplyText(QAction& action, const CCmdUI& state, const QString& defaultText)
{
    // The default has to be written back: an action keeps the text an earlier refresh gave it, so
    // a handler that stops giving one would otherwise leave its old text showing.
    if (const auto& text = state.GetText())
        action.setText(QString::fromLatin1(*text));
    else
        action.setText(defaultText);
}

} // namespace

// Wires the frame to the event loop and maps the window and status-bar commands that the frame
// handles itself. The QApplication must already exist, since its event dispatcher and qApp are
// used here.
CMDIFrameWnd::CMDIFrameWnd(QWidget* parent) : QMainWindow(parent), m_pMdiArea(new QMdiArea(this))
{
    setCentralWidget(m_pMdiArea);
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this] { ShowMenuOfActiveChild(); });
    m_idleRefreshTimer.setSingleShot(true);
    // The flag is set after the refresh, so that the aboutToBlock signal that follows this timeout
    // skips a second refresh over the same state.
    connect(&m_idleRefreshTimer, &QTimer::timeout, this, [this] {
        RefreshAtIdle();
        m_bTimerRefreshed = true;
    });
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &CMDIFrameWnd::OnAboutToBlock);
    // Installed on the application, the filter sees a key press before the focused widget does;
    // eventFilter narrows this down to the widgets of this window.
    qApp->installEventFilter(this);

    MapCommand(ResourceIds::kCmdWindowNew, [this] { OnWindowNew(); });
    MapUpdate(ResourceIds::kCmdWindowNew,
              [this](CCmdUI& ui) { ui.Enable(GetActiveDocument() != nullptr); });
    MapCommand(ResourceIds::kCmdWindowCascade, [this] { m_pMdiArea->cascadeSubWindows(); });
    MapCommandRange(ResourceIds::kCmdWindowTileHorz, ResourceIds::kCmdWindowTileVert,
                    [this](unsigned) { m_pMdiArea->tileSubWindows(); });
    // One handler answers for the ids from cascade through vertical tile, so they are disabled
    // together while the area holds no sub-window.
    MapUpdateRange(ResourceIds::kCmdWindowCascade, ResourceIds::kCmdWindowTileVert,
                   [this](CCmdUI& ui) { ui.Enable(!m_pMdiArea->subWindowList().isEmpty()); });
    MapCommand(ResourceIds::kCmdViewStatusBar, [this] {
        if (m_pStatusBar)
            m_pStatusBar->setVisible(!m_pStatusBar->isVisible());
    });
    MapUpdate(ResourceIds::kCmdViewStatusBar, [this](CCmdUI& ui) {
        ui.Enable(m_pStatusBar != nullptr);
        // isHidden reports an explicit hide. isVisible is also false while the frame itself is not
        // on screen, which would clear the check mark then.
        ui.SetCheck(m_pStatusBar && !m_pStatusBar->isHidden() ? 1 : 0);
    });
}

CMDIFrameWnd::~CMDIFrameWnd()
{
    // Clears the application's pointer only when it points here, so a different main window set
    // meanwhile stays registered.
    if (CWinApp* app = CWinApp::Instance(); app && app->GetMainWnd() == this)
        app->SetMainWnd(nullptr);
}

// Stores the id first, because ShowMenuOfActiveChild falls back to it. A missing or empty menu
// gives false, but by then the title, the id and the accelerator table have already been taken
// over.
bool CMDIFrameWnd::LoadFrame(unsigned resourceId)
{
    m_frameResourceId = resourceId;
    // Only the part before the first newline is used: "A\nB" gives "A", and a string without a
    // newline is used whole.
    setWindowTitle(ResourceText(resourceId).section(QLatin1Char('\n'), 0, 0));
    // Called for its side effect: the table is parsed and cached now instead of at the first key
    // press.
    AccelTableFor(resourceId);
    if (MenusFor(resourceId).empty())
        return false;
    ShowMenuOfActiveChild();
    return true;
}

QToolBar* CMDIFrameWnd::CreateToolBar(unsigned barId, unsigned titleId,
                                      std::span<const unsigned> buttons)
{
    auto* bar = new QToolBar(ResourceText(titleId), this);
    // QMainWindow identifies tool bars by object name when it saves and restores their layout, so
    // bar ids must differ; id 7 gives "ToolBar7".
    bar->setObjectName(QStringLiteral("ToolBar%1").arg(barId));
    // The size the icons are drawn for; the larger picture serves screens of double density.
    bar->setIconSize(QSize(16, 16));
    for (const unsigned id : buttons) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        const QString tip = CommandToolTip(id);
        bar->addAction(NewCommandAction(id, tip.isEmpty() ? CommandPrompt(id) : tip));
    }
    addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

CStatusBar* CMDIFrameWnd::CreateStatusBar(std::span<const unsigned> paneIds)
{
    // The member always follows the newest bar. setStatusBar disposes of the one it replaces, so a
    // pointer kept from an earlier call must not be used again.
    m_pStatusBar = new CStatusBar(this);
    m_pStatusBar->SetIndicators(paneIds);
    setStatusBar(m_pStatusBar);
    return m_pStatusBar;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const
{
    // The current sub-window stays current while the application is inactive.
    return qobject_cast<CMDIChildWnd*>(m_pMdiArea->currentSubWindow());
}

CView* CMDIFrameWnd::GetActiveView() const
{
    const CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveView() : nullptr;
}

CDocument* CMDIFrameWnd::GetActiveDocument() const
{
    const CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveDocument() : nullptr;
}

// Builds a fresh list for each use, because the active child and its view can change between
// calls. The order is the precedence: with no child the list is just the frame and the
// application. The pointers are bare and hold only until a handler destroys one of the targets.
CMDIFrameWnd::CRoute CMDIFrameWnd::CommandRoute() const
{
    CRoute route;
    if (CMDIChildWnd* child = MDIGetActive()) {
        if (CView* view = child->GetActiveView()) {
            route.push_back(view);
            if (CDocument* document = view->GetDocument())
                route.push_back(document);
        }
        route.push_back(child);
    }
    // The query methods are const, but the route holds mutable targets because the same list also
    // serves to carry out commands.
    route.push_back(const_cast<CMDIFrameWnd*>(this));
    if (CWinApp* app = CWinApp::Instance())
        route.push_back(app);
    return route;
}

// Stops at the first target that answers true, so later targets never see a message an earlier one
// took. The callers here pass a ui only with UpdateUI.
bool CMDIFrameWnd::Route(const CRoute& route, unsigned id, ECmdMsg kind, CCmdUI* ui)
{
    for (CCmdTarget* target : route)
        if (target->OnCmdMsg(id, kind, ui))
            return true;
    return false;
}

// Asks in up to two passes. An update handler that sets only a check or a text leaves the enabled
// state undecided, so the second pass looks for a command handler: found means enabled, not found
// means disabled. A handler that called Enable has the last word and the second pass is skipped.
CCmdUI CMDIFrameWnd::QueryState(const CRoute& route, unsigned id)
{
    CCmdUI state(id);
    const bool updated = Route(route, id, ECmdMsg::UpdateUI, &state);
    // Without a word from an update handler, a command is enabled when someone handles it.
    if (!updated || !state.IsEnableChanged())
        state.Enable(Route(route, id, ECmdMsg::HasHandler, nullptr));
    return state;
}

CCmdUI CMDIFrameWnd::QueryCommandState(unsigned id) const
{
    return QueryState(CommandRoute(), id);
}

bool CMDIFrameWnd::IsCommandHandled(unsigned id) const
{
    return Route(CommandRoute(), id, ECmdMsg::HasHandler, nullptr);
}

bool CMDIFrameWnd::ExecuteCommand(unsigned id)
{
    // One route serves both the query and the command, so the targets that enabled the command are
    // the ones it is offered to.
    const CRoute route = CommandRoute();
    // Accelerators and posted command messages arrive here without going through a greyed action,
    // so the state is checked again at this point.
    if (!QueryState(route, id).IsEnabled())
        return false;
    return Route(route, id, ECmdMsg::Command, nullptr); // the route may be gone afterwards
}

void CMDIFrameWnd::OnAboutToBlock()
{
    // The timer's own refresh already saw what the loop did before it.
    if (std::exchange(m_bTimerRefreshed, false))
        return;
    // With the last refresh 30 ms ago the timer is started for the remaining 70 ms; at 100 ms or
    // more, or before the first refresh, the update runs at once. A timer already running is left
    // alone, so a steady stream of events cannot keep pushing the refresh back.
    if (!m_sinceIdleRefresh.isValid() || m_sinceIdleRefresh.elapsed() >= kIdleRefreshIntervalMs)
        RefreshAtIdle();
    else if (!m_idleRefreshTimer.isActive())
        m_idleRefreshTimer.start(
            static_cast<int>(kIdleRefreshIntervalMs - m_sinceIdleRefresh.elapsed()));
}

void CMDIFrameWnd::RefreshAtIdle()
{
    // A timer still pending would repeat this refresh, so it is cancelled. The clock restarts
    // before the update, which makes the interval count from the start of one refresh to the next.
    m_idleRefreshTimer.stop();
    m_sinceIdleRefresh.start();
    UpdateCommandStates();
}

void CMDIFrameWnd::UpdateCommandStates()
{
    // Must come before the loop: switching menus can create actions and add entries to
    // m_actionsById, and the new ones then get their state in this same pass.
    ShowMenuOfActiveChild();
    const CRoute route = CommandRoute();
    for (const auto& [id, actions] : m_actionsById) {
        // Queried once per id, so the menu item and the buttons of one command show the same
        // answer.
        const CCmdUI state = QueryState(route, id);
        for (QAction* action : actions) {
            action->setEnabled(state.IsEnabled());
            // Without a check from the handler the action keeps its present check state.
            // setChecked emits toggled but not triggered, so showing a state does not execute the
            // command.
            if (const auto& check = state.GetCheck()) {
                action->setCheckable(true);
                action->setChecked(*check != 0);
            }
            if (const auto text = m_defaultTexts.find(action);
                text != m_defaultTexts.end() && !text->second.m_bMenuItem)
                ApplyText(*action, state, text->second.m_text);
        }
    }
    UpdatePanes(route);
}

// Handles the menu's direct items only. Separators, submenu titles and recent files are not in
// m_defaultTexts and are passed over; a submenu updates its own items when it opens.
void CMDIFrameWnd::UpdateMenuTexts(QMenu& menu)
{
    const CRoute route = CommandRoute();
    for (QAction* action : menu.actions())
        if (const auto text = m_defaultTexts.find(action);
            text != m_defaultTexts.end() && text->second.m_bMenuItem)
            ApplyText(*action, QueryState(route, action->data().toUInt()), text->second.m_text);
}

QAction* CMDIFrameWnd::CommandAction(unsigned id, const QString& text)
{
    return NewCommandAction(id, text);
}

void CMDIFrameWnd::UpdatePanes(const CRoute& route)
{
    if (!m_pStatusBar)
        return;
    for (int index = 0; index < m_pStatusBar->GetCount(); ++index) {
        const unsigned id = m_pStatusBar->GetItemId(index);
        // Id 0 marks a pane without a command; its text is left as it stands.
        if (id == 0)
            continue;
        CCmdUI state(id);
        // A pane nobody speaks for stays empty.
        if (!Route(route, id, ECmdMsg::UpdateUI, &state))
            state.Enable(false);
        // A disabled pane is blanked, while an enabled one whose handler gave no text keeps what
        // it shows. The colour below is set in either case.
        if (!state.IsEnabled())
            m_pStatusBar->SetPaneText(index, QString());
        else if (const auto& text = state.GetText())
            m_pStatusBar->SetPaneText(index, QString::fromLatin1(*text));
        m_pStatusBar->SetPaneTextColor(index, state.GetTextColor());
    }
}

// For a command, wParam is the id and the result is 1 when it was carried out, 0 when it was
// disabled or unhandled. The two idle messages refresh at once, without regard to the idle
// interval. Other messages go on to the message map of the base class.
bool CMDIFrameWnd::OnWindowMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                                   std::intptr_t& result)
{
    switch (message) {
    case kWmCommand: result = ExecuteCommand(static_cast<unsigned>(wParam)) ? 1 : 0; return true;
    case kWmIdleUpdateCmdUI:
    case kWmKickIdle:
        UpdateCommandStates();
        result = 0;
        return true;
    default: return CCmdTarget::OnWindowMessage(message, wParam, lParam, result);
    }
}

// Registers the action in two maps by bare pointer, and nothing here takes it out again. It
// therefore has the frame as parent and must not be deleted before the frame. The id is stored as
// data too, since UpdateMenuTexts starts from the action and needs its command.
QAction* CMDIFrameWnd::NewCommandAction(unsigned id, const QString& text)
{
    auto* action = new QAction(text, this);
    action->setData(id);
    m_defaultTexts[action] = {text, false};
    action->setIcon(CommandIcon(id));
    SetCommandTips(*action, id);
    connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    m_actionsById[id].push_back(action);
    return action;
}

// Builds the menus of an id on first use and then reuses them. An id without a menu resource
// caches an empty list, which callers read as "no menu". The returned reference stays valid when
// other ids are added, because std::map does not move its elements.
const std::vector<QMenu*>& CMDIFrameWnd::MenusFor(unsigned menuId)
{
    if (const auto found = m_menus.find(menuId); found != m_menus.end())
        return found->second;
    std::vector<QMenu*>& menus = m_menus[menuId];
    for (const CMenuItemResource& popup : FindMenuResource(menuId)) {
        auto* menu = new QMenu(QString::fromLatin1(popup.m_text), this);
        FillMenu(*menu, popup.m_popup);
        menus.push_back(menu);
    }
    return menus;
}

void CMDIFrameWnd::FillMenu(QMenu& menu, std::span<const CMenuItemResource> items)
{
    for (const CMenuItemResource& item : items) {
        const QString text = QString::fromLatin1(item.m_text);
        // Popups are tested first, so an item with children becomes a submenu whatever its id;
        // only a childless item with id 0 is a separator.
        if (!item.m_popup.empty()) {
            FillMenu(*menu.addMenu(text), item.m_popup);
        } else if (item.m_id == 0) {
            menu.addSeparator();
        } else if (item.m_id == ResourceIds::kCmdFileMruFirst) {
            // The placeholder is made without NewCommandAction, so the refreshes do not know it
            // and it stays disabled.
            QAction* placeholder = menu.addAction(text);
            placeholder->setEnabled(false);
            SetCommandTips(*placeholder, item.m_id);
            connect(&menu, &QMenu::aboutToShow, this,
                    [this, &menu, placeholder] { RefreshRecentFiles(menu, placeholder); });
        } else {
            QAction* action = NewCommandAction(item.m_id, text);
            // NewCommandAction registers the action as a button; the flag makes its text wait
            // until the menu opens.
            m_defaultTexts[action].m_bMenuItem = true;
            menu.addAction(action);
        }
    }
    // Opening a menu does not wait for the idle interval, so its items are current when they
    // appear. UpdateCommandStates leaves menu texts alone, hence the second call.
    connect(&menu, &QMenu::aboutToShow, this, [this, &menu] {
        UpdateCommandStates();
        UpdateMenuTexts(menu);
    });
}

// Rebuilds the entries each time the menu opens. The old ones can be deleted outright, because
// they are in neither action map, and a deleted QAction removes itself from its menu.
void CMDIFrameWnd::RefreshRecentFiles(QMenu& menu, QAction* placeholder)
{
    std::vector<QAction*>& entries = m_recentFileActions[placeholder];
    for (QAction* entry : entries)
        delete entry;
    entries.clear();
    const CRecentFileList* list =
        CWinApp::Instance() ? CWinApp::Instance()->GetRecentFileList() : nullptr;
    const std::size_t count = list ? list->GetCount() : 0;
    // Hidden rather than removed, since it also marks the place where the entries are inserted.
    placeholder->setVisible(count == 0);
    for (std::size_t index = 0; index < count; ++index) {
        // Ids run on from the first one, so the third file gets kCmdFileMruFirst + 2 and its
        // position can be recovered from the id.
        const unsigned id = ResourceIds::kCmdFileMruFirst + static_cast<unsigned>(index);
        auto* entry = new QAction(PathToQt(list->GetMenuText(index)), &menu); // "&1 " + path
        SetCommandTips(*entry, ResourceIds::kCmdFileMruFirst);
        connect(entry, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
        menu.insertAction(placeholder, entry);
        entries.push_back(entry);
    }
}

// Cached per id like the menus, with unknown ids giving an empty table. Entries keep the resource
// order, so the first of two equal key sequences wins.
const CMDIFrameWnd::CAccelTable& CMDIFrameWnd::AccelTableFor(unsigned tableId)
{
    if (const auto found = m_accelTables.find(tableId); found != m_accelTables.end())
        return found->second;
    CAccelTable& table = m_accelTables[tableId];
    for (const CAccelResource& entry : FindAcceleratorResource(tableId))
        table.emplace_back(QKeySequence::fromString(QString::fromLatin1(entry.m_keys)), entry.m_id);
    return table;
}

void CMDIFrameWnd::ShowMenuOfActiveChild()
{
    unsigned menuId = m_frameResourceId;
    if (const CMDIChildWnd* child = MDIGetActive(); child && child->GetDocTemplate()) {
        const unsigned templateId = child->GetDocTemplate()->GetResourceId();
        // A template without a menu of its own leaves the frame's menu in place.
        if (!MenusFor(templateId).empty())
            menuId = templateId;
    }
    // This runs on each refresh, so an unchanged id must not rebuild the bar. Before LoadFrame
    // both ids are 0 and nothing is done.
    if (menuId == m_currentMenuId)
        return;
    m_currentMenuId = menuId;
    // The bar only shows the menus; they stay owned by the frame for the next switch.
    menuBar()->clear();
    for (QMenu* menu : MenusFor(menuId))
        menuBar()->addMenu(menu);
}

bool CMDIFrameWnd::TranslateAccelerator(const QKeyEvent& key)
{
    // A modifier pressed alone, or a key Qt cannot name, cannot complete an accelerator.
    if (key.key() == 0 || key.key() == Qt::Key_unknown || key.key() == Qt::Key_Shift ||
        key.key() == Qt::Key_Control || key.key() == Qt::Key_Alt || key.key() == Qt::Key_Meta)
        return false;
    // The keypad flag is dropped because the table's sequences do not carry it; a digit on the
    // keypad then matches the same entry as one in the main row.
    const QKeySequence pressed(
        QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(key.key())));
    std::vector<unsigned> tables;
    if (const CMDIChildWnd* child = MDIGetActive(); child && child->GetDocTemplate())
        tables.push_back(child->GetDocTemplate()->GetResourceId());
    // The child's table is searched first, so its template can give a key another meaning than the
    // frame does.
    tables.push_back(m_frameResourceId);
    for (const unsigned tableId : tables)
        for (const auto& [sequence, id] : AccelTableFor(tableId))
            if (sequence == pressed) {
                // Carried out from the event loop: the command may close the window whose
                // widget is receiving this key.
                QMetaObject::invokeMethod(
                    this, [this, command = id] { ExecuteCommand(command); }, Qt::QueuedConnection);
                // A match consumes the key even if the queued ExecuteCommand later finds the
                // command disabled; the focused widget does not receive it.
                return true;
            }
    return false;
}

bool CMDIFrameWnd::event(QEvent* event)
{
    // Posted window messages are taken out first; DeliverMessageEvent returns false for other
    // events, which then get Qt's normal handling.
    return DeliverMessageEvent(event, *this) || QMainWindow::event(event);
}

bool CMDIFrameWnd::eventFilter(QObject* watched, QEvent* event)
{
    // The widget test also makes the cast valid, since the filter sees other objects too. Keys in
    // a dialog or another top-level window have a different window() and pass untouched.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        // The walk goes from the receiving widget up to the frame, so setting the property on a
        // container covers everything inside it.
        for (const QWidget* widget = static_cast<QWidget*>(watched); widget && widget != this;
             widget = widget->parentWidget())
            if (widget->property(kOwnKeysProperty).toBool())
                return false;
        return TranslateAccelerator(*static_cast<QKeyEvent*>(event));
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMDIFrameWnd::closeEvent(QCloseEvent* event)
{
    CWinApp* app = CWinApp::Instance();
    // Asked before anything is closed, so a refusal leaves the frame and its documents open.
    if (app && !app->SaveAllModified()) {
        event->ignore();
        return;
    }
    if (app)
        app->CloseAllDocuments();
    QMainWindow::closeEvent(event);
}

void CMDIFrameWnd::OnWindowNew()
{
    CDocument* document = GetActiveDocument();
    // The update handler checks only for an active document, so the template is tested here before
    // it is used.
    if (!document || !document->GetDocTemplate())
        return;
    // The new child frame shows the same document; no second document is created.
    if (CMDIChildWnd* frame = document->GetDocTemplate()->CreateNewFrame(document))
        frame->InitialUpdateFrame(document, true);
}
