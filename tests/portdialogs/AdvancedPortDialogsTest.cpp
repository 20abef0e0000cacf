// The advanced port dialogs: the hide list and the special baud rates, edited, stored
// machine-wide and in effect on the ports at once.
#include "platform/framework/CMessageBox.h"
#include "platform/framework/ResourceTexts.h"
#include "platform/serial/Termios2.h"
#include "platform/settings/SettingsPaths.h"
#include "portdialogs/CAdvancedPortHideDlg.h"
#include "portdialogs/CSpecialBaudDlg.h"
#include "portlib/CHKLM_all.h"
#include "portlib/CSpecialBaudTable.h"
#include "portlib/HidePorts.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"
#include "tests/portdialogs/PortDialogsFixture.h"
#include "util/CDropDownCombo.h"
#include "util/CEditListBox.h"
#include "util/CListControl.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using namespace ResourceIds;
using Names = std::vector<std::string>;

// The hide list (value "HidePorts") and the baud records ("Special..." and "NumEntries") share
// this section, so code that walks its values has to filter them by name.
constexpr std::string_view kSection = "SpecialComPorts";

// The tests change HidePorts() and SpecialBauds(), which are shared by the whole process. A test
// that changes a port's record must pass that port through Record, or the destructor will not
// reset it and the next test inherits it.
class AdvancedPortDialogsTest : public PortDialogsFixture {
protected:
    // The process-wide list and table outlive a test: each leaves them as it found them.
    ~AdvancedPortDialogsTest() override
    {
        // Clearing has to come before saving, because the save writes the list as it stands; the
        // other way round, the test's entries would stay in the store.
        HidePorts().Clear();
        SaveHidePorts();
        // Ignore set, factor 1 and all pairs zero is what the dialog shows for a port without a
        // record of its own. Resetting a name that was noted twice does no harm.
        for (const std::string& name : m_records) {
            SpecialBauds().SetIgnore(name, true);
            SpecialBauds().SetFactor(name, 1.0);
            for (int i = 0; i < CFakeBaud2::kPairCount; ++i)
                SpecialBauds().SetPair(name, i, 0, 0);
        }
        // One save after the loop is enough, since a save writes the records of all ports and not
        // just of one.
        SaveSpecialBauds();
    }

    // Records are kept by display name, not by node or path, so the name is translated here once.
    // Tests use the returned name for lookups, and the destructor uses the noted one for its
    // reset.
    std::string Record(const std::string& name)
    {
        const std::string display = Display(name);
        m_records.push_back(display);
        return display;
    }

    Names m_records;
};

// Runs the dialog with one action; a dialog the action left open is cancelled.
template <class TDialog>
void RunDialog(TDialog& dialog, const std::function<void(TDialog&)>& action)
{
    // The script has to exist before DoModal, which does not return until the dialog closes; the
    // step runs in between, while the dialog is shown.
    CModalScript script;
    script.Then([&](QWidget*) {
        // A failed ASSERT inside the action leaves just the action. Control comes back here, and
        // the dialog is still cancelled instead of blocking the test.
        action(dialog);
        if (dialog.isVisible())
            dialog.reject();
    });
    dialog.DoModal();
    // Without this check, a dialog that never appeared would skip the action with all its
    // expectations, and the test would pass.
    EXPECT_EQ(script.Done(), 1);
}

// QPushButton::click runs the connected slots before it returns, so the effect can be checked on
// the next line. On a disabled button it does nothing.
void Click(QWidget* dialog, unsigned id)
{
    FindControl<QPushButton>(dialog, id)->click();
}

QLineEdit* Field(QWidget* dialog, unsigned id)
{
    return FindControl<QLineEdit>(dialog, id);
}

QCheckBox* IgnoreBox(QWidget* dialog)
{
    return FindControl<QCheckBox>(dialog, kIgnoreSpecialBauds);
}

// Keeps the order of the history, so comparisons with the result also check where a new entry was
// put.
Names Texts(const CStringHistory& history)
{
    Names texts;
    for (int i = 0; i < history.GetSize(); ++i)
        texts.push_back(history.GetAt(i));
    return texts;
}

