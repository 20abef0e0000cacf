#pragma once
// Numeric ids of the resources: strings, menus, accelerator tables, tool bars, status panes
// and commands, by name.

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
// Network ports: why the connection could not be made or ended.
inline constexpr unsigned kNetworkConnectionRefused = 13170;
inline constexpr unsigned kNetworkHostNotFound = 13171;
inline constexpr unsigned kNetworkConnectTimeout = 13172;
inline constexpr unsigned kNetworkNameInvalid = 13173;
inline constexpr unsigned kNetworkNoComPortControl = 13174;
inline constexpr unsigned kNetworkConnectionLost = 13175;

// Texts of the parameter lists.
inline constexpr unsigned kFirstValueText = 13100;
inline constexpr unsigned kLastValueText = 13132;
inline constexpr unsigned kFlowControlNone = 13149;
inline constexpr unsigned kNoAdvancedSettings = 13153;
inline constexpr unsigned kNoDetails = 13154;
inline constexpr unsigned kBaud500k = 13155;

// Dialogs, and the ids their controls carry as the "controlId" property.
inline constexpr unsigned kIdOkButton = 1;
inline constexpr unsigned kIdCancelButton = 2;
inline constexpr unsigned kIdApplyButton = 3;
inline constexpr unsigned kHistoryFileTemplate = 10000;
inline constexpr unsigned kPathHistoryList = 12000;
inline constexpr unsigned kAboutKobDialog = 10002;
inline constexpr unsigned kAboutProductName = 12007;
inline constexpr unsigned kAboutLegalNotice = 12008;
inline constexpr unsigned kAboutProductVersion = 12009;
inline constexpr unsigned kAboutCompanyName = 12010; // hidden
inline constexpr unsigned kAboutPortLibVersion = 1120;
inline constexpr unsigned kAboutUtilLibVersion = 1121;
inline constexpr unsigned kAboutToolkitVersion = 1122;
inline constexpr unsigned kCommParmDialog = 13003;
inline constexpr unsigned kPortDialog = 13004;
inline constexpr unsigned kAdvancedCommPortDialog = 13005;
inline constexpr unsigned kHidePortsDialog = 13006;
inline constexpr unsigned kSpecialBaudDialog = 13007;
inline constexpr unsigned kPortDetailsDialog = 13008;
inline constexpr unsigned kHidDetailsDialog = 13055;
// Controls of the port dialogs; the five lists have their tool tips under their ids.
inline constexpr unsigned kStopBitsList = 13056;
inline constexpr unsigned kBaudRateList = 13057;
inline constexpr unsigned kParityList = 13058;
inline constexpr unsigned kDataBitsList = 13059;
inline constexpr unsigned kPortNameList = 13060;
inline constexpr unsigned kFlowControlList = 13061;
inline constexpr unsigned kPreset7E2 = 13062;
inline constexpr unsigned kPreset8N1 = 13063;
inline constexpr unsigned kPreset9600_7E2 = 13064;
inline constexpr unsigned kPreset9600_8N1 = 13065;
inline constexpr unsigned kPreset38400_8N1 = 13066;
inline constexpr unsigned kPreset115200_8N1 = 13067;
inline constexpr unsigned kAdvancedButton = 13078;
inline constexpr unsigned kDetailsButton = 13079;
// Controls of the advanced port dialogs. The hide list and the special-baud port list are
// kPortNameList.
inline constexpr unsigned kDefaultButton = 13000;
inline constexpr unsigned kHideAddButton = 13001;
inline constexpr unsigned kHideRemoveButton = 13002;
inline constexpr unsigned kHideExampleButton = 13094;
inline constexpr unsigned kSpecialFactor = 13080;
inline constexpr unsigned kApplicationRateFirst = 13081; // rates 1 to 4: 13081 to 13084
inline constexpr unsigned kHardwareRateFirst = 13085;    // rates 1 to 4: 13085 to 13088
inline constexpr unsigned kIgnoreSpecialBauds = 13089;
inline constexpr unsigned kXtal16Button = 13090;
inline constexpr unsigned kXtal32Button = 13091;
inline constexpr unsigned kHidePortsButton = 13092;
inline constexpr unsigned kSpecialBaudsButton = 13093;
// Controls of the details dialogs.
inline constexpr unsigned kDetailsDeviceName = 13050;
inline constexpr unsigned kDetailsProductId = 13051;
inline constexpr unsigned kDetailsVendorId = 13052;
inline constexpr unsigned kDetailsUsage = 13053;
inline constexpr unsigned kDetailsUsagePage = 13054;
inline constexpr unsigned kDetailsText = 13079;
// What an open failure adds: who holds the port, a group that needs a new login.
inline constexpr unsigned kPortHeldBy = 13157;
inline constexpr unsigned kGroupNeedsNewLogin = 13158;
// A change to the machine-wide port settings that could not be stored.
inline constexpr unsigned kMachineSettingsNotStored = 13159;

