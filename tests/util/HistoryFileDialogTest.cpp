// The history file dialog: where it starts, what it remembers, moving by the history list,
// folders that vanished, non-ASCII folder names and the filter texts.
#include "platform/framework/CMessageBox.h"
#include "platform/framework/PathNames.h"
#include "platform/framework/ResourceTexts.h"
#include "resources/ResourceIds.h"
#include "tests/support/CModalScript.h"
#include "tests/support/CTempDir.h"
#include "util/CHistoryFileDialog.h"
#include "util/HistoryLists.h"

#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {

// Pairs of description and patterns, separated by bars and closed by a double bar.
const std::string kFilter = "Text files (*.txt)|*.txt|All files (*.*)|*.*||";

class HistoryFileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both lists are shared by the whole process, so entries left by an earlier test would
        // otherwise satisfy or spoil the checks of the next one.
        PathNames().Clear();
        SourceNames().Clear();
        // A fatal failure in SetUp keeps the test body from running, so no test works on folders
        // that were not created.
        for (const std::string& folder : {m_a, m_b, m_umlaut})
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0) << folder;
        std::ofstream(m_a + "/in.txt") << "x";
        std::ofstream(m_umlaut + "/x.txt") << "x";
    }

    static QComboBox* History(QWidget* dialog)
    {
        return FindControl<QComboBox>(dialog, ResourceIds::kPathHistoryList);
    }
    static QLineEdit* FileName(QWidget* dialog)
    {
        return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    }
    static std::string Folder(QWidget* dialog)
    {
        // absolutePath() gives no separator at the end of these folders, while history entries end
        // in one. Adding it here makes the two comparable.
        return PathFromQt(static_cast<QFileDialog*>(dialog)->directory().absolutePath()) + "/";
    }

    // Has to stay ahead of the paths below, whose initialisers call it.
    CTempDir m_dir;
    std::string m_a = m_dir.File("a");
    std::string m_b = m_dir.File("b");
    // "dä" in the file system's encoding.
    std::string m_umlaut = m_dir.File("d\xC3\xA4");
};

TEST_F(HistoryFileDialogTest, StartsInTheFolderOfTheInitialFileAndRemembersIt)
{
    CHistoryFileDialog dialog(true, "", m_a + "/in.txt", 0, kFilter);
    // The constructor alone has already put the folder into the history, before the dialog is
    // shown.
    EXPECT_GE(PathNames().Find(m_a + "/"), 0);
    CModalScript script;
    // DoModal blocks until the dialog closes, so the step that closes it has to be queued
    // beforehand.
    script.Then([&](QWidget* shown) {
        EXPECT_EQ(Folder(shown), m_a + "/");
        EXPECT_EQ(PathFromQt(History(shown)->currentText()), m_a + "/");
        EXPECT_EQ(FileName(shown)->text().toStdString(), "in.txt");
        static_cast<QDialog*>(shown)->reject();
    });
    EXPECT_EQ(dialog.DoModal(), CMessageBox::kIdCancel);
    // Cancelling still records the folder the dialog was in, but leaves the list of file names
    // alone.
    EXPECT_EQ(CHistoryFileDialog::LastFolder(), m_a + "/");
    EXPECT_EQ(SourceNames().GetSize(), 0);

    // Without a start folder the next dialog starts where this one ended.
    CHistoryFileDialog next(true, "", "", 0, kFilter);
    script.Then([&](QWidget* shown) {
        EXPECT_EQ(Folder(shown), m_a + "/");
        static_cast<QDialog*>(shown)->reject();
    });
    next.DoModal();
}

TEST_F(HistoryFileDialogTest, AcceptingRemembersTheFolderAndInSaveModeTheFile)
{
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save);
        // Emptied for each pass, so the folder found at the end was put there by this pass.
        PathNames().Clear();
        const std::string file = save ? m_b + "/out.txt" : m_a + "/in.txt";
        // The first argument is true for opening and false for saving. The start path ends in a
        // separator here, so it names a folder and presets no file.
        CHistoryFileDialog dialog(!save, "txt", save ? m_b + "/" : m_a + "/", 0, kFilter);
        CModalScript script;
        script.Then([&](QWidget* shown) {
            // The bare "out" relies on the default extension "txt" given above and comes back as
            // "out.txt".
            FileName(shown)->setText(save ? "out" : "in.txt");
            static_cast<QDialog*>(shown)->accept();
        });
        ASSERT_EQ(dialog.DoModal(), CMessageBox::kIdOk);
        EXPECT_EQ(dialog.GetPathName(), file);
        EXPECT_GE(PathNames().Find(save ? m_b + "/" : m_a + "/"), 0);
        // Only the save pass may add its file to the source names. Opening "in.txt" must not.
        EXPECT_EQ(SourceNames().Find(file) >= 0, save);
    }
}

