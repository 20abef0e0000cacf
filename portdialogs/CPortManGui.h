#pragma once
// The port manager terminals use: a CPortMan that also talks to the user. It changes the line
// parameters in a dialog and retries a failed open on request, shows the advanced settings
// and the details of a port, fills the port dialogs' lists and names rates and frame formats
// for the status bar. User-interface thread only.

#include "portlib/CPortMan.h"

#include <QString>

#include <string>

class CListControl;
class CSettingsStore;

class CPortManGui : public CPortMan {
public:
    // The settings section of the baud rates that the rate lists offer besides the table.
    static constexpr std::string_view kBaudHistorySection = "BaudHistory";

    // As CPortMan's constructors.
    CPortManGui(CPortMessageReceiver* pReceiver, unsigned eventMsg, unsigned dataMsg,
                bool ownNotifyThread);
    CPortManGui(CPortMessageReceiver* pReceiver, unsigned eventMsg, unsigned dataMsg,
                bool ownNotifyThread, CPortList& portList, CDeviceSource& deviceSource,
                const CSettingsStore& settings);

    // Lets the user edit the parameters and opens the port with them; a failed open asks
    // whether to try again. True when the port ended up open with the new parameters.
    bool ChangeParameters();

    // The actions of the dialogs' "Advanced" and "Details" buttons, by any name of the port.
    // Every port but a HID device has advanced settings: the hidden ports and special baud
    // rates.
    void ShowAdvancedSettings(const std::string& name);
    void ShowPortDetails(const std::string& name);

    // The message for a failed open: the port's text and, where the system tells, why.
    QString OpenFailureText() const;

    // Refreshes the port list (a new scan), optionally empties the control, lists the present
    // ports that are not hidden and selects the first entry that begins, ignoring case, with
    // the display name of current. When none does, the control's text stays current.
    static void FillPortCombo(CListControl& list, const std::string& current, bool resetFirst,
                              CPortList& portList);
    // Empty the control, list the table with the values as item data and select current. The
    // rate list also offers the valid rates of "BaudHistory", and current itself when it is in
    // neither.
    static void FillBaudCombo(CListControl& list, unsigned current, const CSettingsStore& settings);
    static void FillBaudCombo(CListControl& list, unsigned current);
    static void FillParityCombo(CListControl& list, unsigned current);
    static void FillStopBitsCombo(CListControl& list, unsigned current);
    static void FillDataBitsCombo(CListControl& list, unsigned current);
    static void FillFlowControlCombo(CListControl& list, unsigned current);

    // "115.2k" for a rate of the table, the decimal number for any other.
    static std::string BaudRateText(unsigned rate);
    // "8N1", "7E2", "8M1.5"; "?" for a parity or stop-bits value in no table.
    static std::string FrameFormatText(unsigned dataBits, unsigned parity, unsigned stopBits);
};
