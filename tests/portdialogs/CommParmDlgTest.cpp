// The parameter dialog: presets, the enabling rule, the port list scanned when it drops down,
// what OK takes from lists without a selection, and the tool tips.
#include "platform/framework/CMessageBox.h"
#include "platform/framework/ResourceTexts.h"
#include "portdialogs/CCommParmDlg2.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"
#include "util/CListControl.h"
#include "tests/portdialogs/PortDialogsFixture.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

namespace {

using namespace ResourceIds;

// The dialog gets a pointer to m_dcb and writes the result there on OK, so the tests check this
// member after Run returns. A test that runs the dialog more than once has to set it again first.
class CommParmDlgTest : public PortDialogsFixture {
protected:
    CommParmDlgTest()
    {
        // The loopback has line settings, so the lists and presets are enabled unless a test
        // chooses another port.
        m_dcb.m_displayName = Display("Loopback");
        m_dcb.m_dcb.baudRate = 57600;
        m_dcb.m_dcb.byteSize = 8;
        m_dcb.m_dcb.parity = kNoParity;
        m_dcb.m_dcb.stopBits = kOneStopBit;
        m_dcb.SetFlowControl(FC_RTSCTS);
    }

    // Runs the dialog on m_dcb with the manager; action acts on it and closes it.
    int Run(const std::function<void(CCommParmDlg2&)>& action)
    {
        CCommParmDlg2 dialog;
        // The pointers have to be set before DoModal, and the dialog does not outlive this call,
        // so m_dcb and the manager stay valid for it.
        dialog.m_pDcb = &m_dcb;
        dialog.m_pPortMan = m_pPortMan.get();
        CModalScript script;
        script.Then([&](QWidget* shown) {
            ASSERT_EQ(shown, &dialog);
            action(dialog);
            if (dialog.isVisible())
                dialog.reject();
        });
        // The answer tells OK from cancel. An action that leaves the dialog open gets the answer
        // of a cancelled one.
        return dialog.DoModal();
    }

    static QPushButton* Button(QWidget& dialog, unsigned id)
    {
        return FindControl<QPushButton>(&dialog, id);
    }

    CDcb m_dcb;
    // Made before the constructor's body runs. The test without a manager resets it, so it can be
    // null.
    std::unique_ptr<CPortManGui> m_pPortMan = MakeManager();
};

TEST_F(CommParmDlgTest, PresetsChangeRateAndFrameButNeverTheFlowControl)
{
    struct CCase {
        unsigned button;
        unsigned baud;
        unsigned byteSize, parity, stopBits;
    };
    // The first two presets set just the frame, so 57600 from before has to survive; the other
    // four set the rate as well.
    const CCase cases[] = {
        {kPreset7E2, 57600, 7, kEvenParity, kTwoStopBits},
        {kPreset8N1, 57600, 8, kNoParity, kOneStopBit},
        {kPreset9600_7E2, 9600, 7, kEvenParity, kTwoStopBits},
        {kPreset9600_8N1, 9600, 8, kNoParity, kOneStopBit},
        {kPreset38400_8N1, 38400, 8, kNoParity, kOneStopBit},
        {kPreset115200_8N1, 115200, 8, kNoParity, kOneStopBit},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.button);
        // Set again for each preset, since OK of the round before has written its result into
        // m_dcb.
        m_dcb.m_dcb.baudRate = 57600;
        m_dcb.m_dcb.byteSize = 7;
        // No preset uses odd parity or 1.5 stop bits, so both must be seen to change, while the
        // flow control set below must not.
        m_dcb.m_dcb.parity = kOddParity;
        m_dcb.m_dcb.stopBits = kOne5StopBits;
        m_dcb.SetFlowControl(FC_RTSCTS);
        const int answer = Run([&](CCommParmDlg2& dialog) {
            Button(dialog, test.button)->click();
            // The lists show the preset at once.
            EXPECT_EQ(CListControl(dialog.DataBitsCombo())
                          .GetItemData(dialog.DataBitsCombo()->currentIndex()),
                      test.byteSize);
            Button(dialog, kIdOkButton)->click();
        });
        EXPECT_EQ(answer, CMessageBox::kIdOk);
        EXPECT_EQ(m_dcb.m_dcb.baudRate, test.baud);
        EXPECT_EQ(m_dcb.m_dcb.byteSize, test.byteSize);
        EXPECT_EQ(m_dcb.m_dcb.parity, test.parity);
        EXPECT_EQ(m_dcb.m_dcb.stopBits, test.stopBits);
        EXPECT_EQ(m_dcb.GetFlowControl(), FC_RTSCTS);
    }
}

