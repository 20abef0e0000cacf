#pragma once
// The upper view of a terminal: the line view that also owns the terminal's port. It records
// what the device sends on the port's reader thread, answers it in host-echo mode, sends what
// the user types and whole files, handles the port and line commands and fills the port
// panes of the status bar and the terminal's title.
//
// The reader thread records, posts one coalesced update and writes host echoes; it never
// waits for this thread. The port manager posts its events to the view.

#include "portlib/CPortMessageReceiver.h"
#include "portlib/PortEvents.h"
#include "portlib/TSpecificPortFunctor2.h"
#include "views/CBreakSender.h"
#include "views/CCaptureCommand.h"
#include "views/CFileTransmitter.h"
#include "views/CHostEchoSettings.h"
#include "views/CTransferCommands.h"
#include "views/HostEchoPacking.h"
#include "views/CLineView.h"
#include "views/CTermSearch.h"
#include "views/CTimeColumn.h"
#include "views/CTrafficCounter.h"
#include "views/CTermStartOptions.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>

class CCmdUI;
class CFindBar;
class CDeviceSource;
class CStringCommands;
struct CPortBorrowMessage;
class CPortList;
class CPortManGui;

// Posted by the port manager to its terminal: event word and value.
inline constexpr unsigned UWM_PORT_EVENT = 0x9001;

class CTermView : public CLineView, public CPortMessageReceiver {
    Q_OBJECT

public:
    static constexpr unsigned kReadChunk = 4096;
    static constexpr std::size_t kEchoBufferSize = 5000;
    // The port events the view follows: the modem lines for the panes, the device's leaving
    // and return.
    static constexpr std::uint32_t kEventMask = kEvCts | kEvDsr | kPevDeviceBack | kPevDeviceGone;

    // Creates the port manager and reads the view's settings; on the process's port list
    // and the system's devices, or on the given ones, which must outlive the view.
    explicit CTermView(QWidget* parent = nullptr);
    CTermView(CPortList& portList, CDeviceSource& deviceSource, QWidget* parent = nullptr);
    // Writes the settings and closes the port.
    ~CTermView() override;

    // Opens the port (unless off line), then the line view's start; a terminal log file's
    // document goes off line; the reading starts; a port that did not open brings up the
    // port options.
    void OnInitialUpdate() override;

    // The port's reader thread: records the block and echoes it in host-echo mode.
    bool OnPortData(const unsigned char* bytes, unsigned count);
    // Records the bytes when echo is on and writes them; false when the write failed.
    bool TransmitBytes(const unsigned char* bytes, int count);
    // Opens the port again with the current parameters.
    void Reconnect();

    CPortManGui& GetPortMan() const { return *m_pPortMan; }
    bool IsConfigured() const { return m_bConfigured; }
    bool IsOffline() const;
    bool IsEchoOn() const { return m_bEcho; }
    bool IsHostEchoOn() const { return m_bHostEcho.load(std::memory_order_relaxed); }
    void SetHostEchoOn(bool on) { m_bHostEcho.store(on, std::memory_order_relaxed); }
    // The four host-echo values; the reader takes a change with its next block.
    CHostEchoSettings GetHostEcho() const;
    void SetHostEcho(const CHostEchoSettings& echo);
    const std::string& GetTransmitFileName() const { return m_transmitFileName; }
    const CFileTransmitter& GetTransmitter() const { return m_transmitter; }
    // File transfers through lrzsz: the Transfer menu.
    CTransferCommands& GetTransfers() const { return *m_pTransfers; }
    // The data callback handed to the port manager.
    CPortDataCallback& GetDataCallback() { return m_dataCallback; }

    // The file transfers, started on the given file without asking.
    bool TransmitFileBinary(const std::string& path);
    bool TransmitFileTranslated(const std::string& path);

    // Capture to a file and the command line's start options: options set before the
    // initial update replace the stored port and line parameters, a port that does not open
    // is reported and leaves the terminal off line, and the capture starts once the port reads.
    void SetStartOptions(const CTermStartOptions& options) { m_startOptions = options; }
    CCaptureCommand& GetCaptureCommand() { return m_captureCommand; }

    // Prepared strings: the escapes translated, then transmitted; false when the text does not
    // translate or the write failed.
    bool SendString(const std::string& text);
    CStringCommands& GetStringCommands() const { return *m_pStrings; }

    // CPortMessageReceiver: the manager's events arrive as posted messages.
    void SendData(unsigned message, const unsigned char* data, unsigned count) override;
    void PostEvent(unsigned message, std::uint32_t eventWord, std::uint32_t errorCode) override;

