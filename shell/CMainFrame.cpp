// The main window, built from the frame resources.
#include "shell/CMainFrame.h"

#include "platform/framework/CCmdUI.h"
#include "platform/framework/CMessageEvent.h"
#include "platform/framework/CStatusBar.h"
#include "platform/framework/ResourceTexts.h"
#include "platform/settings/SettingsPaths.h"
#include "resources/FrameResources.h"
#include "resources/ResourceIds.h"
#include "shell/WindowPlacement.h"
#include "strings/gui/CStringBar.h"
#include "util/CInterProcCommPortBorrow.h"

#include <QApplication>
#include <QByteArray>
#include <QCloseEvent>
#include <QDataStream>
#include <QGuiApplication>
#include <QIODevice>
#include <QScreen>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>

namespace {

using namespace ResourceIds;

// Builds the main window and carries its placement, bars and look from one run to the next. Create
// loads the frame, applies the stored placement, makes the bars and only then restores their
// layout; closeEvent writes the same settings back through StoreSettings. Menus that list the open
// children are hooked as they appear and refilled whenever they open. Requests from programs that
// want to borrow a port are passed down to the descendants of the window.
constexpr std::string_view kSettingsSection = "Settings";
constexpr std::string_view kWindowPosEntry = "WindowPos";
constexpr std::string_view kStringBarEntry = "StringBar";
constexpr std::string_view kLookEntry = "Look";
constexpr std::string_view kBarStateEntry = "BarState";

// The popup of every menu that lists the open children, and the mark of the items it adds.
constexpr QLatin1StringView kWindowPopupText("&Window");
constexpr const char* kWindowListItem = "kob3WindowListItem";
// Set on a menu once its signal is connected, because HookWindowMenus runs at every change of the
// active child and would otherwise connect it again.
constexpr const char* kWindowListHooked = "kob3WindowListHooked";

// Raised when the layout of the bars changes, so that an older layout is left alone.
constexpr int kBarStateVersion = 1;
constexpr quint32 kBarStateMagic = 0x4B6F6233; // "Kob3"

// The prompt pane, then the panes that the active terminal fills (the last: its traffic).
constexpr unsigned kStatusPanes[] = {
    kSeparator, kPaneStringGroup, kPanePort,        kPaneBaudRate, kPaneLineFormat,
    kPaneCts,   kPaneDsr,         kPaneFlowControl, kPaneTraffic,
};

// A bar's own id and the id of its button list are separate: the tools bar takes its buttons from
// kMainFrameResource.
struct CToolBarLayout {
    unsigned m_barId;
    unsigned m_titleId;
    unsigned m_resourceId;
};

constexpr CToolBarLayout kToolBars[] = {
    {kBaudRatesBar, kBaudRatesBarTitle, kBaudRatesBarResource},
    {kPortsBar, kPortsBarTitle, kPortsBarResource},
    {kToolsBar, kToolsBarTitle, kMainFrameResource},
};

// A rectangle off every screen (a screen that is gone) moves onto the primary one, shrunk to
// fit; on Wayland the compositor places windows, so only the size is taken over.
QRect OntoAScreen(QRect rect)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return rect;
    const QRect available = primary->availableGeometry();
    const bool placedByCompositor = QGuiApplication::platformName().startsWith(u"wayland");
    bool visible = false;
    // Any overlap with a screen's available area counts as visible, even a narrow strip.
    for (const QScreen* screen : QGuiApplication::screens())
        visible = visible || screen->availableGeometry().intersects(rect);
    if (visible && !placedByCompositor)
        return rect;
    // Width and height are limited separately: 3000 x 800 on an available area of 1920 x 1040
    // becomes 1920 x 800.
    rect.setSize(rect.size().boundedTo(available.size()));
    rect.moveTopLeft(available.topLeft());
    return rect;
}

QString StyleOfLook(int look)
{
    return look == CMainFrame::kLookXp ? QStringLiteral("Windows") : QStringLiteral("Fusion");
}

} // namespace

