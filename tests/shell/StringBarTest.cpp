// The string bar and the command center in the running program: captions through the idle
// update, what reaches the far end of the terminal's pseudo-terminal from buttons, keys and
// the command center, the off-line state, the groups' order and port switch, the window's
// life across terminals, and the string-file commands.
#include "shell/CTheApp.h"

#include "platform/framework/CMessageBox.h"
#include "platform/framework/CMessageEvent.h"
#include "platform/framework/CStatusBar.h"
#include "platform/settings/SettingsPaths.h"
#include "portdialogs/CPortManGui.h"
#include "resources/ResourceIds.h"
#include "shell/CMainFrame.h"
#include "strings/gui/CCommandCenter.h"
#include "strings/gui/CStringBar.h"
#include "strings/gui/CStringsDlg.h"
#include "terminal/CTermDoc.h"
#include "tests/support/CModalScript.h"
#include "tests/support/CPtyPair.h"
#include "tests/support/CTempDir.h"
#include "tests/support/FileDialogChoice.h"
#include "tests/support/GuiWait.h"
#include "views/CStringCommands.h"
#include "views/CTermView.h"

#include "ui_CommandCenterDlg.h"
#include "ui_StringsDlg.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

using namespace ResourceIds;

// Runs before and after each test, so that neither stored strings nor a window layout passes from
// one test to the next.
void ClearSettings()
{
    for (const char* section : {"Strings", "CommandCenter", "TermView", "Settings", "StringSheet"})
        UserSettings().DeleteSection(section);
}

// Rejects whatever dialog comes next in a modal script, as its Cancel button would.
CModalScript::FAction Cancel()
{
    return [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); };
}

// Start and Stop are separate from SetUp and TearDown so that a test can end the program and start
// it again on the same settings and the same pseudo-terminal.
class StringBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettings();
        Start();
    }
    void TearDown() override
    {
        Stop();
        ClearSettings();
    }
    // An assertion that fails in here leaves only this function, not the test that called it. The
    // port is written on each call, so a second start uses the same pseudo-terminal whatever the
    // first one stored.
    void Start()
    {
        CSettingsStore& settings = UserSettings();
        ASSERT_TRUE(settings.WriteString("TermView", "SymbolicLink", m_pty.SlavePath()));
        ASSERT_TRUE(settings.WriteString("TermView", "DisplayName", m_pty.SlavePath()));
        // Held by pointer because a test may need a second program object after the first is gone.
        m_app = std::make_unique<CTheApp>();
        ASSERT_TRUE(m_app->InitInstance());
        m_frame = m_app->GetMainFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame, 5000));
        // Key and focus checks need an active window; without one hasFocus() is false even for the
        // view that would get the keys.
        QApplication::setActiveWindow(m_frame);
        m_view = qobject_cast<CTermView*>(m_frame->GetActiveView());
        ASSERT_NE(m_view, nullptr);
        m_doc = dynamic_cast<CTermDoc*>(m_view->GetDocument());
        ASSERT_NE(m_doc, nullptr);
        m_frame->UpdateCommandStates();
    }
    // Closes the frame first, then lets the program end, then destroys it. The null checks let
    // TearDown call this after a test that has already stopped the program, and after a start that
    // failed halfway.
    void Stop()
    {
        if (m_frame)
            m_frame->close();
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
        m_frame = nullptr;
        m_view = nullptr;
    }

    // Goes through the current document on each call, so it follows m_doc after a restart.
    CStringStores& Groups() { return m_doc->GetStringStores(); }
    CStringStore& Current() { return *Groups().GetCurrent(); }
    QPushButton* Button(unsigned id) { return m_frame->GetStringBar()->Button(id); }
    QString Pane(unsigned id) const
    {
        const CStatusBar* bar = m_frame->GetStatusBar();
        return bar->GetPaneText(bar->CommandToIndex(id));
    }
    // What reached the far end while the event loop ran.
    std::string FarEnd(std::size_t count, int timeoutMs = 3000)
    {
        // Asks only for the bytes still missing, so after two of four it asks for two more. Events
        // are processed between the reads because the program under test runs in this same thread.
        // On timeout the part that did arrive is returned, and the failed comparison shows it.
        std::string got;
        QElapsedTimer timer;
        timer.start();
        while (got.size() < count && timer.elapsed() <= timeoutMs) {
            got += m_pty.MasterRead(count - got.size(), 2);
            QCoreApplication::processEvents();
        }
        return got;
    }
    // Nothing more reaches the far end within a short wait.
    std::string Nothing() { return FarEnd(1, 300); }
    // Null while no command center is open; it becomes null again some time after the window is
    // closed.
    CCommandCenter* CommandCenter() const { return m_view->GetStringCommands().GetCommandCenter(); }

    CPtyPair m_pty;
    CTempDir m_dir;
    std::unique_ptr<CTheApp> m_app;
    CMainFrame* m_frame = nullptr;
    CTermView* m_view = nullptr;
    CTermDoc* m_doc = nullptr;
};

