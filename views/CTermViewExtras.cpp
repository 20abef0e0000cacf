// The terminal's Send Break command, its traffic pane, its find bar and its time stamps.
#include "views/CTermView.h"

#include "platform/framework/CCmdUI.h"
#include "platform/framework/CMessageBox.h"
#include "platform/settings/SettingsPaths.h"
#include "portdialogs/CPortManGui.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"
#include "terminal/CTermDoc.h"
#include "views/CFindBar.h"
#include "views/CTimeColumn.h"
#include "views/ControlChars.h"

#include <QRgb>

#include <algorithm>
#include <climits>

namespace {

using namespace ResourceIds;

constexpr std::string_view kSection = CLineView::kTermViewSection;
constexpr std::string_view kBreakLengthEntry = "BreakLength";
constexpr std::string_view kTimeStampsEntry = "TimeStamps";
// A slice of a search takes at most this long before the event loop runs again.
constexpr int kFindSliceMs = 30;
constexpr QRgb kMarkColor = 0xFFFFE060;

} // namespace

void CTermView::MapExtras()
{
    MapCommand(kCmdSendBreak, [this] { OnSendBreak(); });
    // The same condition that OnSendBreak tests, so the command is greyed out when choosing it
    // would do nothing.
    MapUpdate(kCmdSendBreak,
              [this](CCmdUI& ui) { ui.Enable(!IsOffline() && m_pBreakSender->CanStart()); });
    MapCommand(kCmdFind, [this] { OnFind(); });
    MapCommand(kCmdViewTimeStamps, [this] { ShowTimeColumn(!IsTimeColumnShown()); });
    MapUpdate(kCmdViewTimeStamps, [this](CCmdUI& ui) { ui.SetCheck(IsTimeColumnShown() ? 1 : 0); });
    // The flag makes AppendCopyPrefix put a time before a line's text. It is set for this one call
    // and cleared again, so a plain copy stays without times.
    MapCommand(kCmdCopyWithTimeStamps, [this] {
        m_bCopyWithTimes = true;
        OnEditCopy();
        m_bCopyWithTimes = false;
    });
    // With an interval of 0 the timer fires as soon as the event loop has handled its waiting
    // events, so input and painting get their turn between two slices of a long search.
    m_findSlices.setInterval(0);
    connect(&m_findSlices, &QTimer::timeout, this, [this] { ContinueFind(); });
    // Asking for the text also feeds the rate a sample of the count. If the document is not a
    // CTermDoc the cast gives null, and the counts read 0.
    MapUpdate(kPaneTraffic, [this](CCmdUI& ui) {
        ui.Enable(true);
        ui.SetText(m_traffic.PaneText(dynamic_cast<const CTermDoc*>(GetDocument())));
    });
}

void CTermView::LoadExtrasSettings()
{
    m_pBreakSender->SetLength(
        UserSettings().GetInt(kSection, kBreakLengthEntry, CBreakSender::kDefaultLengthMs));
    // Without a stored entry the column stays hidden.
    ShowTimeColumn(UserSettings().GetInt(kSection, kTimeStampsEntry, 0) != 0);
}

void CTermView::SaveExtrasSettings() const
{
    UserSettings().WriteInt(kSection, kBreakLengthEntry, m_pBreakSender->GetLength());
    UserSettings().WriteInt(kSection, kTimeStampsEntry, IsTimeColumnShown() ? 1 : 0);
}

// ---- time stamps

void CTermView::ShowTimeColumn(bool show)
{
    // Whether the column object exists is the whole on/off state: its constructor takes the left
    // margin and its destructor gives it back. Showing a column that is already there keeps the
    // existing one.
    if (show && !m_pTimeColumn)
        m_pTimeColumn = std::make_unique<CTimeColumn>(*this);
    else if (!show)
        m_pTimeColumn.reset();
    // The find bar spans the text, which the column moved.
    PlaceFindBar();
}

QString CTermView::GetCopyTextWithTimes()
{
    m_bCopyWithTimes = true;
    const QString text = GetCopyText();
    m_bCopyWithTimes = false;
    return text;
}

