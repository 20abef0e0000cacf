// Start-up and exit of the whole application: the first window, the view-type switch, the
// project's settings file and the file named on the command line.
#include "shell/CTheApp.h"

#include "platform/framework/CCmdUI.h"
#include "platform/framework/CMDIChildWnd.h"
#include "platform/framework/CMessageBox.h"
#include "platform/settings/SettingsPaths.h"
#include "resources/ResourceIds.h"
#include "shell/CMainFrame.h"
#include "shell/CSpyWnd.h"
#include "terminal/CTermDoc.h"
#include "tests/shell/LoopbackPreset.h"
#include "tests/support/CModalScript.h"
#include "tests/support/CTempDir.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace ResourceIds;

// Starts and ends the whole application in one process, several times in some tests, and checks
// the windows it opens and the settings it leaves. The stored view type steers the start: a test
// writes it, runs a CTheApp through InitInstance and CloseAndExit, and reads it back. The selected
// user profile is shared by the whole process and decides which settings file is meant, so the
// order of profile switches and settings calls matters throughout.
constexpr const char* kSettings = "Settings";
constexpr const char* kViewType = "ViewType";

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps every byte as stored. A file that cannot be opened gives an empty string.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Answers every message box with the given answer and keeps the texts.
class AppStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PresetLoopbackPort();
        StoreViewType(0);
    }
    void TearDown() override
    {
        // The profile goes back first, because the next call changes the settings of whichever
        // profile is selected.
        SelectUserProfile(kDefaultProfileName);
        StoreViewType(0);
    }

    // 0 removes the stored type.
    static void StoreViewType(int viewType)
    {
        CSettingsStore& settings = UserSettings();
        if (viewType)
            ASSERT_TRUE(settings.WriteInt(kSettings, kViewType, viewType));
        else
            settings.DeleteEntry(kSettings, kViewType);
        // Written out at once, so that the file holds the type before an application is started on
        // it.
        ASSERT_TRUE(settings.Flush());
    }

    static QList<QMdiSubWindow*> Children(const CTheApp& app)
    {
        return app.GetMainFrame()->MdiArea()->subWindowList();
    }

    // The cast gives null for a child of another class, which turns into false.
    static bool IsSpyWindow(QMdiSubWindow* child) { return qobject_cast<CSpyWnd*>(child); }

    // The check marks of the two commands and the frame's spy mode must agree: exactly one command
    // is checked.
    static void ExpectChecks(const CTheApp& app, bool terminal)
    {
        CMainFrame* frame = app.GetMainFrame();
        EXPECT_EQ(frame->QueryCommandState(kCmdNewTerminal).GetCheck(), terminal ? 1 : 0);
        EXPECT_EQ(frame->QueryCommandState(kCmdNewSpyWindow).GetCheck(), terminal ? 0 : 1);
        EXPECT_EQ(frame->IsSpyMode(), !terminal);
    }

    // The frame is closed before the instance ends. A modified document would bring up a question
    // here, so tests clear that flag first.
    static void CloseAndExit(CTheApp& app)
    {
        EXPECT_TRUE(app.GetMainFrame()->close());
        EXPECT_EQ(app.ExitInstance(), 0);
    }
};

TEST_F(AppStartTest, StartsWithExactlyOneWindowOfTheStoredViewType)
{
    struct CCase {
        int m_stored;
        bool m_terminal;
    };
    // With nothing stored the start falls back to the terminal, the same as for 1; 2 gives the spy
    // window.
    for (const CCase test : {CCase{0, true}, CCase{1, true}, CCase{2, false}}) {
        SCOPED_TRACE(test.m_stored);
        // Set anew in each round, since a run can itself store the type.
        StoreViewType(test.m_stored);
        CTheApp app;
        ASSERT_TRUE(app.InitInstance());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.GetMainFrame(), 5000));
        const auto children = Children(app);
        ASSERT_EQ(children.size(), 1);
        EXPECT_EQ(IsSpyWindow(children.front()), !test.m_terminal);
        ExpectChecks(app, test.m_terminal);
        CloseAndExit(app);
    }
}

TEST_F(AppStartTest, SwitchingTheViewTypeReplacesTheActiveWindowAndIsKeptForTheNextStart)
{
    {
        CTheApp app;
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* frame = app.GetMainFrame();
        EXPECT_TRUE(frame->ExecuteCommand(kCmdNewSpyWindow));
        auto children = Children(app);
        // Still one child: the spy window took the place of the terminal and did not open beside
        // it.
        ASSERT_EQ(children.size(), 1);
        EXPECT_TRUE(IsSpyWindow(children.front()));
        ExpectChecks(app, false);
        CloseAndExit(app);
    }
    // Read after the application is gone; the second run below starts from this value.
    EXPECT_EQ(UserSettings().GetInt(kSettings, kViewType, 0), 2);
    {
        CTheApp app;
        ASSERT_TRUE(app.InitInstance());
        ASSERT_EQ(Children(app).size(), 1);
        EXPECT_TRUE(IsSpyWindow(Children(app).front()));
        EXPECT_TRUE(app.GetMainFrame()->ExecuteCommand(kCmdNewTerminal));
        ASSERT_EQ(Children(app).size(), 1);
        EXPECT_FALSE(IsSpyWindow(Children(app).front()));
        ExpectChecks(app, true);
        CloseAndExit(app);
    }
    EXPECT_EQ(UserSettings().GetInt(kSettings, kViewType, 0), 1);
}

