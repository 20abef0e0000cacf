#pragma once
// The special baud-rate records of all ports, by port name (the port list's display name).
// One table exists per process (SpecialBauds()); it is read from the machine-wide settings
// when it is first used and changed by the advanced port dialog. Looking up a name the table
// does not hold adds a default record, which maps every rate to itself.

#include "portlib/CFakeBaud2.h"
#include "portlib/CHKLM.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>

class CSpecialBaudTable {
public:
    // A copy of the record of portName.
    CFakeBaud2 Lookup(std::string_view portName);

    bool SetFactor(std::string_view portName, double factor);
    bool SetPair(std::string_view portName, int index, std::uint32_t applicationRate,
                 std::uint32_t hardwareRate);
    bool SetIgnore(std::string_view portName, bool ignore);
    bool GetFactor(std::string_view portName, double* pFactor);
    bool GetPair(std::string_view portName, int index, std::uint32_t* pApplicationRate,
                 std::uint32_t* pHardwareRate);
    bool GetIgnore(std::string_view portName);

    // Adds the records stored as "Special%i" values of section "SpecialComPorts"; a value
    // that is no record, or names a port the table holds already, is skipped.
    void Load(const CHKLM& store);
    // Replaces the "Special%i" values of section "SpecialComPorts" by one value per record
    // that changes a rate (port name + Format()) and their count "NumEntries". A store that
    // refuses the writes keeps what it had, and the result says why.
    CMachineSaveResult Save(CHKLM& store);

private:
    CFakeBaud2& RecordLocked(std::string_view portName);

    std::mutex m_mutex;
    std::map<std::string, CFakeBaud2, std::less<>> m_records;
};

CSpecialBaudTable& SpecialBauds();
// Saves the process-wide table to the machine-wide settings of the port library, in one
// replacement of the file.
CMachineSaveResult SaveSpecialBauds();
