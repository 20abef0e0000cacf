#pragma once
// What the view tests share: a started terminal document with a line view and a hex view,
// shown headless at a terminal frame's sizes, fed through the document's recorders.

#include "platform/framework/CDialog.h"
#include "platform/framework/CMessageBox.h"
#include "terminal/CTermDoc.h"
#include "views/CHexView.h"
#include "views/CLineView.h"

#include <QImage>
#include <QString>

#include "tests/support/GuiWait.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Answers every message box with OK while it lives, and keeps their texts.
class CMessageBoxLog {
public:
    CMessageBoxLog();
    ~CMessageBoxLog();

    std::vector<std::string> m_texts;

private:
    CMessageBox::CResponder m_previous;
};

// Runs every modal dialog through the function while it lives: the function fills the dialog
// in, presses its buttons and returns its result.
class CModalAnswers {
public:
    explicit CModalAnswers(CDialog::CResponder answer);
    ~CModalAnswers();

    int m_dialogs = 0;

private:
    CDialog::CResponder m_previous;
};

class ViewsTest : public ::testing::Test {
protected:
    static constexpr QSize kLineViewSize{640, 340};
    static constexpr QSize kHexViewSize{680, 170};

    ViewsTest();
    ~ViewsTest() override;

    // Records the bytes as received or as transmitted and updates every view, as the
    // periodic refresh does after a reader thread recorded them.
    void Receive(const std::string& bytes);
    void Transmit(const std::string& bytes);
    void Update();
    // The line's text for both directions and both classes, as Copy builds it.
    QString LineText(CTermBaseView& view, std::uint32_t line);
    // Presses the left button on one cell and releases it on another of the line view.
    void DragCells(CTermBaseView& view, QPoint fromCell, QPoint toCell);
    // The client point in the middle of a cell.
    static QPoint CellCenter(const CTermBaseView& view, QPoint cell);
    static QImage Grab(CTermBaseView& view);

    // Declared first, so the views leave it before it goes.
    CTermDoc m_doc;
    std::unique_ptr<CLineView> m_line;
    std::unique_ptr<CHexView> m_hex;
};