// Sets labels, texts and titles in the document and then looks at what the buttons, the pane and
// the menu items show for them. Finally closes the last terminal to see the captions go back.
TEST_F(StringBarTest, CaptionsFollowTheCurrentGroupThroughTheIdleUpdate)
{
    // The label comes first, then the text, then "String" with the number. Up to 20 characters
    // stand whole; a longer caption is cut to 17 and "..." is added. So the 20 digits of string 8
    // stay, and the 21 of string 9 end after the seventeenth.
    struct CCase {
        int k;
        const char* label;
        const char* text;
        const char* caption; // as the button's text, "&" doubled
    } const cases[] = {
        {5, "Reset", "ATZ\\r", "Reset"},
        {7, "", "0123456789ABCDEFGHIJKLMN", "0123456789ABCDEFG..."},
        {8, "12345678901234567890", "x", "12345678901234567890"},
        {9, "123456789012345678901", "x", "12345678901234567..."},
        {13, "", "", "String 13"},
        {10, "AT&F", "", "AT&&F"},
    };
    for (const CCase& c : cases) {
        Current().SetLabel(c.k, c.label);
        Current().SetString(c.k, c.text);
    }
    Current().SetTitle("Modem & Co");
    // Changing the document does not touch the bar; the captions are taken over in this call.
    m_frame->UpdateCommandStates();
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.k);
        EXPECT_EQ(Button(CmdSendString(c.k))->text().toStdString(), c.caption);
        // Strings 13 and 10 have no text but stay enabled, because their buttons then open the
        // editing sheet.
        EXPECT_TRUE(Button(CmdSendString(c.k))->isEnabled());
    }
    EXPECT_EQ(Button(kCmdInspectStrings)->text(), QStringLiteral("Modem && Co"));
    // The bar is drawn in the frame with its captions, and View > String Bar hides it.
    CStringBar* bar = m_frame->GetStringBar();
    ASSERT_TRUE(bar->isVisible());
    // At least three colours mean that more than a background and one other colour was painted.
    // Both loops stop as soon as three are found.
    const QImage picture = bar->grab().toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height() && colours.size() < 3; ++y)
        for (int x = 0; x < picture.width() && colours.size() < 3; ++x)
            colours.insert(picture.pixel(x, y));
    EXPECT_GE(colours.size(), 3u);
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdViewStringBar));
    EXPECT_FALSE(bar->isVisible());
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdViewStringBar));
    EXPECT_TRUE(bar->isVisible());
    // The pane shows the title as it is; only a button needs the "&" doubled, since a single one
    // would mark a shortcut.
    EXPECT_EQ(Pane(kPaneStringGroup), QStringLiteral("Modem & Co"));
    Current().SetTitle("");
    m_frame->UpdateCommandStates();
    EXPECT_EQ(Button(kCmdInspectStrings)->text(), QStringLiteral("Change"));

    // Menu items take the captions when their menu opens; the frame's own menu, shown after the
    // last terminal closed, keeps its texts.
    QAction* sendItem = nullptr;
    // The item is found by the command number in its data, not by its text, because the text is
    // what changes. Actions that only open a submenu are passed over.
    for (QMenu* menu : m_frame->findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            if (action->data().toUInt() == CmdSendString(5) && action->menu() == nullptr)
                sendItem = action;
    ASSERT_NE(sendItem, nullptr);
    // value(0) gives null instead of failing when the action belongs to nothing, and the next line
    // catches that.
    QMenu* sendMenu = qobject_cast<QMenu*>(sendItem->associatedObjects().value(0));
    ASSERT_NE(sendMenu, nullptr);
    // Stands for the user opening the menu, without a real popup that would have to be closed
    // again.
    emit sendMenu->aboutToShow();
    EXPECT_EQ(sendItem->text(), QStringLiteral("Reset"));
    m_frame->MdiArea()->closeAllSubWindows();
    // Closing takes effect through the event loop, so the checks wait until no view is active.
    ASSERT_TRUE(WaitUntil([&] { return m_frame->GetActiveView() == nullptr; }));
    m_frame->UpdateCommandStates();
    EXPECT_EQ(Button(kCmdInspectStrings)->text(), QStringLiteral("Change"));
    EXPECT_FALSE(Button(CmdSendString(5))->isEnabled());
    for (QMenu* menu : m_frame->findChildren<QMenu*>()) {
        // Every menu is treated as if opened, since an old caption would otherwise go unnoticed
        // until then.
        emit menu->aboutToShow();
        for (QAction* action : menu->actions())
            EXPECT_NE(action->text(), QStringLiteral("Reset"));
    }
    // The view went with its terminal, so the pointer must not be used again.
    m_view = nullptr;
}

