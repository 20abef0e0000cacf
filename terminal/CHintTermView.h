#pragma once
// The hint object of a "synchronise" view update: which line of the data store the other
// views scroll to, and whether it becomes their top or their bottom line.

#include "platform/framework/CObject.h"

#include <cstdint>

// The hint numbers of the terminal document's view updates.
inline constexpr std::intptr_t kHintDataChanged = 0; // the store or the display settings changed
inline constexpr std::intptr_t kHintSynchronize = 1; // scroll to the line in a CHintTermView

class CHintTermView : public CObject {
public:
    enum EMode : std::int32_t {
        kSyncTop = 1,    // the line becomes the first visible line
        kSyncBottom = 2, // the line becomes the last visible line
    };

    CHintTermView() = default;
    CHintTermView(EMode mode, std::uint32_t line) : m_mode(mode), m_line(line) {}

    EMode m_mode = kSyncTop;
    // A line index of the data store.
    std::uint32_t m_line = 0;
};
