#pragma once
// A child frame of the multiple-document frame: a sub-window of the main frame's MDI area
// that holds the views of one document.

#include "platform/framework/CCmdTarget.h"
#include "platform/framework/CView.h"

#include <QMdiSubWindow>
#include <QPointer>

struct CCreateContext;
class CDocument;
class CMultiDocTemplate;

class CMDIChildWnd : public QMdiSubWindow, public CCmdTarget {
    Q_OBJECT

public:
    CMDIChildWnd();

    // Builds the views; the default makes one view from the context as the frame's widget.
    virtual bool OnCreateClient(CCreateContext& context);
    // Makes a view from the context, with the given parent, and joins it to the document.
    CView* CreateView(CCreateContext& context, QWidget* parent = nullptr);

    CView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CView* view);
    CDocument* GetActiveDocument() const;
    CMultiDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    void SetDocTemplate(CMultiDocTemplate* docTemplate) { m_pDocTemplate = docTemplate; }

    // Shows the frame and gives every view its initial update.
    void InitialUpdateFrame(CDocument* document, bool makeVisible);
    // The caption follows the document's title.
    virtual void OnUpdateFrameTitle();

protected:
    // Qt event handlers
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<CView> m_pActiveView;
    CMultiDocTemplate* m_pDocTemplate = nullptr;
};
