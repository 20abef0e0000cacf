#pragma once
// Reads a HID report descriptor (short and long items of the HID class definition) into the
// capabilities the port classes use.

#include "platform/hid/CHidCaps.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

enum class EHidDescriptorError {
    None,
    Empty,
    // An item claims more data bytes than the descriptor holds.
    Truncated,
    // A global tag the class definition does not know: its meaning for the lengths is unknown.
    UnknownItem,
    // End Collection without Collection, Pop without Push, or collections left open.
    Unbalanced,
    // Collections or Push items nested deeper than any real device needs.
    TooDeep,
    // More collections than a 16-bit node index can name.
    TooManyCollections,
    // Report ID 0 (reserved) or above 255.
    BadReportId,
    // A report longer than the kernel's largest report buffer.
    ReportTooLarge,
    NoApplicationCollection,
};

class CHidDescriptorParser {
public:
    static constexpr int kMaxCollectionDepth = 32;
    static constexpr int kMaxGlobalStack = 16;
    // The hidraw driver's largest report (HID_MAX_BUFFER_SIZE).
    static constexpr std::uint32_t kMaxReportBytes = 16384;

    // Fills caps from the descriptor; on false, Error() and ErrorOffset() tell what and where,
    // and caps is left empty.
    bool Parse(std::span<const std::uint8_t> descriptor, CHidCaps& caps);

    EHidDescriptorError Error() const noexcept { return m_error; }
    std::size_t ErrorOffset() const noexcept { return m_errorOffset; }

private:
    struct CGlobals {
        std::uint32_t usagePage = 0;
        std::uint32_t reportSize = 0;
        std::uint32_t reportCount = 0;
        std::uint32_t reportId = 0;
    };
    enum EReportKind { kInput, kOutput, kFeature, kReportKinds };

    void Start();
    bool Fail(EHidDescriptorError error, std::size_t offset);
    bool MainItem(std::uint8_t tag, std::uint32_t data, std::size_t offset, CHidCaps& caps);
    bool GlobalItem(std::uint8_t tag, std::uint32_t data, std::size_t offset);
    void LocalItem(std::uint8_t tag, std::uint32_t data, std::size_t dataSize);
    bool AddReportBits(EReportKind kind, std::size_t offset);
    void FinishLengths(CHidCaps& caps) const;

    EHidDescriptorError m_error = EHidDescriptorError::None;
    std::size_t m_errorOffset = 0;

    CGlobals m_globals;
    std::array<CGlobals, kMaxGlobalStack> m_globalStack{};
    int m_globalDepth = 0;
    std::array<std::uint16_t, kMaxCollectionDepth> m_openNodes{};
    int m_collectionDepth = 0;
    bool m_haveApplication = false;
    bool m_sawReportId = false;
    // The first Usage of the current main item, with its page when it came as an extended usage.
    bool m_haveUsage = false;
    std::uint32_t m_usage = 0;
    bool m_usageExtended = false;
    // Bits per report id and kind; 32 bits hold far more than the largest report allows.
    std::array<std::array<std::uint32_t, kReportKinds>, 256> m_reportBits{};
};
