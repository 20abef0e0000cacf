#pragma once
// The font of the printouts, with the text placed on its character cells: column n starts n
// cell widths right of the line's start, so printed columns line up with each other and with
// the 81-cell rule.
//
// Runs of characters the font draws at its own fixed advance go out as one text each, which
// the print preview records as text; any other character is placed in its cell alone.

#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include <array>

class QPaintDevice;
class QPainter;

class CPrintFont {
public:
    // 10-point "Courier New" (or its fixed-pitch stand-in) for the printer's resolution.
    explicit CPrintFont(QPaintDevice& printer);

    // Text height + external leading, in printer pixels.
    int GetLineHeight() const { return m_lineHeight; }
    double GetCellWidth() const { return m_cellWidth; }
    int MeasureWidth(const QString& text) const;

    // The columns 0 to lastColumn of text, column 0's cell top left at origin.
    void DrawText(QPainter& painter, const QString& text, int lastColumn, QPointF origin) const;

private:
    static constexpr int kTableSize = 0x100;

    QFont m_font;
    QFontMetricsF m_metrics;
    int m_lineHeight = 1;
    double m_cellWidth = 1;
    double m_ascent = 0;
    // The ISO 8859-1 characters the font lays out at one cell width, the blank among them.
    std::array<bool, kTableSize> m_onCell{};
};
