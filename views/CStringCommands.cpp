// The string commands of the terminal view.
#include "views/CStringCommands.h"

#include "platform/framework/CCmdUI.h"
#include "platform/framework/CMessageBox.h"
#include "platform/framework/CMessageEvent.h"
#include "platform/settings/SettingsPaths.h"
#include "resources/ResourceIds.h"
#include "strings/gui/CCommandCenter.h"
#include "strings/gui/CStringsDlg.h"
#include "terminal/CTermDoc.h"
#include "views/CLineView.h"
#include "views/CTermView.h"

namespace {

using namespace ResourceIds;

// The stored value is 1 when the command center was open as the view was destroyed.
// OnInitialUpdate reads a missing entry as 0, so the window stays closed at first use.
constexpr std::string_view kVisibleEntry = "CommandCenterVisible";

// The number of the string a send command sends, 2 to 24.
int StringNumber(unsigned id)
{
    // The ids must stay consecutive: kCmdSendStringFirst gives 2 and kCmdSendStringFirst + 3 gives
    // 5. An id below the first would wrap around in the unsigned subtraction, so pass ids of the
    // mapped range.
    return static_cast<int>(id - kCmdSendStringFirst) + 2;
}

// Captions show every "&" as typed, not as the mark of an Alt key.
std::string DoubledAmpersands(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size() + 4);
    for (const char character : text) {
        shown += character;
        // The text "R&D" becomes "R&&D", which a menu or button shows as "R&D".
        if (character == '&')
            shown += '&';
    }
    return shown;
}

} // namespace

// The handlers capture this object, so it must live as long as the view may still dispatch to
// them. Each handler looks up the document when it runs, so a view without one at this point is no
// problem.
CStringCommands::CStringCommands(CTermView& view) : m_view(view)
{
    view.MapCommand(kCmdInspectStrings, [this] { OnInspectStrings(); });
    view.MapCommand(kCmdTermInspectStrings, [this] { OnInspectStrings(); });
    view.MapUpdate(kCmdInspectStrings, [this](CCmdUI& ui) {
        CTermDoc* document = Document();
        const std::string title =
            document ? document->GetStringStores().GetCurrentTitle() : std::string();
        ui.SetText(title.empty() ? std::string("Change") : DoubledAmpersands(title));
    });
    view.MapCommandRange(kCmdSendStringFirst, kCmdSendStringLast,
                         [this](unsigned id) { OnSendString(id); });
    view.MapUpdateRange(kCmdSendStringFirst, kCmdSendStringLast,
                        [this](CCmdUI& ui) { UpdateSendString(ui); });
    view.MapCommand(kCmdNextGroup, [this] {
        if (CTermDoc* document = Document())
            document->GetStringStores().SelectNext();
    });
    view.MapCommand(kCmdPreviousGroup, [this] {
        if (CTermDoc* document = Document())
            document->GetStringStores().SelectPrevious();
    });
    // Without a group the handler sets no text at all.
    view.MapUpdate(kPaneStringGroup, [this](CCmdUI& ui) {
        if (CTermDoc* document = Document(); document && document->GetStringStores().GetCount() > 0)
            ui.SetText(document->GetStringStores().GetCurrentTitle());
    });

    view.MapCommand(kCmdCommandCenter, [this] { OnToggleCommandCenter(); });
    view.MapUpdate(kCmdCommandCenter, [this](CCmdUI& ui) { ui.SetCheck(m_commandCenter ? 1 : 0); });
    view.MapCommandRange(kCmdCommandFirst, kCmdCommandLast, [this](unsigned id) { OnCommand(id); });
    // OnPostedCommand asks this handler before it lets a button's command through, so the
    // condition here also gates the posted commands.
    view.MapUpdateRange(kCmdCommandFirst, kCmdCommandLast,
                        [this](CCmdUI& ui) { ui.Enable(m_commandCenter && !m_view.IsOffline()); });
    view.MapCommand(kCmdCommandCenterClosed, [this] { OnCommandCenterClosed(); });
    view.MapMessage(kWmCommand, [this](std::uintptr_t id, std::intptr_t) {
        OnPostedCommand(static_cast<unsigned>(id));
        return std::intptr_t{0};
    });
}

// After OnViewDestroyed the pointer is null and nothing is left to do; this handles an object that
// goes away without that call. The owner is detached before the deletion, so that the closing
// window does not report to the view.
CStringCommands::~CStringCommands()
{
    if (CCommandCenter* window = m_commandCenter) {
        window->DetachOwner();
        delete window;
    }
}

CCommandCenter* CStringCommands::GetCommandCenter() const
{
    return m_commandCenter;
}

