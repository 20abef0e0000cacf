#pragma once
// Which of the four HID port classes serves a HID device, and the display name and kind bits
// it gives the device. The tests run in the order HidCom, HidPos, SurePosSio, SurePosFlash;
// the first that accepts wins. No port object is needed.

#include <cstdint>
#include <string>

class CHidInfo;

enum class EHidPortClass { None, HidCom, HidPos, SurePosSio, SurePosFlash };

struct CHidDeviceId {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

// The built-in device tables; each ends with an entry whose vendor id is 0.
extern const CHidDeviceId kHidPosDevices[];
extern const CHidDeviceId kSurePosSioDevices[];
// HidCom devices whose line parameters are fixed.
extern const CHidDeviceId kHidComFixedParameterDevices[];

bool MatchesDeviceTable(const CHidDeviceId* table, std::uint16_t vendorId, std::uint16_t productId);
// False also when the attributes could not be read.
bool MatchesDeviceTable(const CHidDeviceId* table, const CHidInfo& info);

// A link collection with usage page 0xFF66 and usage 0x0001.
bool HasPosCollection(const CHidInfo& info);

bool IsHidComDevice(const CHidInfo& info);
bool IsHidPosDevice(const CHidInfo& info);
bool IsSurePosSioDevice(const CHidInfo& info);
bool IsSurePosFlashDevice(const CHidInfo& info);

// The first class that accepts the device; changes nothing.
EHidPortClass FindHidPortClass(const CHidInfo& info);
// The name the device is listed under when the class serves it.
std::string HidDisplayName(EHidPortClass portClass, const CHidInfo& info);
// PK_HIDCOM, PK_HIDPOS, PK_SUREPOSSIO, or 0.
std::uint32_t HidKindBits(EHidPortClass portClass);
// Finds the class; when one accepts, sets m_displayName and m_kind and clears m_bGeneric.
EHidPortClass ClassifyHidDevice(CHidInfo& info);