// Reads the rows as the control shows them. Their order can differ from that of HidePorts(): COM1
// comes before AVMISDN there, but after it here.
Names ListTexts(const CAdvancedPortHideDlg& dialog)
{
    Names texts;
    for (int i = 0; i < dialog.Entries()->List()->count(); ++i)
        texts.push_back(dialog.Entries()->List()->item(i)->text().toStdString());
    return texts;
}

// Reads through a store object made for this call, so the result is what was written and not the
// list held in memory.
Names StoredHidePorts()
{
    return CHKLM_all().GetStringList(kSection, "HidePorts");
}

// Looks for the name of the value and not for its contents, so a value stored as an empty list
// would still count as stored.
bool HidePortsStored()
{
    const Names values = CHKLM_all().ListValues(kSection);
    return std::find(values.begin(), values.end(), "HidePorts") != values.end();
}

// What the special-baud dialog shows: factor, eight rates, ignore flag.
std::string Shown(QWidget* dialog)
{
    std::string shown = Field(dialog, kSpecialFactor)->text().toStdString();
    // One loop covers both groups, which works as long as the four hardware ids directly follow
    // the four application ids. For example, "2 250000 0 0 0 300 0 0 0 apply" is factor 2,
    // application rates 250000 0 0 0, hardware rates 300 0 0 0.
    for (unsigned id = kApplicationRateFirst; id < kHardwareRateFirst + 4; ++id)
        shown += " " + Field(dialog, id)->text().toStdString();
    return shown + (IgnoreBox(dialog)->isChecked() ? " ignore" : " apply");
}

// Fills the fields in id order, and fields beyond the given rates keep their text. The fifth rate
// lands in the first hardware field, so {"250000", "0", "0", "0", "300"} makes the first pair
// 250000 and 300.
void SetRates(QWidget* dialog, const std::vector<const char*>& rates)
{
    unsigned id = kApplicationRateFirst;
    for (const char* rate : rates)
        Field(dialog, id++)->setText(QString::fromLatin1(rate));
}

// Opens the port drop-down and closes it with the entry of that text.
void ChoosePort(CSpecialBaudDlg& dialog, const std::string& text)
{
    CDropDownCombo* combo = dialog.PortCombo();
    // The signal goes out before the search, as when a user opens the list, so the entry is looked
    // up in what the dialog offers after that.
    emit combo->dropDown();
    const int index = combo->findText(QString::fromLatin1(text));
    // A failed ASSERT ends this helper but not its caller, which then goes on with the port chosen
    // before.
    ASSERT_GE(index, 0) << text;
    combo->setCurrentIndex(index);
    // Qt sends activated for a choice by the user and not for setCurrentIndex, so it is emitted by
    // hand; otherwise the dialog would not learn of the change.
    emit combo->activated(index);
}

// The one "Special%i" value of the port, or empty.
std::string StoredRecord(const std::string& port)
{
    // Walks all values of the section instead of computing an index, so the result does not depend
    // on the number a port's record was given.
    const CHKLM_all store;
    std::string found;
    int count = 0;
    for (const std::string& name : store.ListValues(kSection)) {
        if (!name.starts_with("Special"))
            continue;
        // Counts the records of other ports too, because NumEntries is compared with the total
        // below.
        ++count;
        // The comma after the name keeps COM1 from matching a record of COM10. The whole name is
        // compared, not the text up to the first comma, because a display name can hold commas
        // itself.
        if (const std::string text = store.GetString(kSection, name); text.starts_with(port + ","))
            found = text;
    }
    EXPECT_EQ(store.GetInt(kSection, "NumEntries", 0), count);
    return found;
}

// The line settings belong to the terminal and not to one descriptor, so the slave end held by the
// pair shows what the port manager set through its own. A failed read gives 0, which matches none
// of the expected rates.
unsigned BaudOf(const CPtyPair& pty)
{
    unsigned baud = 0;
    int error = 0;
    return ReadBaudRate(pty.SlaveFd(), baud, error) ? baud : 0;
}

