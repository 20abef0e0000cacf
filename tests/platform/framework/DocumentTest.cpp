// Documents, views, templates and the document manager: updates, posted messages, the open,
// save and close steps, and the choice of template.
#include "tests/platform/framework/FrameworkFixture.h"

#include "platform/framework/CDocManager.h"
#include "platform/framework/CMDIChildWnd.h"
#include "platform/framework/CMessageEvent.h"
#include "platform/framework/CMultiDocTemplate.h"
#include "platform/framework/CObject.h"
#include "platform/framework/CRecentFileList.h"
#include "platform/framework/ResourceTexts.h"
#include "platform/settings/SettingsPaths.h"
#include "resources/ResourceIds.h"
#include "tests/support/CTempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <fstream>
#include <thread>

namespace {

// Exercises documents, views, templates and the document manager together, mostly through a real
// main frame. A template turns a path, or none for a new document, into a document with a child
// frame and a view; the tests then follow updates, posted and sent messages, closing, saving and
// failed opens through these objects. File prompts are answered either by a timer that operates
// the real dialog or by a manager that returns a prepared name. Tests that depend on recent files
// clear the stored list before loading it.
class CHint : public CObject {};

TEST(DocumentViewsTest, UpdateAllViewsLeavesOutTheSender)
{
    CDocument document;
    // The document lives on the stack, so it must not delete itself when its last view leaves. The
    // views are declared after it and are therefore destroyed first, while it still exists.
    document.SetAutoDelete(false);
    CRecordingView first, sender, third;
    // The casts give the list one element type; AddView takes the base class.
    for (CView* view :
         {static_cast<CView*>(&first), static_cast<CView*>(&sender), static_cast<CView*>(&third)})
        document.AddView(view);
    CHint hint;

    document.UpdateAllViews(&sender, 1, &hint);
    for (CRecordingView* view : {&first, &third}) {
        ASSERT_EQ(view->m_updates.size(), 1u);
        EXPECT_EQ(view->m_updates[0].m_sender, &sender);
        EXPECT_EQ(view->m_updates[0].m_hint, 1);
        EXPECT_EQ(view->m_updates[0].m_hintObject, &hint);
    }
    EXPECT_TRUE(sender.m_updates.empty());

    // With no sender nobody is left out: first now has two updates, and sender gets its first one,
    // with the default hint 0.
    document.UpdateAllViews(nullptr);
    EXPECT_EQ(first.m_updates.size(), 2u);
    EXPECT_EQ(sender.m_updates.size(), 1u);
    EXPECT_EQ(sender.m_updates[0].m_hint, 0);
}

TEST(DocumentViewsTest, AViewLeavesItsDocumentWhenDestroyed)
{
    CDocument document;
    document.SetAutoDelete(false);
    auto view = std::make_unique<CRecordingView>();
    document.AddView(view.get());
    EXPECT_EQ(view->GetDocument(), &document);
    // Destroying the view has to remove it from the document's list, which would otherwise keep a
    // dangling pointer.
    view.reset();
    EXPECT_TRUE(document.GetViews().empty());
}

TEST_F(FrameworkTest, AMessagePostedFromAnotherThreadIsHandledOnTheViewsThread)
{
    CRecordingDoc* doc = OpenNew(AddTemplate());
    CRecordingView* view = ViewOf(doc);
    std::atomic<int> handled{0};
    QThread* handlerThread = nullptr;
    view->MapMessage(2039, [&](std::uintptr_t wParam, std::intptr_t lParam) {
        handlerThread = QThread::currentThread();
        // Stored last: once the waiting thread sees 42 (40 + 2), handlerThread has been set too.
        handled = static_cast<int>(wParam + static_cast<std::uintptr_t>(lParam));
        return std::intptr_t{0};
    });
    std::thread reader([view] { PostWindowMessage(view, 2039, 40, 2); });
    // Joining before the wait works only because posting returns without waiting for the handler.
    // This thread runs no event loop until WaitUntil, so the message is handled there.
    reader.join();
    EXPECT_TRUE(WaitUntil([&] { return handled == 42; }));
    EXPECT_EQ(handlerThread, view->thread());
}

TEST_F(FrameworkTest, SendToMainWindowFromAnotherThreadWaitsForTheResult)
{
    m_frame->MapMessage(5000, [](std::uintptr_t wParam, std::intptr_t) {
        return static_cast<std::intptr_t>(wParam * 2);
    });
    std::atomic<std::intptr_t> result{0};
    // Sending blocks the worker until the main thread has handled the message and returned 21 * 2
    // = 42.
    std::thread worker([&] { result = m_app.SendToMainWindow(5000, 21); });
    // The loop must run before the join: the handler needs this thread's event loop, and joining
    // first would leave both threads waiting for each other.
    EXPECT_TRUE(WaitUntil([&] { return result == 42; }));
    worker.join();
    EXPECT_EQ(m_app.SendToMainWindow(5000, 4), 8); // same thread: at once
}

TEST_F(FrameworkTest, AMessageSentToTheDescendantsReachesEveryViewAndFrame)
{
    CMultiDocTemplate* docTemplate = AddTemplate();
    std::vector<CCmdTarget*> reached;
    // Two documents with one view and one child frame each make the four targets expected below.
    for (CRecordingDoc* doc : {OpenNew(docTemplate), OpenNew(docTemplate)}) {
        for (CCmdTarget* target : {static_cast<CCmdTarget*>(ViewOf(doc)),
                                   static_cast<CCmdTarget*>(ViewOf(doc)->GetParentFrame())})
            target->MapMessage(13200, [&reached, target](std::uintptr_t wParam, std::intptr_t) {
                // Only a message that arrives with its parameter intact is counted.
                if (wParam == 7)
                    reached.push_back(target);
                return std::intptr_t{0};
            });
    }
    SendMessageToDescendants(m_frame.get(), 13200, 7);
    EXPECT_EQ(reached.size(), 4u);
}

// Sends one message down a tree whose first handler changes the tree. The expected order is first,
// last and then last's child: the deleted sibling is skipped, and the views created on the way are
// not visited although they have a recording handler.
TEST(SendToDescendantsTest, HandlersThatDestroyOrCreateWindowsEndTheWalkSafely)
{
    QWidget root;
    auto* first = new CRecordingView(&root);
    auto* doomed = new CRecordingView(&root);
    auto* last = new CRecordingView(&root);
    auto* grandchild = new CRecordingView(last);
    std::vector<CView*> reached;
    const auto record = [&reached](CRecordingView* target) {
        target->MapMessage(13200, [&reached, target](std::uintptr_t, std::intptr_t) {
            reached.push_back(target);
            return std::intptr_t{0};
        });
    };
    for (CRecordingView* view : {doomed, last, grandchild})
        record(view);
    // The first handler closes a later sibling and opens enough windows to move the list.
    first->MapMessage(13200, [&](std::uintptr_t, std::intptr_t) {
        reached.push_back(first);
        // Deleting a child takes it out of root's child list at once, while the walk over that
        // list is still going on.
        delete doomed;
        // The new views record too, so a walk that picked them up would show in the result.
        for (int i = 0; i < 64; ++i)
            record(new CRecordingView(&root));
        return std::intptr_t{0};
    });
    SendMessageToDescendants(&root, 13200);
    EXPECT_EQ(reached, (std::vector<CView*>{first, last, grandchild}));
}

TEST_F(FrameworkTest, ANewDocumentGetsAChildFrameWithItsViewAndANumberedTitle)
{
    CMultiDocTemplate* docTemplate = AddTemplate();
    CRecordingDoc* first = OpenNew(docTemplate);
    CRecordingDoc* second = OpenNew(docTemplate);
    ASSERT_NE(first, nullptr);
    // The name comes from the template's resource and the number counts its new documents.
    EXPECT_EQ(first->GetTitle(), "Kob1");
    EXPECT_EQ(second->GetTitle(), "Kob2");
    EXPECT_EQ(m_frame->MdiArea()->subWindowList().size(), 2);
    CMDIChildWnd* frame = ViewOf(first)->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Kob1"));
    // The view is updated once on opening, before anybody calls UpdateAllViews.
    EXPECT_EQ(ViewOf(first)->m_updates.size(), 1u); // the initial update

    // A title that does not come from a path is a Latin-1 text.
    first->SetTitle("Connected to ttyUSB0 \xB5");
    EXPECT_EQ(frame->windowTitle(), QString::fromUtf8("Connected to ttyUSB0 \u00B5"));
}

// Closes a document's only frame under three conditions. An unmodified document closes without a
// question, Cancel keeps a modified one open, and No closes it. The Cancel answer in the first
// case would keep the frame if a question were asked.
TEST_F(FrameworkTest, ClosingTheLastFrameAsksOnlyForAModifiedDocument)
{
    CMultiDocTemplate* docTemplate = AddTemplate();
    struct CCase {
        bool m_modified;
        int m_answer;
        std::size_t m_questions;
        bool m_closed;
    } cases[] = {
        {false, CMessageBox::kIdCancel, 0, true},
        {true, CMessageBox::kIdCancel, 1, false},
        {true, CMessageBox::kIdNo, 1, true},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(testing::Message() << test.m_modified << " " << test.m_answer);
        m_boxes.m_texts.clear();
        m_boxes.m_answer = test.m_answer;
        CRecordingDoc* doc = OpenNew(docTemplate);
        doc->SetModifiedFlag(test.m_modified);
        // The pointer turns null when the frame is destroyed, which may happen only after close()
        // has returned, hence the wait. For the frame that stays open the condition holds at once.
        QPointer<CMDIChildWnd> frame = ViewOf(doc)->GetParentFrame();
        frame->close();
        EXPECT_TRUE(WaitUntil([&] { return frame.isNull() == test.m_closed; }));
        EXPECT_EQ(m_boxes.m_texts.size(), test.m_questions);
        if (test.m_questions) {
            // Each case opens one new document, so its number is the case's index plus one: the
            // second case asks about Kob2, although Kob1 is closed by then.
            EXPECT_EQ(m_boxes.m_texts[0],
                      "Save changes to Kob" + std::to_string(&test - cases + 1) + "?");
        }
        EXPECT_EQ(docTemplate->GetDocuments().size(), test.m_closed ? 0u : 1u);
        // Removes the document that the Cancel case left open, so that the next case can expect an
        // empty list.
        docTemplate->CloseAllDocuments();
    }
}

TEST_F(FrameworkTest, AFailedOpenShowsTheReportAndLeavesNoDocumentOrFrame)
{
    CMultiDocTemplate* docTemplate = AddTemplate();
    auto failing = std::make_unique<CMultiDocTemplate>(
        11006,
        [] {
            auto doc = std::make_unique<CRecordingDoc>();
            // The document is created but refuses to open: its OnOpenDocument reports ENOENT,
            // which gives the second line of the message, and returns false. The template then has
            // to drop both document and frame.
            doc->m_bOpenSucceeds = false;
            return doc;
        },
        [] { return new CMDIChildWnd; }, [] { return new CRecordingView; });
    EXPECT_EQ(failing->OpenDocumentFile("/no/such/trace.kob"), nullptr);
    ASSERT_EQ(m_boxes.m_texts.size(), 1u);
    EXPECT_EQ(m_boxes.m_texts[0],
              "The document /no/such/trace.kob could not be opened.\nNo such file or directory.");
    EXPECT_TRUE(failing->GetDocuments().empty());
    EXPECT_TRUE(m_frame->MdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(docTemplate->GetDocuments().empty());
}

TEST_F(FrameworkTest, ReportsNamePathAndCauseAsTheyStand)
{
    const struct {
        const char* m_path;
        int m_error;
        const char* m_text;
    } cases[] = {
        {"/root/file/trace.kob", ENOTDIR,
         "The document could not be saved as /root/file/trace.kob.\nNot a directory."},
        // Markers inside an argument are the path's own characters.
        {"/tmp/100%2 done/%1.kob", 0,
         "The document could not be saved as /tmp/100%2 done/%1.kob.\n"
         "An unexpected file error occurred."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.m_path);
        m_boxes.m_texts.clear();
        CDocument::ReportSaveFailure(test.m_path, test.m_error);
        ASSERT_EQ(m_boxes.m_texts.size(), 1u);
        EXPECT_EQ(m_boxes.m_texts[0], test.m_text);
    }
    // A marker without an argument stays.
    EXPECT_EQ(FormatResourceString(61715, {"%2"}), "Please enter an integer between %2 and %2.");
}

// Answers the file dialogs that open while it lives: enters a name (when one is given) and
// accepts, again while the dialog stays open; message boxes are answered with No. A dialog
// still open after two seconds is cancelled, so that a refused name fails the test instead
// of hanging it.
class CFileDialogAnswerer {
public:
    explicit CFileDialogAnswerer(QString name) : m_name(std::move(name))
    {
        // A timer is needed because the prompt blocks its caller in the dialog's own event loop,
        // where the timer still fires. The connection ends with m_poll, so Answer() cannot run
        // after this object is gone.
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Answer(); });
        m_poll.start(10);
    }

