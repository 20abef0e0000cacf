// The spy view: its two ports, their data and events, the port commands and the panes.
#include "views/CSpyView.h"

#include "platform/framework/CCmdUI.h"
#include "platform/framework/CMessageBox.h"
#include "platform/framework/CMessageEvent.h"
#include "platform/settings/SettingsPaths.h"
#include "portdialogs/CCommSpyParmDlg.h"
#include "portdialogs/CPortManGui.h"
#include "portlib/CPortList.h"
#include "resources/ResourceIds.h"
#include "terminal/CTermDoc.h"
#include "views/MainWindowMessage.h"
#include "views/PortCommands.h"

namespace {

using namespace ResourceIds;

constexpr std::string_view kOffLineEntry = "OffLine";
constexpr const char* kOffLineText = "OffLine";
constexpr const char* kSecondDefaultPort = "COM2";

// The spy never drives or waits for the handshake lines: it only listens.
void ClearFlowControl(CPortManGui& portMan)
{
    {
        CPortMan::CFieldsLock lock(portMan);
        portMan.SetFlowControl(FC_NONE);
    }
    portMan.PublishParameters();
}

// The port the user chose; the same name keeps the names the manager resolved before.
void TakePortName(CPortManGui& portMan, const std::string& name)
{
    const CPortList& list = portMan.GetPortList();
    CPortMan::CFieldsLock lock(portMan);
    if (name == portMan.m_displayName)
        return;
    portMan.m_displayName = list.DisplayNameOf(name);
    portMan.m_symbolicLink = list.LinkOf(name);
    portMan.m_lastDisplayName = portMan.m_displayName;
}

} // namespace

CSpyView::CSpyView(QWidget* parent) : CLineView(kSection, parent)
{
    const unsigned messages[] = {kFirstEventMessage, kSecondEventMessage};
    const std::string_view sections[] = {kFirstPortSection, kSecondPortSection};
    for (std::size_t port = 0; port < m_portMans.size(); ++port) {
        // Made once the window exists: its notification thread may post to it at once.
        m_portMans[port] = std::make_unique<CPortManGui>(this, messages[port], 0, true);
        m_portMans[port]->SetEventMask(kEventMask);
        m_portMans[port]->LoadSettings(sections[port]);
        // Both would default to COM1, which cannot be opened twice: the second hears COM2.
        if (port == 1 && UserSettings().GetString(sections[port], "DisplayName", "").empty()) {
            CPortMan::CFieldsLock lock(*m_portMans[port]);
            m_portMans[port]->m_displayName = kSecondDefaultPort;
            m_portMans[port]->m_lastDisplayName = kSecondDefaultPort;
        }
        // Whether a port is used is the spy's to decide: a manager stored off line would
        // otherwise reopen its port when its device arrives.
        m_portMans[port]->SetState(PS_CLOSED);
    }
    m_bOffline = UserSettings().GetInt(kSection, kOffLineEntry, 0) != 0;
    m_bStoredOffline = m_bOffline;
    MapCommands();
    MapPanes();
}

CSpyView::~CSpyView()
{
    for (const auto& portMan : m_portMans) {
        if (!m_bOffline)
            portMan->SaveSettings();
        // Written once, here: the manager would write its parameters again as it ends.
        CPortMan::CFieldsLock lock(*portMan);
        portMan->m_section.clear();
    }
    const bool offline = m_bKeepStoredOffline ? m_bStoredOffline : m_bOffline;
    UserSettings().WriteInt(kSection, kOffLineEntry, offline ? 1 : 0);
    // First, while everything the reader threads use is still there.
    for (auto& portMan : m_portMans)
        portMan.reset();
}

