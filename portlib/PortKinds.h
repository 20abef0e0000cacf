#pragma once
// The kind bits of a port-list entry: which port class serves the port, which controls the
// dialogs offer, and what the selection boxes filter by.

#include <cstdint>

inline constexpr std::uint32_t PK_UNCLASSIFIED = 0x1;
inline constexpr std::uint32_t PK_USB = 0x2;
inline constexpr std::uint32_t PK_HID = 0x4;
inline constexpr std::uint32_t PK_BULK = 0x8;
inline constexpr std::uint32_t PK_COM = 0x20;
inline constexpr std::uint32_t PK_SERIAL_SYS = 0x40;
inline constexpr std::uint32_t PK_OTHER_SERIAL = 0x80;
inline constexpr std::uint32_t PK_MAKER_CDC = 0x100;
inline constexpr std::uint32_t PK_FTSER = 0x200;
inline constexpr std::uint32_t PK_SER2PL = 0x400;
// Ports reached over the network (tcp:// and rfc2217:// names).
inline constexpr std::uint32_t PK_NETWORK = 0x800;
inline constexpr std::uint32_t PK_HIDPOS = 0x10000;
inline constexpr std::uint32_t PK_HIDCOM = 0x20000;
inline constexpr std::uint32_t PK_SUREPOSSIO = 0x40000;
inline constexpr std::uint32_t PK_NO_LINE_SETTINGS = 0x400000;

// What the port dialogs pass to list every port.
inline constexpr std::uint32_t PK_ALL = 0xFFFFFFFF;
