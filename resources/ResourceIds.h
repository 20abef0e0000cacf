#pragma once
// Numeric ids of the string table that code refers to by name.

namespace ResourceIds {

// Port error messages, as GetErrorMessageId answers them.
inline constexpr unsigned kComPortNotOpened = 13133;
inline constexpr unsigned kDeviceInUse = 13136;
inline constexpr unsigned kParametersNotSupported = 13139;
inline constexpr unsigned kParityError = 13142;
inline constexpr unsigned kOverrunError = 13143;
inline constexpr unsigned kFrameError = 13144;
inline constexpr unsigned kTimeoutError = 13145;
inline constexpr unsigned kIoError = 13146;
inline constexpr unsigned kUnknownCommError = 13147;

// Texts of the parameter lists.
inline constexpr unsigned kFirstValueText = 13100;
inline constexpr unsigned kLastValueText = 13132;
inline constexpr unsigned kFlowControlNone = 13149;
inline constexpr unsigned kNoAdvancedSettings = 13153;
inline constexpr unsigned kNoDetails = 13154;
inline constexpr unsigned kBaud500k = 13155;

// String file errors.
inline constexpr unsigned kStringFileLineError = 13400;
inline constexpr unsigned kStringFileCreateError = 13401;
inline constexpr unsigned kStringFileOpenError = 13402;
inline constexpr unsigned kStringFileWriteError = 13403;
inline constexpr unsigned kStringFileReadError = 13404;
inline constexpr unsigned kStringFileLineTooLong = 13405;
} // namespace ResourceIds