TEST_F(StringBarTest, AStringGoesOutFromItsButtonAndKeyAndAnEmptyOneOpensTheSheet)
{
    // The text holds a backslash and an "r", two characters. Sending turns them into one carriage
    // return, so "ATZ\\r" arrives as four bytes.
    Current().SetString(5, "ATZ\\r");
    Current().SetString(24, "end\\n");
    m_frame->UpdateCommandStates();
    Button(CmdSendString(5))->click();
    EXPECT_EQ(FarEnd(4), "ATZ\r");
    // The click must not leave the focus on the button, or the next key would not reach the
    // terminal.
    EXPECT_TRUE(m_view->hasFocus());
    // F1 to F12 send strings 1 to 12, and with Shift strings 13 to 24, so Shift+F12 sends string
    // 24.
    QTest::keyClick(m_view, Qt::Key_F5);
    EXPECT_EQ(FarEnd(4), "ATZ\r");
    QTest::keyClick(m_view, Qt::Key_F12, Qt::ShiftModifier);
    EXPECT_EQ(FarEnd(4), "end\n");

    // String 13 is empty: Shift+F1 opens the editing sheet instead.
    CModalScript script;
    bool sheetShown = false;
    // The answer is queued before the key is pressed, so that it is ready when the dialog appears.
    script.Then([&](QWidget* dialog) {
        sheetShown = qobject_cast<CStringsDlg*>(dialog) != nullptr;
        static_cast<QDialog*>(dialog)->reject();
    });
    QTest::keyClick(m_view, Qt::Key_F1, Qt::ShiftModifier);
    // The sheet may open only after keyClick has returned, so the test waits until the script has
    // run.
    EXPECT_TRUE(WaitUntil([&] { return script.AllDone(); }));
    EXPECT_TRUE(sheetShown);
    EXPECT_EQ(Nothing(), "");
    // After the sheet is cancelled the focus is back on the view, and typing goes on to the
    // terminal.
    EXPECT_EQ(m_frame->focusWidget(), m_view);

    // A right click anywhere on the bar asks for the sheet as well.
    sheetShown = false;
    script.Then([&](QWidget* dialog) {
        sheetShown = qobject_cast<CStringsDlg*>(dialog) != nullptr;
        static_cast<QDialog*>(dialog)->reject();
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2));
    // Sent to a button and not to the bar itself, to show that the buttons do not swallow the
    // right click.
    QApplication::sendEvent(Button(CmdSendString(7)), &click);
    EXPECT_TRUE(WaitUntil([&] { return script.AllDone(); }));
    EXPECT_TRUE(sheetShown);
}

