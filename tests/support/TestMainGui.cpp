// main of the widget tests: headless unless a platform is chosen already.
#include "tests/support/TestSettings.h"

#include <QApplication>

#include <cstdlib>
#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    RedirectSettingsForTests();
    // No test reaches the user's session bus; those that need a bus start a private one.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