CMainFrame::CMainFrame(QWidget* parent) : CMDIFrameWnd(parent)
{
    setObjectName(QStringLiteral("MainFrame"));
    resize(900, 600);
    setDockOptions(dockOptions() | QMainWindow::AllowNestedDocks);

    MapCommand(kCmdViewStringBar, [this] {
        // The command flips the stored wish; the bar's visibility and the check mark both go by
        // IsStringBarShown.
        m_stringBarWanted = !m_stringBarWanted;
        ShowStringBar();
    });
    MapUpdate(kCmdViewStringBar, [this](CCmdUI& ui) { ui.SetCheck(IsStringBarShown()); });
    MapCommand(kCmdLookXp, [this] { SetLook(kLookXp); });
    MapUpdate(kCmdLookXp, [this](CCmdUI& ui) { ui.SetCheck(m_look == kLookXp); });
    MapCommand(kCmdLook2003, [this] { SetLook(kLook2003); });
    MapUpdate(kCmdLook2003, [this](CCmdUI& ui) { ui.SetCheck(m_look == kLook2003); });
    // The orientation is the direction in which the children follow one another, so horizontal
    // tiles are stacked vertically.
    MapCommand(kCmdWindowTileHorz, [this] { Tile(Qt::Vertical); });
    MapCommand(kCmdWindowTileVert, [this] { Tile(Qt::Horizontal); });
    MapCommand(kCmdWindowArrange, [this] { ArrangeIcons(); });
    MapUpdate(kCmdWindowArrange,
              [this](CCmdUI& ui) { ui.Enable(!MdiArea()->subWindowList().isEmpty()); });
}

// Returns false when the frame resource does not load or a tool bar has no buttons; the steps done
// up to then are not undone.
bool CMainFrame::Create()
{
    if (!LoadFrame(kMainFrameResource))
        return false;
    CSettingsStore& settings = UserSettings();
    if (auto placement = ParsePlacement(settings.GetString(kSettingsSection, kWindowPosEntry))) {
        placement->m_normal = OntoAScreen(placement->m_normal);
        ApplyPlacement(*this, *placement);
    }
    CreateStatusBar(kStatusPanes);
    m_stringBarWanted = settings.GetInt(kSettingsSection, kStringBarEntry, 1) != 0;
    for (const CToolBarLayout& bar : kToolBars) {
        const auto buttons = FindToolBarResource(bar.m_resourceId);
        if (buttons.empty())
            return false;
        CreateToolBar(bar.m_barId, bar.m_titleId, buttons);
    }
    m_pStringBar = new CStringBar(*this);
    addDockWidget(Qt::TopDockWidgetArea, m_pStringBar);
    // Must follow the creation of the bars, since restoreState can only arrange tool bars and
    // docks that already exist.
    RestoreBarState(settings.GetString(kSettingsSection, kBarStateEntry));
    // The restored layout also sets whether the dock is visible, so the wish from the settings is
    // applied after it.
    ShowStringBar();
    // The menus of a kind of child are made when the first such child becomes active.
    HookWindowMenus();
    connect(MdiArea(), &QMdiArea::subWindowActivated, this, [this] { HookWindowMenus(); });
    const int look = settings.GetInt(kSettingsSection, kLookEntry, kLook2003);
    // Any stored number other than kLookXp falls back to kLook2003.
    SetLook(look == kLookXp ? kLookXp : kLook2003);
    ListenForBorrowers();
    return true;
}

void CMainFrame::SetSpyMode(bool spyMode)
{
    m_spyMode = spyMode;
    ShowStringBar();
}

void CMainFrame::ShowStringBar()
{
    if (m_pStringBar)
        m_pStringBar->setVisible(IsStringBarShown());
}

void CMainFrame::SetLook(int look)
{
    m_look = look;
    // Polishing every widget anew hands the focus on to the next one, and with it a child's
    // active view: it goes back where it was.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    // An unknown style name gives null, and the current style then stays. The application takes
    // ownership of the new one.
    if (QStyle* style = QStyleFactory::create(StyleOfLook(look)))
        QApplication::setStyle(style);
    if (focused)
        focused->setFocus(Qt::OtherFocusReason);
}

std::string CMainFrame::SaveBarState() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The status bar has its own flag because saveState covers just tool bars and docks. isHidden
    // tells whether the bar itself was hidden, while isVisible would also be false whenever the
    // window is not showing.
    stream << kBarStateMagic << qint32(kBarStateVersion)
           << bool(GetStatusBar() && !GetStatusBar()->isHidden()) << saveState(kBarStateVersion);
    return bytes.toBase64().toStdString();
}

bool CMainFrame::RestoreBarState(const std::string& text)
{
    if (text.empty())
        return false;
    // Without this option invalid characters would be skipped and a damaged text decoded into
    // something else.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    QDataStream stream(*decoded);
    quint32 magic = 0;
    qint32 version = 0;
    bool statusBarShown = true;
    QByteArray state;
    // The order and types must match what SaveBarState writes. A text that is too short shows up
    // in the stream's status, checked next.
    stream >> magic >> version >> statusBarShown >> state;
    // restoreState stands last because it changes the window: it runs once the other checks have
    // passed, and the status bar is touched only after it succeeds.
    if (stream.status() != QDataStream::Ok || magic != kBarStateMagic ||
        version != kBarStateVersion || !restoreState(state, kBarStateVersion))
        return false;
    if (GetStatusBar())
        GetStatusBar()->setVisible(statusBarShown);
    return true;
}

