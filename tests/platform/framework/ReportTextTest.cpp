// Paths in reports: their bytes are the file system's (UTF-8), the rest of a report is
// ISO 8859-1, and the box shows both as the user wrote them.
#include "platform/framework/CDocument.h"
#include "platform/framework/CMessageBox.h"
#include "platform/framework/ResourceTexts.h"
#include "resources/ResourceIds.h"
#include "tests/support/CModalScript.h"

#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

namespace {

// Shows the report in a real box and gives back what the box says.
QString ShownText(const std::function<void()>& report)
{
    QString shown;
    CModalScript script;
    script.Then([&shown](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (!box) {
            ADD_FAILURE() << "no message box";
            return;
        }
        shown = box->text();
        box->accept();
    });
    report();
    EXPECT_TRUE(script.AllDone());
    return shown;
}

TEST(ReportTextTest, APathShowsAsTheFileSystemSpellsIt)
{
    const std::string latinPath = "/tmp/Mess\xC3\xA4nderung/r\xC3\xA4tsel.kob"; // ä
    const std::string greekPath = "/tmp/\xCE\x94-trace.kob";                    // Δ, not in 8859-1
    const struct {
        const char* m_name;
        std::function<void()> m_report;
        QString m_shown;
    } cases[] = {
        {"open failure", [&] { CDocument::ReportOpenFailure(latinPath, ENOENT); },
         QString::fromUtf8("The document /tmp/Mess\xC3\xA4nderung/r\xC3\xA4tsel.kob could not "
                           "be opened.\nNo such file or directory.")},
        {"save failure beyond ISO 8859-1", [&] { CDocument::ReportSaveFailure(greekPath, ENOSPC); },
         QString::fromUtf8("The document could not be saved as /tmp/\xCE\x94-trace.kob.\n"
                           "No space left on device.")},
        // Beside a path, a text argument stays ISO 8859-1: byte E4 is "ä" there.
        {"path and text",
         [&] {
             CMessageBox::ShowId(ResourceIds::kFailedToOpenDocument,
                                 {CMessageArgument::Path(latinPath), std::string("Gr\xE4tsche")},
                                 CMessageBox::kIconError);
         },
         QString::fromUtf8("The document /tmp/Mess\xC3\xA4nderung/r\xC3\xA4tsel.kob could not "
                           "be opened.\nGr\xC3\xA4tsche")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.m_name);
        EXPECT_EQ(ShownText(test.m_report), test.m_shown);
    }
}

TEST(ReportTextTest, AResponderReadsTheReportInIso88591)
{
    std::string answered;
    const auto previous = CMessageBox::SetResponder([&answered](const std::string& text, unsigned) {
        answered = text;
        return CMessageBox::kIdOk;
    });
    CDocument::ReportOpenFailure("/tmp/\xC3\xA4-\xCE\x94.kob", ENOENT);
    CMessageBox::SetResponder(previous);
    // "ä" is one byte there; a character beyond the code page has no byte and reads "?".
    EXPECT_EQ(answered, "The document /tmp/\xE4-?.kob could not be opened.\nNo such file or "
                        "directory.");
}

} // namespace