// Deletes a page in the sheet twice, first leaving with Cancel and then with OK. The sheet must
// work on a copy: the count stays 2 after Cancel and drops to 1 after OK.
TEST_F(StringBarTest, TheSheetChangesTheTerminalsGroupsOnlyAfterOk)
{
    Current().SetTitle("first");
    Groups().AddNew().SetTitle("second");
    struct CRun {
        unsigned command;
        bool ok;
        int groupsAfter;
    } const runs[] = {{kCmdInspectStrings, false, 2}, {kCmdTermInspectStrings, true, 1}};
    // The runs build on each other. The second starts with both groups only because the first
    // changed nothing.
    for (const CRun& run : runs) {
        SCOPED_TRACE(run.command);
        CModalScript script;
        script.Then([&run](QWidget* dialog) {
            auto* sheet = qobject_cast<CStringsDlg*>(dialog);
            ASSERT_NE(sheet, nullptr);
            sheet->Controls().deletePage->click();
            if (run.ok)
                sheet->Controls().okButton->click();
            else
                sheet->Controls().cancelButton->click();
        });
        ASSERT_TRUE(m_frame->ExecuteCommand(run.command));
        // The command returns only when the sheet is closed, so no wait is needed before this
        // check.
        EXPECT_TRUE(script.AllDone());
        EXPECT_EQ(Groups().GetCount(), run.groupsAfter);
    }
    // The page deleted was that of the current group, "first", so the one left over must have
    // become current.
    EXPECT_EQ(Groups().GetCurrentTitle(), "second");
    m_frame->UpdateCommandStates();
    EXPECT_EQ(Button(kCmdInspectStrings)->text(), QStringLiteral("second"));
}

// Tries the ways a string can go out: button, command, key, command center and a posted command.
// Each must be stopped by the off-line state.
TEST_F(StringBarTest, OffLineNothingIsSentFromAnySource)
{
    Current().SetString(5, "ATZ\\r");
    // Strings 5 and command 0 have text, so it is the off-line state that holds them back and not
    // an empty entry.
    m_doc->GetCmdCenterStrings().SetCommand(0, "AT");
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdCommandCenter));
    ASSERT_NE(CommandCenter(), nullptr);
    // The command center is opened before this, so its buttons have to change while the window is
    // showing.
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdOfflineMode));
    ASSERT_TRUE(m_view->IsOffline());
    m_frame->UpdateCommandStates();
    for (unsigned id = kCmdSendStringFirst; id <= kCmdSendStringLast; ++id) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(Button(id)->isEnabled());
        // The command is refused as well as greyed out, so a caller that does not look at the
        // button gets no further.
        EXPECT_FALSE(m_frame->ExecuteCommand(id));
    }
    for (int index = 0; index < CCommandCenter::kButtons; ++index)
        EXPECT_FALSE(CommandCenter()->Button(index)->isEnabled()) << index;
    QTest::keyClick(m_view, Qt::Key_F5);
    // A command posted by the window while it still looked enabled is refused as well.
    PostWindowMessage(m_view, kWmCommand, kCmdCommandFirst);
    // FarEnd runs the event loop, which also delivers the command posted just above. Without that,
    // silence would prove nothing.
    EXPECT_EQ(Nothing(), "");
}

