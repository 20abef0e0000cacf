// The snapshot of the lines, the per-line matching in the three modes and the sliced round
// over the lines.
#include "views/CTermSearch.h"

#include "resources/ResourceIds.h"
#include "terminal/CTermDoc.h"
#include "views/CLineView.h"
#include "views/ControlChars.h"

#include <QElapsedTimer>

#include <algorithm>
#include <climits>

namespace {

// Every this many lines a step looks at the clock.
constexpr std::uint32_t kLinesPerClockCheck = 256;

// Spaces are dropped wherever they stand and the rest is read two digits at a time, so "0D 0A" and
// "0D0A" both give the bytes 0D and 0A. An odd digit count or text of spaces alone fails before
// the loop. Success therefore means at least one byte, which FindBytes relies on. When a pair is
// no number, the bytes before it stay in the vector, so the result counts only on true.
bool ParseHexBytes(const QString& text, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    const QString digits = QString(text).remove(QLatin1Char(' '));
    if (digits.isEmpty() || digits.size() % 2 != 0)
        return false;
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        bool ok = false;
        const uint value = digits.mid(i, 2).toUInt(&ok, 16);
        if (!ok)
            return false;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return true;
}

} // namespace

// The query is stored before it is checked, and m_bValid goes up only at the end. After a failure
// GetQuery returns the rejected text while FindIn finds nothing. Only the invalid-pattern case
// fills errorArgument.
bool CTermSearch::SetQuery(const CQuery& query, unsigned& errorId, QString& errorArgument)
{
    m_query = query;
    m_bValid = false;
    if (query.m_text.isEmpty()) {
        errorId = ResourceIds::kFindNoMatch;
        return false;
    }
    if (query.m_bHex) {
        if (!ParseHexBytes(query.m_text, m_hexBytes)) {
            errorId = ResourceIds::kFindInvalidHex;
            return false;
        }
    } else if (query.m_bRegex) {
        m_regex.setPattern(query.m_text);
        m_regex.setPatternOptions(query.m_bMatchCase ? QRegularExpression::NoPatternOption
                                                     : QRegularExpression::CaseInsensitiveOption);
        if (!m_regex.isValid()) {
            errorId = ResourceIds::kFindInvalidPattern;
            errorArgument = m_regex.errorString();
            return false;
        }
        m_regex.optimize();
    }
    m_bValid = true;
    return true;
}

// The snapshot holds while the unit count, the trim generation, the control format and the 7-bit
// setting are unchanged. One taken with bytes serves text queries as well, but one taken without
// them has to be taken again for a hex query.
bool CTermSearch::IsSnapshotOf(CLineView& view) const
{
    const CTermDoc* document = view.GetDocument();
    if (!m_bSnapshotValid || !document)
        return false;
    const CTermDataBag::CUnitMark mark = document->GetUnitMark();
    return mark.unitCount == m_snapshotMark.unitCount &&
           mark.trimGeneration == m_snapshotMark.trimGeneration &&
           view.GetControlFormat() == m_snapshotFormat && view.IsMaskTo7Bit() == m_bSnapshotMask7 &&
           (m_bSnapshotBytes || !m_query.m_bHex);
}

