#pragma once
// Makes the port object of the HID class that the classification chose for a device.

#include "portlib/HidClassification.h"

#include <memory>

class CDcb;
class CPortHidBase;

// Null for EHidPortClass::None.
std::unique_ptr<CPortHidBase> CreateHidPort(EHidPortClass portClass, CDcb* pOwner);