void CSpyView::MapCommands()
{
    MapMessage(kFirstEventMessage, [this](std::uintptr_t eventWord, std::intptr_t value) {
        return OnSpyEvent(0, static_cast<std::uint32_t>(eventWord),
                          static_cast<std::uint32_t>(value));
    });
    MapMessage(kSecondEventMessage, [this](std::uintptr_t eventWord, std::intptr_t value) {
        return OnSpyEvent(1, static_cast<std::uint32_t>(eventWord),
                          static_cast<std::uint32_t>(value));
    });
    MapCommand(kCmdPortOptions, [this] { OnPortOptions(); });
    MapCommand(kCmdSelectPort, [this] { OnPortOptions(); });

    for (const CBaudCommand& command : kBaudCommands) {
        MapCommand(command.m_id, [this, rate = command.m_rate] { OnBaudRate(rate); });
        MapUpdate(command.m_id, [this, rate = command.m_rate](CCmdUI& ui) {
            ui.Enable(!m_bOffline);
            ui.SetCheck(GetPortMan(0).GetSnapshot().m_dcb.baudRate == rate ? 1 : 0);
        });
    }
    // Each of the three values is checked on its own, so both formats may show checked.
    MapCommand(kCmdFormat7E2, [this] { OnLineFormat(7, kEvenParity, kTwoStopBits); });
    MapUpdate(kCmdFormat7E2, [this](CCmdUI& ui) {
        ui.Enable(!m_bOffline);
        const CDcbRecord dcb = GetPortMan(0).GetSnapshot().m_dcb;
        ui.SetCheck(
            dcb.byteSize == 7 || dcb.parity == kEvenParity || dcb.stopBits == kTwoStopBits ? 1 : 0);
    });
    MapCommand(kCmdFormat8N1, [this] { OnLineFormat(8, kNoParity, kOneStopBit); });
    MapUpdate(kCmdFormat8N1, [this](CCmdUI& ui) {
        ui.Enable(!m_bOffline);
        const CDcbRecord dcb = GetPortMan(0).GetSnapshot().m_dcb;
        ui.SetCheck(
            dcb.byteSize == 8 || dcb.parity == kNoParity || dcb.stopBits == kOneStopBit ? 1 : 0);
    });

    // The COM buttons only show which ports the spy hears; its two ports are chosen in the
    // dialog, so choosing one does nothing.
    MapCommandRange(kCmdComPortFirst, kCmdComPortLast, [](unsigned) {});
    MapUpdateRange(kCmdComPortFirst, kCmdComPortLast, [this](CCmdUI& ui) { UpdateComPort(ui); });
}

void CSpyView::MapPanes()
{
    MapUpdate(kPaneStringGroup, [this](CCmdUI& ui) { UpdatePortPane(ui, 0); });
    MapUpdate(kPanePort, [this](CCmdUI& ui) { UpdatePortPane(ui, 1); });
    MapUpdate(kPaneBaudRate, [this](CCmdUI& ui) {
        const CPortManSnapshot snapshot = GetPortMan(0).GetSnapshot();
        ui.Enable(snapshot.m_bAdjustable);
        ui.SetText(snapshot.m_bAdjustable ? CPortManGui::BaudRateText(snapshot.m_dcb.baudRate)
                                          : std::string());
    });
    MapUpdate(kPaneLineFormat, [this](CCmdUI& ui) {
        const CPortManSnapshot snapshot = GetPortMan(0).GetSnapshot();
        ui.Enable(snapshot.m_bAdjustable);
        ui.SetText(snapshot.m_bAdjustable ? CPortManGui::FrameFormatText(snapshot.m_dcb.byteSize,
                                                                         snapshot.m_dcb.parity,
                                                                         snapshot.m_dcb.stopBits)
                                          : std::string());
    });
    // The modem lines and the flow control mean nothing to a spy.
    for (const unsigned pane : {kPaneDsr, kPaneCts, kPaneFlowControl})
        MapUpdate(pane, [](CCmdUI& ui) {
            ui.SetText(std::string());
            ui.Enable(false);
        });
}