    int m_dialogs = 0;

private:
    void Answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->reject();
            return;
        }
        // A dialog is counted once, however often it is accepted. m_answered turns null when the
        // dialog is destroyed, so a later dialog at the same address still counts as new.
        if (dialog != m_answered) {
            m_answered = dialog;
            m_since.start();
            ++m_dialogs;
        } else if (m_since.elapsed() > 2000) {
            dialog->reject();
            return;
        }
        // Typed like a user: selectFile() leaves the name field alone while it has the focus.
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            edit && !m_name.isEmpty())
            edit->setText(m_name);
        // Queued: a box that accept() may show must find this timer free to answer it.
        QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
    }

    QString m_name;
    QPointer<QFileDialog> m_answered;
    QElapsedTimer m_since;
    QTimer m_poll;
};

TEST_F(FrameworkTest, FileNamesCrossToTheWidgetsInTheFileSystemsEncoding)
{
    AddTemplate();
    UserSettings().DeleteSection(CWinApp::kRecentFileSection);
    m_app.LoadStdProfileSettings(4);
    CTempDir dir;
    const std::string existing = dir.File("Messung_\xC3\xA4.kob"); // "ä" in UTF-8
    // The file must exist, since the first prompt accepts existing files only; the temporary
    // stream closes it at the end of the statement.
    std::ofstream(existing) << "x";
    CDocManager& manager = m_app.GetDocManager();

    // The proposed name reaches the dialog intact, and the chosen one comes back intact.
    std::string fileName = existing;
    {
        CFileDialogAnswerer answerer({});
        EXPECT_TRUE(manager.PromptForFileName(fileName, ResourceIds::kOpenFileTitle,
                                              kPromptFileMustExist, true, nullptr));
        EXPECT_EQ(answerer.m_dialogs, 1);
    }
    EXPECT_EQ(fileName, existing);
    // Only a folder is proposed, so the name typed by the answerer has to be joined to it.
    fileName = dir.Path() + "/";
    {
        CFileDialogAnswerer answerer(QString::fromUtf8("Neu_\u00F6.kob"));
        EXPECT_TRUE(manager.PromptForFileName(fileName, ResourceIds::kSaveFileTitle,
                                              kPromptOverwrite, false, nullptr));
    }
    EXPECT_EQ(fileName, dir.File("Neu_\xC3\xB6.kob"));

    // The frame title and the recent-file menu show the name as the file system spells it.
    CDocument* document = m_app.OpenDocumentFile(existing);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(ViewOf(document)->GetParentFrame()->windowTitle().toStdString(),
              "Messung_\u00E4.kob");
    QMenu* file = m_frame->menuBar()->actions().front()->menu();
    // The menu is never popped up, so the signal that brings its recent files up to date is
    // emitted by hand.
    emit file->aboutToShow();
    QStringList texts;
    for (const QAction* action : file->actions())
        texts << action->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("&1 ") + QString::fromUtf8(existing)))
        << texts.join(QLatin1Char('|')).toStdString();
}

