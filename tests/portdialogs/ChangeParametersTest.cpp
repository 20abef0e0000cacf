// Changing the parameters of an open port: cancel, a reopen with new parameters, and the
// retry loop when the port is held by someone else, with who holds it.
#include "platform/framework/CMessageBox.h"
#include "platform/framework/ResourceTexts.h"
#include "platform/serial/Termios2.h"
#include "portdialogs/CCommParmDlg2.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"
#include "tests/portdialogs/PortDialogsFixture.h"
#include "tests/support/CHoldingProcess.h"
#include "util/CListControl.h"

#include <QPushButton>

namespace {

using namespace ResourceIds;

// Asks the terminal itself instead of the manager's m_dcb, so a rate that was noted but not
// programmed is found out. A failed read gives 0.
unsigned BaudOf(const CPtyPair& pty)
{
    unsigned baud = 0;
    int error = 0;
    return ReadBaudRate(pty.SlaveFd(), baud, error) ? baud : 0;
}

class ChangeParametersTest : public PortDialogsFixture {
protected:
    // Sets the lists of the shown parameter dialog and presses OK.
    static void Choose(QWidget* shown, unsigned baud, unsigned byteSize, unsigned parity,
                       unsigned stopBits)
    {
        // qobject_cast gives null if some other window is shown, and the ASSERT then ends this
        // step before the lists are touched.
        auto* dialog = qobject_cast<CCommParmDlg2*>(shown);
        ASSERT_NE(dialog, nullptr);
        const auto select = [](QComboBox* combo, unsigned value) {
            // Rows are found by the value stored with them, not by their text, so the wording of
            // the lists does not matter.
            CListControl list(combo);
            list.SetCurSel(list.FindItemData(value));
        };
        select(dialog->BaudCombo(), baud);
        select(dialog->DataBitsCombo(), byteSize);
        select(dialog->ParityCombo(), parity);
        select(dialog->StopBitsCombo(), stopBits);
        FindControl<QPushButton>(dialog, kIdOkButton)->click();
    }

