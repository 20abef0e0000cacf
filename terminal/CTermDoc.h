#pragma once
// The document of a terminal or spy window: it owns the recorded traffic, records bytes for
// its views, tells them when the data changed, saves and loads terminal log files and holds
// the terminal's string groups and command-center strings.
//
// The block recorders run on a port's reader thread; everything else on the user-interface
// thread. The only locks are the data store's and, while a capture runs, the capture queue's,
// which a recorder takes first and holds while the store takes the bytes.

#include "platform/framework/CDocument.h"
#include "strings/CStringStoreCmdCenter.h"
#include "strings/CStringStores.h"
#include "terminal/CCaptureWriter.h"
#include "terminal/CTermDataBag.h"
#include "terminal/CTimeIndex.h"

#include <QPointer>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

class CCommandCenter;
class CView;

class CTermDoc : public CDocument {
public:
    // The settings sections shared by all terminals: the one closed last is kept.
    static constexpr std::string_view kStringsSection = "Strings";
    static constexpr std::string_view kCommandCenterSection = "CommandCenter";

    // Loads the string groups and the command-center strings from the settings.
    CTermDoc();
    // Stores them back, unless told not to or discarded after a failed open: the user never
    // saw its strings, and the settings stay as they were.
    ~CTermDoc() override;

    // Recording. A negative length means the bytes end at a NUL, which is not recorded; a null
    // pointer records nothing.
    // Records the bytes as transmitted and updates the views at once; the sending view is left
    // out unless the store dropped old data, which it must then redraw as well.
    void RecordTx(const unsigned char* bytes, int length, CView* sender = nullptr);
    void RecordTxChar(unsigned char byte, CView* sender = nullptr);
    // For the reader threads: record and leave the update to a posted message or the periodic
    // refresh.
    void RecordTxBlock(const unsigned char* bytes, int length);
    void RecordRxBlock(const unsigned char* bytes, int length);

    // Read access for the views; 0 before the document started. The counts and the unit mark
    // do not wait for the store's lock (see CTermDataBag).
    std::uint32_t GetUnits(std::uint32_t first, TermUnit* buffer, std::uint32_t count) const;
    std::uint32_t GetLine(std::uint32_t line, TermUnit* buffer, std::uint32_t maximum) const;
    std::uint32_t GetUnitCount() const;
    std::uint32_t GetLineCount() const;
    std::uint32_t GetLineStart(std::uint32_t line) const;
    // The line on which the next byte will appear: where the line views put their caret.
    std::uint32_t GetCaretLine() const;
    // The unit count and trim generation of one moment: what a view keeps between updates.
    CTermDataBag::CUnitMark GetUnitMark() const;

    // Bytes recorded in each direction in the document's life, cleared and trimmed ones included.
    std::uint64_t GetRxByteCount() const { return m_rxBytes.load(std::memory_order_relaxed); }
    std::uint64_t GetTxByteCount() const { return m_txBytes.load(std::memory_order_relaxed); }

    // Set when the document was filled from a terminal log file: its views start off line.
    bool IsLoadedFromFile() const { return m_bLoadedFromFile; }
    // Set by recording without an immediate update; cleared by the periodic refresh.
    bool IsRefreshPending() const { return m_bRefreshPending.load(std::memory_order_acquire); }

    // Time stamps: the time of day (nanoseconds since the epoch) of the block that started the
    // line; false when none is known (a line older than the index, a log without companion).
    bool GetLineTime(std::uint32_t line, std::int64_t& wallNs) const;

    CStringStores& GetStringStores() { return m_stringStores; }
    CStringStoreCmdCenter& GetCmdCenterStrings() { return m_cmdCenterStrings; }
    // Spy window: a document that cannot change its strings leaves the stored ones alone at
    // its end, so it does not undo what a terminal closed meanwhile stored.
    void SetWritesStringsBack(bool writesBack) { m_bWritesStringsBack = writesBack; }

    // String files: the open command center, set by the view that shows it, shows what the
    // string-file commands read.
    void SetCommandCenter(CCommandCenter* window);
    CCommandCenter* GetCommandCenter() const;

    // Capture to a file: everything recorded from its start on also goes to the file. A
    // capture that ends on its own is reported to the user by the periodic refresh; closing
    // the document ends the file.
    CCaptureWriter& GetCapture() { return m_capture; }
    const CCaptureWriter& GetCapture() const { return m_capture; }
    // Shows why the capture ended by itself or failed at its stop, when it did.
    void ReportCaptureFailure();
    // The cause of a capture's failure for a report: the file did not keep up, nobody reads
    // the FIFO, or the errno value's text.
    static std::string CaptureCauseText(int error);

    // Document steps
    void DeleteContents() override;
    // An empty store; the document joins the open documents that the application timer ticks.
    bool OnNewDocument() override;
    bool OnOpenDocument(std::string_view pathName) override;
    bool OnSaveDocument(std::string_view pathName) override;
    // Without a path asks for one ("Kob.kob" suggested); ".kob" is added to a bare name.
    bool DoSave(std::string_view pathName, bool replace = true) override;
    void OnCloseDocument() override;

private:
    // The store once the document started, else null.
    CTermDataBag* Store();
    const CTermDataBag* Store() const;
    // True when the store trimmed while taking the bytes.
    bool Append(const unsigned char* bytes, int length, TermUnit direction);
    void RecordBlock(const unsigned char* bytes, int length, TermUnit direction);
    void OnAppTimer();
    void MapStringFileCommands();
    void RefreshCommandCenter();

    CStringStores m_stringStores;
    CStringStoreCmdCenter m_cmdCenterStrings{CStringStoreCmdCenter::kDefaultCount};
    QPointer<CCommandCenter> m_commandCenter;
    // The arrival times of the store's blocks; made before the store, which tells it of every
    // block, and gone after it.
    CTimeIndex m_timeIndex;
    // Kept for the document's life and cleared, never replaced, when the document starts anew:
    // a reader thread may be recording into it at that moment.
    CTermDataBag m_dataBag;
    // Set by the first OnNewDocument; a document that never started holds and records nothing.
    std::atomic<bool> m_bStarted{false};
    bool m_bLoadedFromFile = false;
    bool m_bOpenFailed = false;
    bool m_bWritesStringsBack = true;
    std::atomic<bool> m_bRefreshPending{false};
    std::atomic<std::uint64_t> m_rxBytes{0};
    std::atomic<std::uint64_t> m_txBytes{0};
    // Capture to a file. Declared last, so that it ends its file before the rest goes.
    CCaptureWriter m_capture;
};