TEST_F(AdvancedPortDialogsTest, HideListChangesOnApplyAndOkOnly)
{
    // Should a message box appear, it is answered with OK and noted; the check at the end of the
    // test then fails instead of the test hanging.
    CBoxAnswers boxes({CMessageBox::kIdOk});
    // Goes to the list in memory alone; the store first sees COM1 when the dialog's OK saves the
    // list.
    HidePorts().Add("COM1");
    {
        // "Example", then OK without "Add": the edit field's text is taken.
        CAdvancedPortHideDlg dialog;
        RunDialog<CAdvancedPortHideDlg>(dialog, [](CAdvancedPortHideDlg& shown) {
            EXPECT_EQ(ListTexts(shown), Names{"COM1"});
            Click(&shown, kHideExampleButton);
            EXPECT_EQ(shown.Entries()->Edit()->text().toStdString(), "AVMISDN");
            Click(&shown, kIdOkButton);
        });
    }
    // The new text is appended, so COM1 stays first in memory and in the store.
    EXPECT_EQ(Texts(HidePorts()), (Names{"COM1", "AVMISDN"}));
    EXPECT_EQ(StoredHidePorts(), (Names{"COM1", "AVMISDN"}));
    {
        CAdvancedPortHideDlg dialog;
        RunDialog<CAdvancedPortHideDlg>(dialog, [](CAdvancedPortHideDlg& shown) {
            QLineEdit* edit = shown.Entries()->Edit();
            // An empty text and one of blanks show, but are not stored.
            edit->clear();
            Click(&shown, kHideAddButton);
            edit->setText(QStringLiteral("   "));
            Click(&shown, kHideAddButton);
            // The control shows its rows sorted, with the blank ones ahead of the letters,
            // although COM1 was the first entry of the list.
            EXPECT_EQ(ListTexts(shown), (Names{"", "   ", "AVMISDN", "COM1"}));
            CListControl list(shown.Entries());
            // -1 drops the selection, so the Remove that follows has no row to act on and all four
            // stay.
            list.SetCurSel(-1);
            Click(&shown, kHideRemoveButton);
            EXPECT_EQ(ListTexts(shown).size(), 4u) << "Remove without a selection does nothing";
            list.SetCurSel(list.FindStringExact(QStringLiteral("COM1")));
            Click(&shown, kHideRemoveButton);
            EXPECT_EQ(ListTexts(shown), (Names{"", "   ", "AVMISDN"}));
            // Text left in the field would matter, because OK takes it as an entry even without
            // "Add", as the first dialog shows.
            EXPECT_TRUE(edit->text().isEmpty());
            Click(&shown, kIdApplyButton);
            // Of the three rows shown, the empty one and the one of blanks are dropped on the way
            // into the list.
            EXPECT_EQ(Texts(HidePorts()), Names{"AVMISDN"});
            EXPECT_EQ(StoredHidePorts(), Names{"AVMISDN"});

            // "Default" empties the control only; Cancel keeps the list.
            Click(&shown, kDefaultButton);
            EXPECT_TRUE(ListTexts(shown).empty());
            EXPECT_TRUE(edit->text().isEmpty());
            EXPECT_EQ(Texts(HidePorts()), Names{"AVMISDN"});
            Click(&shown, kIdCancelButton);
        });
    }
    EXPECT_EQ(Texts(HidePorts()), Names{"AVMISDN"});
    EXPECT_EQ(StoredHidePorts(), Names{"AVMISDN"});
    {
        // "Default", then OK: nothing hidden, and the stored value goes.
        CAdvancedPortHideDlg dialog;
        RunDialog<CAdvancedPortHideDlg>(dialog, [](CAdvancedPortHideDlg& shown) {
            Click(&shown, kDefaultButton);
            Click(&shown, kIdOkButton);
        });
    }
    EXPECT_TRUE(Texts(HidePorts()).empty());
    EXPECT_FALSE(HidePortsStored());
    EXPECT_TRUE(boxes.Asked().empty());
}