// Adds 13 characters, the 12 of a time and a blank, or nothing at all when the copy is one without
// times.
void CTermView::AppendCopyPrefix(std::uint32_t line, QString& text)
{
    // Null stands for a copy without times as well as for a document of another type; either way
    // text is left as it was.
    const CTermDoc* document =
        m_bCopyWithTimes ? dynamic_cast<const CTermDoc*>(GetDocument()) : nullptr;
    std::int64_t wallNs = 0;
    if (!document)
        return;
    // A line without a known time keeps the column's width, so the texts stay aligned.
    text += document->GetLineTime(line, wallNs) ? CTimeColumn::FormatTime(wallNs)
                                                : QString(CTimeColumn::kColumnCells - 1, u' ');
    text += QLatin1Char(' ');
}

void CTermView::OnSendBreak()
{
    // The state may have changed since the menu was last updated, so it is tested again before the
    // port is touched.
    if (IsOffline() || !m_pBreakSender->CanStart())
        return;
    if (m_pBreakSender->Start())
        return;
    // The port manager holds the reason for the failure as a string id, so it is fetched right
    // after the failed start.
    const int reason = m_pPortMan->GetErrorMessageId();
    CMessageBox::ShowId(kSendBreakFailed,
                        {std::string(LoadResourceString(static_cast<unsigned>(reason)))},
                        CMessageBox::kIconError);
}

// ---- search

void CTermView::OnFind()
{
    // Built at the first Find and kept from then on, since closing merely hides it. Its handlers
    // lead back into the view: a search, the close, and a new placing when the parent's size
    // changes.
    if (!m_pFindBar) {
        m_pFindBar = new CFindBar(this);
        m_pFindBar->SetFindHandler([this](bool forward) { FindNext(forward); });
        m_pFindBar->SetCloseHandler([this] { CloseFindBar(); });
        m_pFindBar->SetParentResizeHandler([this] { PlaceFindBar(); });
    }
    // Opened before it is placed, because PlaceFindBar gives no room to a bar that is not visible.
    m_pFindBar->Open();
    PlaceFindBar();
}

void CTermView::PlaceFindBar()
{
    // The bar takes a strip below the text, above the horizontal scroll bar.
    const bool shown = m_pFindBar && m_pFindBar->isVisible();
    const int height = shown ? m_pFindBar->sizeHint().height() : 0;
    // The margin comes first: it shrinks the viewport, and the new geometry then tells where the
    // strip begins. A hidden bar has height 0, which gives the strip back to the text.
    SetViewportMargin(Qt::BottomEdge, height);
    if (shown) {
        const QRect text = viewport()->geometry();
        m_pFindBar->setGeometry(text.left(), text.bottom() + 1, text.width(), height);
    }
}

void CTermView::CloseFindBar()
{
    // Stopping the timer ends a search still under way, so no late match moves the selection after
    // the close. The bar is hidden before PlaceFindBar so that its strip is released, and the
    // repaint removes the marks, which DrawMarks draws for a visible bar.
    m_findSlices.stop();
    m_pFindBar->hide();
    PlaceFindBar();
    viewport()->update();
    setFocus(Qt::OtherFocusReason);
}

void CTermView::FindNext(bool forward)
{
    if (!m_pFindBar)
        return;
    unsigned errorId = 0;
    QString argument;
    // A query that cannot be used also ends the slices of the search before it. The argument, if
    // there is one, fills the placeholder in the message, and the repaint brings the marks in line
    // with the query.
    if (!m_search.SetQuery(m_pFindBar->GetQuery(), errorId, argument)) {
        m_findSlices.stop();
        QString message = QString::fromLatin1(LoadResourceString(errorId));
        m_pFindBar->SetMessage(argument.isEmpty() ? message : message.arg(argument));
        viewport()->update();
        return;
    }
    m_search.TakeSnapshot(*this);
    // From the selection (the last match) on; without one from the top of the visible lines
    // forward, or from the end of the last visible one backward.
    const int lineHeight = GetLineHeight();
    const int top = GetScrollPosition().y() / lineHeight;
    std::uint32_t line = static_cast<std::uint32_t>(top);
    int cell = 0;
    if (HasSelection()) {
        // A selection dragged upward has its end before its start, so the earlier of the two
        // points is taken, by line first and then by cell.
        const QPoint start =
            std::min(GetSelectionStart(), GetSelectionEnd(), [](QPoint a, QPoint b) {
                return a.y() < b.y() || (a.y() == b.y() && a.x() < b.x());
            });
        line = static_cast<std::uint32_t>(start.y());
        // With the last match at cell 5, a forward search begins at cell 6 and so does not find
        // the same match again; a backward one is given cell 5 itself.
        cell = start.x() + (forward ? 1 : 0);
    } else if (!forward) {
        line = static_cast<std::uint32_t>(top + GetClientSize().height() / lineHeight);
        cell = INT_MAX;
    }
    m_search.Begin(line, cell, forward);
    m_pFindBar->SetMessage(QString());
    // The first slice runs at once, so a near match shows without a round through the event loop.
    ContinueFind();
}

