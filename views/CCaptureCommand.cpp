// The capture command of the terminal views.
#include "views/CCaptureCommand.h"

#include "platform/framework/CCmdUI.h"
#include "platform/framework/CMessageBox.h"
#include "resources/ResourceIds.h"
#include "terminal/CTermDoc.h"
#include "util/CHistoryFileDialog.h"
#include "views/CTermBaseView.h"

#include <QFile>

// Lets one command of a terminal view start or stop capturing to a file. The state is held by the
// document's capture writer, so the check mark and the choice between starting and stopping both
// ask IsRunning. Starting leads from the save dialog to Start, which hands the writer a ready-made
// text for each byte value. The order of these filters matters, as OnCommand recognises the text
// format by its position.
const std::string CCaptureCommand::kFilter =
    "Raw Capture (*.bin)|*.bin|Text Capture (*.txt)|*.txt|All Files (*.*)|*.*||";

// The handlers capture this, so this object must exist for as long as the view can call them.
CCaptureCommand::CCaptureCommand(CTermBaseView& view) : m_view(view)
{
    m_view.MapCommand(ResourceIds::kCmdCaptureToFile, [this] { OnCommand(); });
    m_view.MapUpdate(ResourceIds::kCmdCaptureToFile, [this](CCmdUI& ui) {
        ui.Enable(m_view.GetDocument() != nullptr);
        ui.SetCheck(IsRunning() ? 1 : 0);
    });
}

bool CCaptureCommand::IsRunning() const
{
    const CTermDoc* document = m_view.GetDocument();
    return document && document->GetCapture().IsRunning();
}

CCaptureByteTexts CCaptureCommand::ByteTexts(EControlFormat format)
{
    CCaptureByteTexts texts;
    // Must hold the widest control text: ControlTextWidth may not exceed 8 for any format.
    QChar control[8];
    for (unsigned byte = 0; byte < texts.size(); ++byte) {
        const auto value = static_cast<std::uint8_t>(byte);
        QString text;
        if (IsControlByte(value)) {
            WriteControlText(format, value, control);
            text = QString(control, ControlTextWidth(format));
        } else {
            // The byte value is used as the code point: 0xE9 becomes U+00E9, which toUtf8 turns
            // into the two bytes C3 A9.
            text = QChar(char16_t{value});
        }
        texts[byte] = text.toUtf8().toStdString();
    }
    return texts;
}

bool CCaptureCommand::Start(const std::string& path, ECaptureFormat format)
{
    CTermDoc* document = m_view.GetDocument();
    if (!document)
        return false;
    // Remembered before the attempt, so the next dialog proposes this path even when the capture
    // could not start.
    m_lastPath = path;
    CCaptureWriter& capture = document->GetCapture();
    // The byte texts are built from the view's control format as it is at this moment.
    if (capture.Start(path, format, ByteTexts(m_view.GetControlFormat())))
        return true;
    CMessageBox::ShowId(ResourceIds::kCaptureNotStarted,
                        {path, CTermDoc::CaptureCauseText(capture.GetStartError())},
                        CMessageBox::kIconError);
    return false;
}

void CCaptureCommand::Stop()
{
    CTermDoc* document = m_view.GetDocument();
    if (!document)
        return;
    document->GetCapture().Stop();
    document->ReportCaptureFailure();
}

void CCaptureCommand::OnCommand()
{
    if (IsRunning()) {
        Stop();
        return;
    }
    CHistoryFileDialog dialog(
        false, "", m_lastPath.empty() ? "capture.bin" : m_lastPath,
        CHistoryFileDialog::kHideReadOnly | CHistoryFileDialog::kOverwritePrompt, kFilter, &m_view);
    if (dialog.DoModal() != CMessageBox::kIdOk)
        return;
    // Index 1 is the second filter, the text capture; the other two both give a raw capture,
    // whatever extension the file name has.
    const bool text =
        dialog.selectedNameFilter() == CHistoryFileDialog::NameFilters(kFilter).value(1);
    Start(dialog.GetPathName(), text ? ECaptureFormat::Text : ECaptureFormat::Raw);
}
