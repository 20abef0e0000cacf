// The tables of rates, parities, stop bits, data bits and flow-control kinds.
#include "portdialogs/PortValueTables.h"

#include "resources/StringTable.h"

namespace {

// The order is that of the lists, not ascending: 125000 follows 921600. A lookup therefore has to
// compare values and cannot search by halves.
constexpr CValueText kBaudRates[] = {
    {110, 13100},    {300, 13112},    {600, 13117},    {1200, 13102},   {2400, 13109},
    {4800, 13115},   {7200, 13118},   {9600, 13120},   {14400, 13104},  {19200, 13107},
    {38400, 13113},  {57600, 13116},  {115200, 13101}, {230400, 13108}, {460800, 13114},
    {921600, 13119}, {125000, 13103}, {172800, 13106}, {250000, 13110}, {256000, 13111},
    {500000, 13155},
};
// Position and value differ here: the second entry carries 2 and the third 1, so a list index must
// never be stored as the parity.
constexpr CValueText kParities[] = {
    {0, 13121}, {2, 13122}, {1, 13123}, {3, 13124}, {4, 13125},
};
// These values are codes counted from 0, unlike the data bits below, whose values are the bit
// counts themselves.
constexpr CValueText kStopBits[] = {{0, 13126}, {1, 13127}, {2, 13128}};
constexpr CValueText kDataBits[] = {{5, 13129}, {6, 13130}, {7, 13131}, {8, 13132}};
constexpr CValueText kFlowControls[] = {{0, 13149}, {1, 13150}, {2, 13151}, {3, 13152}};

} // namespace

// The spans refer to constant arrays that live as long as the program, so callers may keep them.
std::span<const CValueText> BaudRateTable()
{
    return kBaudRates;
}

std::span<const CValueText> ParityTable()
{
    return kParities;
}

std::span<const CValueText> StopBitsTable()
{
    return kStopBits;
}

std::span<const CValueText> DataBitsTable()
{
    return kDataBits;
}

std::span<const CValueText> FlowControlTable()
{
    return kFlowControls;
}

// Leaves text untouched when the value is missing, so a caller can set a fallback beforehand. The
// string is loaded on each call, and only for the entry found.
bool FindValueText(std::span<const CValueText> table, unsigned value, std::string& text)
{
    for (const CValueText& entry : table) {
        if (entry.value == value) {
            text = LoadResourceString(entry.textId);
            return true;
        }
    }
    return false;
}
