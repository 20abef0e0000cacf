#pragma once
// Where serial ports get their device: the termios device, unless a test put another
// device behind the same interface.

#include "platform/serial/CSerialDevice.h"

#include <functional>
#include <memory>

using CSerialDeviceMaker = std::function<std::unique_ptr<CSerialDevice>()>;

std::unique_ptr<CSerialDevice> CreateSerialDevice();
// An empty maker brings the termios device back.
void SetSerialDeviceMaker(CSerialDeviceMaker maker);
