// The terminal frame's two views in a splitter, and the frame's stored placement.
#include "shell/CTermWnd.h"

#include "platform/framework/CCreateContext.h"
#include "platform/settings/SettingsPaths.h"
#include "shell/WindowPlacement.h"
#include "views/CHexView.h"

#include <QSplitter>

namespace {

constexpr std::string_view kSettingsSection = "Settings";
constexpr std::string_view kTermWindowPosEntry = "TermWindowPos";
constexpr std::string_view kTextViewEntry = "TextView";
constexpr std::string_view kHexViewEntry = "HexView";

// A stored height outside this range is damage, not a choice.
constexpr int kMaxViewHeight = 100000;

int StoredHeight(std::string_view section, std::string_view entry, int defaultHeight)
{
    const int height = UserSettings().GetInt(section, entry, defaultHeight);
    return height >= 0 && height <= kMaxViewHeight ? height : defaultHeight;
}

} // namespace

CTermWnd::~CTermWnd()
{
    // A frame that was never shown (its file did not open) has nothing to keep.
    if (!m_bPlaced)
        return;
    CSettingsStore& settings = UserSettings();
    if (m_normalGeometry.isValid())
        settings.WriteString(kSettingsSection, kTermWindowPosEntry,
                             FormatPlacement(PlacementOf(*this, m_normalGeometry)));
    // The views' own heights: a closed frame's splitter counts its hidden views as 0.
    if (m_pSplitter && m_pSplitter->count() == 2) {
        settings.WriteInt(SettingsSection(), kTextViewEntry, m_pSplitter->widget(0)->height());
        settings.WriteInt(SettingsSection(), kHexViewEntry, m_pSplitter->widget(1)->height());
    }
}

CTermWnd::CTermWnd(std::string_view settingsSection) : m_settingsSection(settingsSection) {}

bool CTermWnd::OnCreateClient(CCreateContext& context)
{
    auto* splitter = new QSplitter(Qt::Vertical);
    CView* upper = CreateView(context, splitter);
    CCreateContext hexContext = context;
    hexContext.m_newView = [] { return new CHexView; };
    CView* lower = upper ? CreateView(hexContext, splitter) : nullptr;
    if (!lower) {
        delete splitter;
        return false;
    }
    splitter->setSizes({StoredHeight(SettingsSection(), kTextViewEntry, kDefaultTextViewHeight),
                        StoredHeight(SettingsSection(), kHexViewEntry, kDefaultHexViewHeight)});
    setWidget(splitter);
    m_pSplitter = splitter;
    return true;
}

// The stored placement applies when the frame is first shown, inside the main frame's MDI
// area; without one the frame is maximised.
void CTermWnd::showEvent(QShowEvent* event)
{
    if (!m_bPlaced) {
        m_bPlaced = true;
        const auto placement =
            ParsePlacement(UserSettings().GetString(kSettingsSection, kTermWindowPosEntry));
        if (placement) {
            ApplyPlacement(*this, *placement);
            m_normalGeometry = placement->m_normal;
        } else {
            m_normalGeometry = geometry();
            setWindowState(Qt::WindowMaximized);
        }
    }
    CMDIChildWnd::showEvent(event);
}

void CTermWnd::RememberNormalGeometry()
{
    if (m_bPlaced && !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        m_normalGeometry = geometry();
}

void CTermWnd::resizeEvent(QResizeEvent* event)
{
    CMDIChildWnd::resizeEvent(event);
    RememberNormalGeometry();
}

void CTermWnd::moveEvent(QMoveEvent* event)
{
    CMDIChildWnd::moveEvent(event);
    RememberNormalGeometry();
}
