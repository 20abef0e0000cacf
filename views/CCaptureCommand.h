#pragma once
// "Capture to File..." of a terminal: asks for the file and its format (by the file type
// chosen), starts the document's capture and stops it when chosen again; the menu item is
// checked while a capture runs.

#include "terminal/CCaptureWriter.h"
#include "views/ControlChars.h"

#include <string>

class CTermBaseView;

class CCaptureCommand {
public:
    // The file types of the prompt: the first is the raw format, the second the text format.
    static const std::string kFilter;

    // Maps the command and its update on the view, which must outlive this object.
    explicit CCaptureCommand(CTermBaseView& view);

    // Starts a capture of the view's document into path without asking; a file that cannot be
    // opened is reported to the user. The text format shows control bytes as the view does.
    bool Start(const std::string& path, ECaptureFormat format);
    // Stops a running capture; a failure of its last writes is reported.
    void Stop();
    bool IsRunning() const;

    // The text of each byte in a text capture: control bytes in the format, the others as the
    // views show them (ISO 8859-1), all as UTF-8.
    static CCaptureByteTexts ByteTexts(EControlFormat format);

private:
    void OnCommand();

    CTermBaseView& m_view;
    std::string m_lastPath;
};
