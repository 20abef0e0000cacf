// The terminal view: its port, the data flow in both directions, the port commands and the
// port panes.
#include "views/CTermView.h"

#include "platform/framework/CCmdUI.h"
#include "platform/framework/CMessageBox.h"
#include "platform/framework/CMessageEvent.h"
#include "platform/settings/SettingsPaths.h"
#include "portdialogs/CPortDlg2.h"
#include "portdialogs/CPortManGui.h"
#include "portlib/CPortList.h"
#include "resources/ResourceIds.h"
#include "terminal/CTermDoc.h"
#include "util/CHistoryFileDialog.h"
#include "util/CInterProcCommPortBorrow.h"
#include "util/EscapeTranslation.h"
#include "views/CDlgHostEcho.h"
#include "views/CStringCommands.h"
#include "views/HostEchoPacking.h"
#include "views/MainWindowMessage.h"
#include "views/PortCommands.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>
#include <vector>

namespace {

using namespace ResourceIds;

// Connects a port manager with the document that records the traffic. Received blocks enter at
// OnPortData, go to OnRxData and the transfer watcher, and are written back by EchoBlock when host
// echo is on; typed keys leave through SendTyped, strings and files through TransmitBytes, and
// both refuse while a transfer program has the port. Create opens the port before OnInitialUpdate
// starts the reading. Later connections run PrepareConnect, the open and FinishConnect in that
// order. Parameter commands change the manager's fields under its lock, publish them and reopen
// the port if it is on line. Commands and panes decide by the manager's state, in which a port
// lent to another program counts as off line.
constexpr std::string_view kSection = CLineView::kTermViewSection;
// Every entry matches every file: the type only says what the user has in mind.
const std::string kTransmitFilter =
    "Binary Files (*.bin)|*.*|Text Files (*.txt)|*.*|All Files (*.*)|*.*||";
constexpr std::uint32_t kHeldColor = 0x0000FF;
// The X keysym of Ctrl+Break.
constexpr quint32 kBreakKeysym = 0xFF6B;

// A granted port counts as off line, so typing and file sending stop while another program has it.
// Code that must tell the two apart compares the state with PS_GRANTED itself, as OnPortEvent
// does.
bool IsOfflineState(int state)
{
    return state == PS_OFFLINE || state == PS_GRANTED;
}

// Only the two handshakes over lines have a held form; for Xon/Xoff the flag changes nothing.
const char* FlowControlText(int kind, bool held)
{
    switch (kind) {
    case FC_NONE: return " None";
    case FC_XONXOFF: return " Xon/Xoff";
    case FC_RTSCTS: return held ? " Rts/Cts !!!" : " Rts/Cts";
    case FC_DTRDSR: return held ? " Dtr/Dsr !!!" : " Dtr/Dsr";
    default: return " ???";
    }
}

// The manager posts its events to the view and has a device-notification thread of its own.
std::unique_ptr<CPortManGui> MakePortMan(CTermView* view, CPortList* portList,
                                         CDeviceSource* deviceSource)
{
    // The list and the device source go together: if either is missing, neither is used.
    if (!portList || !deviceSource)
        return std::make_unique<CPortManGui>(view, UWM_PORT_EVENT, 0, true);
    return std::make_unique<CPortManGui>(view, UWM_PORT_EVENT, 0, true, *portList, *deviceSource,
                                         UserSettings());
}

// Numbers start at 1 and differ between the views of this process; the atomic counter keeps that
// true across threads.
std::uint64_t NewBorrowWindowNumber()
{
    static std::atomic<std::uint64_t> s_count{0};
    return ++s_count;
}

} // namespace

CTermView::CTermView(QWidget* parent) : CTermView(nullptr, nullptr, parent) {}

CTermView::CTermView(CPortList& portList, CDeviceSource& deviceSource, QWidget* parent)
    : CTermView(&portList, &deviceSource, parent)
{}

