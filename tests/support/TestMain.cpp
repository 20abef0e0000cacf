// main of the test programs without a user interface.
#include "tests/support/TestSettings.h"

#include <cstdlib>
#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    RedirectSettingsForTests();
    // No test reaches the user's session bus; those that need a bus start a private one.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
