// main of the test programs without a user interface.
#include "tests/support/TestSettings.h"

#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    RedirectSettingsForTests();
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
