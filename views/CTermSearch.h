#pragma once
// Search in a line view's recorded traffic: text (plain or a regular expression) over each
// line's text as the view shows it, control characters in the view's format ("^M"), or hex
// bytes over the recorded bytes. It works on a snapshot of the lines, taken again when the
// store changed, and searches in slices of bounded time, so a long search can yield to the
// event loop between them. Matches lie within one line, in cells.

#include "terminal/CTermDataBag.h"

#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

class CLineView;

class CTermSearch {
public:
    struct CQuery {
        QString m_text;
        bool m_bHex = false;
        bool m_bMatchCase = false;
        bool m_bRegex = false;
    };
    // Cells [m_first, m_last) of one line.
    struct CMatch {
        std::uint32_t m_line = 0;
        int m_first = 0;
        int m_last = 0;
        bool operator==(const CMatch&) const = default;
    };
    enum class EStep { Found, NotFound, Continue };

    // Takes the query; false with the string-table id and argument of the reason (an invalid
    // regular expression, hex that is no list of byte pairs, nothing to find).
    bool SetQuery(const CQuery& query, unsigned& errorId, QString& errorArgument);
    const CQuery& GetQuery() const { return m_query; }
    bool HasQuery() const { return m_bValid; }

    // The lines of the view as they are now, unless the snapshot shows them already.
    void TakeSnapshot(CLineView& view);
    bool IsSnapshotOf(CLineView& view) const;

    // Starts a search from the cell `from` on line `fromLine`: forward finds the first match
    // that begins after it, backward the last one that begins before it; past the last or
    // first line it goes round once.
    void Begin(std::uint32_t fromLine, int fromCell, bool forward);
    // Runs the search begun for at most budgetMs (one line at least); Continue when it is not
    // over yet.
    EStep Step(int budgetMs);
    const CMatch& GetMatch() const { return m_match; }

    // The matches in a line as the view shows it now (its text, and its bytes for hex), for
    // marking the visible ones; how wide a control character is and the 7-bit mask are the
    // view's.
    struct CLineShown {
        std::uint32_t m_line = 0;
        QStringView m_text;
        std::span<const std::uint8_t> m_bytes;
        int m_controlWidth = 2;
        std::uint8_t m_byteMask = 0xFF;
    };
    void MatchesIn(const CLineShown& shown, std::vector<CMatch>& matches) const;

private:
    // The matches on a line that start within [fromCell, toCell), the first or the last; false
    // for none.
    bool FindIn(const CLineShown& shown, int fromCell, int toCell, bool last, CMatch& match) const;
    bool FindText(const CLineShown& shown, int fromCell, int toCell, bool last,
                  CMatch& match) const;
    bool FindBytes(const CLineShown& shown, int fromCell, int toCell, bool last,
                   CMatch& match) const;
    CLineShown SnapshotLine(std::uint32_t line) const;

    CQuery m_query;
    bool m_bValid = false;
    QRegularExpression m_regex;
    std::vector<std::uint8_t> m_hexBytes;

    // The snapshot: every line's text one after another, the bytes of every line, and where
    // each line begins in both.
    QString m_text;
    std::vector<std::uint32_t> m_textStarts;
    std::vector<std::uint8_t> m_bytes;
    std::vector<std::uint32_t> m_byteStarts;
    CTermDataBag::CUnitMark m_snapshotMark;
    int m_snapshotFormat = -1;
    bool m_bSnapshotMask7 = false;
    int m_controlWidth = 2;
    bool m_bSnapshotBytes = false;
    bool m_bSnapshotValid = false;
    QString m_lineText;
    std::vector<TermUnit> m_lineUnits;

    // The search that runs.
    bool m_bForward = true;
    std::uint32_t m_startLine = 0;
    int m_startCell = 0;
    // Lines visited so far and in all: every line once, the first one twice (the part after
    // the start, and at the end of the round the part before it).
    std::uint32_t m_visited = 0;
    std::uint32_t m_visits = 0;
    CMatch m_match;
};
