// The manager's dialogs and boxes, and the list and text helpers of the port dialogs.
#include "portdialogs/CPortManGui.h"

#include "platform/devices/DeviceHolders.h"
#include "platform/framework/CMessageBox.h"
#include "platform/framework/ResourceTexts.h"
#include "platform/settings/SettingsPaths.h"
#include "portdialogs/CAdvancedCommPortDlg.h"
#include "portdialogs/CCommParmDlg2.h"
#include "portdialogs/CHidDetailsDlg.h"
#include "portdialogs/CPortDetailsDlg.h"
#include "portdialogs/PortValueTables.h"
#include "portlib/CPortList.h"
#include "resources/ResourceIds.h"
#include "util/CListControl.h"
#include "util/CUIntHistory.h"
#include "util/HistoryCombo.h"
#include "util/Latin1Text.h"

#include <QApplication>

#include <vector>

namespace {

// Each row carries its value as item data. The selection and the later exchange go by that value,
// so the shown texts can be changed in the resources without touching this code.
void FillFromTable(CListControl& list, std::span<const CValueText> table, unsigned current)
{
    list.ResetContent();
    for (const CValueText& entry : table)
        list.AddString(ResourceText(entry.textId), entry.value);
    list.SetCurSel(list.FindItemData(current));
}

// What the system tells about a failed open beyond the port's own message.
QString FailureCause(int messageId, const std::string& path)
{
    QString cause;
    // Without a path there is no device to look up, and the port's own message stands alone.
    if (path.empty())
        return cause;
    if (messageId == static_cast<int>(ResourceIds::kDeviceInUse)) {
        // The holder's name is what the system calls the program, in its encoding.
        for (const CDeviceHolder& holder : FindDeviceHolders(path))
            cause += u'\n' + CMessageBox::Format(ResourceIds::kPortHeldBy,
                                                 {CMessageArgument::Utf8(holder.command),
                                                  std::to_string(holder.pid)});
    } else if (messageId == static_cast<int>(ResourceIds::kPortPermissionDenied)) {
        if (const std::string group = GroupPendingLogin(path); !group.empty())
            cause += u'\n' + CMessageBox::Format(ResourceIds::kGroupNeedsNewLogin, {group});
    }
    return cause;
}

} // namespace

CPortManGui::CPortManGui(CPortMessageReceiver* pReceiver, unsigned eventMsg, unsigned dataMsg,
                         bool ownNotifyThread)
    : CPortMan(pReceiver, eventMsg, dataMsg, ownNotifyThread)
{}

CPortManGui::CPortManGui(CPortMessageReceiver* pReceiver, unsigned eventMsg, unsigned dataMsg,
                         bool ownNotifyThread, CPortList& portList, CDeviceSource& deviceSource,
                         const CSettingsStore& settings)
    : CPortMan(pReceiver, eventMsg, dataMsg, ownNotifyThread, portList, deviceSource, settings)
{}

bool CPortManGui::ChangeParameters()
{
    // The dialog edits a copy, so a device event meanwhile finds the manager consistent.
    CDcb parameters;
    {
        CFieldsLock lock(*this);
        // The cast picks the parameter part out of the manager. The lock ends with this block, so
        // it is not held while the dialog is open.
        parameters = static_cast<const CDcb&>(*this);
    }
    // Each round makes a new dialog on the same copy, so after a failed open the user finds the
    // values just entered and can correct them.
    for (;;) {
        CCommParmDlg2 dialog(QApplication::activeWindow());
        dialog.m_pDcb = &parameters;
        dialog.m_pPortMan = this;
        if (dialog.DoModal() != CMessageBox::kIdOk) {
            // An earlier round may have marked the pending set as configured before its open
            // failed; cancelling takes that mark back.
            CFieldsLock lock(*this);
            m_pending.m_bConfigured = false;
            return false;
        }
        {
            CFieldsLock lock(*this);
            // The set and its mark are written under one lock, so no other holder of the lock sees
            // one without the other. Both must be in place before OpenCurrent, which runs after
            // the lock is released.
            m_pending = parameters;
            m_pending.m_bConfigured = true;
        }
        if (OpenCurrent())
            return true;
        // Only Yes leads to another round; any other answer gives up.
        if (CMessageBox::ShowText(OpenFailureText(),
                                  CMessageBox::kYesNo | CMessageBox::kIconWarning) !=
            CMessageBox::kIdYes)
            return false;
    }
}

// Builds the message in two steps: the port's own error text, then what the system can tell about
// the cause.
QString CPortManGui::OpenFailureText() const
{
    const int messageId = GetErrorMessageId();
    std::string path;
    {
        CFieldsLock lock(*this);
        // The lock guards the two name members. The symbolic link is preferred, with the display
        // name standing in when it is empty. The search for the cause runs after the lock is
        // released.
        path = GetPortList().OpenPathOf(m_symbolicLink.empty() ? m_displayName : m_symbolicLink);
    }
    QString text = FormatResourceText(static_cast<unsigned>(messageId), {});
    if (const QString cause = FailureCause(messageId, path); !cause.isEmpty())
        text += u'\n' + cause;
    return text;
}

