// The one printer of the application, and Page Setup on it.
#include "tests/platform/framework/FrameworkFixture.h"

#include "platform/framework/CDialog.h"
#include "platform/framework/CMDIFrameWnd.h"
#include "resources/ResourceIds.h"

#include <QPageSetupDialog>
#include <QPrinter>

namespace {

// Checks that the application hands out one printer object with at least 600 dots per inch, and
// that the Page Setup command opens its dialog on that same object, with a responder counting and
// rejecting the dialog in place of a user.
class PrinterTest : public FrameworkTest {};

TEST_F(PrinterTest, PageSetupRunsOnTheOneHighResolutionPrinterOfTheApplication)
{
    QPrinter& printer = m_app.GetPrinter();
    EXPECT_EQ(&m_app.GetPrinter(), &printer);
    EXPECT_GE(printer.resolution(), 600);

    int dialogs = 0;
    const CDialog::CResponder previous = CDialog::SetResponder([&](QDialog& dialog) {
        ++dialogs;
        auto* setup = qobject_cast<QPageSetupDialog*>(&dialog);
        EXPECT_TRUE(setup);
        if (setup)
            EXPECT_EQ(setup->printer(), &printer);
        return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_TRUE(m_frame->ExecuteCommand(ResourceIds::kCmdFilePageSetup));
    // The responder captures locals of this test by reference, so it must be gone before they are.
    CDialog::SetResponder(previous);
    EXPECT_EQ(dialogs, 1);
}

} // namespace
