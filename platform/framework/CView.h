#pragma once
// A view of a document: a scroll area (scroll bars off until a view turns them on) that
// shows its document and takes commands and posted window messages.

#include "platform/framework/CCmdTarget.h"

#include <QAbstractScrollArea>

#include <cstdint>

class CDocument;
class CMDIChildWnd;
class CObject;

class CView : public QAbstractScrollArea, public CCmdTarget {
    Q_OBJECT

public:
    explicit CView(QWidget* parent = nullptr);
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    // The child frame the view lives in, or null.
    CMDIChildWnd* GetParentFrame() const;

    // Called once after the frame and all its views exist; the default calls OnUpdate.
    virtual void OnInitialUpdate();
    // The document changed; hint and hint object say what. The default repaints.
    virtual void OnUpdate(CView* sender, std::intptr_t hint, CObject* hintObject);

protected:
    // Qt event handlers
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};