void CTermSearch::TakeSnapshot(CLineView& view)
{
    if (IsSnapshotOf(view))
        return;
    const CTermDoc* document = view.GetDocument();
    m_text.resize(0);
    m_textStarts.clear();
    m_bytes.clear();
    m_byteStarts.clear();
    // Without a document the start tables stay empty and the snapshot stays invalid, so Begin
    // plans no visits and Step reports NotFound.
    m_bSnapshotValid = document != nullptr;
    if (!document)
        return;
    m_snapshotMark = document->GetUnitMark();
    m_snapshotFormat = view.GetControlFormat();
    m_bSnapshotMask7 = view.IsMaskTo7Bit();
    m_controlWidth = ControlTextWidth(view.GetControlFormat());
    m_bSnapshotBytes = m_query.m_bHex;
    const std::uint32_t lineCount = document->GetLineCount();
    m_textStarts.reserve(lineCount + 1);
    m_lineUnits.resize(CLineView::kMaxLineUnits);
    for (std::uint32_t line = 0; line < lineCount; ++line) {
        m_textStarts.push_back(static_cast<std::uint32_t>(m_text.size()));
        view.GetLineText(CTermBaseView::kMaskBoth,
                         CTermBaseView::CLS_PRINTABLE | CTermBaseView::CLS_CONTROL, line,
                         m_lineText);
        m_text += m_lineText;
        if (m_bSnapshotBytes) {
            m_byteStarts.push_back(static_cast<std::uint32_t>(m_bytes.size()));
            const std::uint32_t count =
                document->GetLine(line, m_lineUnits.data(), CLineView::kMaxLineUnits);
            for (std::uint32_t i = 0; i < count; ++i)
                m_bytes.push_back(static_cast<std::uint8_t>(m_lineUnits[i] & 0xFF));
        }
    }
    // One more start closes the table: line n runs from start n to start n + 1, and the last line
    // needs an end too. Without bytes m_byteStarts holds just this one entry, which SnapshotLine
    // takes as no bytes for any line.
    m_textStarts.push_back(static_cast<std::uint32_t>(m_text.size()));
    m_byteStarts.push_back(static_cast<std::uint32_t>(m_bytes.size()));
}

// The text and bytes returned are views into m_text and m_bytes, so they hold only until the next
// TakeSnapshot. A line past the snapshot comes back empty.
CTermSearch::CLineShown CTermSearch::SnapshotLine(std::uint32_t line) const
{
    CLineShown shown;
    shown.m_line = line;
    shown.m_controlWidth = m_controlWidth;
    shown.m_byteMask = m_bSnapshotMask7 ? 0x7F : 0xFF;
    if (line + 1 < m_textStarts.size())
        shown.m_text = QStringView(m_text).mid(m_textStarts[line],
                                               m_textStarts[line + 1] - m_textStarts[line]);
    if (line + 1 < m_byteStarts.size())
        shown.m_bytes = std::span<const std::uint8_t>(m_bytes).subspan(
            m_byteStarts[line], m_byteStarts[line + 1] - m_byteStarts[line]);
    return shown;
}

// The range limits where a match begins, not where it ends: one that begins before toCell may run
// past it. An empty range finds nothing, which is what a backward search from cell 0 meets on its
// first visit.
bool CTermSearch::FindIn(const CLineShown& shown, int fromCell, int toCell, bool last,
                         CMatch& match) const
{
    if (!m_bValid || fromCell >= toCell)
        return false;
    return m_query.m_bHex ? FindBytes(shown, fromCell, toCell, last, match)
                          : FindText(shown, fromCell, toCell, last, match);
}

bool CTermSearch::FindText(const CLineShown& shown, int fromCell, int toCell, bool last,
                           CMatch& match) const
{
    const QStringView text = shown.m_text;
    const auto length = static_cast<int>(text.size());
    const int from = std::max(0, fromCell);
    if (from >= length)
        return false;
    bool found = false;
    const auto take = [&](qsizetype start, qsizetype size) {
        match = {shown.m_line, static_cast<int>(start), static_cast<int>(start + size)};
        found = true;
    };
    if (!m_query.m_bRegex) {
        const Qt::CaseSensitivity sensitivity =
            m_query.m_bMatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        const QStringView needle(m_query.m_text);
        if (!last) {
            const qsizetype at = text.indexOf(needle, from, sensitivity);
            if (at >= 0 && at < toCell)
                take(at, needle.size());
        } else {
            // lastIndexOf takes the last start it may return, hence toCell - 1, capped to the last
            // character because toCell can be INT_MAX.
            const qsizetype at =
                text.lastIndexOf(needle, std::min<qsizetype>(toCell - 1, length - 1), sensitivity);
            if (at >= from)
                take(at, needle.size());
        }
        return found;
    }
    // An empty match shows nothing: the search goes on after it.
    QRegularExpressionMatchIterator matches = m_regex.globalMatch(text, from);
    while (matches.hasNext()) {
        const QRegularExpressionMatch next = matches.next();
        if (next.capturedStart() >= toCell)
            break;
        if (next.capturedLength() == 0)
            continue;
        // For the last match the loop goes on and each hit replaces the one before it, since the
        // iterator runs only from left to right.
        take(next.capturedStart(), next.capturedLength());
        if (!last)
            break;
    }
    return found;
}