void CSpyView::Create()
{
    m_bCreated = true;
    // A log file read into the document is shown as it is, and no port is used for it.
    const auto* document = dynamic_cast<const CTermDoc*>(GetDocument());
    if (document && document->IsLoadedFromFile()) {
        m_bOffline = true;
        m_bKeepStoredOffline = true;
    } else {
        OnClearWindow();
    }
    if (m_bOffline) {
        m_bConfigured = true;
        return;
    }
    bool opened = true;
    for (const auto& portMan : m_portMans) {
        ClearFlowControl(*portMan);
        opened = portMan->OpenCurrent() && opened;
    }
    m_bConfigured = opened;
}

void CSpyView::OnInitialUpdate()
{
    if (!m_bCreated)
        Create();
    CLineView::OnInitialUpdate();
    StartReading();
    UpdateTitle();
    if (!m_bConfigured && !m_bOffline)
        PostMainWindowMessage(*this, kWmCommand, kCmdPortOptions);
}

void CSpyView::OnUpdate(CView* sender, std::intptr_t hint, CObject* hintObject)
{
    CLineView::OnUpdate(sender, hint, hintObject);
    UpdateTitle();
}

void CSpyView::StartReading()
{
    GetPortMan(0).StartReading(&m_firstDataCallback, kReadChunk);
    GetPortMan(1).StartReading(&m_secondDataCallback, kReadChunk);
}

void CSpyView::SendData(unsigned, const unsigned char*, unsigned)
{
    // The view takes its data through its own callbacks, never as messages.
}

void CSpyView::PostEvent(unsigned message, std::uint32_t eventWord, std::uint32_t errorCode)
{
    PostWindowMessage(this, message, eventWord, errorCode);
}

// ---- data flow

bool CSpyView::OnSpyData(int port, const unsigned char* bytes, unsigned count)
{
    if (port == 0)
        OnRxData(bytes, static_cast<int>(count));
    else
        OnTxData(bytes, static_cast<int>(count));
    return false;
}

bool CSpyView::OnFirstPortData(const unsigned char* bytes, unsigned count)
{
    return OnSpyData(0, bytes, count);
}

bool CSpyView::OnSecondPortData(const unsigned char* bytes, unsigned count)
{
    return OnSpyData(1, bytes, count);
}

std::intptr_t CSpyView::OnSpyEvent(int, std::uint32_t eventWord, std::uint32_t value)
{
    // A device that came back was reopened by its manager: with both ports open again the
    // spy hears the whole link.
    if (value == 0 && (eventWord & kPevDeviceBack) && !m_bOffline &&
        GetPortMan(0).GetState() == PS_OPEN && GetPortMan(1).GetState() == PS_OPEN)
        m_bConfigured = true;
    PostMainWindowMessage(*this, kWmKickIdle);
    return 0;
}

void CSpyView::OnClearWindow()
{
    if (auto* document = dynamic_cast<CTermDoc*>(GetDocument())) {
        document->DeleteContents();
        document->UpdateAllViews(nullptr, 0);
    }
}

// ---- connection

void CSpyView::Reopen()
{
    for (const auto& portMan : m_portMans) {
        portMan->GoOffline();
        ClearFlowControl(*portMan);
    }
    bool firstOpened = false;
    bool secondOpened = false;
    for (;;) {
        firstOpened = GetPortMan(0).OpenCurrent();
        secondOpened = GetPortMan(1).OpenCurrent();
        if (firstOpened && secondOpened)
            break;
        const CPortManGui& failed = firstOpened ? GetPortMan(1) : GetPortMan(0);
        if (CMessageBox::ShowText(failed.OpenFailureText(),
                                  CMessageBox::kYesNo | CMessageBox::kIconWarning) !=
            CMessageBox::kIdYes)
            break;
        // Cancel ends the retries as No does: the dialog's values did not change.
        if (!RunParameterDialog())
            break;
    }
    StartReading();
    m_bConfigured = firstOpened && secondOpened;
    m_bOffline = false;
    m_bKeepStoredOffline = false;
    UpdateTitle();
    viewport()->update();
}

