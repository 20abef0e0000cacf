#pragma once
// The port commands that terminal and spy windows share: the five baud-rate buttons and the
// COM buttons, whose names go through the port list like any other name.

#include "resources/ResourceIds.h"

#include <string>

struct CBaudCommand {
    unsigned m_id;
    unsigned m_rate;
};

inline constexpr CBaudCommand kBaudCommands[] = {
    {ResourceIds::kCmdBaud9600, 9600},     {ResourceIds::kCmdBaud19200, 19200},
    {ResourceIds::kCmdBaud38400, 38400},   {ResourceIds::kCmdBaud57600, 57600},
    {ResourceIds::kCmdBaud115200, 115200},
};

// "COM1" for the first COM button, and so on.
inline std::string ComPortName(unsigned id)
{
    return "COM" + std::to_string(id - ResourceIds::kCmdComPortFirst + 1);
}