CTermDoc* CStringCommands::Document() const
{
    // The result is null for a missing document and for one of another type, so callers test it
    // before use.
    return dynamic_cast<CTermDoc*>(m_view.GetDocument());
}

std::string CStringCommands::Caption(std::string label, const std::string& text, int k)
{
    // The label wins over the text, and the number stands in when both are empty. A caption of 20
    // characters stays whole; one of 21 is cut to 17 plus "...", which makes 20 again.
    if (label.empty())
        label = text;
    if (label.size() > static_cast<std::size_t>(kMaxCaption))
        label = label.substr(0, kCutCaption) + "...";
    if (label.empty())
        label = "String " + std::to_string(k);
    return label;
}

void CStringCommands::OnInspectStrings()
{
    CTermDoc* document = Document();
    if (!document)
        return;
    CStringsDlg dialog(document->GetStringStores(), &m_view);
    // The document's groups change on OK alone; any other result drops the dialog's working copy.
    if (dialog.DoModal() == CMessageBox::kIdOk) {
        CStringStores& groups = document->GetStringStores();
        groups.Assign(dialog.GetWorkingCopy());
        groups.SetStringFileName(dialog.GetWorkingCopy().GetStringFileName());
    }
    m_view.setFocus();
}

void CStringCommands::OnSendString(unsigned id)
{
    CTermDoc* document = Document();
    if (!document)
        return;
    // An empty string has nothing to send, so its command opens the editing dialog, where the user
    // can fill it in.
    const std::string text = document->GetStringStores().GetCurrentString(StringNumber(id));
    if (text.empty())
        OnInspectStrings();
    else
        m_view.SendString(text);
    m_view.setFocus();
}

void CStringCommands::UpdateSendString(CCmdUI& ui)
{
    const int k = StringNumber(ui.GetId());
    if (CTermDoc* document = Document()) {
        const CStringStores& groups = document->GetStringStores();
        // The ampersands are doubled after the cut: a later cut could split a pair, and the
        // doubled characters would count toward the 20.
        ui.SetText(
            DoubledAmpersands(Caption(groups.GetCurrentLabel(k), groups.GetCurrentString(k), k)));
    }
    const bool online = !m_view.IsOffline();
    ui.Enable(online);
    // The command center's buttons have no refresh of their own here: they follow the off-line
    // state whenever one of the send commands is refreshed.
    if (m_commandCenter)
        m_commandCenter->EnableButtons(online);
}

void CStringCommands::OnToggleCommandCenter()
{
    // The pointer is not cleared here; OnCommandCenterClosed does that when the window's closing
    // command reaches the view.
    if (m_commandCenter)
        m_commandCenter->close();
    else
        OpenCommandCenter();
}

void CStringCommands::OpenCommandCenter()
{
    CTermDoc* document = Document();
    if (!document || m_commandCenter)
        return;
    m_commandCenter = new CCommandCenter(&m_view, document->GetCmdCenterStrings());
    m_commandCenter->EnableButtons(!m_view.IsOffline());
    // The document holds a plain pointer to the window, which OnCommandCenterClosed takes back
    // with null.
    document->SetCommandCenter(m_commandCenter);
}

void CStringCommands::OnCommand(unsigned id)
{
    CTermDoc* document = Document();
    // The check is repeated here because a command can reach this handler without passing
    // OnPostedCommand and its update step.
    if (!m_commandCenter || !document || m_view.IsOffline())
        return;
    m_view.SendString(
        document->GetCmdCenterStrings().Compose(static_cast<int>(id - kCmdCommandFirst)));
    m_view.setFocus();
}

void CStringCommands::OnCommandCenterClosed()
{
    m_commandCenter = nullptr;
    if (CTermDoc* document = Document())
        document->SetCommandCenter(nullptr);
}

void CStringCommands::OnPostedCommand(unsigned id)
{
    CCmdUI state(id);
    // A command is dropped when its update was handled and left it disabled. If no handler took
    // the update, the command goes on to the second call.
    if (m_view.OnCmdMsg(id, ECmdMsg::UpdateUI, &state) && !state.IsEnabled())
        return;
    m_view.OnCmdMsg(id, ECmdMsg::Command, nullptr);
}

void CStringCommands::OnInitialUpdate()
{
    if (UserSettings().GetInt(CLineView::kTermViewSection, kVisibleEntry, 0) != 0)
        OpenCommandCenter();
}

void CStringCommands::OnViewDestroyed()
{
    // The entry must be written before the pointer is cleared below, or it would be 0 every time.
    UserSettings().WriteInt(CLineView::kTermViewSection, kVisibleEntry, m_commandCenter ? 1 : 0);
    if (CCommandCenter* window = m_commandCenter) {
        window->DetachOwner();
        m_commandCenter = nullptr;
        delete window;
    }
}
