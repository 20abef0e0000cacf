#pragma once
// A plain view of a terminal document: it shows how much the data store holds, records typed
// characters as transmitted and clears the store on Clear Window.

#include "platform/framework/CView.h"

class CTermDoc;

class CTermCountView : public CView {
    Q_OBJECT

public:
    explicit CTermCountView(QWidget* parent = nullptr);

    CTermDoc* GetDocument() const;
    // The text the view shows.
    QString GetText() const;

protected:
    // Qt event handlers
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnClearWindow();
};