// Steps through three groups with the bar's buttons, then reconnects with a group tied to the
// terminal's port, and last repeats the steps with a single group.
TEST_F(StringBarTest, GroupsStepRoundAndFollowThePortOnReconnect)
{
    Current().SetTitle("first");
    Groups().AddNew().SetTitle("second");
    Groups().AddNew().SetTitle("third");
    const std::string first = Groups().GetAt(0).GetGuidText();
    // Adding groups leaves the current one alone, so the steps below begin at "first".
    ASSERT_EQ(Groups().GetCurrentGuid(), first);
    // Each step starts where the one before ended. Previous from the first group wraps to "third",
    // and next from "third" wraps back to "first".
    struct CStep {
        unsigned command;
        const char* title;
    } const steps[] = {{kCmdPreviousGroup, "third"},
                       {kCmdNextGroup, "first"},
                       {kCmdNextGroup, "second"},
                       {kCmdNextGroup, "third"},
                       {kCmdNextGroup, "first"}};
    for (const CStep& step : steps) {
        Button(step.command)->click();
        m_frame->UpdateCommandStates();
        EXPECT_EQ(Pane(kPaneStringGroup).toStdString(), step.title);
    }

    // A reconnect on line selects the group of the terminal's port; one from off line passes
    // "OffLine", which no group names.
    const std::string port = m_view->GetPortMan().GetStatusText();
    // The port is given to the second group while the first is current, so a change of group can
    // come only from the reconnect.
    Groups().GetAt(1).SetPort(port);
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdReconnect));
    EXPECT_EQ(Groups().GetCurrentTitle(), "second");
    // Goes back to a group that does not carry the port; otherwise the next checks could not tell
    // "kept" from "selected again".
    Groups().Select(first);
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdOfflineMode));
    EXPECT_EQ(Groups().GetCurrentTitle(), "first") << "going off line changes nothing";
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdReconnect));
    EXPECT_EQ(Groups().GetCurrentTitle(), "first");

    // With one group both steps keep it.
    CStringStores one;
    one.Normalize();
    Groups().Assign(one);
    // Compared by guid, since two groups may have the same title.
    const std::string only = Groups().GetCurrentGuid();
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdNextGroup));
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdPreviousGroup));
    EXPECT_EQ(Groups().GetCurrentGuid(), only);
}

// Checks what a button sends: prefix, then its own command or else the text in the box, then
// postfix. Also checks which texts enter the history and which characters the box takes.
TEST_F(StringBarTest, TheCommandCenterComposesWhatItSends)
{
    CStringStoreCmdCenter& entries = m_doc->GetCmdCenterStrings();
    // Written as escapes, which become single bytes on sending: prefix byte 2 and a carriage
    // return as postfix. Button 3 has no command of its own, so it sends the box.
    entries.SetPrefix(3, "\\x02");
    entries.SetPostfix(3, "\\r");
    entries.SetCommand(0, "AT");
    entries.SetLabel(5, "Dial & go");
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdCommandCenter));
    CCommandCenter* window = CommandCenter();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(m_frame->QueryCommandState(kCmdCommandCenter).GetCheck(), 1);
    // A button without a label says "Empty"; that does not mean it has nothing to send.
    EXPECT_EQ(window->Button(1)->text(), QStringLiteral("Empty"));
    EXPECT_EQ(window->Button(5)->text(), QStringLiteral("Dial && go"));
    QComboBox* box = window->Controls().commandCombo;

    // The order matters. Button 0 sends its own "AT" and not the typed "xyz", yet "xyz" enters the
    // history, and so the third case can send it. In the first case the expected text is in two
    // pieces because the hex escape would otherwise take in the "12AB" that follows.
    struct CCase {
        const char* typed;
        int button;
        std::string sent;
    } const cases[] = {
        {"12AB", 3,
         std::string("\x02"
                     "12AB\r")},
        {"xyz", 0, "AT"},
        // An empty box and no choice: the last text of the list goes out.
        {"", 3, std::string("\x02xyz\r")},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.typed);
        // Drops the choice left by the case before, so only the text set next can count.
        box->setCurrentIndex(-1);
        box->setEditText(QString::fromLatin1(c.typed));
        window->Button(c.button)->click();
        // Reads just the expected number of bytes. Anything sent beyond that stays unread and
        // shows up in the Nothing() check after the loop.
        EXPECT_EQ(FarEnd(c.sent.size()), c.sent);
    }
    // The history runs from oldest to newest: "12AB" at 0, "xyz" as the current one. The "AT" from
    // the button is not the current entry.
    EXPECT_EQ(entries.GetHistory().GetCurrent(), "xyz");
    EXPECT_EQ(entries.GetHistory().GetAt(0), "12AB");
    EXPECT_EQ(Nothing(), "");

    // Raw line ends, NUL and characters beyond one byte cannot go into the box.
    box->setEditText(QStringLiteral("ok"));
    // insert() checks the whole result before it takes it, so one bad character refuses the whole
    // piece: "a" and "b" do not get in either.
    for (const QString& refused : {QString::fromUtf8("a\u20ACb"), QStringLiteral("a\rb"),
                                   QStringLiteral("a\nb"), QString(QChar(0))})
        box->lineEdit()->insert(refused);
    EXPECT_EQ(box->currentText(), QStringLiteral("ok"));
    // The highest byte values are still allowed, and a line end may be typed as an escape, a
    // backslash and an "r".
    box->lineEdit()->insert(QString::fromLatin1("\xE9\\r"));
    EXPECT_EQ(box->currentText(), QString::fromLatin1("ok\xE9\\r"));
}

