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
// Opening the device was refused for lack of rights (not in the dialout group).
inline constexpr unsigned kPortPermissionDenied = 13156;

// Texts of the parameter lists.
inline constexpr unsigned kFirstValueText = 13100;
inline constexpr unsigned kLastValueText = 13132;
inline constexpr unsigned kFlowControlNone = 13149;
inline constexpr unsigned kNoAdvancedSettings = 13153;
inline constexpr unsigned kNoDetails = 13154;
inline constexpr unsigned kBaud500k = 13155;

// Resources of the application shell: menus, accelerator tables, document strings.
inline constexpr unsigned kMainFrameResource = 128;
inline constexpr unsigned kTermResource = 11006;
inline constexpr unsigned kSpyResource = 203;

// Commands of the framework and the shell.
inline constexpr unsigned kCmdFileNew = 57600;
inline constexpr unsigned kCmdFileOpen = 57601;
inline constexpr unsigned kCmdFileClose = 57602;
inline constexpr unsigned kCmdFileSave = 57603;
inline constexpr unsigned kCmdFileSaveAs = 57604;
inline constexpr unsigned kCmdFileMruFirst = 57616;
inline constexpr unsigned kCmdFileMruLast = 57631;
inline constexpr unsigned kCmdAppExit = 57665;
inline constexpr unsigned kCmdWindowNew = 57648;
inline constexpr unsigned kCmdWindowArrange = 57649;
inline constexpr unsigned kCmdWindowCascade = 57650;
inline constexpr unsigned kCmdWindowTileHorz = 57651;
inline constexpr unsigned kCmdWindowTileVert = 57652;
inline constexpr unsigned kCmdViewStatusBar = 59393;
inline constexpr unsigned kCmdClearWindow = 50025;
inline constexpr unsigned kCmdAppTimer = 32810;

// The framework's standard prompts and reports.
inline constexpr unsigned kIdleMessage = 57345;
inline constexpr unsigned kOpenFileTitle = 61440;
inline constexpr unsigned kSaveFileTitle = 61441;
inline constexpr unsigned kAllFilesFilter = 61442;
inline constexpr unsigned kFailedToOpenDocument = 61697;
inline constexpr unsigned kFailedToSaveDocument = 61698;
inline constexpr unsigned kAskToSave = 61699;
inline constexpr unsigned kFailedToCreateDocument = 61700;
inline constexpr unsigned kParseInt = 61712;
inline constexpr unsigned kParseIntRange = 61715;
inline constexpr unsigned kUnknownFileError = 61730;
inline constexpr unsigned kUnexpectedFileFormat = 61731;
inline constexpr unsigned kSettingsNotSaved = 61740;

// String file errors.
inline constexpr unsigned kStringFileLineError = 13400;
inline constexpr unsigned kStringFileCreateError = 13401;
inline constexpr unsigned kStringFileOpenError = 13402;
inline constexpr unsigned kStringFileWriteError = 13403;
inline constexpr unsigned kStringFileReadError = 13404;
inline constexpr unsigned kStringFileLineTooLong = 13405;

} // namespace ResourceIds
