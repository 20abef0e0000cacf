// Recording into the terminal's data store, the periodic refresh, log files and the strings
// kept in the settings.
#include "terminal/CTermDoc.h"

#include "platform/framework/CAppTimer.h"
#include "platform/framework/CDocManager.h"
#include "platform/framework/CMessageBox.h"
#include "platform/framework/CWaitCursor.h"
#include "platform/framework/CWinApp.h"
#include "platform/framework/ResourceTexts.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"
#include "strings/gui/CCommandCenter.h"
#include "strings/gui/StringFileDialogs.h"
#include "terminal/CHintTermView.h"
#include "terminal/TermLogFile.h"
#include "terminal/TimeStampFile.h"

#include <QApplication>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Only a negative length looks for the NUL: "abc" with -1 gives 3. A length of 0 stays 0, and a
// block of given length may itself contain NUL bytes. The pointer must not be null; the recorders
// test it beforehand.
std::size_t ResolveLength(const unsigned char* bytes, int length)
{
    if (length < 0)
        return std::strlen(reinterpret_cast<const char*>(bytes));
    return static_cast<std::size_t>(length);
}

// The kind of operation decides first, so a failed save is reported as one whatever its errno
// value. For the rest, a nonzero error is a file that could not be read, and 0 leaves only the
// content as the cause.
void ReportFailure(const CTermLogResult& result, std::string_view pathName)
{
    if (result.report == CTermLogResult::EReport::SaveFailed) {
        CDocument::ReportSaveFailure(pathName, result.error);
    } else if (result.error != 0) {
        CDocument::ReportOpenFailure(pathName, result.error);
    } else {
        // The file's content is the cause, which no errno describes.
        CMessageBox::ShowId(ResourceIds::kFailedToOpenDocument,
                            {CMessageArgument::Path(pathName),
                             std::string(LoadResourceString(ResourceIds::kUnexpectedFileFormat))},
                            CMessageBox::kIconError);
    }
}

} // namespace

CTermDoc::CTermDoc()
{
    m_stringStores.LoadFromRegistry(kStringsSection);
    m_cmdCenterStrings.LoadFromRegistry(kCommandCenterSection);
    MapCommand(ResourceIds::kCmdAppTimer, [this] { OnAppTimer(); });
    // Set before OnNewDocument can let recorders in, so the first block already gets its entry in
    // the time index.
    m_dataBag.SetBlockObserver(&m_timeIndex);
    MapStringFileCommands();
}

// ---- string files

void CTermDoc::MapStringFileCommands()
{
    using namespace ResourceIds;
    MapCommand(kCmdWriteStrings, [this] {
        WriteFileDialog(m_stringStores, CStringStores::EWriteMode::AllGroups,
                        QApplication::activeWindow());
    });
    MapCommand(kCmdReadStrings, [this] {
        // The controls are refreshed only after a read that returned true; otherwise the command
        // center keeps showing what it has.
        if (ReadFileDialog(m_stringStores, CStringStores::EReadMode::Overwrite,
                           QApplication::activeWindow()))
            RefreshCommandCenter();
    });
    MapCommand(kCmdImportStrings, [this] {
        if (ReadFileDialog(m_stringStores, CStringStores::EReadMode::Import,
                           QApplication::activeWindow()))
            RefreshCommandCenter();
    });
    // The Strings menu's entries do what the command center's file commands do.
    for (const unsigned id : {kCmdWriteCmdCenter, kCmdWriteCmdCenterEntry})
        MapCommand(id,
                   [this] { WriteFileDialog(m_cmdCenterStrings, QApplication::activeWindow()); });
    for (const unsigned id : {kCmdReadCmdCenter, kCmdReadCmdCenterEntry})
        MapCommand(id, [this] {
            if (ReadFileDialog(m_cmdCenterStrings, QApplication::activeWindow()))
                RefreshCommandCenter();
        });
}

void CTermDoc::SetCommandCenter(CCommandCenter* window)
{
    m_commandCenter = window;
}

CCommandCenter* CTermDoc::GetCommandCenter() const
{
    return m_commandCenter;
}

void CTermDoc::RefreshCommandCenter()
{
    // The QPointer turns null by itself when the window is destroyed, so this test covers a closed
    // command center as well as one never set.
    if (m_commandCenter)
        m_commandCenter->RefreshControls();
}

CTermDoc::~CTermDoc()
{
    // A document destroyed without being closed must not stay a target of the timer.
    CAppTimer::Instance().RemoveTarget(this);
    // The open flag follows the latest load: a later one that succeeds lets the strings be stored
    // again.
    if (m_bOpenFailed || !m_bWritesStringsBack)
        return;
    m_stringStores.SaveToRegistry(kStringsSection);
    m_cmdCenterStrings.SaveToRegistry(kCommandCenterSection);
}

