// "Select serial port": sorted entries, the buttons that need a manager, the typed name.
#include "platform/framework/CMessageBox.h"
#include "platform/framework/ResourceTexts.h"
#include "portdialogs/CPortDlg2.h"
#include "portlib/NetworkPortName.h"
#include "resources/ResourceIds.h"
#include "tests/portdialogs/PortDialogsFixture.h"
#include "util/CEditListBox.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

using namespace ResourceIds;

// A fresh dialog is run on a given port name, with or without a manager, while a scripted action
// types, clicks or inspects it. If the action leaves the dialog open, the script rejects it, so
// that DoModal returns even when a failed assertion ends the action early. The tests then look at
// the returned button id and at the port name the dialog left behind.
class PortDlgTest : public PortDialogsFixture {
protected:
    // Runs the dialog on name; action acts on it and may close it; then is the action for a
    // dialog that it opens.
    int Run(const std::string& name, CPortManGui* pPortMan,
            const std::function<void(CPortDlg2&)>& action, CModalScript::FAction then = nullptr)
    {
        // Held in a member instead of a local, so that a test can read m_portName after Run has
        // returned. The next Run replaces it.
        m_dialog = std::make_unique<CPortDlg2>();
        m_dialog->m_portName = name;
        m_dialog->m_pPortMan = pPortMan;
        m_dialog->m_pPortList = &m_list;
        CModalScript script;
        script.Then([&](QWidget*) {
            action(*m_dialog);
            if (m_dialog->isVisible())
                m_dialog->reject();
        });
        // A second step is added only when a further dialog is expected; an empty function is left
        // out.
        if (then)
            script.Then(then);
        return m_dialog->DoModal();
    }

    std::unique_ptr<CPortDlg2> m_dialog;
};

TEST_F(PortDlgTest, ListsThePortsSortedAndSelectsTheCurrentOne)
{
    // The two names tell the sort orders apart: by character code "Z" (0x5A) comes before "a"
    // (0x61), while without regard to case "alpha" comes before "Zeta".
    CLinkedPty upper(LinkPath("Zeta"));
    CLinkedPty lower(LinkPath("alpha"));
    Run(kMakerCdc, nullptr, [&](CPortDlg2& dialog) {
        QListWidget* list = dialog.PortList()->List();
        ASSERT_GE(list->count(), 5);
        // Comparing each row with the one before it is enough to prove the whole list sorted.
        for (int row = 1; row < list->count(); ++row)
            EXPECT_LE(QString::compare(list->item(row - 1)->text(), list->item(row)->text(),
                                       Qt::CaseInsensitive),
                      0)
                << row;
        EXPECT_EQ(dialog.PortList()->Edit()->text().toStdString(), Display(kMakerCdc));
        // A null current item ends the action here, before the next line would use it.
        ASSERT_NE(list->currentItem(), nullptr);
        EXPECT_EQ(list->currentItem()->text().toStdString(), Display(kMakerCdc));
        // Every entry shows whole, the loopback's long description too.
        for (int row = 0; row < list->count(); ++row)
            EXPECT_LE(list->visualItemRect(list->item(row)).left() +
                          list->fontMetrics().horizontalAdvance(list->item(row)->text()),
                      list->viewport()->width())
                << list->item(row)->text().toStdString();
    });
}

// Without a manager both buttons are disabled, and the details button is checked to stay visible.
// With one, the details button opens the dialog of the port named in the list.
TEST_F(PortDlgTest, DetailsAndAdvancedWorkOnlyWithAManager)
{
    for (const bool withManager : {false, true}) {
        SCOPED_TRACE(withManager);
        std::unique_ptr<CPortManGui> pPortMan = withManager ? MakeManager() : nullptr;
        Run("Loopback", pPortMan.get(), [&](CPortDlg2& dialog) {
            QWidget* details = FindControl(&dialog, kDetailsButton);
            EXPECT_TRUE(details->isVisible());
            EXPECT_EQ(details->isEnabled(), withManager);
            EXPECT_EQ(FindControl(&dialog, kAdvancedButton)->isEnabled(), withManager);
        });
    }

    // Details of the name in the list, by the manager.
    std::unique_ptr<CPortManGui> pPortMan = MakeManager();
    std::string title;
    // The click opens the details dialog, handled by the second function; afterwards Run rejects
    // the port dialog, which the first one left open.
    Run(
        kMakerCdc, pPortMan.get(),
        [&](CPortDlg2& dialog) { FindControl<QPushButton>(&dialog, kDetailsButton)->click(); },
        [&](QWidget* details) {
            title = details->windowTitle().toStdString();
            static_cast<QDialog*>(details)->accept();
        });
    EXPECT_EQ(title, "Details");
}

TEST_F(PortDlgTest, OkReturnsTypedTextAndKeepsAPortThatIsNotListed)
{
    // A port that is unplugged keeps its name: an untouched OK returns it.
    const std::string unplugged = m_portFolder + "/gone0";
    // The name is in no list entry, so the edit field alone has to carry it from m_portName
    // through to the OK button.
    int answer = Run(unplugged, nullptr, [&](CPortDlg2& dialog) {
        EXPECT_EQ(dialog.PortList()->Edit()->text().toStdString(), unplugged);
        FindControl<QPushButton>(&dialog, kIdOkButton)->click();
    });
    EXPECT_EQ(answer, CMessageBox::kIdOk);
    EXPECT_EQ(m_dialog->m_portName, unplugged);

    answer = Run("Loopback", nullptr, [&](CPortDlg2& dialog) {
        const int before = dialog.PortList()->List()->count();
        // Selecting the old text first makes the typed keys replace it rather than extend it.
        dialog.PortList()->Edit()->selectAll();
        QTest::keyClicks(dialog.PortList()->Edit(), "/tmp/typed-port");
        // Typing neither adds an entry nor leaves one selected, so OK has to return the text of
        // the edit field and not that of the former selection.
        EXPECT_EQ(dialog.PortList()->List()->count(), before);
        EXPECT_EQ(dialog.PortList()->List()->selectedItems().size(), 0);
        FindControl<QPushButton>(&dialog, kIdOkButton)->click();
    });
    EXPECT_EQ(answer, CMessageBox::kIdOk);
    EXPECT_EQ(m_dialog->m_portName, "/tmp/typed-port");
}

// Network ports are ports like the others: listed when the settings name them, taken when typed.
TEST_F(PortDlgTest, ListsTheConfiguredNetworkPortsAndTakesATypedOne)
{
    const std::string configured = "rfc2217://127.0.0.1:2217";
    // Written after the fixture refreshed its list, so the entry shows up only if the settings are
    // read again for the dialog.
    m_settings.WriteStringList(kNetworkPortsSection, kNetworkPortsEntry, {configured});
    const int answer = Run(configured, nullptr, [&](CPortDlg2& dialog) {
        QListWidget* list = dialog.PortList()->List();
        ASSERT_NE(list->currentItem(), nullptr);
        EXPECT_EQ(list->currentItem()->text().toStdString(), configured);
        dialog.PortList()->Edit()->selectAll();
        // The brackets keep the colons of the IPv6 address apart from the one before the port
        // number, and the text must come back unchanged.
        QTest::keyClicks(dialog.PortList()->Edit(), "tcp://[::1]:3001");
        FindControl<QPushButton>(&dialog, kIdOkButton)->click();
    });
    EXPECT_EQ(answer, CMessageBox::kIdOk);
    EXPECT_EQ(m_dialog->m_portName, "tcp://[::1]:3001");
}

} // namespace