TEST_F(CommParmDlgTest, PortsWithoutLineSettingsDisableTheListsAndPresets)
{
    // The five lists and six preset buttons that follow the rule. "Details" is left out and
    // checked on its own, because it stays enabled for ports without line settings.
    const unsigned kSwitched[] = {kBaudRateList,    kDataBitsList,    kParityList,
                                  kStopBitsList,    kFlowControlList, kPreset7E2,
                                  kPreset8N1,       kPreset9600_7E2,  kPreset9600_8N1,
                                  kPreset38400_8N1, kPreset115200_8N1};
    const auto expectEnabled = [&](QWidget& dialog, bool enabled) {
        for (const unsigned id : kSwitched)
            EXPECT_EQ(FindControl(&dialog, id)->isEnabled(), enabled) << id;
        EXPECT_TRUE(FindControl(&dialog, kDetailsButton)->isEnabled());
    };
    for (const std::string& name : {Display(kMakerCdc), Display(kHidNode)}) {
        SCOPED_TRACE(name);
        m_dcb.m_displayName = name;
        Run([&](CCommParmDlg2& dialog) { expectEnabled(dialog, false); });
    }

    // Choosing entries switches the rule back and forth.
    m_dcb.m_displayName = Display(kMakerCdc);
    Run([&](CCommParmDlg2& dialog) {
        QComboBox* port = dialog.PortCombo();
        // The list is filled when it drops down, so the loopback can be found just after this.
        // Closing the popup keeps the entries.
        port->showPopup();
        port->hidePopup();
        const int loopback = port->findText(QString::fromLatin1(Display("Loopback")));
        ASSERT_GE(loopback, 0);
        port->setCurrentIndex(loopback);
        // setCurrentIndex does not send activated, which Qt keeps for choices by the user, so the
        // test sends it for the dialog to apply the rule.
        emit port->activated(loopback);
        expectEnabled(dialog, true);
        const int cdc = port->findText(QString::fromLatin1(Display(kMakerCdc)));
        port->setCurrentIndex(cdc);
        emit port->activated(cdc);
        expectEnabled(dialog, false);
    });
}

TEST_F(CommParmDlgTest, OpeningScansNothingAndEachDropDownScansAfresh)
{
    // The count before the dialog opens is the baseline, because the fixture may have scanned
    // already.
    const int enumerations = m_source.EnumerationCount();
    Run([&](CCommParmDlg2& dialog) {
        EXPECT_EQ(m_source.EnumerationCount(), enumerations);
        QComboBox* port = dialog.PortCombo();
        // The current port is shown from m_dcb, so its name is there although no scan has filled
        // the list.
        EXPECT_EQ(port->currentText().toStdString(), m_dcb.m_displayName);

        port->showPopup();
        port->hidePopup();
        EXPECT_EQ(m_source.EnumerationCount(), enumerations + 1);
        const std::vector<std::string> first = Entries(port);
        // Filling the list anew must not lose the port that was chosen.
        EXPECT_EQ(port->currentText().toStdString(), m_dcb.m_displayName);

        // Appears while the dialog is open and lives to the end of this action, so the second scan
        // has to find it.
        CLinkedPty plugged(LinkPath("new0"));
        port->showPopup();
        port->hidePopup();
        const std::vector<std::string> second = Entries(port);
        // Exactly one more entry, so the link and the terminal it points to are not listed as two
        // ports.
        EXPECT_EQ(second.size(), first.size() + 1);
        EXPECT_NE(port->findText(QString::fromLatin1(Display(plugged.LinkPath()))), -1);
        // Sorted by text, ignoring case.
        for (std::size_t at = 1; at < second.size(); ++at)
            EXPECT_LE(QString::compare(QString::fromStdString(second[at - 1]),
                                       QString::fromStdString(second[at]), Qt::CaseInsensitive),
                      0);
    });
}

TEST_F(CommParmDlgTest, OkWithoutASelectionTakesOnlyRatesThatAreRates)
{
    struct CCase {
        const char* typed;
        bool accepted;
        unsigned baud;
        unsigned message;
    };
    // "115.2K" is 115.2 times 1000, and blanks around a number are allowed. "abc" is no number at
    // all, while -5, 0 and 4294967296 are numbers outside the range; the last is one more than 32
    // bits can hold. A refused text leaves the rate at 57600.
    const CCase cases[] = {
        {"31250", true, 31250, 0},
        {"115.2K", true, 115200, 0},
        {" 250000 ", true, 250000, 0},
        {"abc", false, 57600, kParseInt},
        {"-5", false, 57600, kParseIntRange},
        {"0", false, 57600, kParseIntRange},
        {"4294967296", false, 57600, kParseIntRange},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.typed);
        // Set again for each text, since an accepted one has changed it.
        m_dcb.m_dcb.baudRate = 57600;
        // A parity in no table stays as it was, never "no selection".
        m_dcb.m_dcb.parity = 9;
        CBoxAnswers boxes({CMessageBox::kIdOk});
        bool stayedOpen = false;
        const int answer = Run([&](CCommParmDlg2& dialog) {
            // No row stands for parity 9, so the list shows no selection. OK must then keep the 9
            // and not store the -1.
            EXPECT_EQ(dialog.ParityCombo()->currentIndex(), -1);
            const int entries = dialog.BaudCombo()->count();
            QLineEdit* edit = dialog.BaudCombo()->lineEdit();
            // The typed keys replace the selected text; without this they would be added to the
            // 57600 already there.
            edit->selectAll();
            QTest::keyClicks(edit, test.typed);
            // Enter is the default button's, and typed text never becomes an entry.
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_EQ(dialog.BaudCombo()->count(), entries);
            // Has to be read inside the action, because Run closes a dialog that is still open
            // before it returns.
            stayedOpen = dialog.isVisible();
        });
        EXPECT_EQ(answer == CMessageBox::kIdOk, test.accepted);
        EXPECT_EQ(stayedOpen, !test.accepted);
        EXPECT_EQ(m_dcb.m_dcb.baudRate, test.baud);
        EXPECT_EQ(m_dcb.m_dcb.parity, 9);
        if (test.accepted) {
            EXPECT_TRUE(boxes.Asked().empty());
        } else {
            ASSERT_EQ(boxes.Asked().size(), 1u);
            // Comparing the first 20 characters is enough to tell which message was shown, and
            // text filled in further on does not matter.
            EXPECT_EQ(boxes.Asked()[0].text.substr(0, 20),
                      std::string(LoadResourceString(test.message).substr(0, 20)));
        }
    }
}

