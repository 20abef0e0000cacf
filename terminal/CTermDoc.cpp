// Recording into the terminal's data store, the periodic refresh, log files and the strings
// kept in the settings.
#include "terminal/CTermDoc.h"

#include "platform/framework/CAppTimer.h"
#include "platform/framework/CDocManager.h"
#include "platform/framework/CMessageBox.h"
#include "platform/framework/CWaitCursor.h"
#include "platform/framework/CWinApp.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"
#include "terminal/CHintTermView.h"
#include "terminal/TermLogFile.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// A reader delivers at most this many bytes at once, so a block is converted in one go.
constexpr std::size_t kUnitChunk = 4096;

std::size_t ResolveLength(const unsigned char* bytes, int length)
{
    if (length < 0)
        return std::strlen(reinterpret_cast<const char*>(bytes));
    return static_cast<std::size_t>(length);
}

void ReportFailure(const CTermLogResult& result, std::string_view pathName)
{
    if (result.report == CTermLogResult::EReport::SaveFailed) {
        CDocument::ReportSaveFailure(pathName, result.error);
    } else if (result.error != 0) {
        CDocument::ReportOpenFailure(pathName, result.error);
    } else {
        // The file's content is the cause, which no errno describes.
        CMessageBox::ShowId(ResourceIds::kFailedToOpenDocument,
                            {std::string(pathName),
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
}

CTermDoc::~CTermDoc()
{
    // A document destroyed without being closed must not stay a target of the timer.
    CAppTimer::Instance().RemoveTarget(this);
    m_stringStores.SaveToRegistry(kStringsSection);
    m_cmdCenterStrings.SaveToRegistry(kCommandCenterSection);
}

void CTermDoc::RecordTx(const unsigned char* bytes, int length, CView* sender)
{
    if (!bytes)
        return;
    // A trim anywhere in the call moves every line of the store, the sender's as well.
    bool trimmed = false;
    if (m_pDataBag) {
        const std::size_t count = ResolveLength(bytes, length);
        for (std::size_t i = 0; i < count; ++i)
            trimmed |= m_pDataBag->AddUnit(static_cast<TermUnit>(bytes[i] | DIR_TX));
    }
    UpdateAllViews(trimmed ? nullptr : sender, kHintDataChanged);
}

void CTermDoc::RecordTxChar(unsigned char byte, CView* sender)
{
    RecordTx(&byte, 1, sender);
}

void CTermDoc::RecordBlock(const unsigned char* bytes, int length, TermUnit direction)
{
    if (!bytes)
        return;
    if (m_pDataBag) {
        // Converted on the stack: the reader path allocates nothing.
        TermUnit units[kUnitChunk];
        const std::size_t count = ResolveLength(bytes, length);
        for (std::size_t first = 0; first < count; first += kUnitChunk) {
            const std::size_t chunk = std::min(kUnitChunk, count - first);
            for (std::size_t i = 0; i < chunk; ++i)
                units[i] = static_cast<TermUnit>(bytes[first + i] | direction);
            m_pDataBag->AddUnits(units, static_cast<std::uint32_t>(chunk));
        }
    }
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
    return m_pDataBag ? m_pDataBag->GetUnits(first, buffer, count) : 0;
}

std::uint32_t CTermDoc::GetLine(std::uint32_t line, TermUnit* buffer, std::uint32_t maximum) const
{
    return m_pDataBag ? m_pDataBag->GetLine(line, buffer, maximum) : 0;
}

std::uint32_t CTermDoc::GetUnitCount() const
{
    return m_pDataBag ? m_pDataBag->GetUnitCount() : 0;
}

std::uint32_t CTermDoc::GetLineCount() const
{
    return m_pDataBag ? m_pDataBag->GetLineCount() : 0;
}

std::uint32_t CTermDoc::GetLineStart(std::uint32_t line) const
{
    return m_pDataBag ? m_pDataBag->GetLineStart(line) : 0;
}

std::uint32_t CTermDoc::GetCaretLine() const
{
    return m_pDataBag ? m_pDataBag->GetLastLine() : 0;
}

void CTermDoc::OnAppTimer()
{
    if (m_bRefreshPending.exchange(false, std::memory_order_acq_rel))
        UpdateAllViews(nullptr, kHintDataChanged);
}

void CTermDoc::DeleteContents()
{
    if (m_pDataBag)
        m_pDataBag->Clear();
}

bool CTermDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    m_pDataBag = std::make_unique<CTermDataBag>();
    // Listed once, however often the document starts anew: closing removes one entry.
    CAppTimer& timer = CAppTimer::Instance();
    timer.RemoveTarget(this);
    timer.AddTarget(this);
    return true;
}

bool CTermDoc::OnOpenDocument(std::string_view pathName)
{
    if (!OnNewDocument())
        return false;
    CTermLogResult result;
    {
        CWaitCursor wait;
        result = LoadTermLogFile(*m_pDataBag, std::string(pathName));
    }
    if (!result.Succeeded()) {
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
        const std::string path(pathName);
        if (m_pDataBag) {
            result = SaveTermLogFile(*m_pDataBag, path);
        } else {
            const CTermDataBag empty; // a document that never started holds nothing
            result = SaveTermLogFile(empty, path);
        }
    }
    if (!result.Succeeded()) {
        ReportFailure(result, pathName);
        return false;
    }
    SetPathName(pathName);
    SetModifiedFlag(false);
    return true;
}

bool CTermDoc::DoSave(std::string_view pathName, bool replace)
{
    if (!pathName.empty())
        return CDocument::DoSave(pathName, replace);
    CWinApp* app = CWinApp::Instance();
    std::string name = GetPathName().empty() ? "Kob" + std::string(kTermLogExtension) : GetPathName();
    if (!app || !app->GetDocManager().PromptForFileName(
                    name, ResourceIds::kSaveFileTitle,
                    kPromptHideReadOnly | kPromptPathMustExist | kPromptOverwrite, false,
                    GetDocTemplate()))
        return false;
    return CDocument::DoSave(WithTermLogExtension(name), replace);
}

void CTermDoc::OnCloseDocument()
{
    CAppTimer::Instance().RemoveTarget(this);
    CDocument::OnCloseDocument(); // may destroy this document
}