// Resources of the application shell: menus, accelerator tables, document strings and the
// bitmaps of the tool bars.
inline constexpr unsigned kMainFrameResource = 128;
inline constexpr unsigned kTermResource = 11006;
inline constexpr unsigned kSpyResource = 203;
inline constexpr unsigned kBaudRatesBarResource = 11003;
inline constexpr unsigned kPortsBarResource = 11004;

// In a tool-bar list a separator; in the list of status-bar panes the stretching prompt pane.
inline constexpr unsigned kSeparator = 0;

// Tool bars of the main frame and the string-table ids of their titles.
inline constexpr unsigned kBaudRatesBar = 58002;
inline constexpr unsigned kPortsBar = 58003;
inline constexpr unsigned kToolsBar = 102;
inline constexpr unsigned kBaudRatesBarTitle = 15075;
inline constexpr unsigned kPortsBarTitle = 15076;
inline constexpr unsigned kToolsBarTitle = 15059;

// Status-bar panes; the string with a pane's id is the text that sets its width.
inline constexpr unsigned kPaneBaudRate = 59151;
inline constexpr unsigned kPaneLineFormat = 59154; // data bits, parity, stop bits: "8N1"
inline constexpr unsigned kPanePort = 59155;
inline constexpr unsigned kPaneDsr = 59156;
inline constexpr unsigned kPaneCts = 59157;
inline constexpr unsigned kPaneFlowControl = 59158;
inline constexpr unsigned kPaneStringGroup = 59159;

// Commands of the File menu.
inline constexpr unsigned kCmdFileNew = 57600;
inline constexpr unsigned kCmdFileOpen = 57601;
inline constexpr unsigned kCmdFileClose = 57602;
inline constexpr unsigned kCmdFileSave = 57603;
inline constexpr unsigned kCmdFileSaveAs = 57604;
inline constexpr unsigned kCmdFilePrintSetup = 57606;
inline constexpr unsigned kCmdFilePrint = 57607;
inline constexpr unsigned kCmdFilePrintDirect = 57608; // print without the print dialog
inline constexpr unsigned kCmdFilePrintPreview = 57609;
inline constexpr unsigned kCmdFilePageSetup = 32769;
inline constexpr unsigned kCmdFileMruFirst = 57616;
inline constexpr unsigned kCmdFileMruLast = 57631;
inline constexpr unsigned kCmdTransmitFileTranslated = 32863;
inline constexpr unsigned kCmdTransmitFileBinary = 32866;
inline constexpr unsigned kCmdAppExit = 57665;

// Commands of the Edit menu and the standard editing keys.
inline constexpr unsigned kCmdEditCopy = 57634;
inline constexpr unsigned kCmdEditCut = 57635;
inline constexpr unsigned kCmdEditPaste = 57637;
inline constexpr unsigned kCmdEditUndo = 57643;
inline constexpr unsigned kCmdClearWindow = 50025;