// A document manager whose prompt answers with a prepared name.
class CPromptingDocManager : public CDocManager {
public:
    bool PromptForFileName(std::string& fileName, unsigned titleId, unsigned, bool open,
                           CMultiDocTemplate*) override
    {
        // Recorded before the answer is looked at, so cancelled prompts count as well.
        m_prompts.push_back({fileName, titleId, open});
        // An empty answer stands for Cancel and leaves the caller's file name as it was.
        if (m_answer.empty())
            return false;
        fileName = m_answer;
        return true;
    }

    struct CPrompt {
        std::string m_fileName;
        unsigned m_titleId;
        bool m_open;
    };
    std::string m_answer;
    std::vector<CPrompt> m_prompts;
};

class DocManagerTest : public FrameworkTest {
protected:
    DocManagerTest()
    {
        auto manager = std::make_unique<CPromptingDocManager>();
        // The application takes ownership of the manager; this pointer only lets the tests set
        // answers and read the prompts.
        m_manager = manager.get();
        m_app.SetDocManager(std::move(manager));
        // Cleared before loading, as entries left by another run would shift the positions the
        // tests check.
        UserSettings().DeleteSection(CWinApp::kRecentFileSection);
        m_app.LoadStdProfileSettings(4);
    }

    CPromptingDocManager* m_manager = nullptr;
};

