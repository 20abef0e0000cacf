// Reading and writing window placements.
#include "shell/WindowPlacement.h"

#include <QWidget>

#include <charconv>
#include <cstdint>
#include <limits>

namespace {

// Converts window placements between a line of ten comma-separated numbers, a CWindowPlacement and
// a live QWidget. ParsePlacement and FormatPlacement are the text side, PlacementOf and
// ApplyPlacement the widget side, and nothing is kept between calls. The two text functions share
// one field order, so a change to it has to be made in both. The text holds right and bottom as
// exclusive edges while QRect is built from a position and a size, so each direction converts.
constexpr int kPlacementFields = 10;

// The whole field has to be a number: from_chars takes a minus but no plus and no leading blank,
// and the end test refuses leftovers such as "12x". A value beyond 64 bits comes back as an error.
bool ParseNumber(std::string_view field, std::int64_t& value)
{
    if (field.empty())
        return false;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size();
}

bool FitsInt(std::int64_t value)
{
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

} // namespace

std::optional<CWindowPlacement> ParsePlacement(std::string_view text)
{
    std::int64_t values[kPlacementFields];
    int count = 0;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view field = text.substr(0, comma);
        // The count is tested first, so an eleventh field is refused before it could be written
        // past the array. A trailing comma leaves an empty field, which ParseNumber refuses.
        if (count == kPlacementFields || !ParseNumber(field, values[count]))
            return std::nullopt;
        ++count;
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    if (count != kPlacementFields)
        return std::nullopt;
    // The ranges are checked on the 64-bit values, because the casts below would silently change a
    // number that does not fit.
    for (int index = 0; index < kPlacementFields; ++index) {
        const bool isUnsigned = index < 2;
        if (isUnsigned ? (values[index] < 0 || values[index] > std::numeric_limits<unsigned>::max())
                       : !FitsInt(values[index]))
            return std::nullopt;
    }
    CWindowPlacement placement;
    placement.m_flags = static_cast<unsigned>(values[0]);
    placement.m_showCmd = static_cast<unsigned>(values[1]);
    placement.m_minX = static_cast<int>(values[2]);
    placement.m_minY = static_cast<int>(values[3]);
    placement.m_maxX = static_cast<int>(values[4]);
    placement.m_maxY = std::max(0, static_cast<int>(values[5]));
    const std::int64_t left = values[6];
    // The top is raised before the height is taken, so the bottom edge stays and the window gets
    // shorter: top -20 and bottom 300 give a height of 300, not 320.
    const std::int64_t top = std::max<std::int64_t>(0, values[7]);
    const std::int64_t right = values[8];
    const std::int64_t bottom = values[9];
    // Both edges can fit an int while their distance does not: -2147483648 to 2147483647 is
    // 4294967295 wide, so the differences are taken in 64 bits and checked again.
    if (right <= left || bottom <= top || !FitsInt(right - left) || !FitsInt(bottom - top))
        return std::nullopt;
    placement.m_normal = QRect(static_cast<int>(left), static_cast<int>(top),
                               static_cast<int>(right - left), static_cast<int>(bottom - top));
    return placement;
}

std::string FormatPlacement(const CWindowPlacement& placement)
{
    const QRect& rect = placement.m_normal;
    std::string text;
    // The edges are left plus width and top plus height, since QRect::right() is one less: left 10
    // and width 100 are stored as 110, where right() gives 109. The sum is made in long long as it
    // may exceed an int.
    for (const long long value :
         {static_cast<long long>(placement.m_flags), static_cast<long long>(placement.m_showCmd),
          static_cast<long long>(placement.m_minX), static_cast<long long>(placement.m_minY),
          static_cast<long long>(placement.m_maxX), static_cast<long long>(placement.m_maxY),
          static_cast<long long>(rect.left()), static_cast<long long>(rect.top()),
          static_cast<long long>(rect.left()) + rect.width(),
          static_cast<long long>(rect.top()) + rect.height()}) {
        if (!text.empty())
            text += ',';
        text += std::to_string(value);
    }
    return text;
}

CWindowPlacement PlacementOf(const QWidget& window, const QRect& normalGeometry)
{
    CWindowPlacement placement;
    const bool maximized = window.isMaximized();
    placement.m_flags = maximized ? CWindowPlacement::kRestoreToMaximized : 0;
    // Maximised is tested first, so a window that is both maximised and minimised is stored as
    // maximised.
    placement.m_showCmd = maximized              ? CWindowPlacement::kShowMaximized
                          : window.isMinimized() ? CWindowPlacement::kShowMinimized
                                                 : CWindowPlacement::kShowNormal;
    placement.m_normal = normalGeometry;
    return placement;
}

void ApplyPlacement(QWidget& window, const CWindowPlacement& placement)
{
    // The geometry goes last when the window is to be normal: leaving a state restores the
    // rectangle the window had before it.
    if (placement.IsMaximized()) {
        window.setGeometry(placement.m_normal);
        window.setWindowState(Qt::WindowMaximized);
    } else {
        // Only the size states go: clearing Qt::WindowActive as well would deactivate a child
        // frame being shown, which hands its focus, and with it the active view, on.
        constexpr Qt::WindowStates kSizeStates =
            Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
        if (window.windowState() & kSizeStates)
            window.setWindowState(window.windowState() & ~kSizeStates);
        window.setGeometry(placement.m_normal);
    }
}