// Commands of the View menu: how the views show the data, which bars are shown, the look.
inline constexpr unsigned kCmdMask7Bit = 50026;
inline constexpr unsigned kCmdCrToCrLf = 50049;
inline constexpr unsigned kCmdCStyleControls = 32815;
inline constexpr unsigned kCmdSyncViews = 32816;
inline constexpr unsigned kCmdSyncViewsAuto = 32817;
inline constexpr unsigned kCmdSyncViewsTop = 32818;
inline constexpr unsigned kCmdSyncViewsBottom = 32819;
inline constexpr unsigned kCmdDisplayFormats = 32860;
inline constexpr unsigned kCmdColors = 32811;
inline constexpr unsigned kCmdLookXp = 32857;
inline constexpr unsigned kCmdLook2003 = 32859;
inline constexpr unsigned kCmdViewStringBar = 32802;
inline constexpr unsigned kCmdViewStatusBar = 59393;
inline constexpr unsigned kCmdCommandCenter = 32843;

// Commands on the terminal's port: options, on and off line, modem lines, echo.
inline constexpr unsigned kCmdPortOptions = 50000;
inline constexpr unsigned kCmdSelectPort = 50029;
inline constexpr unsigned kCmdOfflineMode = 32809;
inline constexpr unsigned kCmdReconnect = 32812;
inline constexpr unsigned kCmdToggleRts = 33813;
inline constexpr unsigned kCmdToggleDtr = 33814;
inline constexpr unsigned kCmdEchoMode = 50023;
inline constexpr unsigned kCmdHostEcho = 32776;
inline constexpr unsigned kCmdConfigureHostEcho = 32777;

// The buttons of the Baudrates bar: five rates and two line formats.
inline constexpr unsigned kCmdBaud9600 = 50001;
inline constexpr unsigned kCmdBaud38400 = 50002;
inline constexpr unsigned kCmdBaud115200 = 50004;
inline constexpr unsigned kCmdBaud19200 = 50006;
inline constexpr unsigned kCmdBaud57600 = 50008;
inline constexpr unsigned kCmdFormat7E2 = 50010;
inline constexpr unsigned kCmdFormat8N1 = 50012;

// The buttons of the Ports bar: COM1 to COM8.
inline constexpr unsigned kCmdComPortFirst = 50014;
inline constexpr unsigned kCmdComPortLast = 50021;
// The command that chooses COM<number>, number 1 to 8.
constexpr unsigned CmdComPort(unsigned number)
{
    return kCmdComPortFirst + number - 1;
}

// Commands of the prepared strings: the editing dialog, sending, groups, string files.
inline constexpr unsigned kCmdInspectStrings = 32778;     // the string bar's first button
inline constexpr unsigned kCmdTermInspectStrings = 32877; // the same, in the terminal's menu
inline constexpr unsigned kCmdSendStringFirst = 32779;
inline constexpr unsigned kCmdSendStringLast = 32801;
// The command that sends string <number> of the current group, number 2 to 24.
constexpr unsigned CmdSendString(unsigned number)
{
    return kCmdSendStringFirst + number - 2;
}
inline constexpr unsigned kCmdNextGroup = 32803;
inline constexpr unsigned kCmdPreviousGroup = 32804;
inline constexpr unsigned kCmdWriteStrings = 32807;
inline constexpr unsigned kCmdReadStrings = 32808;
inline constexpr unsigned kCmdImportStrings = 32842;
// The command center's file entries of the Strings menu.
inline constexpr unsigned kCmdWriteCmdCenterEntry = 32873;
inline constexpr unsigned kCmdReadCmdCenterEntry = 32875;

// Commands of the Window menu.
inline constexpr unsigned kCmdWindowNew = 57648;
inline constexpr unsigned kCmdWindowArrange = 57649;
inline constexpr unsigned kCmdWindowCascade = 57650;
inline constexpr unsigned kCmdWindowTileHorz = 57651;
inline constexpr unsigned kCmdWindowTileVert = 57652;

// Commands of the Help menu and the help keys.
inline constexpr unsigned kCmdAppAbout = 57664;
inline constexpr unsigned kCmdHelpIndex = 57666;
inline constexpr unsigned kCmdHelpUsing = 57668;
inline constexpr unsigned kCmdContextHelp = 57669;
inline constexpr unsigned kCmdHelp = 57670;