// Walks bytes and cells together, because a control byte can take several cells. With a control
// width of 2 the bytes 41 0D 42 begin at cells 0, 1 and 3, so a search for 42 gives cells [3, 4).
// The mask affects only the width: the comparison uses the recorded bytes, so 8D shown as a
// control character under the 7-bit mask is still found as 8D.
bool CTermSearch::FindBytes(const CLineShown& shown, int fromCell, int toCell, bool last,
                            CMatch& match) const
{
    const std::span<const std::uint8_t> bytes = shown.m_bytes;
    const std::size_t size = m_hexBytes.size();
    const auto width = [&](std::uint8_t byte) {
        return IsControlByte(byte & shown.m_byteMask) ? shown.m_controlWidth : 1;
    };
    bool found = false;
    int cell = 0;
    for (std::size_t i = 0; i + size <= bytes.size() && cell < toCell;
         cell += width(bytes[i]), ++i) {
        if (cell < fromCell || !std::equal(m_hexBytes.begin(), m_hexBytes.end(), bytes.begin() + i))
            continue;
        int matchEnd = cell;
        for (std::size_t j = i; j < i + size; ++j)
            matchEnd += width(bytes[j]);
        match = {shown.m_line, cell, matchEnd};
        found = true;
        if (!last)
            break;
    }
    return found;
}

// Begin works on the snapshot's line count, so TakeSnapshot comes first. A start line past the end
// is pulled back to the last line.
void CTermSearch::Begin(std::uint32_t fromLine, int fromCell, bool forward)
{
    const auto lineCount =
        static_cast<std::uint32_t>(m_textStarts.empty() ? 0 : m_textStarts.size() - 1);
    m_bForward = forward;
    m_startLine = lineCount == 0 ? 0 : std::min(fromLine, lineCount - 1);
    m_startCell = std::max(0, fromCell);
    m_visited = 0;
    m_visits = lineCount == 0 ? 0 : lineCount + 1;
}

CTermSearch::EStep CTermSearch::Step(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    const std::uint32_t lineCount = m_visits == 0 ? 0 : m_visits - 1;
    while (m_visited < m_visits) {
        const std::uint32_t k = m_visited++;
        std::uint32_t line = m_startLine;
        int fromCell = 0;
        int toCell = INT_MAX;
        if (k == 0) {
            (m_bForward ? fromCell : toCell) = m_startCell;
        } else if (k == lineCount) {
            (m_bForward ? toCell : fromCell) = m_startCell;
        } else {
            line = m_bForward ? (m_startLine + k) % lineCount
                              : (m_startLine + lineCount - k) % lineCount;
        }
        if (FindIn(SnapshotLine(line), fromCell, toCell, !m_bForward, m_match)) {
            // Ends the round: a further Step without a new Begin returns NotFound at once.
            m_visited = m_visits;
            return EStep::Found;
        }
        // m_visited outlives the call, so the next Step resumes at the following line. The clock
        // is read only at multiples of 256 visits, so even a budget of 0 can search that many
        // lines.
        if (m_visited % kLinesPerClockCheck == 0 && clock.elapsed() >= budgetMs)
            return EStep::Continue;
    }
    return EStep::NotFound;
}

void CTermSearch::MatchesIn(const CLineShown& shown, std::vector<CMatch>& matches) const
{
    matches.clear();
    CMatch match;
    int from = 0;
    while (FindIn(shown, from, INT_MAX, false, match)) {
        matches.push_back(match);
        // Going on one cell after the match's start, not at its end, also yields overlapping
        // matches: "aa" in "aaaa" gives starts 0, 1 and 2.
        from = match.m_first + 1;
    }
}