// Runs one slice, called by FindNext for the first and by the timer for the rest. The timer keeps
// firing until a slice ends with a match or with none.
void CTermView::ContinueFind()
{
    switch (m_search.Step(kFindSliceMs)) {
    case CTermSearch::EStep::Continue:
        // The rest after the event loop has run.
        if (!m_findSlices.isActive())
            m_findSlices.start();
        return;
    case CTermSearch::EStep::Found:
        m_findSlices.stop();
        ShowMatch(m_search.GetMatch());
        return;
    case CTermSearch::EStep::NotFound:
        m_findSlices.stop();
        m_pFindBar->SetMessage(QString::fromLatin1(LoadResourceString(kFindNoMatch)));
        viewport()->update();
        return;
    }
}

void CTermView::ShowMatch(const CTermSearch::CMatch& match)
{
    const auto line = static_cast<int>(match.m_line);
    // The selection is also the search's memory: the next FindNext starts from it.
    SetSelection(QPoint(match.m_first, line), QPoint(match.m_last, line));
    // Scrolled so that the match is in view, in the middle when it was not.
    const QSize client = GetClientSize();
    const QPoint position = GetScrollPosition();
    // These are positions in the whole scrolled text, margin included, so they compare directly
    // with the scroll position.
    const int y = kMargin + line * GetLineHeight();
    const int left = kMargin + match.m_first * GetCharWidth();
    const int right = kMargin + match.m_last * GetCharWidth();
    // Each axis moves by itself and just when the match is outside it. A line at y 1000 in a
    // client height of 400 gives a target of 800; near the top the result is held at 0.
    QPoint target = position;
    if (y < position.y() || y + GetLineHeight() > position.y() + client.height())
        target.setY(std::max(0, y - client.height() / 2));
    if (left < position.x() || right > position.x() + client.width())
        target.setX(std::max(0, left - client.width() / 2));
    if (target != position)
        ScrollToPosition(target);
}

// Looks for matches in the lines being painted, both ends included, apart from the stepwise
// search. Visible matches are therefore marked even while the slices still look for the next one.
void CTermView::DrawMarks(CCellRows& rows, std::uint32_t firstLine, std::uint32_t lastLine)
{
    if (!m_pFindBar || !m_pFindBar->isVisible() || !m_search.HasQuery())
        return;
    const CTermDoc* document = GetDocument();
    if (!document)
        return;
    CTermSearch::CLineShown shown;
    shown.m_controlWidth = ControlTextWidth(GetControlFormat());
    shown.m_byteMask = IsMaskTo7Bit() ? 0x7F : 0xFF;
    const bool hex = m_search.GetQuery().m_bHex;
    // GetLine writes straight into this buffer, so it must have room for the longest line it may
    // return.
    m_markUnits.resize(kMaxLineUnits);
    for (std::uint32_t line = firstLine; line <= lastLine; ++line) {
        shown.m_line = line;
        if (hex) {
            // A hex query is compared with bytes, so the bits of a unit above the low 8 are
            // dropped: 0x0141 counts as 0x41.
            const std::uint32_t count = document->GetLine(line, m_markUnits.data(), kMaxLineUnits);
            m_markBytes.resize(count);
            for (std::uint32_t i = 0; i < count; ++i)
                m_markBytes[i] = static_cast<std::uint8_t>(m_markUnits[i] & 0xFF);
            shown.m_bytes = m_markBytes;
        } else {
            GetLineText(kMaskBoth, CLS_PRINTABLE | CLS_CONTROL, line, m_markText);
            shown.m_text = m_markText;
        }
        m_search.MatchesIn(shown, m_lineMatches);
        for (const CTermSearch::CMatch& match : m_lineMatches)
            rows.FillBackground(line, match.m_first, match.m_last, kMarkColor);
    }
}