// Commands of the application: new windows of both kinds, the timer's tick.
inline constexpr unsigned kCmdNewTerminal = 32806;
inline constexpr unsigned kCmdNewSpyWindow = 32805;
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
inline constexpr unsigned kParseReal = 61713;
inline constexpr unsigned kParseIntRange = 61715;
inline constexpr unsigned kParsePositiveReal = 61716;
inline constexpr unsigned kFailedToStartPrinting = 61718;
inline constexpr unsigned kPrintingFailed = 61719;
inline constexpr unsigned kDefaultPrinterName = 61720;
inline constexpr unsigned kUnknownFileError = 61730;
inline constexpr unsigned kUnexpectedFileFormat = 61731;
inline constexpr unsigned kNotARegularFile = 61732;
inline constexpr unsigned kSettingsNotSaved = 61740;
inline constexpr unsigned kProjectNameUnfit = 61741;

// Reports of the terminal views.
inline constexpr unsigned kFailedToOpenClipboard = 13450;
inline constexpr unsigned kEnterValidNumber = 13451;
inline constexpr unsigned kTransmitWriteFailed = 13455;
inline constexpr unsigned kTransmitOffline = 13456;
inline constexpr unsigned kTransmitTooBig = 13457;

// The view settings dialogs and their controls.
inline constexpr unsigned kHostEchoDlg = 200;
inline constexpr unsigned kEchoCount = 1001;
inline constexpr unsigned kEchoAfterCount = 1005;
inline constexpr unsigned kEchoAfterChar = 1007;
inline constexpr unsigned kEchoChar = 1009;
inline constexpr unsigned kColorDlg = 209;
inline constexpr unsigned kColorBackground = 1004;
inline constexpr unsigned kColorDefault = 1006;
inline constexpr unsigned kColorSelect = 1007;
inline constexpr unsigned kColorRxControl = 1008;
inline constexpr unsigned kColorTx = 1011;
inline constexpr unsigned kColorRx = 1013;
inline constexpr unsigned kColorTxControl = 1014;
inline constexpr unsigned kColorReset = 1067;
inline constexpr unsigned kDisplayFormatDlg = 233;
inline constexpr unsigned kFormatCaret = 1106;
inline constexpr unsigned kFormatHex = 1107;
inline constexpr unsigned kFormatName = 1108;
inline constexpr unsigned kFormatCrToCrLf = 1109;
inline constexpr unsigned kFormatCodepage = 1110;
inline constexpr unsigned kFormatMask7Bit = 1111;
inline constexpr unsigned kFormatPicture = 1112;

// String file errors.
inline constexpr unsigned kStringFileLineError = 13400;
inline constexpr unsigned kStringFileCreateError = 13401;
inline constexpr unsigned kStringFileOpenError = 13402;
inline constexpr unsigned kStringFileWriteError = 13403;
inline constexpr unsigned kStringFileReadError = 13404;
inline constexpr unsigned kStringFileLineTooLong = 13405;

// Capture to a file and the start options.
inline constexpr unsigned kCaptureStopped = 34000;
inline constexpr unsigned kCaptureNotStarted = 34001;
inline constexpr unsigned kCaptureTooSlow = 34002;
inline constexpr unsigned kCaptureNoReader = 34003;
inline constexpr unsigned kCmdCaptureToFile = 34010;

// Prompts of menu items that are no commands: the open children listed in the Window menu.
inline constexpr unsigned kActivateWindowPrompt = 34600;

// Spy window: its parameter dialog and the dialog's two port lists.
inline constexpr unsigned kSpyParmDialog = 1065;
inline constexpr unsigned kSpyFirstPortList = 1062;
inline constexpr unsigned kSpySecondPortList = 1063;

