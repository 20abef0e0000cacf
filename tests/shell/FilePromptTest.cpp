// The file-name prompts of Open and of a terminal's Save As, on the history file dialog.
#include "shell/CTheApp.h"

#include "platform/framework/CDocument.h"
#include "platform/framework/PathNames.h"
#include "resources/ResourceIds.h"
#include "shell/CMainFrame.h"
#include "terminal/CTermDoc.h"
#include "tests/shell/LoopbackPreset.h"
#include "tests/support/CModalScript.h"
#include "tests/support/CTempDir.h"
#include "util/HistoryLists.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace ResourceIds;

// Drives the file dialogs behind the Open and Save As commands in a running application and checks
// what they offer and what is left after a cancel or an accept. A test queues its answers in a
// CModalScript and then executes the command; the steps act on the dialogs while that command is
// still running, and the final checks follow its return. SetUp empties both history lists, so an
// entry found later was put there during the test.
class FilePromptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PresetLoopbackPort();
        PathNames().Clear();
        SourceNames().Clear();
        ASSERT_TRUE(m_app.InitInstance());
        m_frame = m_app.GetMainFrame();
        // Binary mode keeps the line end as written, and the temporary stream closes the file at
        // the end of this statement, before a test opens it.
        std::ofstream(m_log, std::ios::binary) << ";KOB, Version=1, Size=00000002\r\nO\1K\1";
    }
    void TearDown() override
    {
        EXPECT_TRUE(m_frame->close());
        EXPECT_EQ(m_app.ExitInstance(), 0);
        UserSettings().DeleteSection("TermView");
    }

    static QFileDialog* Dialog(QWidget* shown) { return qobject_cast<QFileDialog*>(shown); }
    static QLineEdit* FileName(QWidget* shown)
    {
        return shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    }

    // Declared before m_log, whose initializer calls it, and before m_app, so the application is
    // destroyed first.
    CTempDir m_dir;
    std::string m_log = m_dir.File("trace.kob");
    CTheApp m_app;
    CMainFrame* m_frame = nullptr;
};

TEST_F(FilePromptTest, OpenOffersEveryKindOfWindowThenAllFilesAndCancelOpensNothing)
{
    // Starting up leaves a child window open; without closing it, the empty list after the cancel
    // would prove nothing.
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdFileClose));
    ASSERT_TRUE(m_frame->MdiArea()->subWindowList().isEmpty());
    CModalScript script;
    script.Then([](QWidget* shown) {
        QFileDialog* dialog = Dialog(shown);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Open"));
        // Two entries have the same text, so the whole list is compared, order and repeats
        // included.
        EXPECT_EQ(dialog->nameFilters(), QStringList({QStringLiteral("Kob File (*.kob)"),
                                                      QStringLiteral("Kob File (*.kob)"),
                                                      QStringLiteral("All Files (*)")}));
        EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("Kob File (*.kob)"));
        EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("kob"));
        dialog->reject();
    });
    ASSERT_TRUE(m_frame->ExecuteCommand(kCmdFileOpen));
    EXPECT_TRUE(script.AllDone());
    EXPECT_TRUE(m_frame->MdiArea()->subWindowList().isEmpty());
}

TEST_F(FilePromptTest, SaveAsStartsAtTheLogAsksBeforeReplacingAndRemembersWhere)
{
    auto* log = static_cast<CTermDoc*>(m_app.OpenDocumentFile(m_log));
    ASSERT_NE(log, nullptr);
    const std::string folder = m_dir.Path() + "/";

    // Cancel changes nothing.
    CModalScript script;
    script.Then([](QWidget* shown) { Dialog(shown)->reject(); });
    m_frame->ExecuteCommand(kCmdFileSaveAs);
    EXPECT_TRUE(script.AllDone());
    EXPECT_EQ(log->GetPathName(), m_log);
    // A negative index means not found: neither opening the log nor the cancelled prompt enters it
    // in this history.
    EXPECT_LT(SourceNames().Find(m_log), 0);

    bool asked = false;
    script
        .Then([&](QWidget* shown) {
            QFileDialog* dialog = Dialog(shown);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(PathFromQt(dialog->directory().absolutePath()) + "/", folder);
            EXPECT_EQ(FileName(shown)->text(), QStringLiteral("trace.kob"));
            EXPECT_EQ(dialog->nameFilters().size(), 2);
            // Typed without its extension, the name must still end as trace.kob, which exists and
            // so brings up the replace question.
            FileName(shown)->setText(QStringLiteral("trace"));
            // accept() is protected in QFileDialog but public in QDialog; the virtual call still
            // runs the file dialog's version.
            static_cast<QDialog*>(dialog)->accept();
        })
        .Then([&](QWidget* shown) {
            auto* question = qobject_cast<QMessageBox*>(shown);
            ASSERT_NE(question, nullptr);
            asked = true;
            question->button(QMessageBox::Yes)->click();
        });
    m_frame->ExecuteCommand(kCmdFileSaveAs);
    EXPECT_TRUE(script.AllDone());
    EXPECT_TRUE(asked);
    EXPECT_EQ(log->GetPathName(), m_log);
    EXPECT_GE(PathNames().Find(folder), 0);
    EXPECT_GE(SourceNames().Find(m_log), 0);
}

} // namespace