// Restarts the program several times on the same settings: with the window left open, after it was
// closed, and with stored placements that cannot be used.
TEST_F(StringBarTest, AnOpenCommandCenterComesBackWithTheNextTerminalAtItsPlace)
{
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdCommandCenter));
    ASSERT_NE(CommandCenter(), nullptr);
    // Left, top, width and height, the same order in which the placement is stored:
    // "40,50,220,480".
    const QRect place(40, 50, 220, 480);
    CommandCenter()->setGeometry(place);
    // The bar's place is part of the stored bar layout.
    m_frame->addDockWidget(Qt::BottomDockWidgetArea, m_frame->GetStringBar());
    // The terminal closes with its window open: the window goes without a word to the view.
    Stop();
    // The default is the opposite of what is expected, so a missing entry fails the check. The
    // later check for 0 uses 1 for the same reason.
    EXPECT_EQ(UserSettings().GetInt("TermView", "CommandCenterVisible", 0), 1);
    EXPECT_EQ(UserSettings().GetString("CommandCenter", "WindowPlacement", ""), "40,50,220,480");
    Start();
    ASSERT_NE(CommandCenter(), nullptr);
    EXPECT_TRUE(CommandCenter()->isVisible());
    EXPECT_EQ(CommandCenter()->geometry(), place);
    EXPECT_EQ(m_frame->dockWidgetArea(m_frame->GetStringBar()), Qt::BottomDockWidgetArea);

    // Closed by its close box, it stays closed next time; a damaged placement is passed over.
    CommandCenter()->close();
    // The window goes through the event loop, and the view must have let go of it before the menu
    // state is checked.
    ASSERT_TRUE(WaitUntil([&] { return CommandCenter() == nullptr; }));
    EXPECT_EQ(m_frame->QueryCommandState(kCmdCommandCenter).GetCheck(), 0);
    Stop();
    EXPECT_EQ(UserSettings().GetInt("TermView", "CommandCenterVisible", 1), 0);
    // In turn: no width, a word that is not a number, a place far outside a screen, and one number
    // too few.
    for (const char* damaged : {"40,50,0,480", "x,1,2,3", "90000,90000,200,200", "1,2,3"}) {
        SCOPED_TRACE(damaged);
        // Written after Stop and before Start, because stopping the program stores a placement of
        // its own.
        UserSettings().WriteString("CommandCenter", "WindowPlacement", damaged);
        UserSettings().WriteInt("TermView", "CommandCenterVisible", 1);
        Start();
        ASSERT_NE(CommandCenter(), nullptr);
        // The window must open even so, with a width and not at the place that was out of reach.
        EXPECT_NE(CommandCenter()->geometry().topLeft(), QPoint(90000, 90000));
        EXPECT_GT(CommandCenter()->width(), 0);
        Stop();
    }
}