// The string bar, the command center and the string editing sheet: bars, commands, dialogs
// and their controls.
inline constexpr unsigned kStringBar = 59161;
inline constexpr unsigned kStringBarTitle = 219;
inline constexpr unsigned kStringBarDialog = 208;
inline constexpr unsigned kCmdWriteCmdCenter = 32869;
inline constexpr unsigned kCmdReadCmdCenter = 32870;
inline constexpr unsigned kCmdCommandCenterClosed = 32852;
inline constexpr unsigned kCmdCommandFirst = 1071; // the command center's buttons "0" to "10"
inline constexpr unsigned kCmdCommandLast = 1081;
inline constexpr unsigned kCommandCenterDialog = 127;
inline constexpr unsigned kCommandCenterLabel = 1059;
inline constexpr unsigned kCommandCenterCombo = 1070;
inline constexpr unsigned kCommandCenterSetup = 1102;
inline constexpr unsigned kCommandSetupDialog = 230;
inline constexpr unsigned kCommandSetupList = 1100;
inline constexpr unsigned kCommandSetupToFile = 1111;
inline constexpr unsigned kCommandSetupFromFile = 1112;
inline constexpr unsigned kStringsDialog = 234;
inline constexpr unsigned kStringsSheetFrame = 1112;
inline constexpr unsigned kStringsCurrentToFile = 1113;
inline constexpr unsigned kStringsAllToFile = 1114;
inline constexpr unsigned kStringsReadOverwrite = 1115;
inline constexpr unsigned kStringsImport = 1116;
inline constexpr unsigned kStringsNewPage = 1117;
inline constexpr unsigned kStringsDeletePage = 1118;
inline constexpr unsigned kStringsMoveLeft = 1119;
inline constexpr unsigned kStringsMoveRight = 1120;
inline constexpr unsigned kStringPageDialog = 207;
inline constexpr unsigned kStringPageTitle = 1012;
inline constexpr unsigned kStringPageTitleLabel = 1104;
inline constexpr unsigned kStringPagePortLabel = 1103;
inline constexpr unsigned kStringPagePort = 1105;
inline constexpr unsigned kStringPageGuid = 1114;
inline constexpr unsigned kStringPageList = 1053;
// A file read to replace the strings that does not start with a string file's header.
inline constexpr unsigned kNotAStringFile = 34400;

// Time stamps, search, Send Break and the traffic pane of the terminal.
inline constexpr unsigned kCmdSendBreak = 34100;
inline constexpr unsigned kPaneTraffic = 34101;
inline constexpr unsigned kCmdFind = 34102;
inline constexpr unsigned kCmdViewTimeStamps = 34103;
inline constexpr unsigned kCmdCopyWithTimeStamps = 34104;
inline constexpr unsigned kSendBreakFailed = 34110;
inline constexpr unsigned kFindInvalidPattern = 34111;
inline constexpr unsigned kFindInvalidHex = 34112;
inline constexpr unsigned kFindNoMatch = 34113;
inline constexpr unsigned kFindText = 34120;
inline constexpr unsigned kFindHex = 34121;
inline constexpr unsigned kFindMatchCase = 34122;
inline constexpr unsigned kFindRegex = 34123;
inline constexpr unsigned kFindNext = 34124;
inline constexpr unsigned kFindPrevious = 34125;
inline constexpr unsigned kFindClose = 34126;

// File transfers through lrzsz: the Transfer menu, its dialogs and reports.
inline constexpr unsigned kCmdTransferSendFile = 34200;
inline constexpr unsigned kCmdTransferReceiveFiles = 34201;
inline constexpr unsigned kCmdTransferZmodemAutoStart = 34202;
inline constexpr unsigned kTransferDlg = 34210;
inline constexpr unsigned kTransferProtocol = 34211;
inline constexpr unsigned kTransferFolder = 34212;
inline constexpr unsigned kTransferBrowse = 34213;
inline constexpr unsigned kTransferXmodemName = 34214;
inline constexpr unsigned kTransferProgressDlg = 34220;
inline constexpr unsigned kProgressFile = 34221;
inline constexpr unsigned kProgressBytes = 34222;
inline constexpr unsigned kProgressRate = 34223;
inline constexpr unsigned kProgressBar = 34224;
inline constexpr unsigned kProgressStatus = 34225;
inline constexpr unsigned kProgressCancel = 34226;
inline constexpr unsigned kTransferNotStarted = 34250;
inline constexpr unsigned kTransferZmodemOffer = 34251;
inline constexpr unsigned kTransferPadding = 34252;

} // namespace ResourceIds