bool CSpyView::RunParameterDialog()
{
    CCommSpyParmDlg dialog(this);
    // The names, not the status texts: an off-line or failed manager's status is a word
    // such as "OffLine", which is no port.
    const CPortManSnapshot first = GetPortMan(0).GetSnapshot();
    dialog.m_firstPortName = first.m_displayName;
    dialog.m_secondPortName = GetPortMan(1).GetSnapshot().m_displayName;
    dialog.m_baudRate = first.m_dcb.baudRate;
    dialog.m_dataBits = first.m_dcb.byteSize;
    dialog.m_parity = first.m_dcb.parity;
    dialog.m_stopBits = first.m_dcb.stopBits;
    dialog.m_pPortList = &GetPortMan(0).GetPortList();
    if (dialog.DoModal() != CMessageBox::kIdOk)
        return false;
    const std::string names[] = {dialog.m_firstPortName, dialog.m_secondPortName};
    for (std::size_t port = 0; port < m_portMans.size(); ++port) {
        CPortManGui& portMan = *m_portMans[port];
        TakePortName(portMan, names[port]);
        {
            CPortMan::CFieldsLock lock(portMan);
            portMan.m_dcb.baudRate = dialog.m_baudRate;
            portMan.m_dcb.byteSize = dialog.m_dataBits;
            portMan.m_dcb.parity = dialog.m_parity;
            portMan.m_dcb.stopBits = dialog.m_stopBits;
        }
        portMan.PublishParameters();
    }
    viewport()->update();
    return true;
}

void CSpyView::OnPortOptions()
{
    // Only a confirmed choice opens the ports: Cancel leaves an off-line spy off line.
    if (RunParameterDialog())
        Reopen();
}

void CSpyView::OnBaudRate(unsigned rate)
{
    for (const auto& portMan : m_portMans) {
        {
            CPortMan::CFieldsLock lock(*portMan);
            portMan->m_dcb.baudRate = rate;
        }
        portMan->PublishParameters();
    }
    if (!m_bOffline)
        Reopen();
}

void CSpyView::OnLineFormat(unsigned dataBits, unsigned parity, unsigned stopBits)
{
    for (const auto& portMan : m_portMans) {
        {
            CPortMan::CFieldsLock lock(*portMan);
            portMan->m_dcb.byteSize = static_cast<std::uint8_t>(dataBits);
            portMan->m_dcb.parity = static_cast<std::uint8_t>(parity);
            portMan->m_dcb.stopBits = static_cast<std::uint8_t>(stopBits);
        }
        portMan->PublishParameters();
    }
    if (!m_bOffline)
        Reopen();
}

// ---- panes and title

void CSpyView::UpdatePortPane(CCmdUI& ui, int port)
{
    const CPortManSnapshot snapshot = GetPortMan(port).GetSnapshot();
    // A port whose device left shows so while the other one records on.
    const bool portOffline = snapshot.m_state == PS_OFFLINE || snapshot.m_state == PS_GRANTED;
    ui.SetText(m_bOffline || portOffline ? kOffLineText : snapshot.m_displayName);
    ui.Enable(true);
    UpdateTitle();
}

void CSpyView::UpdateComPort(CCmdUI& ui) const
{
    const std::string name = ComPortName(ui.GetId());
    const CPortList& list = GetPortMan(0).GetPortList();
    bool used = false;
    for (const auto& portMan : m_portMans) {
        const CPortManSnapshot snapshot = portMan->GetSnapshot();
        used =
            used || (snapshot.m_state == PS_OPEN && list.SameEntry(name, snapshot.m_displayName));
    }
    ui.Enable(list.IsPresent(name));
    ui.SetCheck(used ? 1 : 0);
}

void CSpyView::UpdateTitle()
{
    const char* title = "Spy Window";
    if (m_bOffline)
        title = kOffLineText;
    else if (!m_bConfigured)
        title = "Bad Configuration";
    // Only a change reaches the document, so the caption does not flicker.
    if (title == m_lastTitle)
        return;
    if (CDocument* document = GetDocument()) {
        m_lastTitle = title;
        document->SetTitle(title);
    }
}