// The transmitter's callbacks use m_pPortMan and m_pTransfers, which are made only in the body.
// Here they merely capture this, so they must not be called before the constructor has made both.
CTermView::CTermView(CPortList* portList, CDeviceSource* deviceSource, QWidget* parent)
    : CLineView(kSection, parent),
      m_transmitter(
          [this](const unsigned char* bytes, int count) { return TransmitBytes(bytes, count); },
          [this] { return !IsOffline(); }),
      m_borrowWindow(NewBorrowWindowNumber())
{
    // Qt delivers composed text to inputMethodEvent only with this attribute set.
    setAttribute(Qt::WA_InputMethodEnabled);
    // Made once the window exists: its notification thread may post to it at once.
    m_pPortMan = MakePortMan(this, portList, deviceSource);
    m_pPortMan->SetEventMask(kEventMask);
    // The break sender and the transfers refer to the port manager, so they are made after it and
    // the destructor ends them before it.
    m_pBreakSender = std::make_unique<CBreakSender>(*m_pPortMan);
    // File transfers through lrzsz.
    m_pTransfers = std::make_unique<CTransferCommands>(
        *m_pPortMan, this, [this] { return !IsOffline() && !m_transmitter.IsRunning(); },
        [this](const std::string& line) {
            // The transfer's line is recorded as sent text whatever the echo mode is, and this
            // callback does not write it to the port.
            const std::string text = line + "\r\n";
            if (auto* document = dynamic_cast<CTermDoc*>(GetDocument()))
                document->RecordTx(reinterpret_cast<const unsigned char*>(text.data()),
                                   static_cast<int>(text.size()));
        });
    m_pTransfers->Map(*this);
    // LoadSettings calls into the port manager and the transfers, so both must exist by now.
    LoadSettings();
    MapCommands();
    MapPanes();
    m_pStrings = std::make_unique<CStringCommands>(*this);
    MapBorrowMessages();
    MapExtras();
}

// The order matters. File sending stops first, the settings are saved while the manager and the
// transfers can still be asked, and the manager goes after the objects that refer to it.
CTermView::~CTermView()
{
    m_transmitter.Stop();
    m_pStrings->OnViewDestroyed();
    SaveSettings();
    // The port goes back before the manager ends; the reader still watches for auto-start.
    m_pTransfers->Cancel();
    // A break that runs ends on the port.
    m_pBreakSender.reset();
    m_pTimeColumn.reset();
    // First, while everything the reader thread uses is still there.
    m_pPortMan.reset();
}

void CTermView::LoadSettings()
{
    m_pPortMan->LoadSettings(kSection);
    const CSettingsStore& settings = UserSettings();
    // Without stored entries the local echo is on and the host echo off.
    m_bEcho = settings.GetInt(kSection, "EchoMode", 1) != 0;
    SetHostEchoOn(settings.GetInt(kSection, "HostEchoMode", 0) != 0);
    m_transmitFileName = settings.GetString(kSection, "SendFilename", "");
    LoadExtrasSettings();
    m_pTransfers->LoadSettings(kSection);
}

void CTermView::SaveSettings() const
{
    m_pPortMan->SaveSettings();
    CSettingsStore& settings = UserSettings();
    settings.WriteInt(kSection, "EchoMode", m_bEcho ? 1 : 0);
    settings.WriteInt(kSection, "HostEchoMode", IsHostEchoOn() ? 1 : 0);
    settings.WriteString(kSection, "SendFilename", m_transmitFileName);
    SaveExtrasSettings();
    m_pTransfers->SaveSettings(kSection);
}

