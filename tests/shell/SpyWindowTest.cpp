// A spy window in the running program: its upper view is the spy view on the two ports of
// its sections, a port that leaves shows in its pane, and with it active nothing that sends is
// enabled.
#include "shell/CTheApp.h"

#include "platform/framework/CStatusBar.h"
#include "platform/settings/SettingsPaths.h"
#include "resources/ResourceIds.h"
#include "shell/CMainFrame.h"
#include "terminal/CTermDoc.h"
#include "tests/shell/LoopbackPreset.h"
#include "tests/support/CPtyPair.h"
#include "tests/support/CTempDir.h"
#include "tests/support/GuiWait.h"
#include "views/CSpyView.h"

#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using namespace ResourceIds;

TEST(SpyWindowTest, TheSpyWindowHearsItsTwoPortsAndOffersNothingThatSends)
{
    PresetLoopbackPort();
    CPtyPair ports[2];
    // The first port behind a link, so that it can leave.
    CTempDir dir;
    const std::string link = dir.File("first");
    std::filesystem::create_symlink(ports[0].SlavePath(), link);
    const std::string names[] = {link, ports[1].SlavePath()};
    CSettingsStore& settings = UserSettings();
    const std::string_view sections[] = {CSpyView::kFirstPortSection, CSpyView::kSecondPortSection};
    for (int port = 0; port < 2; ++port) {
        settings.WriteString(sections[port], "SymbolicLink", names[port]);
        settings.WriteString(sections[port], "DisplayName", names[port]);
    }
    settings.WriteInt(CSpyView::kSection, "OffLine", 0);
    {
        CTheApp app;
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* frame = app.GetMainFrame();
        ASSERT_TRUE(frame->ExecuteCommand(kCmdNewSpyWindow));
        auto* spy = dynamic_cast<CSpyView*>(frame->GetActiveView());
        ASSERT_NE(spy, nullptr);
        EXPECT_TRUE(spy->IsConfigured());
        frame->UpdateCommandStates();
        EXPECT_EQ(frame->GetActiveDocument()->GetTitle(), "Spy Window");

        std::vector<unsigned> sending = {
            kCmdCommandCenter, kCmdInspectStrings,     kCmdTermInspectStrings,    kCmdNextGroup,
            kCmdPreviousGroup, kCmdTransmitFileBinary, kCmdTransmitFileTranslated};
        for (unsigned id = kCmdSendStringFirst; id <= kCmdSendStringLast; ++id)
            sending.push_back(id);
        for (const unsigned id : sending)
            EXPECT_FALSE(frame->QueryCommandState(id).IsEnabled()) << id;

        ASSERT_TRUE(ports[1].MasterWrite("OK"));
        EXPECT_TRUE(WaitUntil([&] { return spy->GetDocument()->GetUnitCount() == 2; }));

        // The port that leaves shows in its pane without other input.
        const CStatusBar* bar = frame->GetStatusBar();
        const auto firstPane = [bar] {
            return bar->GetPaneText(bar->CommandToIndex(kPaneStringGroup));
        };
        EXPECT_NE(firstPane(), QStringLiteral("OffLine"));
        std::filesystem::remove(link);
        EXPECT_TRUE(WaitUntil([&] { return firstPane() == QStringLiteral("OffLine"); }));
        EXPECT_TRUE(frame->close());
        EXPECT_EQ(app.ExitInstance(), 0);
    }
    for (const std::string_view section : sections)
        settings.DeleteSection(section);
    settings.DeleteSection(CSpyView::kSection);
    settings.DeleteEntry("Settings", "ViewType");
}

} // namespace