TEST_F(AppStartTest, ACancelledSaveQuestionCancelsTheSwitch)
{
    CTheApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.GetMainFrame();
    CDocument* terminal = frame->GetActiveDocument();
    ASSERT_NE(terminal, nullptr);
    // The modified flag makes the switch ask about saving, which the box below answers with
    // Cancel.
    terminal->SetModifiedFlag(true);
    {
        CBoxAnswers boxes({CMessageBox::kIdCancel});
        frame->ExecuteCommand(kCmdNewSpyWindow);
        EXPECT_EQ(boxes.Texts().size(), 1u);
    }
    ASSERT_EQ(Children(app).size(), 1);
    // The same document object is still active, so the window was kept and not closed and opened
    // again.
    EXPECT_EQ(frame->GetActiveDocument(), terminal);
    EXPECT_EQ(app.GetViewType(), CTheApp::kViewTerminal);
    ExpectChecks(app, true);
    // Without this, closing the frame would ask again, now with no prepared answer.
    terminal->SetModifiedFlag(false);
    CloseAndExit(app);
}

TEST_F(AppStartTest, AProjectKeepsItsSettingsInItsOwnFile)
{
    // The project's file is prepared under its own profile, then the default is selected again, so
    // that the switch to the project is the work of the command line alone.
    SelectUserProfile("Kob3_lab1");
    PresetLoopbackPort();
    StoreViewType(0);
    SelectUserProfile(kDefaultProfileName);
    const std::string baseFile = UserSettings().FilePath();
    const std::string baseBefore = ReadFile(baseFile);
    {
        CTheApp app;
        ASSERT_TRUE(app.InitInstance({QStringLiteral("-project=lab1")}));
        EXPECT_EQ(UserProfileName(), "Kob3_lab1");
        EXPECT_EQ(UserSettings().FilePath(), UserSettingsPath("Kob3_lab1"));
        EXPECT_TRUE(app.GetMainFrame()->ExecuteCommand(kCmdNewSpyWindow));
        CloseAndExit(app);
    }
    // The project is still the selected profile after the exit, so this reads the project's file.
    EXPECT_EQ(UserSettings().GetInt(kSettings, kViewType, 0), 2);
    SelectUserProfile(kDefaultProfileName);
    // Compared byte for byte: the spy type went to the project only and the base file was not
    // touched.
    EXPECT_EQ(ReadFile(baseFile), baseBefore);
}

TEST_F(AppStartTest, ALogFileOnTheCommandLineIsTheFirstAndOnlyWindow)
{
    CTempDir dir;
    const std::string path = dir.File("trace.kob");
    // The octal escape \1 ends before the K, so the data after the header are the four bytes O, 1,
    // K, 1. The temporary stream is closed here, before the application opens the file.
    std::ofstream(path, std::ios::binary) << ";KOB, Version=1, Size=00000002\r\nO\1K\1";
    // A stored spy type is taken over, but opens nothing beside the file.
    StoreViewType(2);
    CTheApp app;
    ASSERT_TRUE(app.InitInstance({QString::fromLocal8Bit(path)}));
    const auto children = Children(app);
    ASSERT_EQ(children.size(), 1);
    EXPECT_FALSE(IsSpyWindow(children.front()));
    // The cast relies on the check above that the only child is not a spy window.
    auto* document = static_cast<CTermDoc*>(app.GetMainFrame()->GetActiveDocument());
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->IsLoadedFromFile());
    EXPECT_EQ(document->GetPathName(), path);
    // The file opened in a terminal window, yet the stored spy type stays the current one and
    // survives the exit.
    EXPECT_EQ(app.GetViewType(), CTheApp::kViewSpy);
    CloseAndExit(app);
    EXPECT_EQ(UserSettings().GetInt(kSettings, kViewType, 0), 2);
}

TEST_F(AppStartTest, AStartThatCannotGoOnReportsWhyAndLeavesTheSettingsAlone)
{
    // What a run of the program keeps is in the file already.
    {
        // An ordinary run first, so that whatever it adds to the settings is part of the copy
        // taken below and cannot pass for a change made by a failed start.
        CTheApp app;
        ASSERT_TRUE(app.InitInstance());
        CloseAndExit(app);
    }
    CTempDir dir;
    const std::string fifo = dir.File("pipe.kob");
    // Opening a pipe that nobody writes to normally blocks, so a start that simply opened it for
    // reading would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string settingsFile = UserSettings().FilePath();
    const std::string before = ReadFile(settingsFile);
    // The first three name something that is no readable log: a missing file, a folder and a pipe.
    // The others are project options with no value attached or with a slash in the name.
    const QStringList kCommandLines[] = {
        {QString::fromLocal8Bit(dir.File("missing.kob"))},
        {QString::fromLocal8Bit(dir.Path())},
        {QString::fromLocal8Bit(fifo)},
        {QStringLiteral("-project"), QStringLiteral("lab1")},
        {QStringLiteral("-project=../x")},
        {QStringLiteral("-project=a/b")},
    };
    for (const QStringList& words : kCommandLines) {
        SCOPED_TRACE(words.join(QLatin1Char(' ')).toStdString());
        CBoxAnswers boxes({CMessageBox::kIdOk});
        {
            // The application is destroyed before the settings are compared, so that what its end
            // might write would be noticed too.
            CTheApp app;
            EXPECT_FALSE(app.InitInstance(words));
            EXPECT_EQ(app.GetStartExitCode(), 1);
        }
        EXPECT_EQ(boxes.Texts().size(), 1u);
        // A refused project name must not leave its profile selected.
        EXPECT_EQ(UserProfileName(), kDefaultProfileName);
        EXPECT_EQ(ReadFile(settingsFile), before);
    }
}

} // namespace