void CTermView::MapCommands()
{
    // The counterpart of PostEvent: the first parameter carries the event word, the second the
    // error code, both narrowed back to 32 bits.
    MapMessage(UWM_PORT_EVENT, [this](std::uintptr_t eventWord, std::intptr_t value) {
        OnPortEvent(static_cast<std::uint32_t>(eventWord), static_cast<std::uint32_t>(value));
        return std::intptr_t{0};
    });
    MapCommand(kCmdEchoMode, [this] { m_bEcho = !m_bEcho; });
    MapUpdate(kCmdEchoMode, [this](CCmdUI& ui) { ui.SetCheck(m_bEcho ? 1 : 0); });
    MapCommand(kCmdHostEcho, [this] { SetHostEchoOn(!IsHostEchoOn()); });
    MapCommand(kCmdConfigureHostEcho, [this] { OnConfigureHostEcho(); });
    MapUpdate(kCmdHostEcho, [this](CCmdUI& ui) { ui.SetCheck(IsHostEchoOn() ? 1 : 0); });

    MapCommand(kCmdTransmitFileBinary, [this] { OnTransmitFile(false); });
    MapCommand(kCmdTransmitFileTranslated, [this] { OnTransmitFile(true); });
    // Sending a file and a transfer exclude each other: this disables sending while a transfer
    // runs, and the condition given to m_pTransfers is false while the transmitter runs.
    const auto updateTransmit = [this](CCmdUI& ui) {
        ui.Enable(!IsOffline() && !m_transmitter.IsRunning() && !m_pTransfers->IsRunning());
    };
    MapUpdate(kCmdTransmitFileBinary, updateTransmit);
    MapUpdate(kCmdTransmitFileTranslated, updateTransmit);

    MapCommand(kCmdPortOptions, [this] { OnPortOptions(); });
    MapCommand(kCmdSelectPort, [this] { OnSelectPort(); });
    MapCommand(kCmdOfflineMode, [this] { OnOfflineMode(); });
    MapUpdate(kCmdOfflineMode, [this](CCmdUI& ui) { ui.SetCheck(IsOffline() ? 1 : 0); });
    MapCommand(kCmdReconnect, [this] { Reconnect(); });
    MapCommandRange(kCmdComPortFirst, kCmdComPortLast, [this](unsigned id) { OnComPort(id); });
    MapUpdateRange(kCmdComPortFirst, kCmdComPortLast, [this](CCmdUI& ui) { UpdateComPort(ui); });

    // Each row of the table gets its own command and update handler with its rate captured by
    // value. The check mark compares with the snapshot's rate, so it also shows which rate is set
    // while the item is disabled off line.
    for (const CBaudCommand& command : kBaudCommands) {
        MapCommand(command.m_id, [this, rate = command.m_rate] { OnBaudRate(rate); });
        MapUpdate(command.m_id, [this, rate = command.m_rate](CCmdUI& ui) {
            UpdateAdjustable(ui);
            ui.SetCheck(m_pPortMan->GetSnapshot().m_dcb.baudRate == rate ? 1 : 0);
        });
    }
    MapCommand(kCmdFormat7E2, [this] { OnLineFormat(7, kEvenParity, kTwoStopBits); });
    MapUpdate(kCmdFormat7E2, [this](CCmdUI& ui) {
        UpdateAdjustable(ui);
        const CDcbRecord dcb = m_pPortMan->GetSnapshot().m_dcb;
        ui.SetCheck(
            dcb.byteSize == 7 || dcb.parity == kEvenParity || dcb.stopBits == kTwoStopBits ? 1 : 0);
    });
    MapCommand(kCmdFormat8N1, [this] { OnLineFormat(8, kNoParity, kOneStopBit); });
    MapUpdate(kCmdFormat8N1, [this](CCmdUI& ui) {
        UpdateAdjustable(ui);
        const CDcbRecord dcb = m_pPortMan->GetSnapshot().m_dcb;
        ui.SetCheck(
            dcb.byteSize == 8 || dcb.parity == kNoParity || dcb.stopBits == kOneStopBit ? 1 : 0);
    });

    MapCommand(kCmdToggleRts, [this] { OnToggleRts(); });
    MapUpdate(kCmdToggleRts, [this](CCmdUI& ui) {
        // The line can be switched by hand only while its control mode is plain "on". In another
        // mode, such as a handshake, the item is disabled and OnToggleRts returns without doing
        // anything.
        ui.Enable(m_pPortMan->GetSnapshot().m_dcb.RtsControl() == kLineControlOn && !IsOffline());
        ui.SetCheck(m_bRtsOn ? 1 : 0);
    });
    MapCommand(kCmdToggleDtr, [this] { OnToggleDtr(); });
    MapUpdate(kCmdToggleDtr, [this](CCmdUI& ui) {
        ui.Enable(m_pPortMan->GetSnapshot().m_dcb.DtrControl() == kLineControlOn && !IsOffline());
        ui.SetCheck(m_bDtrOn ? 1 : 0);
    });
}

void CTermView::MapPanes()
{
    MapUpdate(kPanePort, [this](CCmdUI& ui) { UpdatePortPane(ui); });
    MapUpdate(kPaneBaudRate, [this](CCmdUI& ui) {
        const CPortManSnapshot snapshot = m_pPortMan->GetSnapshot();
        ui.Enable(snapshot.m_bAdjustable);
        ui.SetText(snapshot.m_bAdjustable ? CPortManGui::BaudRateText(snapshot.m_dcb.baudRate)
                                          : std::string());
    });
    MapUpdate(kPaneLineFormat, [this](CCmdUI& ui) {
        const CPortManSnapshot snapshot = m_pPortMan->GetSnapshot();
        ui.Enable(snapshot.m_bAdjustable);
        ui.SetText(snapshot.m_bAdjustable ? CPortManGui::FrameFormatText(snapshot.m_dcb.byteSize,
                                                                         snapshot.m_dcb.parity,
                                                                         snapshot.m_dcb.stopBits)
                                          : std::string());
    });
    // Shared by the CTS and DSR panes: the text is there as long as the port is adjustable, and
    // only its colour tells whether the input is on.
    const auto lineInput = [this](CCmdUI& ui, const char* text, bool on) {
        const bool adjustable = m_pPortMan->GetSnapshot().m_bAdjustable;
        ui.Enable(adjustable);
        ui.SetText(adjustable ? text : "");
        ui.SetTextColor(on ? CCmdUI::kButtonTextColor : CCmdUI::kGrayTextColor);
    };
    MapUpdate(kPaneCts,
              [this, lineInput](CCmdUI& ui) { lineInput(ui, "CTS", m_pPortMan->IsCtsOn()); });
    MapUpdate(kPaneDsr,
              [this, lineInput](CCmdUI& ui) { lineInput(ui, "DSR", m_pPortMan->IsDsrOn()); });
    MapUpdate(kPaneFlowControl, [this](CCmdUI& ui) { UpdateFlowPane(ui); });
}