// Three templates compete. The first claims no extension and is passed over for a .KOB file, the
// next one wins although the third claims kob as well, and case does not matter. A .txt file,
// which nobody claims, falls back to the first template.
TEST_F(DocManagerTest, AFileGoesToTheFirstTemplateThatClaimsItsExtension)
{
    CMultiDocTemplate* noExtension = AddTemplate(999); // no document string
    CMultiDocTemplate* terminal = AddTemplate(11006);
    CMultiDocTemplate* spy = AddTemplate(203);

    CDocument* log = m_app.OpenDocumentFile("/tmp/trace.KOB");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->GetDocTemplate(), terminal);
    EXPECT_EQ(log->GetPathName(), "/tmp/trace.KOB");
    EXPECT_EQ(log->GetTitle(), "trace.KOB");

    CDocument* other = m_app.OpenDocumentFile("/tmp/notes.txt");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetDocTemplate(), noExtension);

    // An open file is only brought forward.
    EXPECT_EQ(m_app.OpenDocumentFile("/tmp/../tmp/trace.KOB"), log);
    EXPECT_EQ(m_app.GetDocManager().GetOpenDocumentCount(), 2u);
    EXPECT_TRUE(spy->GetDocuments().empty());
}

TEST_F(DocManagerTest, FileOpenAsksThroughThePromptAndOpensTheChosenFile)
{
    AddTemplate();
    m_app.OnFileOpen(); // cancelled
    EXPECT_EQ(m_app.GetDocManager().GetOpenDocumentCount(), 0u);
    m_manager->m_answer = "/tmp/chosen.kob";
    EXPECT_TRUE(m_frame->ExecuteCommand(57601));
    // The cancelled prompt is entry 0, so the prompt of the command is entry 1.
    ASSERT_EQ(m_manager->m_prompts.size(), 2u);
    EXPECT_TRUE(m_manager->m_prompts[1].m_open);
    EXPECT_EQ(m_manager->m_prompts[1].m_titleId, 61440u);
    EXPECT_EQ(m_app.GetDocManager().GetOpenDocumentCount(), 1u);
    EXPECT_EQ((*m_app.GetRecentFileList())[0], "/tmp/chosen.kob");
}