void CMainFrame::Tile(Qt::Orientation orientation)
{
    QList<QMdiSubWindow*> children;
    // Hidden and minimized children keep their place and take no share of the area.
    for (QMdiSubWindow* child : MdiArea()->subWindowList())
        if (child->isVisible() && !child->isMinimized())
            children.push_back(child);
    if (children.isEmpty())
        return;
    const QSize area = MdiArea()->viewport()->size();
    const int count = static_cast<int>(children.size());
    for (int index = 0; index < count; ++index) {
        QMdiSubWindow* child = children[index];
        if (child->isMaximized())
            child->showNormal();
        if (orientation == Qt::Vertical) {
            // Computing both edges from the index spreads the rounding without gaps: a height of
            // 100 for three children gives tops 0, 33 and 66 and heights 33, 33 and 34.
            const int top = area.height() * index / count;
            child->setGeometry(0, top, area.width(), area.height() * (index + 1) / count - top);
        } else {
            const int left = area.width() * index / count;
            child->setGeometry(left, 0, area.width() * (index + 1) / count - left, area.height());
        }
    }
}

// Lines the minimized children up in one row along the bottom edge, from the left, each starting
// where the one before ends.
void CMainFrame::ArrangeIcons()
{
    const QSize area = MdiArea()->viewport()->size();
    int left = 0;
    for (QMdiSubWindow* child : MdiArea()->subWindowList()) {
        if (!child->isMinimized())
            continue;
        child->move(left, area.height() - child->height());
        left += child->width();
    }
}

void CMainFrame::HookWindowMenus()
{
    for (QMenu* menu : findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        // The title is compared with its ampersand, so it must match kWindowPopupText exactly.
        if (menu->title() != kWindowPopupText || menu->property(kWindowListHooked).toBool())
            continue;
        menu->setProperty(kWindowListHooked, true);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillWindowList(*menu); });
    }
}

void CMainFrame::FillWindowList(QMenu& menu)
{
    // Only items marked by an earlier fill are removed; the menu's fixed commands stay. actions()
    // returns a list of its own, so the removals do not disturb the loop.
    for (QAction* action : menu.actions())
        if (action->property(kWindowListItem).toBool()) {
            menu.removeAction(action);
            delete action;
        }
    const auto children = MdiArea()->subWindowList();
    if (children.isEmpty())
        return;
    // The separator carries the mark too, or one more would remain after every opening.
    menu.addSeparator()->setProperty(kWindowListItem, true);
    int number = 0;
    for (QMdiSubWindow* child : children) {
        // The third child, titled Log, becomes "&3 Log". The title is inserted last, so a percent
        // sign in it is not taken for a placeholder. From 10 on the shortcut is the first digit
        // again.
        QAction* action =
            menu.addAction(QStringLiteral("&%1 %2").arg(++number).arg(child->windowTitle()));
        action->setProperty(kWindowListItem, true);
        SetCommandTips(*action, kActivateWindowPrompt);
        action->setCheckable(true);
        action->setChecked(child == MdiArea()->activeSubWindow());
        // The action can outlive its child, as it stays until the next fill; the QPointer is null
        // by then and the click does nothing.
        connect(action, &QAction::triggered, this, [this, child = QPointer<QMdiSubWindow>(child)] {
            if (child)
                MdiArea()->setActiveSubWindow(child);
        });
    }
}

void CMainFrame::StoreSettings()
{
    CSettingsStore& settings = UserSettings();
    settings.WriteString(kSettingsSection, kBarStateEntry, SaveBarState());
    // For a maximized window this is the rectangle it returns to, so that size is not lost; the
    // current geometry stands in when there is none.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    settings.WriteString(kSettingsSection, kWindowPosEntry,
                         FormatPlacement(PlacementOf(*this, normal)));
    // The wish is stored rather than the bar's present visibility.
    settings.WriteInt(kSettingsSection, kStringBarEntry, m_stringBarWanted ? 1 : 0);
    settings.WriteInt(kSettingsSection, kLookEntry, m_look);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Saved before the base class handles the closing, while the bars and the window are still as
    // the user left them.
    StoreSettings();
    CMDIFrameWnd::closeEvent(event);
}

// ---- port borrowing by other programs

CMainFrame::~CMainFrame() = default;

void CMainFrame::ListenForBorrowers()
{
    m_pPortBorrow = std::make_unique<CInterProcCommPortBorrow>();
    m_pPortBorrow->Listen([this](unsigned message, const CPortBorrowMessage& borrowMessage) {
        // The parameter is the address of the callback's argument, so a receiver must copy what it
        // needs before the callback returns.
        SendMessageToDescendants(this, message, reinterpret_cast<std::uintptr_t>(&borrowMessage));
    });
}