TEST_F(AdvancedPortDialogsTest, AHideTextTakesEffectInEveryPortListAtOnce)
{
    // Fills a new combo box on each call, so it sees the hide list as it is at that moment. The
    // test does not refresh m_list in between, so the port goes because of the hide text and not
    // because of a new scan.
    const auto listed = [&](const std::string& port) {
        QComboBox combo;
        CListControl list(&combo);
        CPortManGui::FillPortCombo(list, std::string(), true, m_list);
        return list.FindStringExact(QString::fromLatin1(Display(port))) >= 0;
    };
    // The port has to be listed beforehand, or its absence after the edit would prove nothing.
    ASSERT_TRUE(listed("Loopback"));
    CAdvancedPortHideDlg dialog;
    RunDialog<CAdvancedPortHideDlg>(dialog, [](CAdvancedPortHideDlg& shown) {
        // The text is not the node name "Loopback", so hiding the port cannot rest on a comparison
        // with that name.
        shown.Entries()->Edit()->setText(QStringLiteral("echo port"));
        Click(&shown, kIdOkButton);
    });
    EXPECT_FALSE(listed("Loopback"));
    // The hide text must take out the port it fits and leave the others alone.
    EXPECT_TRUE(listed(kMakerCdc));
}

TEST_F(AdvancedPortDialogsTest, SpecialBaudsShowTheChosenPortsRecord)
{
    CBoxAnswers boxes({CMessageBox::kIdOk});
    const std::string cdc = Record(kMakerCdc);
    const std::string loopback = Record("Loopback");
    // Factor, rates and ignore flag all differ from the defaults, so a dialog showing the wrong
    // record is noticed in each part.
    SpecialBauds().SetFactor(cdc, 2.0);
    SpecialBauds().SetPair(cdc, 0, 250000, 300);
    SpecialBauds().SetIgnore(cdc, false);

    // Opened by the port's node, it shows the record of its display name.
    CSpecialBaudDlg dialog(kMakerCdc);
    // The list has to be set before the dialog runs, because the port drop-down and the display
    // names come from it.
    dialog.m_pPortList = &m_list;
    RunDialog<CSpecialBaudDlg>(dialog, [&](CSpecialBaudDlg& shown) {
        EXPECT_EQ(Shown(&shown), "2 250000 0 0 0 300 0 0 0 apply");
        Field(&shown, kSpecialFactor)->setText(QStringLiteral("3"));
        ChoosePort(shown, loopback);
        // Nothing was set for the loopback, so the dialog shows the defaults: factor 1, eight
        // zeros and ignore.
        EXPECT_EQ(Shown(&shown), "1 0 0 0 0 0 0 0 0 ignore");
        ChoosePort(shown, cdc);
        EXPECT_EQ(Shown(&shown), "2 250000 0 0 0 300 0 0 0 apply") << "the typed 3 was dropped";

        // The presets read back as the very factors.
        for (const auto& [id, factor] : {std::pair{kXtal16Button, 1.0850694444444444},
                                         std::pair{kXtal32Button, 2.170138888888889}}) {
            Click(&shown, id);
            // UpdateData(true) takes the field texts into the members and returns false if one is
            // refused.
            ASSERT_TRUE(shown.UpdateData(true));
            // Compared for equality and not with a tolerance: the button puts text into the field,
            // and that text needs enough digits to be read back as the same double.
            EXPECT_EQ(shown.m_factor, factor);
        }
        Click(&shown, kDefaultButton);
        EXPECT_EQ(Shown(&shown), "1 0 0 0 0 0 0 0 0 ignore");
        Click(&shown, kIdCancelButton);
    });
    const CFakeBaud2 kept = SpecialBauds().Lookup(cdc);
    EXPECT_EQ(kept.m_factor, 2.0) << "Default and Cancel store nothing";
    EXPECT_EQ(kept.m_pairs[0].applicationRate, 250000u);
    EXPECT_FALSE(kept.m_bIgnore);
    EXPECT_TRUE(boxes.Asked().empty());
}

