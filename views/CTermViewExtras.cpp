// The terminal's Send Break command and its traffic pane.
#include "views/CTermView.h"

#include "platform/framework/CCmdUI.h"
#include "platform/framework/CMessageBox.h"
#include "platform/settings/SettingsPaths.h"
#include "portdialogs/CPortManGui.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"
#include "terminal/CTermDoc.h"

namespace {

using namespace ResourceIds;

constexpr std::string_view kSection = CLineView::kTermViewSection;
constexpr std::string_view kBreakLengthEntry = "BreakLength";

} // namespace

void CTermView::MapExtras()
{
    MapCommand(kCmdSendBreak, [this] { OnSendBreak(); });
    MapUpdate(kCmdSendBreak,
              [this](CCmdUI& ui) { ui.Enable(!IsOffline() && m_pBreakSender->CanStart()); });
    MapUpdate(kPaneTraffic, [this](CCmdUI& ui) {
        ui.Enable(true);
        ui.SetText(m_traffic.PaneText(dynamic_cast<const CTermDoc*>(GetDocument())));
    });
}

void CTermView::LoadExtrasSettings()
{
    m_pBreakSender->SetLength(
        UserSettings().GetInt(kSection, kBreakLengthEntry, CBreakSender::kDefaultLengthMs));
}

void CTermView::SaveExtrasSettings() const
{
    UserSettings().WriteInt(kSection, kBreakLengthEntry, m_pBreakSender->GetLength());
}

void CTermView::OnSendBreak()
{
    if (IsOffline() || !m_pBreakSender->CanStart())
        return;
    if (m_pBreakSender->Start())
        return;
    const int reason = m_pPortMan->GetErrorMessageId();
    CMessageBox::ShowId(kSendBreakFailed,
                        {std::string(LoadResourceString(static_cast<unsigned>(reason)))},
                        CMessageBox::kIconError);
}
