// Every command of the menus, accelerator tables and tool bars has its help text and tool tip,
// and either a handler or a reason to stay disabled; the tool-bar buttons carry their texts.
#include "shell/CTheApp.h"

#include "platform/framework/ResourceTexts.h"
#include "platform/settings/CSettingsStore.h"
#include "platform/settings/SettingsPaths.h"
#include "portlib/PortNaming.h"
#include "resources/FrameResources.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"
#include "shell/CMainFrame.h"
#include "tests/shell/LoopbackPreset.h"

#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using namespace ResourceIds;

// Commands that no target handles yet, or by design, and so stay disabled; each with why.
// A command leaves this list when its handler is built.
std::map<unsigned, std::string> DisabledCommands()
{
    std::map<unsigned, std::string> reasons = {
        {kCmdFileNew, "by design: new terminals come from the Tools bar"},
        {kCmdEditCut, "by design: recorded traffic is not edited"},
        {kCmdEditUndo, "by design: recorded traffic is not edited"},
        {kCmdMask7Bit, "by design: the display-format dialog sets it for a view"},
        {kCmdCrToCrLf, "by design: the display-format dialog sets it for a view"},
        {kCmdCStyleControls, "by design: the display-format dialog sets it for a view"},
        {kCmdSyncViewsAuto, "by design: no object handles it"},
        {kCmdHelpIndex, "by design: Kob3 has no help files"},
        {kCmdHelpUsing, "by design: Kob3 has no help files"},
        {kCmdHelp, "by design: Kob3 has no help files"},
    };
    return reasons;
}

void CollectMenuIds(std::span<const CMenuItemResource> items, std::set<unsigned>& ids)
{
    for (const CMenuItemResource& item : items) {
        if (!item.m_popup.empty())
            CollectMenuIds(item.m_popup, ids);
        else if (item.m_id != kSeparator)
            ids.insert(item.m_id);
    }
}

// Every command id of the frame resources, with the table it was found in for the messages.
std::map<unsigned, std::string> ResourceCommandIds()
{
    const std::pair<unsigned, const char*> kTables[] = {
        {kMainFrameResource, "main frame"},
        {kTermResource, "terminal"},
        {kSpyResource, "spy window"},
    };
    std::map<unsigned, std::string> ids;
    for (const auto& [resourceId, name] : kTables) {
        const auto menu = FindMenuResource(resourceId);
        EXPECT_FALSE(menu.empty()) << name;
        std::set<unsigned> menuIds;
        CollectMenuIds(menu, menuIds);
        for (const unsigned id : menuIds)
            ids.emplace(id, std::string(name) + " menu");
        const auto accelerators = FindAcceleratorResource(resourceId);
        EXPECT_FALSE(accelerators.empty()) << name;
        for (const CAccelResource& entry : accelerators)
            ids.emplace(entry.m_id, std::string(name) + " key " + std::string(entry.m_keys));
    }
    for (const unsigned bar : {kBaudRatesBarResource, kPortsBarResource, kMainFrameResource}) {
        const auto buttons = FindToolBarResource(bar);
        EXPECT_FALSE(buttons.empty()) << bar;
        for (const unsigned id : buttons)
            if (id != kSeparator)
                ids.emplace(id, "tool bar " + std::to_string(bar));
    }
    return ids;
}

bool IsBareNumber(const QString& text)
{
    bool isNumber = false;
    text.trimmed().toULongLong(&isNumber);
    return isNumber;
}

// The program as it starts, with the loopback port preset so that no real device is opened.
class CommandTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PresetLoopbackPort();
        ASSERT_TRUE(m_app.InitInstance());
        m_frame = m_app.GetMainFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame, 5000));
    }
    void TearDown() override
    {
        if (m_frame) {
            EXPECT_TRUE(m_frame->close());
        }
        EXPECT_EQ(m_app.ExitInstance(), 0);
    }

    CTheApp m_app;
    CMainFrame* m_frame = nullptr;
};

TEST_F(CommandTableTest, EveryCommandHasItsTextsAndAHandlerOrAReasonToStayDisabled)
{
    const std::map<unsigned, std::string> disabled = DisabledCommands();
    const std::map<unsigned, std::string> ids = ResourceCommandIds();
    for (const auto& [id, where] : ids) {
        SCOPED_TRACE(std::to_string(id) + " in the " + where);
        EXPECT_TRUE(HasResourceString(id));
        // The status-bar help, then the tool tip, and nothing more.
        EXPECT_EQ(ResourceText(id).count(QLatin1Char('\n')), 1);
        EXPECT_FALSE(CommandPrompt(id).isEmpty());
        EXPECT_FALSE(CommandToolTip(id).isEmpty());
        // With a terminal active, the route reaches the view, the document, the child frame, the
        // main frame and the application: every target that handles a command of these tables.
        const auto reason = disabled.find(id);
        if (reason == disabled.end()) {
            EXPECT_TRUE(m_frame->IsCommandHandled(id)) << "no handler and no reason";
        } else {
            EXPECT_FALSE(m_frame->IsCommandHandled(id)) << "handled now: " << reason->second;
            EXPECT_FALSE(m_frame->QueryCommandState(id).IsEnabled()) << reason->second;
        }
    }
    for (const auto& [id, reason] : disabled)
        EXPECT_TRUE(ids.count(id)) << id << " is in no table: " << reason;
}

TEST_F(CommandTableTest, ToolBarButtonsCarryTheirTextsAndTheFrameDrawsThem)
{
    const auto bars = m_frame->findChildren<QToolBar*>();
    ASSERT_EQ(bars.size(), 3);
    // What an idle moment of the event loop does.
    m_frame->UpdateCommandStates();
    for (const QToolBar* bar : bars) {
        SCOPED_TRACE(bar->windowTitle().toStdString());
        EXPECT_FALSE(bar->windowTitle().isEmpty());
        EXPECT_FALSE(IsBareNumber(bar->windowTitle()));
        int buttons = 0;
        for (const QAction* action : bar->actions()) {
            if (action->isSeparator())
                continue;
            ++buttons;
            const unsigned id = action->data().toUInt();
            SCOPED_TRACE(id);
            EXPECT_FALSE(action->text().isEmpty());
            EXPECT_FALSE(IsBareNumber(action->text())) << action->text().toStdString();
            EXPECT_FALSE(IsBareNumber(action->toolTip())) << action->toolTip().toStdString();
            EXPECT_EQ(action->toolTip(), CommandToolTip(id));
            EXPECT_EQ(action->statusTip(), CommandPrompt(id));
            EXPECT_EQ(action->isEnabled(), m_frame->QueryCommandState(id).IsEnabled());
        }
        EXPECT_GT(buttons, 0);
    }

    const QPixmap frame = m_frame->grab();
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.deviceIndependentSize().toSize(), m_frame->size());
    // Each bar is drawn inside the frame with its labels: more than one colour in its area.
    const QImage image = frame.toImage();
    for (const QToolBar* bar : bars) {
        SCOPED_TRACE(bar->windowTitle().toStdString());
        ASSERT_TRUE(bar->isVisible());
        const QRect area = bar->geometry();
        ASSERT_TRUE(image.rect().contains(area));
        const QImage barImage = image.copy(area);
        std::set<QRgb> colours;
        for (int y = 0; y < barImage.height() && colours.size() < 2; ++y)
            for (int x = 0; x < barImage.width() && colours.size() < 2; ++x)
                colours.insert(barImage.pixel(x, y));
        EXPECT_GE(colours.size(), 2u);
    }
}

} // namespace