// The acquire pairs with the release in OnNewDocument, so a reader thread that sees the flag also
// sees the store as it was prepared. The flag never goes back to false, so a pointer once obtained
// stays good for the document's life.
CTermDataBag* CTermDoc::Store()
{
    return m_bStarted.load(std::memory_order_acquire) ? &m_dataBag : nullptr;
}

const CTermDataBag* CTermDoc::Store() const
{
    return m_bStarted.load(std::memory_order_acquire) ? &m_dataBag : nullptr;
}

bool CTermDoc::Append(const unsigned char* bytes, int length, TermUnit direction)
{
    // The store takes the bytes under one hold of its lock, however long the block.
    CTermDataBag* bag = Store();
    if (!bag)
        return false;
    // Counted only once the document has started. Relaxed order is enough, as the totals guard no
    // other data.
    const std::size_t count = ResolveLength(bytes, length);
    (direction == DIR_RX ? m_rxBytes : m_txBytes).fetch_add(count, std::memory_order_relaxed);
    // The store's append is handed over as a function so that it runs while a capture's queue lock
    // is held. The file and the store thus get the blocks in the same order even when the reader
    // and user-interface threads record at once.
    return m_capture.Record(bytes, count, direction, [&] {
        return bag->AddBytes(bytes, static_cast<std::uint32_t>(count), direction);
    });
}

void CTermDoc::RecordTx(const unsigned char* bytes, int length, CView* sender)
{
    if (!bytes)
        return;
    // A trim anywhere in the call moves every line of the store, the sender's as well.
    const bool trimmed = Append(bytes, length, DIR_TX);
    UpdateAllViews(trimmed ? nullptr : sender, kHintDataChanged);
}

void CTermDoc::RecordTxChar(unsigned char byte, CView* sender)
{
    // The explicit length of 1 lets a zero byte be recorded too; a negative length would take it
    // for the end.
    RecordTx(&byte, 1, sender);
}

void CTermDoc::RecordBlock(const unsigned char* bytes, int length, TermUnit direction)
{
    if (!bytes)
        return;
    Append(bytes, length, direction);
    // Raised after the bytes are in the store. Raised earlier, it could be cleared by a timer tick
    // that redraws the old data, and the new bytes would wait for the next block to be shown.
    // Blocks between two ticks share one update.
    m_bRefreshPending.store(true, std::memory_order_release);
}

void CTermDoc::RecordTxBlock(const unsigned char* bytes, int length)
{
    RecordBlock(bytes, length, DIR_TX);
}

void CTermDoc::RecordRxBlock(const unsigned char* bytes, int length)
{
    RecordBlock(bytes, length, DIR_RX);
}

std::uint32_t CTermDoc::GetUnits(std::uint32_t first, TermUnit* buffer, std::uint32_t count) const
{
    const CTermDataBag* bag = Store();
    return bag ? bag->GetUnits(first, buffer, count) : 0;
}

std::uint32_t CTermDoc::GetLine(std::uint32_t line, TermUnit* buffer, std::uint32_t maximum) const
{
    const CTermDataBag* bag = Store();
    return bag ? bag->GetLine(line, buffer, maximum) : 0;
}

std::uint32_t CTermDoc::GetUnitCount() const
{
    const CTermDataBag* bag = Store();
    return bag ? bag->GetUnitCount() : 0;
}

std::uint32_t CTermDoc::GetLineCount() const
{
    const CTermDataBag* bag = Store();
    return bag ? bag->GetLineCount() : 0;
}

std::uint32_t CTermDoc::GetLineStart(std::uint32_t line) const
{
    const CTermDataBag* bag = Store();
    return bag ? bag->GetLineStart(line) : 0;
}

std::uint32_t CTermDoc::GetCaretLine() const
{
    const CTermDataBag* bag = Store();
    return bag ? bag->GetLastLine() : 0;
}

bool CTermDoc::GetLineTime(std::uint32_t line, std::int64_t& wallNs) const
{
    const CTermDataBag* bag = Store();
    if (!bag)
        return false;
    // The line count, line start, first position and index entries must belong to one moment,
    // since a trim in between would shift the line to other data. The store's mutex is recursive,
    // so its own methods can lock again inside.
    return bag->WithLock([&] {
        // Tested here because GetLineStart would answer for the last line instead of failing.
        if (line >= bag->GetLineCount())
            return false;
        // Index positions count dropped units as well: with 5000 units dropped and the line
        // starting at unit 120, the position is 5120. With entries at 5000, 5100 and 5200, the
        // time is that of the block at 5100.
        const std::uint64_t position = bag->GetFirstPosition() + bag->GetLineStart(line);
        return m_timeIndex.WallTimeAt(position, wallNs);
    });
}

CTermDataBag::CUnitMark CTermDoc::GetUnitMark() const
{
    const CTermDataBag* bag = Store();
    return bag ? bag->GetUnitMark() : CTermDataBag::CUnitMark{};
}

