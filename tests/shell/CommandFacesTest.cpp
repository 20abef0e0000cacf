// What the user sees of each command: in every menu of the three kinds of window and on every
// tool bar a prompt for the status bar, a tool tip, no raw id, and the command's own picture.
#include "shell/CTheApp.h"

#include "platform/framework/CStatusBar.h"
#include "platform/framework/ResourceTexts.h"
#include "platform/settings/SettingsPaths.h"
#include "resources/CommandIcons.h"
#include "resources/FrameResources.h"
#include "resources/ResourceIds.h"
#include "shell/CMainFrame.h"
#include "tests/shell/LoopbackPreset.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace {

using namespace ResourceIds;

// Checks what the user sees of the commands, by walking the live menus and tool bars of a running
// application. The walk passes each leaf action to one shared check against the string table and
// the icons, and gathers the command ids met. For menus these ids are then compared with those
// listed in the menu resource. Pictures are searched for in grabbed images of the widgets, and
// prompts are read from the status bar after mouse or enter events.
bool IsBareNumber(const QString& text)
{
    bool isNumber = false;
    // Works on a copy without the access-key mark, so "&123" counts as a bare number. An empty
    // text does not, which is why emptiness is checked separately.
    QString(text).remove(u'&').trimmed().toULongLong(&isNumber);
    return isNumber;
}

// Collects the leaves only: an item with a popup adds the ids below it and not its own.
void CollectMenuIds(std::span<const CMenuItemResource> items, std::set<unsigned>& ids)
{
    for (const CMenuItemResource& item : items)
        if (!item.m_popup.empty())
            CollectMenuIds(item.m_popup, ids);
        else if (item.m_id != kSeparator)
            ids.insert(item.m_id);
}

// The faces of one menu item or button, checked against the string table; collects its id.
void ExpectFaces(const QAction& action, std::set<unsigned>& ids)
{
    const QString where = action.text();
    SCOPED_TRACE(where.toStdString());
    EXPECT_FALSE(action.text().isEmpty());
    EXPECT_FALSE(IsBareNumber(action.text()));
    EXPECT_FALSE(action.statusTip().isEmpty());
    EXPECT_FALSE(IsBareNumber(action.statusTip()));
    EXPECT_FALSE(action.toolTip().isEmpty());
    EXPECT_FALSE(IsBareNumber(action.toolTip()));
    // An action without data gives 0.
    const unsigned id = action.data().toUInt();
    // Items without an id of their own: recent files and the open children.
    if (id == 0 || (id >= kCmdFileMruFirst && id <= kCmdFileMruLast))
        return;
    // Reached only by actions with a fixed command; recent files and open children have passed the
    // general checks above but have no text of their own in the table.
    ids.insert(id);
    EXPECT_EQ(action.statusTip(), CommandPrompt(id)) << id;
    EXPECT_EQ(action.toolTip(), CommandToolTip(id)) << id;
    // The picture in both drawn sizes, or none.
    const QList<QSize> sizes = FindCommandIconName(id).empty()
                                   ? QList<QSize>{}
                                   : QList<QSize>{QSize(16, 16), QSize(32, 32)};
    EXPECT_EQ(action.icon().availableSizes(), sizes) << id;
}

void WalkMenu(QMenu& menu, std::set<unsigned>& ids)
{
    // What showing the menu adds: the recent files, the open children.
    emit menu.aboutToShow();
    // The list is fetched after the signal, so it includes what the signal's handlers added.
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        // An action that opens a popup is no command, so only its title is checked before going
        // down into it.
        if (QMenu* popup = action->menu()) {
            EXPECT_FALSE(IsBareNumber(popup->title()));
            WalkMenu(*popup, ids);
        } else {
            ExpectFaces(*action, ids);
        }
    }
}

