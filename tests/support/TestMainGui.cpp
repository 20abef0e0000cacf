// main of the widget tests: headless unless a platform is chosen already.
#include "tests/support/TestSettings.h"

#include <QApplication>

#include <cstdlib>
#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    RedirectSettingsForTests();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
