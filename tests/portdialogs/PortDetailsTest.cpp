// Details and advanced settings of the ports: serial, HID (through the fake HID opener) and
// bulk devices.
#include "platform/framework/CMessageBox.h"
#include "platform/framework/ResourceTexts.h"
#include "portdialogs/CPortDetailsDlg.h"
#include "portdialogs/HidDetails.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"
#include "tests/portdialogs/PortDialogsFixture.h"
#include "tests/support/HidTestDescriptors.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using namespace ResourceIds;

// The port manager is asked for the details or advanced settings of a port by name, and scripted
// steps read the dialogs that open. Expected texts come from the same port list, display names and
// resource strings the program uses, so they are not spelled out twice. The HID text is also
// checked by calling its collecting function directly while local fake devices change what the
// node answers. Each scripted step has to close its dialog, since the manager's call returns only
// after that.
class PortDetailsTest : public PortDialogsFixture {
protected:
    std::unique_ptr<CPortManGui> m_pPortMan = MakeManager();
};

std::string LabelText(QWidget* dialog, unsigned id)
{
    return FindControl<QLabel>(dialog, id)->text().toStdString();
}

TEST_F(PortDetailsTest, SerialDetailsTellWhetherThePortUsesLineSettings)
{
    // The expected text is derived from the list's own answer for each name, so the test does not
    // fix which port has line settings.
    for (const std::string& name : {std::string("Loopback"), std::string(kMakerCdc)}) {
        SCOPED_TRACE(name);
        CModalScript script;
        script.Then([&](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle().toStdString(), "Details");
            EXPECT_EQ(LabelText(dialog, kDetailsDeviceName), Display(name));
            EXPECT_EQ(LabelText(dialog, kDetailsText),
                      CPortDetailsDlg::LineSettingsText(m_list.HasLineSettings(name)));
            FindControl<QPushButton>(dialog, kIdOkButton)->click();
        });
        m_pPortMan->ShowPortDetails(name);
    }
    // If both texts were equal, the comparison in the loop would pass whatever the flag was.
    EXPECT_NE(CPortDetailsDlg::LineSettingsText(true), CPortDetailsDlg::LineSettingsText(false));
}

TEST_F(PortDetailsTest, HidDetailsShowTheNumbersAndOneLinePerLinkCollection)
{
    CModalScript script;
    script.Then([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle().toStdString(), "HID Details");
        EXPECT_EQ(LabelText(dialog, kDetailsDeviceName), Display(kHidNode));
        // The fixture registers the vendor as lower-case 2a1f; the dialog shows it in upper case.
        EXPECT_EQ(LabelText(dialog, kDetailsVendorId), "2A1F");
        EXPECT_EQ(LabelText(dialog, kDetailsProductId), "0101");
        EXPECT_EQ(LabelText(dialog, kDetailsUsagePage).size(), 4u);
        const QString text = FindControl<QPlainTextEdit>(dialog, kDetailsText)->toPlainText();
        EXPECT_TRUE(text.startsWith(" UsagePage=")) << text.toStdString();
        FindControl<QPushButton>(dialog, kIdOkButton)->click();
    });
    m_pPortMan->ShowPortDetails(kHidNode);
}

// The expected text is rebuilt from the link nodes of the parsed descriptor, one line per node. A
// node with usage page 1 and usage 2 would give " UsagePage=0001, Usage=0002" and a line end.
TEST_F(PortDetailsTest, HidDetailsTextFollowsWhatTheDeviceAnswers)
{
    CHidDetails details = CollectHidDetails(m_list, kHidNode);
    CHidInfo* pInfo = nullptr;
    ASSERT_TRUE(m_list.GetHidInfo(kHidNode, &pInfo));
    std::string expected;
    char line[64];
    for (const CHidLinkNode& node : pInfo->m_caps.linkNodes) {
        std::snprintf(line, sizeof line, " UsagePage=%04X, Usage=%04X\n", node.usagePage,
                      node.usage);
        expected += line;
    }
    // Guards against two empty strings comparing equal.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(details.text, expected);
    char usagePage[8];
    std::snprintf(usagePage, sizeof usagePage, "%04X", pInfo->m_caps.usagePage);
    EXPECT_EQ(details.usagePage, usagePage);

    struct CCase {
        const char* what;
        std::vector<std::uint8_t> descriptor;
        std::string text;
    };
    // A descriptor without an application collection does not parse, so every device that
    // answers has at least one line.
    const CCase cases[] = {
        {"no collection", {0x06, 0xA0, 0xFF, 0x09, 0x01}, std::string(kHidDetailsFailed)},
        {"damaged descriptor", kTruncatedDescriptor, std::string(kHidDetailsFailed)},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.what);
        // While this local object lives, it answers for the node in place of the fixture's device,
        // so each case sees only its own descriptor.
        CFakeHidDevices devices;
        devices.Add(kHidNode, test.descriptor, 0x2a1f, 0x0101, "Term", "S1");
        details = CollectHidDetails(m_list, kHidNode);
        EXPECT_EQ(details.text, test.text);
        // The numbers still come from the port list.
        EXPECT_EQ(details.vendorId, "2A1F");
    }
    {
        // The opener fails: no fake device serves the node.
        CFakeHidDevices none;
        details = CollectHidDetails(m_list, kHidNode);
        EXPECT_EQ(details.text, kHidDetailsFailed);
        EXPECT_EQ(details.productId, "0101");
    }
    // A name the port list does not know: empty numbers.
    details = CollectHidDetails(m_list, "/dev/hidraw9");
    // An unknown name gives the same failure text as a device that does not answer; only the empty
    // numbers tell the two apart.
    EXPECT_EQ(details.vendorId, "");
    EXPECT_EQ(details.text, kHidDetailsFailed);
}

TEST_F(PortDetailsTest, DevicesWithoutAdvancedSettingsOrDetailsSaySo)
{
    // Records the message boxes and answers them, so that neither call below waits for a user.
    CBoxAnswers boxes({CMessageBox::kIdOk});
    m_pPortMan->ShowAdvancedSettings(kHidNode);
    m_pPortMan->ShowPortDetails(kBulkName);
    // Stops the test here if a box is missing, because the next lines index both entries.
    ASSERT_EQ(boxes.Asked().size(), 2u);
    EXPECT_EQ(boxes.Asked()[0].text, LoadResourceString(kNoAdvancedSettings));
    EXPECT_EQ(boxes.Asked()[1].text, LoadResourceString(kNoDetails));

    // A serial port goes to the advanced-settings dialog, whose special baud rates are those
    // of the port's display name.
    std::string title, shown;
    CModalScript script;
    script
        .Then([&](QWidget* advanced) {
            title = advanced->windowTitle().toStdString();
            // This click opens the second dialog, which the next step cancels; only then does
            // control come back here for the OK click that closes the outer dialog.
            FindControl<QPushButton>(advanced, kSpecialBaudsButton)->click();
            FindControl<QPushButton>(advanced, kIdOkButton)->click();
        })
        .Then([&](QWidget* special) {
            shown = FindControl<QComboBox>(special, kPortNameList)->currentText().toStdString();
            FindControl<QPushButton>(special, kIdCancelButton)->click();
        });
    m_pPortMan->ShowAdvancedSettings(kMakerCdc);
    // Shows that the second dialog really opened and its step ran.
    EXPECT_TRUE(script.AllDone());
    EXPECT_EQ(title, "Advanced Comm Ports");
    EXPECT_EQ(shown, Display(kMakerCdc));
    // Still the two boxes from before: the serial port raised no message of its own.
    EXPECT_EQ(boxes.Asked().size(), 2u);
}

} // namespace