// Where the icon's picture lies inside the grabbed button, pixel for pixel where it is opaque.
std::optional<QPoint> FindPicture(const QImage& grabbed, const QImage& picture)
{
    // Tries every position at which the picture fits whole. If it is larger than the grabbed
    // image, no position is tried and the result is empty.
    for (int top = 0; top + picture.height() <= grabbed.height(); ++top)
        for (int left = 0; left + picture.width() <= grabbed.width(); ++left) {
            bool same = true;
            for (int y = 0; same && y < picture.height(); ++y)
                for (int x = 0; same && x < picture.width(); ++x) {
                    const QRgb pixel = picture.pixel(x, y);
                    // Pixels that are not fully opaque are skipped, as they mix with the
                    // background. A picture without opaque pixels would therefore match at the
                    // first position.
                    same = qAlpha(pixel) != 255 || grabbed.pixel(left + x, top + y) == pixel;
                }
            if (same)
                return QPoint(left, top);
        }
    return std::nullopt;
}

// Runs one application per test under the project "faces". If the start fails, the frame pointer
// stays null, and TearDown then skips the close but still ends the instance.
class CommandFacesTest : public ::testing::Test {
protected:
    // A project of its own: the windows opened here change no other test's settings.
    void SetUp() override
    {
        SelectUserProfile("Kob3_faces");
        PresetLoopbackPort();
        // With no stored view type the start opens a terminal window, which the tests take as
        // their first state.
        UserSettings().DeleteEntry("Settings", "ViewType");
        ASSERT_TRUE(UserSettings().Flush());
        // Back to the default, so that the option below has to select the project itself.
        SelectUserProfile(kDefaultProfileName);
        ASSERT_TRUE(m_app.InitInstance({QStringLiteral("-project=faces")}));
        m_frame = m_app.GetMainFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame, 5000));
    }
    void TearDown() override
    {
        if (m_frame) {
            EXPECT_TRUE(m_frame->close());
        }
        EXPECT_EQ(m_app.ExitInstance(), 0);
        SelectUserProfile(kDefaultProfileName);
    }

    // Walks the menu bar shown now; every command of the menu resource must be met.
    void WalkMenuBar(unsigned menuId)
    {
        SCOPED_TRACE("menu " + std::to_string(menuId));
        // Brought up to date before the menu id is read, since the menu depends on the kind of the
        // active window.
        m_frame->UpdateCommandStates();
        ASSERT_EQ(m_frame->GetCurrentMenuId(), menuId);
        std::set<unsigned> found;
        for (QAction* top : m_frame->menuBar()->actions()) {
            ASSERT_NE(top->menu(), nullptr);
            EXPECT_FALSE(IsBareNumber(top->menu()->title()));
            WalkMenu(*top->menu(), found);
        }
        std::set<unsigned> listed;
        CollectMenuIds(FindMenuResource(menuId), listed);
        // The resource lists this id for the recent files, but the walk leaves that range out of
        // its set, so it is taken out here too.
        listed.erase(kCmdFileMruFirst);
        // Equality works both ways: a command missing from the menu fails, and so does one the
        // resource does not list.
        EXPECT_EQ(found, listed);
    }

    CTheApp m_app;
    CMainFrame* m_frame = nullptr;
};

TEST_F(CommandFacesTest, EveryMenuItemOfEveryKindOfWindowHasAPromptAToolTipAndNoRawId)
{
    // Two children, so that the Window menu lists them.
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdWindowNew));
    WalkMenuBar(kTermResource);
    // Makes a spy window the active one, and with it the spy menu the current one.
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdNewSpyWindow));
    WalkMenuBar(kSpyResource);
    // With no child left the frame shows its own menu, the third kind.
    m_frame->MdiArea()->closeAllSubWindows();
    ASSERT_TRUE(m_frame->MdiArea()->subWindowList().isEmpty());
    WalkMenuBar(kMainFrameResource);
}