TEST_F(AdvancedPortDialogsTest, ApplyStoresEveryPortValueForValue)
{
    CBoxAnswers boxes({CMessageBox::kIdOk});
    // The loopback's display name holds a comma.
    const std::string loopback = Record("Loopback");
    // The stored record is separated by commas, so a name with a comma of its own is the hard
    // case. Without one, this test would not cover it.
    ASSERT_NE(loopback.find(','), std::string::npos);
    const std::string cdc = Record(kMakerCdc);
    // Changed in memory alone and for a port the dialog does not show, so it can reach the store
    // just through the Apply for the loopback.
    SpecialBauds().SetFactor(cdc, 4.0);

    CSpecialBaudDlg dialog("Loopback");
    dialog.m_pPortList = &m_list;
    RunDialog<CSpecialBaudDlg>(dialog, [&](CSpecialBaudDlg& shown) {
        Field(&shown, kSpecialFactor)->setText(QStringLiteral("2"));
        SetRates(&shown, {"250000", "0", "0", "0", "300"});
        IgnoreBox(&shown)->setChecked(false);
        Click(&shown, kIdApplyButton);
        // After the name come the ignore flag 0, the factor 2, a 4 and four pairs. A pair is
        // stored side by side, 250000 then 300, although the dialog lists the application rates
        // first and the hardware rates after them.
        EXPECT_EQ(StoredRecord(loopback), loopback + ",0,2,4,250000,300,0,0,0,0,0,0");
        EXPECT_EQ(StoredRecord(cdc), cdc + ",1,4,4,0,0,0,0,0,0,0,0") << "all ports are saved";
        Field(&shown, kSpecialFactor)->setText(QStringLiteral("5"));
        Click(&shown, kIdCancelButton);
    });
    EXPECT_EQ(SpecialBauds().Lookup(loopback).m_factor, 2.0) << "Cancel keeps the last Apply";

    // A separate table filled from the store checks what was really written; SpecialBauds() would
    // still hold the values from memory.
    CSpecialBaudTable reloaded;
    reloaded.Load(CHKLM_all());
    const CFakeBaud2 record = reloaded.Lookup(loopback);
    EXPECT_EQ(record.m_factor, 2.0);
    EXPECT_EQ(record.m_pairs[0].applicationRate, 250000u);
    EXPECT_EQ(record.m_pairs[0].hardwareRate, 300u);
    EXPECT_FALSE(record.m_bIgnore);
    EXPECT_TRUE(boxes.Asked().empty());
}

TEST_F(AdvancedPortDialogsTest, ARefusedFieldEndsTakingButNotTheAction)
{
    CBoxAnswers boxes({CMessageBox::kIdOk});
    const std::string cdc = Record(kMakerCdc);
    SpecialBauds().SetFactor(cdc, 2.0);
    SpecialBauds().SetIgnore(cdc, false);

    CSpecialBaudDlg dialog(cdc);
    dialog.m_pPortList = &m_list;
    RunDialog<CSpecialBaudDlg>(dialog, [&](CSpecialBaudDlg& shown) {
        // The first four numbers are the application rates, the last four the hardware rates, and
        // no two are equal, so a mixed-up field would be noticed.
        SetRates(&shown, {"1", "2", "3", "4", "5", "6", "7", "8"});
        QLineEdit* factor = Field(&shown, kSpecialFactor);
        factor->setText(QStringLiteral("abc"));
        // The typed port name and the ticked ignore box are there to show that nothing after the
        // refused factor is taken.
        shown.PortCombo()->setEditText(QStringLiteral("ttyTyped"));
        IgnoreBox(&shown)->setChecked(true);
        Click(&shown, kIdApplyButton);
        // Has to be an ASSERT, since the next line reads the first box.
        ASSERT_EQ(boxes.Asked().size(), 1u);
        EXPECT_EQ(boxes.Asked()[0].text, LoadResourceString(kParseReal));
        EXPECT_EQ(shown.focusWidget(), factor);

        // OK applies as much, stays open and says it once.
        Click(&shown, kIdOkButton);
        // Two boxes in total means one for Apply and one for OK, so OK does not report the same
        // field twice.
        EXPECT_EQ(boxes.Asked().size(), 2u);
        EXPECT_TRUE(shown.isVisible());
    });
    // The fields are taken in order and taking ends at the first refused one. The rates come
    // before the factor and are stored; the factor, the port name and the ignore flag keep their
    // old values. Another order of the fields would change this result.
    const CFakeBaud2 record = SpecialBauds().Lookup(cdc);
    for (int i = 0; i < CFakeBaud2::kPairCount; ++i) {
        // Pair 0 is 1 and 5, and pair 3 is 4 and 8, which matches the order in which SetRates
        // filled the fields.
        EXPECT_EQ(record.m_pairs[i].applicationRate, static_cast<std::uint32_t>(i + 1));
        EXPECT_EQ(record.m_pairs[i].hardwareRate, static_cast<std::uint32_t>(i + 5));
    }
    EXPECT_EQ(record.m_factor, 2.0);
    EXPECT_FALSE(record.m_bIgnore);
    EXPECT_EQ(SpecialBauds().Lookup("ttyTyped").Format(), "") << "the port was not taken";
}

