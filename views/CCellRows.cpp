// Filling the cells of a paint.
#include "views/CCellRows.h"

#include <algorithm>

// Holds the grid of cells for one paint, row by row, addressed by document line and column. Reset
// sizes and blanks the grid and must come first; PutText and FillBackground then clip to it and
// change separate fields of a cell, so their order does not matter.
void CCellRows::Reset(std::uint32_t firstLine, int lineCount, int firstColumn, int columnCount,
                      QRgb background)
{
    m_firstLine = firstLine;
    m_lineCount = std::max(0, lineCount);
    m_firstColumn = firstColumn;
    m_columnCount = std::max(0, columnCount);
    m_cells.assign(static_cast<std::size_t>(m_lineCount) * m_columnCount,
                   CCell{u' ', background, background});
}

void CCellRows::PutText(std::uint32_t line, const QString& text, QRgb color)
{
    if (!HasLine(line))
        return;
    const int first = std::max(0, m_firstColumn);
    const int end = std::min(m_firstColumn + m_columnCount, static_cast<int>(text.size()));
    const QChar* characters = text.constData();
    CCell* row = Row(line);
    for (int column = first; column < end; ++column) {
        const char16_t character = characters[column].unicode();
        // A blank leaves the cell untouched, including a character put there earlier.
        if (character == u' ')
            continue;
        CCell& cell = row[column - m_firstColumn];
        cell.m_character = character;
        cell.m_foreground = color;
    }
}

void CCellRows::FillBackground(std::uint32_t line, int first, int last, QRgb color)
{
    if (!HasLine(line))
        return;
    first = std::max(first, m_firstColumn);
    // last is exclusive: 2 to 5 colours columns 2, 3 and 4, and a range clipped to nothing colours
    // none.
    last = std::min(last, m_firstColumn + m_columnCount);
    CCell* row = Row(line);
    for (int column = first; column < last; ++column)
        row[column - m_firstColumn].m_background = color;
}