TEST_F(CommParmDlgTest, ListsShowTheirToolTipsAndOtherControlsNone)
{
    const std::pair<unsigned, const char*> tips[] = {
        {kStopBitsList, "Choose number of stop bits"},
        {kBaudRateList, "Choose Baudrate"},
        {kParityList, "Choose Parity"},
        {kDataBitsList, "Choose number of data bits"},
        {kPortNameList, "Choose COM port"},
    };
    Run([&](CCommParmDlg2& dialog) {
        for (const auto& [id, text] : tips)
            EXPECT_EQ(FindControl(&dialog, id)->toolTip().toStdString(), text) << id;
        for (const unsigned id : {kFlowControlList, kPreset7E2, kAdvancedButton, kIdOkButton})
            EXPECT_TRUE(FindControl(&dialog, id)->toolTip().isEmpty()) << id;

        // Hovering the baud-rate list shows its tip.
        QWidget* baud = FindControl(&dialog, kBaudRateList);
        // The event carries the position within the widget and on the screen. sendEvent delivers
        // it before returning, so the tip can be read on the next line.
        QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), baud->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(baud, &hover);
        EXPECT_EQ(QToolTip::text().toStdString(), "Choose Baudrate");
        // The tool tip belongs to the whole application and would otherwise stay for the tests
        // after this one.
        QToolTip::hideText();
    });
}

TEST_F(CommParmDlgTest, AdvancedAndDetailsActOnTheChosenPort)
{
    m_dcb.m_displayName = Display(kHidNode);
    CBoxAnswers boxes({CMessageBox::kIdOk});
    std::string title;
    CCommParmDlg2 dialog;
    dialog.m_pDcb = &m_dcb;
    dialog.m_pPortMan = m_pPortMan.get();
    CModalScript script;
    // The steps overlap. The click on "Details" in the first step opens a second modal dialog and
    // waits; the second step runs meanwhile, notes the title and accepts. Then the click returns
    // and the first step cancels the outer dialog.
    script
        .Then([&](QWidget*) {
            Button(dialog, kAdvancedButton)->click();
            Button(dialog, kDetailsButton)->click();
            dialog.reject();
        })
        .Then([&](QWidget* details) {
            title = details->windowTitle().toStdString();
            static_cast<QDialog*>(details)->accept();
        });
    dialog.DoModal();
    // One box from two clicks: "Advanced" answered with a message, while "Details" opened its
    // dialog.
    ASSERT_EQ(boxes.Asked().size(), 1u);
    EXPECT_EQ(boxes.Asked()[0].text, LoadResourceString(kNoAdvancedSettings));
    EXPECT_EQ(title, "HID Details");
}

TEST_F(CommParmDlgTest, WithoutAManagerAdvancedAndDetailsAreDisabled)
{
    m_pPortMan.reset();
    m_dcb.m_displayName = Display(kMakerCdc);
    CDcb dcb = m_dcb;
    CCommParmDlg2 dialog;
    dialog.m_pDcb = &dcb;
    // Without a manager the dialog has no other source of ports here, so the list is handed to it
    // directly.
    dialog.m_pPortList = &m_list;
    CModalScript script;
    script.Then([&](QWidget*) {
        EXPECT_FALSE(FindControl(&dialog, kAdvancedButton)->isEnabled());
        EXPECT_FALSE(FindControl(&dialog, kDetailsButton)->isEnabled());
        // The enabling rule uses the given list: the maker's CDC port has no line settings.
        EXPECT_FALSE(FindControl(&dialog, kBaudRateList)->isEnabled());
        dialog.reject();
    });
    EXPECT_EQ(dialog.DoModal(), CMessageBox::kIdCancel);
}

} // namespace