bool CTermView::IsOffline() const
{
    return IsOfflineState(m_pPortMan->GetState());
}

CHostEchoSettings CTermView::GetHostEcho() const
{
    return UnpackHostEcho(m_hostEcho.load(std::memory_order_relaxed));
}

// The settings are packed into one atomic value, so EchoBlock gets a count, character and flags
// that belong together even if the dialog replaces them meanwhile. Relaxed order is enough, as no
// other data is published with them.
void CTermView::SetHostEcho(const CHostEchoSettings& echo)
{
    m_hostEcho.store(PackHostEcho(echo), std::memory_order_relaxed);
}

void CTermView::OnConfigureHostEcho()
{
    CDlgHostEcho dialog(this);
    dialog.m_settings = GetHostEcho();
    if (dialog.DoModal() == CMessageBox::kIdOk)
        SetHostEcho(dialog.m_settings);
}

void CTermView::Create()
{
    m_bCreated = true;
    // The frame is built after a log file was read into the document: that stays.
    const auto* document = dynamic_cast<const CTermDoc*>(GetDocument());
    if (!document || !document->IsLoadedFromFile())
        OnClearWindow();
    // A terminal stored as off line stays so and counts as configured. Otherwise the open decides,
    // and OnInitialUpdate brings up the port options if it failed.
    if (m_startOptions.IsEmpty())
        m_bConfigured = IsOffline() || m_pPortMan->OpenCurrent();
    else
        ApplyStartOptions();
}

void CTermView::OnInitialUpdate()
{
    // Create may have run already; the flag it sets keeps the port from being opened a second
    // time.
    if (!m_bCreated)
        Create();
    CLineView::OnInitialUpdate();
    const auto* document = dynamic_cast<const CTermDoc*>(GetDocument());
    // A loaded log is shown as it is: the port closes, so nothing is read or written.
    if (document && document->IsLoadedFromFile()) {
        m_pPortMan->KeepStoredOfflineState();
        m_pPortMan->GoOffline();
    }
    m_pPortMan->StartReading(&m_dataCallback, kReadChunk);
    if (!m_startOptions.m_capturePath.empty())
        m_captureCommand.Start(m_startOptions.m_capturePath, m_startOptions.m_captureFormat);
    // The options serve once: cleared here, they cannot start the capture again if this runs
    // another time.
    m_startOptions = {};
    // The command is posted, not called, so the dialog does not open in the middle of the initial
    // update. After a refused retry in ApplyStartOptions the port is off line and no dialog
    // follows.
    if (!m_bConfigured && !IsOffline())
        PostMainWindowMessage(kWmCommand, kCmdPortOptions);
    m_pStrings->OnInitialUpdate();
}

void CTermView::PostMainWindowMessage(unsigned message, std::uintptr_t wParam)
{
    ::PostMainWindowMessage(*this, message, wParam);
}

void CTermView::SendData(unsigned, const unsigned char*, unsigned)
{
    // The view takes its data through its own callback, never as messages.
}

void CTermView::PostEvent(unsigned message, std::uint32_t eventWord, std::uint32_t errorCode)
{
    PostWindowMessage(this, message, eventWord, errorCode);
}

// ---- data flow

bool CTermView::OnPortData(const unsigned char* bytes, unsigned count)
{
    // The received block is passed on before the echo is written, so the record does not wait for
    // the port.
    OnRxData(bytes, static_cast<int>(count));
    m_pTransfers->WatchReceived(bytes, count);
    if (IsHostEchoOn())
        EchoBlock(bytes, count);
    return false;
}

// Echoed bytes go straight to the manager, past TransmitBytes, so they are not recorded as sent
// text.
void CTermView::WriteEcho(const unsigned char* bytes, std::size_t count)
{
    m_pPortMan->Write(bytes, static_cast<int>(count));
}

