// The layouts as a user sees them: every control of each dialog lies inside the dialog, shows
// at a usable size and overlaps no other control.
#include "platform/framework/ResourceTexts.h"
#include "portdialogs/CAdvancedCommPortDlg.h"
#include "portdialogs/CAdvancedPortHideDlg.h"
#include "portdialogs/CCommParmDlg2.h"
#include "portdialogs/CHidDetailsDlg.h"
#include "portdialogs/CPortDetailsDlg.h"
#include "portdialogs/CPortDlg2.h"
#include "portdialogs/CSpecialBaudDlg.h"
#include "tests/portdialogs/PortDialogsFixture.h"

#include <QDialog>
#include <QPixmap>

namespace {

// Seven port dialogs are built on the fixture's fake port list and run modally one after the
// other. For each, a scripted step measures the shown window and then rejects it, which lets the
// loop go on to the next dialog. The measuring collects the rectangles of the visible controls
// that have an id, checks each one alone and then every pair for overlap.
class DialogLayoutTest : public PortDialogsFixture {};

void ExpectTidyLayout(QWidget* dialog)
{
    const QPixmap picture = dialog->grab();
    EXPECT_FALSE(picture.isNull());
    std::vector<std::pair<unsigned, QRect>> controls;
    for (QWidget* control : dialog->findChildren<QWidget*>()) {
        const unsigned id = ControlId(control);
        // The search covers the whole widget tree, so inner parts of composite controls turn up
        // too. Skipping id 0 keeps such unnumbered parts from counting as overlaps with the
        // control around them.
        if (id == 0 || !control->isVisible())
            continue;
        // A control's own position is relative to its parent, so it is mapped to the dialog to
        // make all rectangles comparable.
        const QRect area(control->mapTo(dialog, QPoint(0, 0)), control->size());
        EXPECT_TRUE(dialog->rect().contains(area)) << id;
        EXPECT_GE(area.height(), 10) << id;
        // A dialog taller than the screen allows squeezes its controls below their size.
        EXPECT_GE(area.height(), control->minimumSizeHint().height()) << id;
        EXPECT_GE(area.width(), 20) << id;
        controls.emplace_back(id, area);
    }
    // Without this, a dialog whose controls were not found would pass, as the loops would have
    // nothing to check.
    EXPECT_GE(controls.size(), 2u);
    for (std::size_t a = 0; a < controls.size(); ++a)
        for (std::size_t b = a + 1; b < controls.size(); ++b)
            EXPECT_FALSE(controls[a].second.intersects(controls[b].second))
                << controls[a].first << " and " << controls[b].first;
}

TEST_F(DialogLayoutTest, EveryDialogShowsItsControlsApart)
{
    auto portMan = MakeManager();
    CDcb dcb;
    dcb.m_displayName = Display("Loopback");
    dcb.m_dcb.baudRate = 115200;
    dcb.m_dcb.byteSize = 8;
    CCommParmDlg2 parameters;
    // The dialogs keep plain pointers to the settings block and the manager, so both are declared
    // earlier and outlive them.
    parameters.m_pDcb = &dcb;
    parameters.m_pPortMan = portMan.get();
    CPortDlg2 ports;
    ports.m_portName = "Loopback";
    ports.m_pPortMan = portMan.get();
    CPortDetailsDlg details(Display(kMakerCdc), false);
    CHidDetailsDlg hidDetails(CollectHidDetails(m_list, kHidNode));
    CAdvancedCommPortDlg advanced(Display(kMakerCdc));
    CAdvancedPortHideDlg hidePorts;
    CSpecialBaudDlg specialBauds(Display(kMakerCdc));
    specialBauds.m_pPortList = &m_list;

    for (CDialog* dialog : std::initializer_list<CDialog*>{
             &parameters, &ports, &details, &hidDetails, &advanced, &hidePorts, &specialBauds}) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        CModalScript script;
        script.Then([](QWidget* shown) {
            ExpectTidyLayout(shown);
            // Ends the modal loop; otherwise DoModal would not return.
            static_cast<QDialog*>(shown)->reject();
        });
        dialog->DoModal();
    }
}

} // namespace