    // The counterpart of the selection in Choose: reads the value stored with the current row, so
    // both work with the same numbers.
    static unsigned Selected(QComboBox* combo)
    {
        return CListControl(combo).GetItemData(combo->currentIndex());
    }
};

TEST_F(ChangeParametersTest, CancelLeavesTheOpenPortAsItWas)
{
    auto portMan = MakeManager();
    portMan->m_dcb.baudRate = 9600;
    ASSERT_TRUE(portMan->OpenPort("Loopback", nullptr, 4096));
    CModalScript script;
    script.Then([](QWidget* shown) {
        auto* dialog = qobject_cast<CCommParmDlg2*>(shown);
        ASSERT_NE(dialog, nullptr);
        CListControl baud(dialog->BaudCombo());
        // Another rate is selected before the cancel, so the test shows that a changed list does
        // not reach the open port.
        baud.SetCurSel(baud.FindItemData(115200));
        dialog->reject();
    });
    EXPECT_FALSE(portMan->ChangeParameters());
    EXPECT_EQ(portMan->GetState(), PS_OPEN);
    EXPECT_EQ(portMan->m_dcb.baudRate, 9600u);
    // The cancelled parameters must not be left waiting for a later open either.
    EXPECT_FALSE(portMan->m_pending.m_bConfigured);

    // PS_OPEN alone would not show that data still flows, so text is sent through the loopback and
    // has to come back whole.
    const std::string text = "still echoes";
    ASSERT_TRUE(portMan->Write(reinterpret_cast<const unsigned char*>(text.data()),
                               static_cast<int>(text.size())));
    EXPECT_EQ(m_receiver.WaitData(text.size()), text);
}

TEST_F(ChangeParametersTest, OkReopensThePortWithTheChosenParameters)
{
    CLinkedPty port(LinkPath("dev0"));
    // Made after the port, so it ends before the port hangs up.
    auto portMan = MakeManager();
    // All four values differ from those chosen in the dialog, so whatever is checked afterwards
    // must come from the change.
    portMan->m_dcb.baudRate = 9600;
    portMan->m_dcb.byteSize = 7;
    portMan->m_dcb.parity = kEvenParity;
    portMan->m_dcb.stopBits = kTwoStopBits;
    ASSERT_TRUE(portMan->OpenPort(port.LinkPath(), nullptr, 4096));
    // Confirms the starting rate on the terminal, so the 115200 below is known to come from the
    // reopen.
    ASSERT_EQ(BaudOf(port.Pty()), 9600u);

    CModalScript script;
    script.Then([](QWidget* shown) { Choose(shown, 115200, 8, kNoParity, kOneStopBit); });
    EXPECT_TRUE(portMan->ChangeParameters());
    EXPECT_EQ(portMan->GetState(), PS_OPEN);
    EXPECT_EQ(portMan->m_dcb.baudRate, 115200u);
    EXPECT_EQ(portMan->m_dcb.byteSize, 8);
    EXPECT_EQ(BaudOf(port.Pty()), 115200u);
}

TEST_F(ChangeParametersTest, AHeldPortAsksAgainUntilTheUserGivesUp)
{
    CLinkedPty port(LinkPath("dev0"));
    auto portMan = MakeManager();
    // OpenPort is not called here; ChangeParameters finds the port by this name and makes the
    // first attempt to open it itself.
    portMan->m_displayName = Display(port.LinkPath());
    portMan->m_dcb.baudRate = 9600;
    // The system gives the holder's name in UTF-8; the boxes show it in their own encoding.
    CHoldingProcess holder(port.Pty().SlavePath(), "Z\xC3\xA4hler");
    // If the other process did not hold the port, the open would succeed and the retry loop would
    // not be entered.
    ASSERT_TRUE(holder.IsHolding());

    // Yes shows the parameter dialog again and No ends the loop: dialog, box, Yes, dialog, box,
    // No. That makes two script steps and two boxes.
    CBoxAnswers boxes({CMessageBox::kIdYes, CMessageBox::kIdNo});
    CModalScript script;
    script.Then([](QWidget* shown) { Choose(shown, 19200, 7, kEvenParity, kTwoStopBits); })
        .Then([](QWidget* shown) {
            // Shown again with the values as the user left them.
            auto* dialog = qobject_cast<CCommParmDlg2*>(shown);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(Selected(dialog->BaudCombo()), 19200u);
            EXPECT_EQ(Selected(dialog->DataBitsCombo()), 7u);
            EXPECT_EQ(Selected(dialog->ParityCombo()), kEvenParity);
            EXPECT_EQ(Selected(dialog->StopBitsCombo()), kTwoStopBits);
            // OK is pressed without changing anything, so the second attempt uses the values kept
            // from the first.
            FindControl<QPushButton>(dialog, kIdOkButton)->click();
        });
    EXPECT_FALSE(portMan->ChangeParameters());
    EXPECT_EQ(script.Done(), 2);

    ASSERT_EQ(boxes.Asked().size(), 2u);
    const std::string standard(LoadResourceString(kDeviceInUse));
    // The two UTF-8 bytes C3 A4 of the holder's name have become the single byte E4, and the
    // process id follows as text.
    const std::string heldBy =
        FormatResourceString(kPortHeldBy, {"Z\xE4hler", std::to_string(holder.Pid())});
    for (const CBoxAnswers::CAsked& asked : boxes.Asked()) {
        EXPECT_EQ(asked.type, CMessageBox::kYesNo | CMessageBox::kIconWarning);
        // The standard text has to come first; the holder may follow anywhere after it, so the
        // second check just searches for it.
        EXPECT_EQ(asked.text.substr(0, standard.size()), standard);
        EXPECT_NE(asked.text.find(heldBy), std::string::npos) << asked.text;
    }
    EXPECT_NE(portMan->GetState(), PS_OPEN);
    // The choice stays in m_dcb although the port was not opened, which is why the dialog could
    // show it again.
    EXPECT_EQ(portMan->m_dcb.baudRate, 19200u);
    EXPECT_EQ(portMan->m_dcb.byteSize, 7);
}

TEST_F(ChangeParametersTest, AFailureWithoutAnswerFromTheSystemShowsTheStandardTextAlone)
{
    auto portMan = MakeManager();
    // Nothing was created at this path, so the open fails with no holder to name.
    portMan->m_displayName = LinkPath("absent");
    CBoxAnswers boxes({CMessageBox::kIdNo});
    CModalScript script;
    script.Then([](QWidget* shown) { Choose(shown, 9600, 8, kNoParity, kOneStopBit); });
    EXPECT_FALSE(portMan->ChangeParameters());
    ASSERT_EQ(boxes.Asked().size(), 1u);
    // The whole text is compared, unlike in the test of the held port, so anything added to the
    // standard message would fail here.
    EXPECT_EQ(boxes.Asked()[0].text,
              FormatResourceString(static_cast<unsigned>(portMan->GetErrorMessageId()), {}));
}

} // namespace