TEST_F(AdvancedPortDialogsTest, ARecordReachesThePortByAnyOfItsNames)
{
    CLinkedPty port(LinkPath("dev0"));
    // The list was made before the link existed, so it has to scan again to know the port.
    m_list.Refresh();
    const std::string display = Record(port.LinkPath());
    // If both names were equal, the lookups by name and by path below would be the same test
    // twice.
    ASSERT_NE(display, port.LinkPath());
    // Each call opens the port with a new manager. The rate has to be set before OpenPort, and
    // BaudOf reads it while the manager still holds the port, because the manager ends after the
    // return value is computed.
    const auto programmed = [&](const std::string& name, unsigned rate) {
        auto portMan = MakeManager();
        portMan->m_dcb.baudRate = rate;
        EXPECT_TRUE(portMan->OpenPort(name, nullptr, 4096)) << name;
        return BaudOf(port.Pty());
    };
    // Each edit opens a new dialog that starts from the stored record, so an action has to set
    // just what it changes. OK is pressed here, not in the action.
    const auto edit = [&](const std::function<void(CSpecialBaudDlg&)>& action) {
        CSpecialBaudDlg dialog(port.LinkPath());
        dialog.m_pPortList = &m_list;
        RunDialog<CSpecialBaudDlg>(dialog, [&](CSpecialBaudDlg& shown) {
            action(shown);
            Click(&shown, kIdOkButton);
        });
    };

    // Made for the typed path; applies by the display name, the path and the list's entry.
    edit([](CSpecialBaudDlg& shown) {
        Field(&shown, kSpecialFactor)->setText(QStringLiteral("2"));
        IgnoreBox(&shown)->setChecked(false);
    });
    QComboBox combo;
    CListControl list(&combo);
    // Filled with the link path as the current port, so the combo's current text is the name under
    // which the list offers this port.
    CPortManGui::FillPortCombo(list, port.LinkPath(), true, m_list);
    // 9600 times the factor 2 is 19200, whichever of the three names opens the port.
    for (const std::string& name : {display, port.LinkPath(), combo.currentText().toStdString()})
        EXPECT_EQ(programmed(name, 9600), 19200u) << name;

    edit([](CSpecialBaudDlg& shown) { IgnoreBox(&shown)->setChecked(true); });
    // The factor is still 2, but the ignore flag switches the whole record off, so 9600 is
    // programmed as asked.
    EXPECT_EQ(programmed(port.LinkPath(), 9600), 9600u);

    edit([](CSpecialBaudDlg& shown) {
        SetRates(&shown, {"250000", "0", "0", "0", "300"});
        IgnoreBox(&shown)->setChecked(false);
    });
    // A rate found in a pair is replaced, not multiplied: asking for 300, the pair's second
    // number, programs 250000, its first, and the factor 2 is not applied.
    EXPECT_EQ(programmed(display, 300), 250000u);
    // 9600 is in no pair, so the factor kept from the first edit applies again and gives 19200.
    EXPECT_EQ(programmed(display, 9600), 19200u);

    edit([](CSpecialBaudDlg& shown) {
        Click(&shown, kDefaultButton);
        Click(&shown, kIdApplyButton);
    });
    // "Default" sets ignore and factor 1, and once applied the port runs at the rate asked for.
    EXPECT_EQ(programmed(display, 9600), 9600u);
}

