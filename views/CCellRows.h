#pragma once
// What a paint shows in each cell of the lines and columns it covers: a character, its colour
// and the cell's background. The views fill it from their line texts, marks and selection;
// the cell painter turns it into pixels. The buffer is kept between paints.

#include <QRgb>
#include <QString>

#include <cstdint>
#include <vector>

struct CCell {
    // A blank shows the background only.
    char16_t m_character;
    QRgb m_foreground;
    QRgb m_background;
};

class CCellRows {
public:
    // lineCount lines from firstLine, each of columnCount cells from firstColumn, all blank on
    // the background.
    void Reset(std::uint32_t firstLine, int lineCount, int firstColumn, int columnCount,
               QRgb background);

    std::uint32_t GetFirstLine() const { return m_firstLine; }
    int GetLineCount() const { return m_lineCount; }
    int GetFirstColumn() const { return m_firstColumn; }
    int GetColumnCount() const { return m_columnCount; }
    // The cells of a line inside the rows, from the first column.
    const CCell* GetRow(std::uint32_t line) const
    {
        return m_cells.data() + static_cast<std::size_t>(line - m_firstLine) * m_columnCount;
    }

    // The text's characters in the colour, column 0 of the text at column 0 of the line;
    // its blanks leave the cells as they are.
    void PutText(std::uint32_t line, const QString& text, QRgb color);
    // The background of columns [first, last) of the line; what lies outside the rows is
    // left out.
    void FillBackground(std::uint32_t line, int first, int last, QRgb color);

private:
    CCell* Row(std::uint32_t line)
    {
        return m_cells.data() + static_cast<std::size_t>(line - m_firstLine) * m_columnCount;
    }
    bool HasLine(std::uint32_t line) const
    {
        return line >= m_firstLine && line - m_firstLine < static_cast<std::uint32_t>(m_lineCount);
    }

    std::uint32_t m_firstLine = 0;
    int m_lineCount = 0;
    int m_firstColumn = 0;
    int m_columnCount = 0;
    std::vector<CCell> m_cells;
};