void CTermView::EchoBlock(const unsigned char* bytes, unsigned received)
{
    // Read once: a change from the dialog takes effect with the next block.
    const CHostEchoSettings echo = GetHostEcho();
    const auto echoCount = static_cast<std::size_t>(echo.m_count);
    // With no condition set, each block goes back as it came, without passing through the buffer.
    if (!echo.m_bAfterCount && !echo.m_bAfterChar) {
        WriteEcho(bytes, received);
        return;
    }
    if (echo.m_bAfterChar) {
        for (unsigned i = 0; i < received; ++i) {
            m_echoBuffer[m_echoFill++] = bytes[i];
            // The character ends a piece and the count limits its length, even when only the
            // character option is on. With character 0D and count 4, the input "ab", 0D, "cdefg"
            // is echoed as "ab" with 0D, then "cdef", while "g" waits for the next block. The
            // count is the only bound on m_echoFill here, so it must not exceed the size of
            // m_echoBuffer.
            if (bytes[i] == echo.m_char || m_echoFill >= echoCount) {
                WriteEcho(m_echoBuffer.data(), m_echoFill);
                m_echoFill = 0;
            }
        }
        return;
    }
    if (m_echoFill + received < kEchoBufferSize) {
        std::copy_n(bytes, received,
                    m_echoBuffer.begin() + static_cast<std::ptrdiff_t>(m_echoFill));
        m_echoFill += received;
        // The count is a threshold, not a piece size: with a count of 10 and blocks of 4 bytes,
        // nothing goes out after 4 or 8, and then all 12 go together.
        if (m_echoFill >= echoCount) {
            WriteEcho(m_echoBuffer.data(), m_echoFill);
            m_echoFill = 0;
        }
        return;
    }
    // The block would not fit. What is buffered goes out first to keep the byte order, then the
    // block straight from the caller's memory, whatever the count says.
    if (m_echoFill > 0)
        WriteEcho(m_echoBuffer.data(), m_echoFill);
    m_echoFill = 0;
    WriteEcho(bytes, received);
}

bool CTermView::TransmitBytes(const unsigned char* bytes, int count)
{
    // An empty piece counts as sent, so a caller does not take it for a failure.
    if (count <= 0)
        return true;
    // The port belongs to the transfer's program meanwhile.
    if (m_pTransfers->IsRunning())
        return false;
    // Recorded before the write, so the sent text stands ahead of the answer it causes. It stays
    // in the record even if the write then fails.
    if (m_bEcho)
        if (auto* document = dynamic_cast<CTermDoc*>(GetDocument()))
            document->RecordTx(bytes, count);
    return m_pPortMan->Write(bytes, count);
}

// count goes in as the buffer's size and comes back as the number of bytes produced. If the
// escapes cannot be translated, nothing is recorded or sent.
bool CTermView::SendString(const std::string& text)
{
    std::vector<unsigned char> bytes(text.size() + 10);
    std::size_t count = bytes.size();
    if (!TranslateEscapes(text, bytes.data(), count))
        return false;
    return TransmitBytes(bytes.data(), static_cast<int>(count));
}

// The single-byte counterpart of TransmitBytes. It tests for off line before recording, so keys
// pressed without a connection leave no trace in the document.
void CTermView::SendTyped(unsigned char byte)
{
    if (IsOffline() || m_pTransfers->IsRunning())
        return;
    if (m_bEcho)
        if (auto* document = dynamic_cast<CTermDoc*>(GetDocument()))
            document->RecordTxChar(byte);
    m_pPortMan->WriteByte(byte);
}

void CTermView::SendTypedText(const QString& text)
{
    // The Latin-1 byte of each character; there is none above U+00FF.
    for (const QChar character : text)
        if (character.unicode() <= 0xFF)
            SendTyped(static_cast<unsigned char>(character.unicode()));
}

// Returns the byte a key stands for, or -1 if it has none and keyPressEvent must look at its text.
// Return and Enter give a carriage return alone, with no line feed.
int CTermView::KeyByte(const QKeyEvent& event)
{
    const int key = event.key();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Escape: return 27;
    default: break;
    }
    // Ctrl+letter from the key itself: the texts that platforms give it differ.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    // Counts from the letter A: Ctrl+A gives 1, Ctrl+C gives 3 and Ctrl+Z gives 26. Shift makes no
    // difference, while Alt or Meta leaves the combination to the caller.
    if ((modifiers & Qt::ControlModifier) && !(modifiers & (Qt::AltModifier | Qt::MetaModifier)) &&
        key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 1;
    return -1;
}

void CTermView::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Break: where Qt has no key for the Break keysym the accelerator cannot see it.
    if (event->nativeVirtualKey() == kBreakKeysym) {
        OnSendBreak();
        event->accept();
        return;
    }
    const int byte = KeyByte(*event);
    if (byte >= 0) {
        SendTyped(static_cast<unsigned char>(byte));
        event->accept();
        return;
    }
    const QString text = event->text();
    // One control character or DEL disqualifies the whole text, and keys without text, such as the
    // arrows, fail here too. Those events end in the base class, which scrolls by keyboard.
    const bool printable = !text.isEmpty() && std::ranges::all_of(text, [](QChar character) {
        return character.unicode() >= 0x20 && character.unicode() != 0x7F;
    });
    if (printable && !(event->modifiers() & Qt::ControlModifier)) {
        SendTypedText(text);
        event->accept();
        return;
    }
    CLineView::keyPressEvent(event);
}

void CTermView::inputMethodEvent(QInputMethodEvent* event)
{
    // Only committed text is sent; a composition still being edited would otherwise reach the port
    // in unfinished form.
    SendTypedText(event->commitString());
    event->accept();
}

