#pragma once
// The view of a counting document: shows the count and counts the characters typed.

#include "platform/framework/CView.h"

class CCountDoc;

class CCountView : public CView {
    Q_OBJECT

public:
    explicit CCountView(QWidget* parent = nullptr);

    CCountDoc* GetDocument() const;
    // The text the view shows.
    QString GetText() const;

protected:
    // Qt event handlers
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
