// The document, its two views and the helpers of the view tests.
#include "tests/views/ViewsFixture.h"

#include "platform/settings/SettingsPaths.h"
#include "views/CViewColors.h"

#include <QApplication>
#include <QPixmap>
#include <QTest>

// Puts one document under a line view and a hex view, feeds it bytes through its recorders and
// reads back line text or viewport pixels. Receive and Transmit end in Update, so the views have
// been told of the new bytes before a test looks at them. The two responder classes swap in their
// own answer to message boxes and dialogs and put the previous one back when they go, so nested
// ones must end in reverse order.
CMessageBoxLog::CMessageBoxLog()
    : m_previous(CMessageBox::SetResponder([this](const std::string& text, unsigned) {
          m_texts.push_back(text);
          return CMessageBox::kIdOk;
      }))
{}

CMessageBoxLog::~CMessageBoxLog()
{
    CMessageBox::SetResponder(std::move(m_previous));
}

CModalAnswers::CModalAnswers(CDialog::CResponder answer)
    : m_previous(CDialog::SetResponder([this, answer = std::move(answer)](QDialog& dialog) {
          ++m_dialogs;
          return answer(dialog);
      }))
{}

CModalAnswers::~CModalAnswers()
{
    CDialog::SetResponder(std::move(m_previous));
}

ViewsTest::ViewsTest()
{
    // Every test starts from the start-up colours and settings.
    UserSettings().DeleteSection(CLineView::kTermViewSection);
    CViewColors::Current() = CViewColors();
    // The document is a member of the fixture, so it must not delete itself when its last view
    // goes.
    m_doc.SetAutoDelete(false);
    m_doc.OnNewDocument();
    m_line = std::make_unique<CLineView>();
    m_hex = std::make_unique<CHexView>();
    m_doc.AddView(m_line.get());
    m_doc.AddView(m_hex.get());
    m_line->resize(kLineViewSize);
    m_hex->resize(kHexViewSize);
    m_line->show();
    m_hex->show();
    // EXPECT, because a constructor cannot hold the return statement inside ASSERT.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_line.get()));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_hex.get()));
    m_line->OnInitialUpdate();
    m_hex->OnInitialUpdate();
}

ViewsTest::~ViewsTest()
{
    // Reset by hand: the members would otherwise outlive this body, and the views must be gone
    // before settings and colours are put back.
    m_line.reset();
    m_hex.reset();
    UserSettings().DeleteSection(CLineView::kTermViewSection);
    CViewColors::Current() = CViewColors();
}

void ViewsTest::Receive(const std::string& bytes)
{
    m_doc.RecordRxBlock(reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size()));
    Update();
}

void ViewsTest::Transmit(const std::string& bytes)
{
    m_doc.RecordTxBlock(reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size()));
    Update();
}

void ViewsTest::Update()
{
    m_doc.UpdateAllViews(nullptr, kHintDataChanged);
}

QString ViewsTest::LineText(CTermBaseView& view, std::uint32_t line)
{
    QString text;
    view.GetLineText(CTermBaseView::kMaskBoth,
                     CTermBaseView::CLS_PRINTABLE | CTermBaseView::CLS_CONTROL, line, text);
    return text;
}

QPoint ViewsTest::CellCenter(const CTermBaseView& view, QPoint cell)
{
    const QPoint scroll = view.GetScrollPosition();
    // With a margin of 2 and cells of 8 by 17, cell (1, 0) unscrolled gives (14, 10).
    return QPoint(CTermBaseView::kMargin + cell.x() * view.GetCharWidth() + view.GetCharWidth() / 2,
                  CTermBaseView::kMargin + cell.y() * view.GetLineHeight() +
                      view.GetLineHeight() / 2) -
           scroll;
}

// Dragging forward, the end cell stays unselected: from (1, 0) to (4, 0) selects columns 1 to 3.
void ViewsTest::DragCells(CTermBaseView& view, QPoint fromCell, QPoint toCell)
{
    QWidget* viewport = view.viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, CellCenter(view, fromCell));
    QTest::mouseMove(viewport, CellCenter(view, toCell));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, CellCenter(view, toCell));
}

QImage ViewsTest::Grab(CTermBaseView& view)
{
    // One fixed pixel format lets grabs be compared with each other.
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
