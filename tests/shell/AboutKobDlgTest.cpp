// The about box: program texts, library versions and the hidden company name.
#include "platform/framework/ResourceTexts.h"
#include "resources/ResourceIds.h"
#include "shell/CAboutKobDlg.h"
#include "tests/support/CModalScript.h"
#include "util/VersionInfo.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using namespace ResourceIds;

// Opens the about box for real and inspects it from a script while it is modal. The script has to
// be set before DoModal, which returns only after the box is closed; its last step clicks OK and
// so ends the test's wait. Labels are found by their resource ids and compared with the functions
// that supply the program's texts.
std::string Text(QWidget* dialog, unsigned id)
{
    return FindControl<QLabel>(dialog, id)->text().toStdString();
}

TEST(AboutKobDlgTest, ShowsTheProgramAndLibraryVersionsAndHidesTheCompany)
{
    CAboutKobDlg dialog;
    CModalScript script;
    script.Then([&](QWidget* shown) {
        EXPECT_EQ(shown->windowTitle().toStdString(), "About KOB");
        EXPECT_EQ(Text(shown, kAboutProductName), GetProductName());
        EXPECT_EQ(Text(shown, kAboutProductVersion), GetProductVersion());
        EXPECT_EQ(Text(shown, kAboutLegalNotice), GetLegalNotice());
        EXPECT_EQ(Text(shown, kAboutPortLibVersion), "mqUsbLib 3.0.0.124");
        EXPECT_EQ(Text(shown, kAboutUtilLibVersion), "mqLib 3.0.0.28");
        EXPECT_EQ(Text(shown, kAboutToolkitVersion), std::string("Qt ") + qVersion());
        EXPECT_FALSE(FindControl(shown, kAboutCompanyName)->isVisible());
        EXPECT_FALSE(FindControl<QLabel>(shown, 128)->pixmap().isNull());
        int beta = 0;
        // Each comparison adds 0 or 1, so the sum counts the labels that carry this text and are
        // visible.
        for (const QLabel* label : shown->findChildren<QLabel*>())
            beta += label->text() == QStringLiteral("BETA VERSION!!!!") && label->isVisible();
        EXPECT_EQ(beta, 2);
        FindControl<QPushButton>(shown, kIdOkButton)->click();
    });
    // The click on OK in the script makes this return, with 1 as the result.
    EXPECT_EQ(dialog.DoModal(), 1);
}

} // namespace
