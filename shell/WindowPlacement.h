#pragma once
// A window's placement as the settings keep it: the text "flags,show,minX,minY,maxX,maxY,
// left,top,right,bottom". On Linux it carries the normal geometry and the maximised state; a
// stored minimised state restores as normal.

#include <QRect>

#include <algorithm>

#include <optional>
#include <string>
#include <string_view>

class QWidget;

struct CWindowPlacement {
    static constexpr unsigned kRestoreToMaximized = 2;
    static constexpr unsigned kShowNormal = 1;
    static constexpr unsigned kShowMinimized = 2;
    static constexpr unsigned kShowMaximized = 3;

    unsigned m_flags = 0;
    unsigned m_showCmd = kShowNormal;
    int m_minX = -1;
    int m_minY = -1;
    int m_maxX = -1;
    int m_maxY = -1;
    QRect m_normal; // left, top, right and bottom are stored; right and bottom exclusive

    bool IsMaximized() const
    {
        return m_showCmd == kShowMaximized ||
               (m_showCmd == kShowMinimized && (m_flags & kRestoreToMaximized));
    }
};

// Exactly ten numbers, the first two unsigned, all within 32 bits, and a normal rectangle that
// is not empty; a negative top and maximised y become 0. Otherwise nothing.
std::optional<CWindowPlacement> ParsePlacement(std::string_view text);
std::string FormatPlacement(const CWindowPlacement& placement);

// The placement of the window now; normalGeometry is the rectangle it has when not maximised.
CWindowPlacement PlacementOf(const QWidget& window, const QRect& normalGeometry);
// Sets the normal rectangle and the maximised state (a window that is not shown yet shows so).
void ApplyPlacement(QWidget& window, const CWindowPlacement& placement);