// Returning false keeps Qt from moving the focus, so the key arrives in keyPressEvent and KeyByte
// turns it into 9.
bool CTermView::focusNextPrevChild(bool)
{
    // Tab is a character to send.
    return false;
}

bool CTermView::TransmitFileBinary(const std::string& path)
{
    return m_transmitter.StartBinary(path);
}

bool CTermView::TransmitFileTranslated(const std::string& path)
{
    return m_transmitter.StartTranslated(path);
}

void CTermView::OnTransmitFile(bool translated)
{
    if (IsOffline() || m_transmitter.IsRunning())
        return;
    // The dialog works on a copy, so cancelling it leaves the remembered file name as it was.
    std::string path = m_transmitFileName;
    if (!CHistoryFileDialog::PromptFileName(path, kTransmitFilter, true))
        return;
    m_transmitFileName = path;
    if (translated)
        TransmitFileTranslated(path);
    else
        TransmitFileBinary(path);
}

void CTermView::OnClearWindow()
{
    if (auto* document = dynamic_cast<CTermDoc*>(GetDocument())) {
        document->DeleteContents();
        document->UpdateAllViews(nullptr, 0);
    }
    // Comes after the deletion, so the traffic state starts again from the emptied document.
    m_traffic.Reset(dynamic_cast<CTermDoc*>(GetDocument()));
}

// ---- connection

void CTermView::PrepareConnect(const std::string& statusText)
{
    // A transfer's program must not keep a port that is opened again.
    m_pTransfers->Cancel();
    if (auto* document = dynamic_cast<CTermDoc*>(GetDocument()))
        document->GetStringStores().SelectByPort(statusText);
    const CPortManSnapshot snapshot = m_pPortMan->GetSnapshot();
    // The toggle flags start from the control mode in the parameters: a line set to plain "on"
    // counts as on once the port is opened. From then on only the toggle commands change them.
    m_bRtsOn = snapshot.m_dcb.RtsControl() == kLineControlOn;
    m_bDtrOn = snapshot.m_dcb.DtrControl() == kLineControlOn;
}

void CTermView::FinishConnect(bool opened)
{
    // The title follows what happened: a failed open is no connection.
    m_bConfigured = opened;
    viewport()->update();
}

void CTermView::Reconnect()
{
    PrepareConnect(m_pPortMan->GetStatusText());
    FinishConnect(m_pPortMan->OpenCurrent());
}

// PrepareConnect gets the new name, not the manager's status text, which at this point still
// belongs to the previous port.
void CTermView::ConnectTo(const std::string& name)
{
    PrepareConnect(name);
    FinishConnect(m_pPortMan->OpenByName(name));
}

// Whatever still writes to the port is stopped before the port is closed under it.
void CTermView::TakeOffline()
{
    m_transmitter.Stop();
    m_pTransfers->Cancel();
    m_pPortMan->GoOffline();
    viewport()->update();
}

void CTermView::OnPortOptions()
{
    // An empty status text means there is no port to open, so accepted parameters alone do not
    // start a connection then.
    if (m_pPortMan->ChangeParameters() && !m_pPortMan->GetStatusText().empty())
        Reconnect();
    else
        viewport()->update();
}

void CTermView::OnSelectPort()
{
    CPortDlg2 dialog(this);
    dialog.m_portName = m_pPortMan->GetStatusText();
    dialog.m_pPortMan = m_pPortMan.get();
    if (dialog.DoModal() != CMessageBox::kIdOk || dialog.m_portName.empty())
        return;
    ConnectTo(dialog.m_portName);
}

void CTermView::OnOfflineMode()
{
    // Going back on line leads through the port options, and the port opens only if that dialog is
    // accepted. Going off line asks nothing.
    if (IsOffline())
        OnPortOptions();
    else
        TakeOffline();
}

// The command of the current port works as a switch between on line and off line; the command of
// another port connects to that one.
void CTermView::OnComPort(unsigned id)
{
    const std::string name = ComPortName(id);
    const CPortManSnapshot snapshot = m_pPortMan->GetSnapshot();
    // Through the list: "COM1" is an alias, never a display name.
    if (m_pPortMan->GetPortList().SameEntry(name, snapshot.m_displayName)) {
        if (IsOfflineState(snapshot.m_state))
            Reconnect();
        else
            TakeOffline();
        return;
    }
    ConnectTo(name);
}

// The inner block ends the lock before the parameters are published and the port is reopened. Off
// line only the stored rate changes, and it applies at the next open.
void CTermView::OnBaudRate(unsigned rate)
{
    {
        CPortMan::CFieldsLock lock(*m_pPortMan);
        m_pPortMan->m_dcb.baudRate = rate;
    }
    m_pPortMan->PublishParameters();
    if (!IsOffline())
        Reconnect();
}