void CPortManGui::ShowAdvancedSettings(const std::string& name)
{
    CPortList& portList = GetPortList();
    // A scan is made only for a name the list does not know, such as a port plugged in since the
    // last one.
    if (!portList.Contains(name))
        portList.Refresh();
    if (portList.IsHid(name)) {
        CMessageBox::ShowId(ResourceIds::kNoAdvancedSettings);
        return;
    }
    // The list that answered the checks above is also the one handed to the dialog, so both speak
    // of the same ports.
    CAdvancedCommPortDlg dialog(portList.DisplayNameOf(name), QApplication::activeWindow());
    dialog.m_pPortList = &portList;
    dialog.DoModal();
}

void CPortManGui::ShowPortDetails(const std::string& name)
{
    CPortList& portList = GetPortList();
    if (!portList.Contains(name))
        portList.Refresh();
    // The kind of port decides the dialog: HID devices are asked first, then COM ports, and a name
    // that is neither gets only a message.
    if (portList.IsHid(name)) {
        CHidDetailsDlg dialog(CollectHidDetails(portList, name), QApplication::activeWindow());
        dialog.DoModal();
    } else if (portList.IsCom(name)) {
        CPortDetailsDlg dialog(portList.DisplayNameOf(name), portList.HasLineSettings(name),
                               QApplication::activeWindow());
        dialog.DoModal();
    } else {
        CMessageBox::ShowId(ResourceIds::kNoDetails);
    }
}

void CPortManGui::FillPortCombo(CListControl& list, const std::string& current, bool resetFirst,
                                CPortList& portList)
{
    // Scans at each call, so callers show a wait cursor meanwhile.
    portList.Refresh();
    if (resetFirst)
        list.ResetContent();
    std::vector<std::string> names;
    portList.FillComboBox(names, true, PK_ALL);
    for (const std::string& name : names)
        list.AddString(Latin1(name));
    const QString shown = Latin1(portList.DisplayNameOf(current));
    // Matched by prefix because a row may go on with a description after the name. An empty name
    // is not searched for, as an empty prefix fits any text.
    const int match = shown.isEmpty() ? -1 : list.FindStringPrefix(shown);
    list.SetCurSel(match);
    // A port that is not listed now (unplugged, hidden) keeps its name: only a choice or
    // typing changes it.
    if (match < 0)
        list.SetEditText(Latin1(current));
}

void CPortManGui::FillBaudCombo(CListControl& list, unsigned current,
                                const CSettingsStore& settings)
{
    // Has to come first, because it clears the list; the stored rates are added afterwards.
    FillFromTable(list, BaudRateTable(), current);
    CUIntHistory stored(9600);
    stored.Load(kBaudHistorySection, settings);
    // A hand-edited section may hold anything: offer only rates a port can be set to.
    CUIntHistory offered(9600);
    // Rates from 1 up to and including kMaxBaudRate pass. They go into a second history, so the
    // stored one stays as loaded.
    for (int index = 0; index < stored.GetSize(); ++index)
        if (const unsigned rate = stored.GetAt(index); rate > 0 && rate <= kMaxBaudRate)
            offered.Add(rate);
    FillCombo(offered, list, false);
    // Selects again after the filling, since the current rate may be among the stored ones and not
    // in the table.
    Select(offered, list, current);
}

void CPortManGui::FillBaudCombo(CListControl& list, unsigned current)
{
    FillBaudCombo(list, current, UserSettings());
}

void CPortManGui::FillParityCombo(CListControl& list, unsigned current)
{
    FillFromTable(list, ParityTable(), current);
}

void CPortManGui::FillStopBitsCombo(CListControl& list, unsigned current)
{
    FillFromTable(list, StopBitsTable(), current);
}

void CPortManGui::FillDataBitsCombo(CListControl& list, unsigned current)
{
    FillFromTable(list, DataBitsTable(), current);
}

void CPortManGui::FillFlowControlCombo(CListControl& list, unsigned current)
{
    FillFromTable(list, FlowControlTable(), current);
}

std::string CPortManGui::BaudRateText(unsigned rate)
{
    std::string text;
    // A rate with no entry in the table is written in digits, so there is always a text.
    return FindValueText(BaudRateTable(), rate, text) ? text : std::to_string(rate);
}

// Joins the data bits, the first letter of the parity text and the stop bits text: 8, a parity
// text starting with N and a stop bits text of 1 give 8N1. A value missing from its table shows as
// a question mark, so an unknown parity gives 8?1. The data bits are written as they come, without
// a lookup.
std::string CPortManGui::FrameFormatText(unsigned dataBits, unsigned parity, unsigned stopBits)
{
    std::string parityText, stopBitsText;
    std::string text = std::to_string(dataBits);
    text += FindValueText(ParityTable(), parity, parityText) ? parityText.substr(0, 1) : "?";
    text += FindValueText(StopBitsTable(), stopBits, stopBitsText) ? stopBitsText : "?";
    return text;
}