TEST_F(DocManagerTest, SaveAsAsksForANameAndTheDocumentTakesIt)
{
    CRecordingDoc* doc = OpenNew(AddTemplate());
    doc->SetModifiedFlag();
    // The command is routed through the active child, so the document's frame has to be active to
    // receive it.
    m_frame->MdiArea()->setActiveSubWindow(ViewOf(doc)->GetParentFrame());

    // The result is true even on Cancel: it tells that the command was carried out, not that a
    // file was written.
    EXPECT_TRUE(m_frame->ExecuteCommand(57604)); // cancelled: nothing saved
    EXPECT_TRUE(doc->m_saved.empty());
    ASSERT_EQ(m_manager->m_prompts.size(), 1u);
    // A document without a path is proposed under its title plus the template's extension.
    EXPECT_EQ(m_manager->m_prompts[0].m_fileName, "Kob1.kob");
    EXPECT_FALSE(m_manager->m_prompts[0].m_open);

    m_manager->m_answer = "/tmp/saved.kob";
    EXPECT_TRUE(m_frame->ExecuteCommand(57604));
    ASSERT_EQ(doc->m_saved, std::vector<std::string>{"/tmp/saved.kob"});
    EXPECT_EQ(doc->GetPathName(), "/tmp/saved.kob");
    EXPECT_EQ(doc->GetTitle(), "saved.kob");
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(DocManagerTest, TheFileMenuListsTheRecentFilesAndOpensThem)
{
    AddTemplate();
    QMenu* file = m_frame->menuBar()->actions().front()->menu();
    ASSERT_NE(file, nullptr);
    // Reads the menu anew on each call, leaving out separators and hidden entries.
    const auto texts = [file] {
        QStringList list;
        for (const QAction* action : file->actions())
            if (action->isVisible() && !action->isSeparator())
                list << action->text();
        return list;
    };
    emit file->aboutToShow();
    EXPECT_TRUE(texts().contains(QStringLiteral("Recent File"))); // the empty list's placeholder

    m_app.AddToRecentFileList("/tmp/old.kob");
    m_app.AddToRecentFileList("/tmp/new.kob");
    emit file->aboutToShow();
    const QStringList shown = texts();
    EXPECT_FALSE(shown.contains(QStringLiteral("Recent File")));
    // The latest file comes first and the numbers follow the position, so old.kob, added earlier,
    // is entry 2.
    const auto first = shown.indexOf(QStringLiteral("&1 /tmp/new.kob"));
    ASSERT_GE(first, 0);
    EXPECT_EQ(shown.value(first + 1), QStringLiteral("&2 /tmp/old.kob"));

    // actions() returns a list by value, so the loop keeps its own list even if opening the file
    // changes the menu.
    for (QAction* action : file->actions())
        if (action->text() == QStringLiteral("&2 /tmp/old.kob"))
            action->trigger();
    ASSERT_EQ(m_app.GetDocManager().GetOpenDocumentCount(), 1u);
    // Opening a listed file moves it from second place to the front.
    EXPECT_EQ((*m_app.GetRecentFileList())[0], "/tmp/old.kob");
}

TEST_F(DocManagerTest, TheFilterListHasEveryTemplateThenAllFiles)
{
    CMultiDocTemplate* terminal = AddTemplate(11006);
    AddTemplate(203);
    std::string extension;
    // Without a template every registered one adds a filter: two plus All Files make three. With
    // one given, as at the end, it is that one plus All Files.
    const auto all = m_app.GetDocManager().GetFileFilters(nullptr, extension);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].m_name, "Kob File (*.kob)");
    EXPECT_EQ(all[0].m_pattern, "*.kob");
    EXPECT_EQ(all[1].m_name, "Kob File (*.kob)");
    EXPECT_EQ(all[2].m_name, "All Files (*.*)");
    EXPECT_EQ(all[2].m_pattern, "*.*");
    EXPECT_EQ(extension, "kob");
    EXPECT_EQ(m_app.GetDocManager().GetFileFilters(terminal, extension).size(), 2u);
}

} // namespace