TEST_F(AdvancedPortDialogsTest, ARecordForATypedTtyPathReachesThatPort)
{
    // This terminal has no link and the list is not refreshed for it, so the dialog and OpenPort
    // know it by its path alone.
    CPtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    {
        CSpecialBaudDlg dialog(pty.SlavePath());
        dialog.m_pPortList = &m_list;
        RunDialog<CSpecialBaudDlg>(dialog, [](CSpecialBaudDlg& shown) {
            Field(&shown, kSpecialFactor)->setText(QStringLiteral("2"));
            IgnoreBox(&shown)->setChecked(false);
            Click(&shown, kIdOkButton);
        });
    }
    const std::string display = Record(pty.SlavePath());
    // The dialog was given the path, yet the record is found under the display name, the same key
    // a listed port uses.
    EXPECT_EQ(SpecialBauds().Lookup(display).m_factor, 2.0);
    auto portMan = MakeManager();
    portMan->m_dcb.baudRate = 9600;
    ASSERT_TRUE(portMan->OpenPort(pty.SlavePath(), nullptr, 4096));
    EXPECT_EQ(BaudOf(pty), 19200u);
}

TEST_F(AdvancedPortDialogsTest, AStoreThatRefusesSaysSoOnceAndTheChangeHolds)
{
    // Taken before the folder variable changes, so contents() goes on reading the original file
    // while the dialogs try to write elsewhere.
    const std::string machineFile = MachineSettingsPath(kPortLibKeyName);
    const auto contents = [&] {
        std::ostringstream text;
        text << std::ifstream(machineFile).rdbuf();
        return text.str();
    };
    const std::string loopback = Record("Loopback");
    SpecialBauds().SetFactor(loopback, 3.0);
    // Shows that the store works at first and leaves a record with factor 3 in the file, which the
    // refused saves must not touch.
    ASSERT_TRUE(SaveSpecialBauds());
    const std::string before = contents();

    // A folder below a regular file can never be made, not even by root.
    const std::string machineDir = std::getenv("KOB3_MACHINE_CONFIG_DIR");
    // The temporary stream is closed at the end of the statement, so the file exists before a
    // folder below it is tried.
    std::ofstream(m_folder.File("file")) << "x";
    ::setenv("KOB3_MACHINE_CONFIG_DIR", m_folder.File("file/etc").c_str(), 1);
    // Built while the variable names the impossible folder, so the expected text holds the path
    // the dialogs report. Making a folder below a regular file fails with ENOTDIR.
    const std::string refused = FormatResourceString(
        kMachineSettingsNotStored, {MachineSettingsPath(kPortLibKeyName), CauseText(ENOTDIR)});
    CBoxAnswers boxes({CMessageBox::kIdOk});
    {
        CSpecialBaudDlg dialog("Loopback");
        dialog.m_pPortList = &m_list;
        RunDialog<CSpecialBaudDlg>(dialog, [](CSpecialBaudDlg& shown) {
            Field(&shown, kSpecialFactor)->setText(QStringLiteral("2"));
            Click(&shown, kIdOkButton);
        });
        CAdvancedPortHideDlg hide;
        RunDialog<CAdvancedPortHideDlg>(hide, [](CAdvancedPortHideDlg& shown) {
            Click(&shown, kHideExampleButton);
            Click(&shown, kIdOkButton);
        });
    }
    ::setenv("KOB3_MACHINE_CONFIG_DIR", machineDir.c_str(), 1);
    // The variable has been put back before this ASSERT can leave the test, so the destructor
    // saves to the usual folder. Two boxes means one for each dialog.
    ASSERT_EQ(boxes.Asked().size(), 2u);
    EXPECT_EQ(boxes.Asked()[0].text, refused);
    EXPECT_EQ(boxes.Asked()[1].text, refused);
    // The change stays in effect in memory, 2 instead of 3, although it could not be stored.
    EXPECT_EQ(SpecialBauds().Lookup(loopback).m_factor, 2.0);
    EXPECT_EQ(Texts(HidePorts()), Names{"AVMISDN"});
    EXPECT_EQ(contents(), before);
}

} // namespace