    // Search: the find bar (null until first opened) and a search from the current match.
    CFindBar* GetFindBar() const { return m_pFindBar; }
    void OnFind();
    void FindNext(bool forward);
    bool IsFindRunning() const { return m_findSlices.isActive(); }
    // Time stamps: the time column and Copy with Time Stamps.
    bool IsTimeColumnShown() const { return m_pTimeColumn != nullptr; }
    void ShowTimeColumn(bool show);
    QString GetCopyTextWithTimes();

protected:
    void OnClearWindow() override;
    void DrawMarks(CCellRows& rows, std::uint32_t firstLine, std::uint32_t lastLine) override;
    void AppendCopyPrefix(std::uint32_t line, QString& text) override;

    // Qt event handlers
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Null: the process's port list and the system's devices.
    CTermView(CPortList* portList, CDeviceSource* deviceSource, QWidget* parent);
    void MapCommands();
    void MapPanes();
    void LoadSettings();
    void SaveSettings() const;
    void Create();
    // The byte a key press sends, or -1.
    static int KeyByte(const QKeyEvent& event);
    void SendTyped(unsigned char byte);
    void SendTypedText(const QString& text);
    void WriteEcho(const unsigned char* bytes, std::size_t count);
    void EchoBlock(const unsigned char* bytes, unsigned count);

    // The steps around an open: strings, modem-line flags; then the redraw.
    void PrepareConnect(const std::string& statusText);
    void FinishConnect(bool opened);
    void ConnectTo(const std::string& name);
    void TakeOffline();
    void PostMainWindowMessage(unsigned message, std::uintptr_t wParam);

    void OnPortOptions();
    void OnSelectPort();
    void OnOfflineMode();
    void OnComPort(unsigned id);
    void OnBaudRate(unsigned rate);
    void OnLineFormat(unsigned dataBits, unsigned parity, unsigned stopBits);
    void OnToggleRts();
    void OnToggleDtr();
    void OnTransmitFile(bool translated);
    void OnConfigureHostEcho();
    void OnPortEvent(std::uint32_t eventWord, std::uint32_t value);

    // Send Break and the traffic pane (CTermViewExtras.cpp).
    void MapExtras();
    void LoadExtrasSettings();
    void SaveExtrasSettings() const;
    void OnSendBreak();
    void PlaceFindBar();
    void CloseFindBar();
    void ContinueFind();
    void ShowMatch(const CTermSearch::CMatch& match);

    void UpdatePortPane(CCmdUI& ui);
    void UpdateAdjustable(CCmdUI& ui) const;
    void UpdateComPort(CCmdUI& ui) const;
    void UpdateFlowPane(CCmdUI& ui) const;

    std::unique_ptr<CPortManGui> m_pPortMan;
    bool m_bCreated = false;
    bool m_bConfigured = false;
    TPortDataFunctor<CTermView> m_dataCallback{&CTermView::OnPortData, this};
    bool m_bRtsOn = false;
    bool m_bDtrOn = false;
    bool m_bEcho = true;
    std::atomic<bool> m_bHostEcho{false};
    // The host-echo settings packed into one word (HostEchoPacking.h).
    std::atomic<std::uint64_t> m_hostEcho{PackHostEcho(CHostEchoSettings())};
    // The reader thread's own.
    std::array<unsigned char, kEchoBufferSize> m_echoBuffer{};
    std::size_t m_echoFill = 0;
    std::string m_transmitFileName;
    std::string m_lastTitle;
    CFileTransmitter m_transmitter;
    // Capture to a file and the start options.
    void ApplyStartOptions();
    CTermStartOptions m_startOptions;
    CCaptureCommand m_captureCommand{*this};

    // The string bar's commands and the command center.
    std::unique_ptr<CStringCommands> m_pStrings;

    // Lending the port to another program: the main frame passes the queries and returns of
    // the borrowing channel on. Only the borrower's connection gives the port back.
    void MapBorrowMessages();
    void OnBorrowQuery(const CPortBorrowMessage& query);
    void OnBorrowReturn(const CPortBorrowMessage& back);
    std::string m_borrower;
    // The view's number in replies, in place of a window handle.
    std::uint64_t m_borrowWindow;

    // Send Break and the traffic pane.
    std::unique_ptr<CBreakSender> m_pBreakSender;
    CTrafficCounter m_traffic;
    // Search.
    CFindBar* m_pFindBar = nullptr;
    CTermSearch m_search;
    QTimer m_findSlices;
    std::vector<CTermSearch::CMatch> m_lineMatches;
    QString m_markText;
    std::vector<TermUnit> m_markUnits;
    std::vector<std::uint8_t> m_markBytes;
    // Time stamps.
    std::unique_ptr<CTimeColumn> m_pTimeColumn;
    bool m_bCopyWithTimes = false;

    // File transfers through lrzsz; made after the port manager, its transfer ended before it.
    std::unique_ptr<CTransferCommands> m_pTransfers;
};
