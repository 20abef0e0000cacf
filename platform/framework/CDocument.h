#pragma once
// A document of the document/view model: its data belongs to the subclass; the base keeps
// the views, the title and path, the modified flag and the new / open / save / close steps.
//
// Texts are ISO 8859-1 byte strings. The header needs no Qt, so that documents stay plain C++.

#include "platform/framework/CCmdTarget.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CObject;
class CView;
class CMDIChildWnd;
class CMultiDocTemplate;

class CDocument : public CCmdTarget {
public:
    CDocument();
    ~CDocument() override;

    // Views
    void AddView(CView* view);
    // A document that loses its last view closes itself (see SetAutoDelete).
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return m_viewList; }
    // Calls OnUpdate of every view but the sender (null: all views).
    void UpdateAllViews(CView* sender, std::intptr_t hint = 0, CObject* hintObject = nullptr);
    // The frames that show this document's views, each once.
    std::vector<CMDIChildWnd*> GetFrames() const;

    // Title, path and modified flag
    const std::string& GetTitle() const { return m_title; }
    virtual void SetTitle(std::string_view title);
    const std::string& GetPathName() const { return m_pathName; }
    // Also sets the title to the file's name and, if asked, enters the path in the recent files.
    virtual void SetPathName(std::string_view pathName, bool addToRecentFiles = true);
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    CMultiDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    void SetDocTemplate(CMultiDocTemplate* docTemplate) { m_pDocTemplate = docTemplate; }
    // With auto-delete (the default) a document destroys itself when its last view goes.
    void SetAutoDelete(bool autoDelete) { m_bAutoDelete = autoDelete; }

    // The steps the framework runs; subclasses extend them.
    virtual void DeleteContents() {}
    // Empties the document for a new start: contents deleted, no path, not modified.
    virtual bool OnNewDocument();
    // The base empties the document; subclasses read the file and report failures.
    virtual bool OnOpenDocument(std::string_view pathName);
    // The base only clears the modified flag; subclasses write the file and report failures.
    virtual bool OnSaveDocument(std::string_view pathName);
    // Destroys the frames (and so the views), deletes the contents and, when the document
    // belongs to a template, destroys the document itself: do not use it afterwards.
    virtual void OnCloseDocument();
    // Saves under pathName, or asks for a name when it is empty or replace is set.
    virtual bool DoSave(std::string_view pathName, bool replace = true);
    // Saves to the current path when it is a writable file, otherwise asks for a name.
    bool DoFileSave();
    // Asks whether to save a modified document; false when the user cancels or saving fails.
    virtual bool SaveModified();
    // Whether the frame may close: always, unless it is the document's last frame and the
    // document is modified and the user cancels.
    virtual bool CanCloseFrame(CMDIChildWnd* frame);

    // The framework's standard reports, naming the path and the cause (an errno value;
    // 0 when unknown).
    static void ReportOpenFailure(std::string_view pathName, int errorNumber);
    static void ReportSaveFailure(std::string_view pathName, int errorNumber);

protected:
    // Called when a view came or went.
    virtual void OnChangedViewList();

private:
    void OnFileClose();

    std::vector<CView*> m_viewList;
    std::string m_title;
    std::string m_pathName;
    bool m_bModified = false;
    bool m_bAutoDelete = true;
    CMultiDocTemplate* m_pDocTemplate = nullptr;
};
