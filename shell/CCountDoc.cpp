// The counting document: its commands follow its count.
#include "shell/CCountDoc.h"

#include "platform/framework/CCmdUI.h"
#include "resources/ResourceIds.h"
#include "shell/CAppTimer.h"

// Keeps a running count that Record raises and the clear command resets, repainting the views
// after either, and registers with CAppTimer while the document is open.
CCountDoc::CCountDoc()
{
    MapCommand(ResourceIds::kCmdClearWindow, [this] {
        DeleteContents();
        UpdateAllViews(nullptr);
    });
    MapUpdate(ResourceIds::kCmdClearWindow, [this](CCmdUI& ui) { ui.Enable(m_count > 0); });
    MapCommand(ResourceIds::kCmdAppTimer, [this] { UpdateAllViews(nullptr); });
}

void CCountDoc::Record(std::size_t count)
{
    m_count += count;
    UpdateAllViews(nullptr);
}

void CCountDoc::DeleteContents()
{
    // Does not repaint by itself; the clear command updates the views after this call.
    m_count = 0;
}

bool CCountDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    CAppTimer::Instance().AddTarget(this);
    return true;
}

void CCountDoc::OnCloseDocument()
{
    // Undoes the AddTarget of OnNewDocument before the base class closes the document.
    CAppTimer::Instance().RemoveTarget(this);
    CDocument::OnCloseDocument();
}
