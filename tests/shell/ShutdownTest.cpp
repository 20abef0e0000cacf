// Ending the program from outside and at exit: SIGTERM and SIGHUP close the main frame the
// normal way, and settings that cannot be written are reported, not passed over.
#include "shell/CTheApp.h"

#include "platform/framework/CDocManager.h"
#include "platform/framework/CDocument.h"
#include "platform/framework/CMessageBox.h"
#include "platform/framework/CMultiDocTemplate.h"
#include "platform/settings/SettingsPaths.h"
#include "shell/CMainFrame.h"
#include "tests/shell/LoopbackPreset.h"
#include "tests/support/CModalScript.h"
#include "tests/support/CTempDir.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Answers every message box with No and keeps the texts.
void (*Disposition(int signalNumber))(int)
{
    struct sigaction current {};
    ::sigaction(signalNumber, nullptr, &current);
    return current.sa_handler;
}

TEST(ShutdownTest, TerminationSignalsCloseTheFrameAndTheSettingsAreSaved)
{
    for (const int signalNumber : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        // What the program found is given back when it ends.
        ::signal(signalNumber, SIG_IGN);
        {
            PresetLoopbackPort();
            CBoxAnswers boxes({CMessageBox::kIdNo});
            CTheApp app;
            ASSERT_TRUE(app.InitInstance());
            // Without a handler of ours the signal would end the test program.
            ASSERT_NE(Disposition(signalNumber), SIG_IGN);
            ASSERT_NE(Disposition(signalNumber), SIG_DFL);
            CMainFrame* frame = app.GetMainFrame();
            app.GetDocManager().GetTemplates().front()->GetDocuments().front()->SetModifiedFlag();
            const std::string recent = "/tmp/signal-" + std::to_string(signalNumber) + ".kob";
            app.AddToRecentFileList(recent);

            ASSERT_EQ(::raise(signalNumber), 0);
            QElapsedTimer clock;
            clock.start();
            while (frame->isVisible() && clock.elapsed() < 5000)
                QTest::qWait(10);
            EXPECT_FALSE(frame->isVisible());
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Save changes to Kob1?"});
            EXPECT_EQ(app.GetDocManager().GetOpenDocumentCount(), 0u);
            // A second signal would end a program that hangs while closing.
            EXPECT_EQ(Disposition(signalNumber), SIG_DFL);

            EXPECT_EQ(app.ExitInstance(), 0);
            const CSettingsStore written(UserSettings().FilePath());
            EXPECT_EQ(written.GetString(CWinApp::kRecentFileSection, "File1"), recent);
        }
        EXPECT_EQ(Disposition(signalNumber), SIG_IGN);
        ::signal(signalNumber, SIG_DFL);
    }
}

TEST(ShutdownTest, SettingsThatCannotBeWrittenAreReportedAndFailTheExit)
{
    CTempDir dir;
    const std::string blocker = dir.File("not-a-folder");
    std::ofstream(blocker) << "x";
    const std::string original = UserSettings().FilePath();
    CBoxAnswers boxes({CMessageBox::kIdNo});
    {
        PresetLoopbackPort();
        CTheApp app;
        ASSERT_TRUE(app.InitInstance());
        ASSERT_TRUE(app.GetMainFrame()->close());
        // Tests run as root, so file modes stop nothing; a parent that is a regular file does.
        UserSettings().Reopen(blocker + "/Kob3.ini");
        app.AddToRecentFileList("/tmp/unsaved.kob");
        EXPECT_EQ(app.ExitInstance(), 1);
    }
    UserSettings().Reopen(original);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The settings could not be saved to " +
                                                      blocker + "/Kob3.ini.\nNot a directory."});
}

} // namespace