void CTermDoc::OnAppTimer()
{
    ReportCaptureFailure();
    // Cleared before the views draw, so a block recorded during the update raises the flag again
    // and is shown at the next tick.
    if (m_bRefreshPending.exchange(false, std::memory_order_acq_rel))
        UpdateAllViews(nullptr, kHintDataChanged);
}

std::string CTermDoc::CaptureCauseText(int error)
{
    // An overflow, or a stop that gave up on a file that took its data too slowly.
    if (error == 0 || error == ECANCELED)
        return std::string(LoadResourceString(ResourceIds::kCaptureTooSlow));
    // ENXIO is what a non-blocking open for writing gives on a FIFO that no process has open for
    // reading.
    if (error == ENXIO)
        return std::string(LoadResourceString(ResourceIds::kCaptureNoReader));
    return CauseText(error);
}

void CTermDoc::ReportCaptureFailure()
{
    CCaptureFailure failure;
    if (m_capture.TakeFailure(failure))
        CMessageBox::ShowId(ResourceIds::kCaptureStopped,
                            {failure.path, CaptureCauseText(failure.error)},
                            CMessageBox::kIconError);
}

void CTermDoc::DeleteContents()
{
    // Under the store's own lock, never by replacing it: a reader thread may be recording.
    m_dataBag.Clear();
}

bool CTermDoc::OnNewDocument()
{
    // The framework's steps empty the store through DeleteContents.
    if (!CDocument::OnNewDocument())
        return false;
    // Set after the store was emptied; until the first start the recorders find no store and drop
    // their bytes. On a later start the flag is already true, so blocks may arrive throughout.
    m_bStarted.store(true, std::memory_order_release);
    // Listed once, however often the document starts anew: closing removes one entry.
    CAppTimer& timer = CAppTimer::Instance();
    timer.RemoveTarget(this);
    timer.AddTarget(this);
    return true;
}

bool CTermDoc::OnOpenDocument(std::string_view pathName)
{
    // Empties the store and starts the document before loading, so after a failed load it is still
    // started and on the timer.
    if (!OnNewDocument())
        return false;
    CTermLogResult result;
    {
        // The inner scope ends the wait cursor before a failure is reported in a message box.
        CWaitCursor wait;
        result = LoadTermLogFile(m_dataBag, std::string(pathName));
        // The times of the data when its companion matches; a log without one has none.
        if (result.Succeeded())
            LoadTimeStampFile(m_dataBag, m_timeIndex, TimeStampPathFor(std::string(pathName)));
    }
    m_bOpenFailed = !result.Succeeded();
    if (m_bOpenFailed) {
        ReportFailure(result, pathName);
        return false;
    }
    SetModifiedFlag(false);
    m_bLoadedFromFile = true;
    UpdateAllViews(nullptr, kHintDataChanged);
    return true;
}

bool CTermDoc::OnSaveDocument(std::string_view pathName)
{
    CTermLogResult result;
    {
        CWaitCursor wait;
        // A document that never started saves its empty store.
        result = SaveTermLogFile(m_dataBag, std::string(pathName));
    }
    if (!result.Succeeded()) {
        ReportFailure(result, pathName);
        return false;
    }
    // The times go into the companion; the log is saved whatever becomes of it.
    const std::string timesPath = TimeStampPathFor(std::string(pathName));
    if (int error = 0; !SaveTimeStampFile(m_dataBag, m_timeIndex, timesPath, error))
        CDocument::ReportSaveFailure(timesPath, error);
    // Reached only when the log itself was written; after a failure this method leaves path and
    // modified flag as they were.
    SetPathName(pathName);
    SetModifiedFlag(false);
    return true;
}

bool CTermDoc::DoSave(std::string_view pathName, bool replace)
{
    if (!pathName.empty())
        return CDocument::DoSave(pathName, replace);
    CWinApp* app = CWinApp::Instance();
    // Holds the suggestion going in and the chosen name coming out: the current path if there is
    // one, else the default name.
    std::string name =
        GetPathName().empty() ? "Kob" + std::string(kTermLogExtension) : GetPathName();
    if (!app || !app->GetDocManager().PromptForFileName(name, ResourceIds::kSaveFileTitle,
                                                        kPromptHideReadOnly | kPromptPathMustExist |
                                                            kPromptOverwrite,
                                                        false, GetDocTemplate()))
        return false;
    return CDocument::DoSave(WithTermLogExtension(name), replace);
}

void CTermDoc::OnCloseDocument()
{
    // The capture ends first, while the document is still whole, and the timer lets go before the
    // base class runs. Nothing may touch a member after that last call.
    m_capture.Stop();
    CAppTimer::Instance().RemoveTarget(this);
    CDocument::OnCloseDocument(); // may destroy this document
}
