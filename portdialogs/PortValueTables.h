#pragma once
// The values the port dialogs offer, each with the string-table id of its text, in the order
// the lists show them.

#include <span>
#include <string>

struct CValueText {
    unsigned value;
    unsigned textId;
};

std::span<const CValueText> BaudRateTable();
std::span<const CValueText> ParityTable();
std::span<const CValueText> StopBitsTable();
std::span<const CValueText> DataBitsTable();
std::span<const CValueText> FlowControlTable();

// The text of value in the table; false when the table does not have it.
bool FindValueText(std::span<const CValueText> table, unsigned value, std::string& text);

// The highest rate the dialogs take: the settings keep rates as 32-bit signed numbers.
inline constexpr unsigned kMaxBaudRate = 0x7FFFFFFF;