void CTermView::OnLineFormat(unsigned dataBits, unsigned parity, unsigned stopBits)
{
    {
        // The three fields change under one lock, so a reader that takes the lock cannot see, say,
        // 7 data bits with the old parity.
        CPortMan::CFieldsLock lock(*m_pPortMan);
        m_pPortMan->m_dcb.byteSize = static_cast<std::uint8_t>(dataBits);
        m_pPortMan->m_dcb.parity = static_cast<std::uint8_t>(parity);
        m_pPortMan->m_dcb.stopBits = static_cast<std::uint8_t>(stopBits);
    }
    m_pPortMan->PublishParameters();
    if (!IsOffline())
        Reconnect();
}

void CTermView::OnToggleRts()
{
    if (m_pPortMan->GetSnapshot().m_dcb.RtsControl() != kLineControlOn)
        return;
    if (m_bRtsOn)
        m_pPortMan->ClearRts();
    else
        m_pPortMan->SetRts();
    // The flag records what was last asked for, not a state read back from the port; the next
    // toggle and the menu's check mark rely on it.
    m_bRtsOn = !m_bRtsOn;
}

void CTermView::OnToggleDtr()
{
    if (m_pPortMan->GetSnapshot().m_dcb.DtrControl() != kLineControlOn)
        return;
    if (m_bDtrOn)
        m_pPortMan->ClearDtr();
    else
        m_pPortMan->SetDtr();
    m_bDtrOn = !m_bDtrOn;
}

void CTermView::OnPortEvent(std::uint32_t eventWord, std::uint32_t value)
{
    // Only a device that came back without an error counts. If the terminal was off line the port
    // is opened again; otherwise the connection is just marked as configured, which clears "Bad
    // Configuration" from the title.
    if (value == 0 && (eventWord & kPevDeviceBack)) {
        // A port lent to another program meanwhile stays lent.
        if (IsOffline() && m_pPortMan->GetState() != PS_GRANTED)
            Reconnect();
        else
            m_bConfigured = true;
    }
    // Posted for each event, also those not handled above, so that the panes and commands are
    // brought up to date.
    PostMainWindowMessage(kWmKickIdle, 0);
}

// ---- start options

void CTermView::ApplyStartOptions()
{
    const CTermStartOptions& options = m_startOptions;
    {
        CPortMan::CFieldsLock lock(*m_pPortMan);
        // Zero leaves the stored value alone. Parity and stop bits have no such mark of their own,
        // as 0 is a real value for them, so they are taken only together with the data bits.
        if (options.m_baudRate != 0)
            m_pPortMan->m_dcb.baudRate = options.m_baudRate;
        if (options.m_dataBits != 0) {
            m_pPortMan->m_dcb.byteSize = static_cast<std::uint8_t>(options.m_dataBits);
            m_pPortMan->m_dcb.parity = static_cast<std::uint8_t>(options.m_parity);
            m_pPortMan->m_dcb.stopBits = static_cast<std::uint8_t>(options.m_stopBits);
        }
    }
    m_pPortMan->PublishParameters();
    // With no port named, a terminal stored as off line takes over the new parameters but is not
    // connected.
    if (options.m_portName.empty() && IsOffline()) {
        m_bConfigured = true;
        return;
    }
    if (!options.m_portName.empty())
        PrepareConnect(options.m_portName);
    m_bConfigured = options.m_portName.empty() ? m_pPortMan->OpenCurrent()
                                               : m_pPortMan->OpenByName(options.m_portName);
    // The usual question; the port was named from outside, so no port dialog follows: without
    // a retry the terminal waits off line.
    while (!m_bConfigured) {
        if (CMessageBox::ShowText(m_pPortMan->OpenFailureText(),
                                  CMessageBox::kYesNo | CMessageBox::kIconWarning) !=
            CMessageBox::kIdYes) {
            // Being off line also keeps OnInitialUpdate from posting the port options command.
            m_pPortMan->GoOffline();
            return;
        }
        m_bConfigured = m_pPortMan->OpenCurrent();
    }
}

// ---- panes

void CTermView::UpdatePortPane(CCmdUI& ui)
{
    // One snapshot for the whole pane, so the state, the display name and the status text belong
    // to the same moment.
    const CPortManSnapshot snapshot = m_pPortMan->GetSnapshot();
    std::string title;
    if (snapshot.m_state == PS_GRANTED) {
        ui.SetText("Granted");
        title = "Granted";
    } else if (snapshot.m_state == PS_OFFLINE) {
        ui.SetText("OffLine");
        title = "OffLine";
    } else {
        ui.SetText(snapshot.m_displayName);
        // After a failed open the pane still shows the port's name; only the title tells that
        // there is no connection.
        title = m_bConfigured ? "Connected to " + snapshot.m_statusText : "Bad Configuration";
    }
    ui.Enable(true);
    // Only a change reaches the document, so the caption does not flicker.
    if (title != m_lastTitle) {
        m_lastTitle = title;
        if (CDocument* document = GetDocument())
            document->SetTitle(title);
    }
}