TEST_F(HistoryFileDialogTest, ChoosingAnEntryMovesThereKeepsTheNameAndDropsVanishedFolders)
{
    // This folder is never created, so its history entry points nowhere.
    const std::string gone = m_dir.File("gone") + "/";
    // Added without the separator on purpose: the entry is looked up below as the folder with its
    // trailing slash.
    PathNames().Add(m_b);
    PathNames().Add(gone);
    CHistoryFileDialog dialog(true, "", m_a + "/in.txt", 0, kFilter);
    CModalScript script;
    script.Then([&](QWidget* shown) {
        QComboBox* history = History(shown);
        FileName(shown)->setText("keep.txt");
        const int b = history->findText(PathToQt(m_b + "/"));
        ASSERT_GE(b, 0);
        history->setCurrentIndex(b);
        // Setting the index from code does not emit activated(), which Qt reserves for a choice by
        // the user, so the test emits it itself.
        emit history->activated(b);
        EXPECT_EQ(Folder(shown), m_b + "/");
        EXPECT_EQ(FileName(shown)->text().toStdString(), "keep.txt");
        EXPECT_EQ(PathFromQt(history->currentText()), m_b + "/");

        const int vanished = history->findText(PathToQt(gone));
        ASSERT_GE(vanished, 0);
        // Choosing the vanished folder removes its entry from the combo box and leaves the dialog
        // in the folder it showed before.
        emit history->activated(vanished);
        EXPECT_EQ(history->findText(PathToQt(gone)), -1);
        EXPECT_EQ(Folder(shown), m_b + "/");
        static_cast<QDialog*>(shown)->reject();
    });
    dialog.DoModal();
    // The removal reaches the shared history too, not just the combo box of this dialog.
    EXPECT_EQ(PathNames().Find(gone), -1);
    EXPECT_GE(PathNames().Find(m_b + "/"), 0);
}

TEST_F(HistoryFileDialogTest, AFolderWithNonAsciiLettersShowsAndRoundTrips)
{
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open);
        // Serves as input and output: it presets the folder and file, and PromptFileName replaces
        // it with the chosen path.
        std::string path = m_umlaut + "/x.txt";
        CModalScript script;
        script.Then([&](QWidget* shown) {
            // The widget holds Unicode text, so the two bytes C3 A4 of the path must show as the
            // single letter U+00E4.
            EXPECT_TRUE(History(shown)->currentText().contains(QStringLiteral("d\u00e4")));
            if (!open)
                FileName(shown)->setText(QStringLiteral("n\u00fc.txt"));
            // When opening, the preset "x.txt" is accepted as it stands. When saving, the new name
            // adds a second non-ASCII letter to convert back.
            static_cast<QDialog*>(shown)->accept();
        });
        ASSERT_TRUE(CHistoryFileDialog::PromptFileName(path, kFilter, open));
        // The file system's bytes, as the open needs them.
        EXPECT_EQ(path, m_umlaut + (open ? "/x.txt" : "/n\xC3\xBC.txt"));
        EXPECT_GE(PathNames().Find(m_umlaut + "/"), 0);
    }
}

TEST(HistoryFileFilterTest, FiltersBecomeQtNameFiltersAndGiveTheDefaultExtension)
{
    struct CCase {
        // A std::string rather than a character pointer, because one filter contains NUL
        // characters.
        std::string filter;
        QStringList nameFilters;
        std::string defaultExtension;
    };
    // The patterns in the name filter come from the part after the bar: "Logs" gains "(*.kob
    // *.log)", while "Text files (*.txt)" does not get its pattern twice. "*.*" turns into "*",
    // yet the default extension keeps the first pattern part unchanged. The NUL-separated form
    // needs its length spelled out, 7 + 1 + 5 + 2 = 15, since a plain literal would end at the
    // first NUL.
    const CCase cases[] = {
        {kFilter, {"Text files (*.txt)", "All files (*)"}, "*.txt"},
        {"All files (*.*)|*.*||", {"All files (*)"}, "*.*"},
        {"Logs|*.kob;*.log||", {"Logs (*.kob *.log)"}, "*.kob;*.log"},
        {std::string("Strings\0*.kos\0\0", 15), {"Strings (*.kos)"}, "*.kos"},
        {"", {}, ""},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.filter);
        EXPECT_EQ(CHistoryFileDialog::NameFilters(test.filter), test.nameFilters);
        EXPECT_EQ(CHistoryFileDialog::DefaultExtensionOf(test.filter), test.defaultExtension);
    }
}

} // namespace