// Writes both kinds of file, changes the data, reads the files back, then goes through cancel and
// failure. The dialogs are answered by the script, each answer queued before the command that
// opens its dialog.
TEST_F(StringBarTest, TheFileCommandsWriteAndReadThroughTheDialogAndRememberThePath)
{
    Current().SetTitle("Modem");
    Current().SetString(5, "ATZ\\r");
    m_doc->GetCmdCenterStrings().SetCommand(2, "AT+CSQ");
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdCommandCenter));
    const std::string strings = m_dir.File("groups.kos");
    const std::string commands = m_dir.File("commands");
    CModalScript script;

    // A bare name gets ".kos" with the string files' filter, and stays bare with All Files.
    script.Then(ChooseFile(m_dir.File("groups")));
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdWriteStrings));
    // The path is remembered with the ending added, as the file was really written.
    EXPECT_EQ(Groups().GetStringFileName(), strings);
    script.Then(ChooseFile(commands, 1));
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdWriteCmdCenterEntry));
    EXPECT_EQ(m_doc->GetCmdCenterStrings().GetFileName(), commands);
    ASSERT_TRUE(std::filesystem::exists(commands));

    // Read back over changed data; the command center shows what was read.
    Current().SetString(5, "changed");
    m_doc->GetCmdCenterStrings().SetCommand(2, "changed");
    m_doc->GetCmdCenterStrings().SetLabel(2, "changed");
    // Puts "changed" on button 2, so the "Empty" seen after reading proves that the window was
    // refreshed by the read.
    CommandCenter()->RefreshControls();
    script.Then(ChooseFile(strings));
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdReadStrings));
    EXPECT_EQ(Groups().GetCurrentString(5), "ATZ\\r");
    script.Then(ChooseFile(commands, 1));
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdReadCmdCenter));
    EXPECT_EQ(m_doc->GetCmdCenterStrings().GetCommand(2), "AT+CSQ");
    EXPECT_EQ(CommandCenter()->Button(2)->text(), QStringLiteral("Empty"));
    script.Then(ChooseFile(strings));
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdImportStrings));
    // Reading replaced the groups and left one; importing the same file adds its group to that
    // one.
    EXPECT_EQ(Groups().GetCount(), 2);

    // Cancel changes nothing; a file that cannot be read or written is named in a warning.
    script.Then(Cancel());
    // A cancelled dialog still counts as a command carried out, so the result is true.
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdReadStrings));
    EXPECT_EQ(Groups().GetCount(), 2);
    CBoxAnswers answers({CMessageBox::kIdOk});
    std::ofstream(m_dir.File("plain.txt")) << "no header\n";
    // Lies below a regular file, which cannot serve as a folder, so creating it fails whatever
    // rights the user has.
    const std::string unwritable = strings + "/below-a-file.kos";
    struct CFailure {
        unsigned command;
        std::string path;
        const char* what;
    } const failures[] = {
        {kCmdReadStrings, m_dir.File("plain.txt"), "not a string file"},
        {kCmdWriteStrings, unwritable, "could not be created"},
        {kCmdWriteCmdCenter, unwritable, "could not be created"},
        {kCmdReadCmdCenterEntry, m_dir.File("plain.txt"), "not a string file"},
    };
    for (const CFailure& failure : failures) {
        SCOPED_TRACE(failure.command);
        // The boxes add up over all the cases, so each case compares with the number before it:
        // exactly one more.
        const std::size_t asked = answers.Asked().size();
        script.Then(ChooseFile(failure.path, 1));
        // The result is not checked; what counts is the warning.
        m_frame->ExecuteCommand(failure.command);
        ASSERT_EQ(answers.Asked().size(), asked + 1);
        const std::string& text = answers.Asked().back().text;
        EXPECT_NE(text.find(failure.path), std::string::npos) << text;
        EXPECT_NE(text.find(failure.what), std::string::npos) << text;
        // The mask keeps the icon part of the type and leaves out the buttons.
        EXPECT_EQ(answers.Asked().back().type & 0xF0, CMessageBox::kIconWarning);
    }
    // A failed read must leave both the groups and the commands as they were.
    EXPECT_EQ(Groups().GetCount(), 2);
    EXPECT_EQ(m_doc->GetCmdCenterStrings().GetCommand(2), "AT+CSQ");
}

} // namespace
