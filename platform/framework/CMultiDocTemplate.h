#pragma once
// A multiple-document template: makes the document, its child frame and the frame's views
// for one kind of window, and owns the open documents of that kind.
//
// The document string is the string-table text with the template's resource id; menus and
// accelerators of the template have the same id.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDocument;
class CMDIChildWnd;
class CView;

class CMultiDocTemplate {
public:
    using CDocumentFactory = std::function<std::unique_ptr<CDocument>()>;
    using CFrameFactory = std::function<CMDIChildWnd*()>;
    using CViewFactory = std::function<CView*()>;

    // Fields of the document string, in its order.
    enum EDocString {
        kWindowTitle,
        kDocName,
        kFileNewName,
        kFilterName,
        kFilterExt,
        kRegFileTypeId,
        kRegFileTypeName,
    };

    enum class EConfidence { No, MaybeForeign, YesAttemptNative, YesAlreadyOpen };

    CMultiDocTemplate(unsigned resourceId, CDocumentFactory newDocument, CFrameFactory newFrame,
                      CViewFactory newView);
    ~CMultiDocTemplate();

    unsigned GetResourceId() const { return m_resourceId; }
    std::string GetDocString(EDocString field) const;

    // How well the file fits: already open (documentOut names it), by extension, or not.
    EConfidence MatchDocType(std::string_view pathName, CDocument*& documentOut) const;

    // An empty path makes a new document; otherwise the file is opened. Null on failure,
    // after the document has shown its report.
    CDocument* OpenDocumentFile(std::string_view pathName, bool makeVisible = true);
    // Another frame with views of the same document.
    CMDIChildWnd* CreateNewFrame(CDocument* document);

    const std::vector<std::unique_ptr<CDocument>>& GetDocuments() const { return m_documents; }
    // Destroys the document (called by the document's close step).
    void RemoveDocument(CDocument* document);
    bool SaveAllModified();
    void CloseAllDocuments();

private:
    void SetDefaultTitle(CDocument* document);

    unsigned m_resourceId;
    CDocumentFactory m_newDocument;
    CFrameFactory m_newFrame;
    CViewFactory m_newView;
    std::vector<std::unique_ptr<CDocument>> m_documents;
    unsigned m_untitledCount = 0;
};