void CTermView::UpdateAdjustable(CCmdUI& ui) const
{
    ui.Enable(!IsOffline() && m_pPortMan->GetSnapshot().m_bAdjustable);
}

void CTermView::UpdateComPort(CCmdUI& ui) const
{
    const std::string name = ComPortName(ui.GetId());
    const CPortList& list = m_pPortMan->GetPortList();
    const CPortManSnapshot snapshot = m_pPortMan->GetSnapshot();
    ui.Enable(list.IsPresent(name));
    // The mark means connected, not merely selected, so the current port loses it when off line or
    // lent. SameEntry compares through the list because the menu's name may be an alias of the
    // display name.
    ui.SetCheck(
        !IsOfflineState(snapshot.m_state) && list.SameEntry(name, snapshot.m_displayName) ? 1 : 0);
}

void CTermView::UpdateFlowPane(CCmdUI& ui) const
{
    CDcb parameters;
    parameters.m_dcb = m_pPortMan->GetSnapshot().m_dcb;
    const std::uint32_t flags = parameters.m_dcb.flags;
    // Output is held when a handshake needs an input that is off. With CTS flow control set and
    // CTS off, the pane shows " Rts/Cts !!!" in the held colour.
    const bool held = ((flags & kDcbOutxCtsFlow) && !m_pPortMan->IsCtsOn()) ||
                      ((flags & kDcbOutxDsrFlow) && !m_pPortMan->IsDsrOn());
    ui.SetText(FlowControlText(parameters.GetFlowControl(), held));
    ui.SetTextColor(held ? kHeldColor : CCmdUI::kDefaultTextColor);
}

// ---- lending the port to another program

void CTermView::MapBorrowMessages()
{
    const CInterProcMsg messages(CInterProcCommPortBorrow::kChannelId);
    // The message word is the address of a CPortBorrowMessage, so the sender must keep the
    // structure alive until the handler returns.
    MapMessage(messages.m_queryMsg, [this](std::uintptr_t message, std::intptr_t) {
        OnBorrowQuery(*reinterpret_cast<const CPortBorrowMessage*>(message));
        return std::intptr_t{0};
    });
    MapMessage(messages.m_returnMsg, [this](std::uintptr_t message, std::intptr_t) {
        OnBorrowReturn(*reinterpret_cast<const CPortBorrowMessage*>(message));
        return std::intptr_t{0};
    });
}

void CTermView::OnBorrowQuery(const CPortBorrowMessage& query)
{
    // Only a port the terminal holds is lent: one lent already is another program's, and one
    // handed to a file transfer is busy.
    if (m_pPortMan->GetState() != PS_OPEN || m_pPortMan->IsHandedOver())
        return;
    // A query for some other port gets no answer from this view and leaves its port as it is.
    std::string name;
    query.m_pChannel->ReadPortName(name);
    if (!m_pPortMan->IsMyPort(name))
        return;
    // File sending ends before the port is given away, so it does not go on writing to a port that
    // is no longer held.
    m_transmitter.Stop();
    m_pPortMan->GoGranted();
    viewport()->update();
    // Kept so that OnBorrowReturn accepts the return from this borrower alone.
    m_borrower = query.m_borrower;
    query.m_pChannel->WatchBorrower(m_borrower);
    // The reply goes out last: by then the port has been given up and the borrower is being
    // watched, so even one that ends right after the reply does not go unnoticed.
    query.m_pChannel->PostReply(m_borrowWindow, query.m_borrower, query.m_value);
    PostMainWindowMessage(kWmKickIdle, 0);
}

void CTermView::OnBorrowReturn(const CPortBorrowMessage& back)
{
    if (m_pPortMan->GetState() != PS_GRANTED || back.m_borrower != m_borrower)
        return;
    // A borrower that is gone is accepted by its identity alone; one that still runs must also
    // name the port it returns, and the name has to be this terminal's.
    if (!back.m_bBorrowerGone) {
        std::string name;
        back.m_pChannel->ReadPortName(name);
        if (!m_pPortMan->IsMyPort(name))
            return;
    }
    m_borrower.clear();
    // Leaves the granted state before reopening, so the port no longer counts as off line and a
    // second return message is dropped by the first test.
    m_pPortMan->SetState(PS_CLOSED);
    Reconnect();
    // A device that the borrower made re-enumerate may not be back yet: off line, its arrival
    // reopens it.
    if (m_pPortMan->GetState() != PS_OPEN)
        m_pPortMan->GoOffline();
    PostMainWindowMessage(kWmKickIdle, 0);
}