TEST_F(CommandFacesTest, AMenuItemShowsItsPictureAndPointingAtItShowsItsPrompt)
{
    m_frame->UpdateCommandStates();
    QMenu* file = m_frame->menuBar()->actions().front()->menu();
    ASSERT_NE(file, nullptr);
    QAction* open = nullptr;
    // Found by its command id, so the test does not depend on the text or the position of the
    // item.
    for (QAction* action : file->actions())
        if (action->data().toUInt() == kCmdFileOpen)
            open = action;
    ASSERT_NE(open, nullptr);
    // popup returns at once, where exec would block the test until the menu is closed.
    file->popup(m_frame->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file, 5000));
    // The item shows its picture beside its text.
    const QImage item =
        file->grab(file->actionGeometry(open)).toImage().convertToFormat(QImage::Format_ARGB32);
    // Both images are brought to the same pixel format before they are compared.
    const QImage picture =
        open->icon().pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(FindPicture(item, picture));
    QTest::mouseMove(file, file->actionGeometry(open).center());
    CStatusBar* statusBar = m_frame->GetStatusBar();
    // The highlight follows the mouse through the event loop, so the prompt is waited for and not
    // read at once.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return statusBar->GetPaneText(0) == CommandPrompt(kCmdFileOpen); }, 5000))
        << statusBar->GetPaneText(0).toStdString();
    file->close();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return statusBar->GetPaneText(0) == ResourceText(kIdleMessage); }, 5000));
}

TEST_F(CommandFacesTest, EveryToolBarButtonShowsItsOwnPictureAndItsPromptWhenPointedAt)
{
    const auto bars = m_frame->findChildren<QToolBar*>();
    ASSERT_EQ(bars.size(), 3);
    m_frame->UpdateCommandStates();
    const CStatusBar* statusBar = m_frame->GetStatusBar();
    // Keyed by the pixels of the small picture, with the command that showed it first as the
    // value.
    std::map<QString, unsigned> pictures; // one picture per command
    for (const QToolBar* bar : bars) {
        SCOPED_TRACE(bar->windowTitle().toStdString());
        EXPECT_EQ(bar->iconSize(), QSize(16, 16));
        for (QAction* action : bar->actions()) {
            if (action->isSeparator())
                continue;
            const unsigned id = action->data().toUInt();
            SCOPED_TRACE(id);
            std::set<unsigned> ids;
            // The collected ids are not used here; the set only serves the shared check.
            ExpectFaces(*action, ids);
            ASSERT_FALSE(action->icon().isNull());
            const QImage small = action->icon().pixmap(QSize(16, 16)).toImage();
            const QString key = QString::fromLatin1(
                QByteArray(reinterpret_cast<const char*>(small.constBits()), small.sizeInBytes())
                    .toBase64());
            // emplace leaves an existing entry alone and reports false, so on a clash the message
            // names the command that already has this picture.
            EXPECT_TRUE(pictures.emplace(key, id).second) << "the picture of " << pictures[key];

            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
            const QImage grabbed = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            // A disabled button draws the icon's disabled variant, so the expected picture has to
            // be taken in the same mode.
            const QIcon::Mode mode = button->isEnabled() ? QIcon::Normal : QIcon::Disabled;
            const QImage expected = action->icon()
                                        .pixmap(QSize(16, 16), mode)
                                        .toImage()
                                        .convertToFormat(QImage::Format_ARGB32);
            EXPECT_TRUE(FindPicture(grabbed, expected)) << "not on its button";

            // Pointing at the button shows its prompt, leaving it the idle text.
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            // sendEvent delivers the event before it returns, so the pane can be read right after
            // it without waiting.
            QCoreApplication::sendEvent(button, &enter);
            EXPECT_EQ(statusBar->GetPaneText(0), CommandPrompt(id));
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(button, &leave);
            EXPECT_EQ(statusBar->GetPaneText(0), ResourceText(kIdleMessage));
        }
    }
}

} // namespace
