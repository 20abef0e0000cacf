#pragma once
// A small application for the framework tests: a main frame with the real resources and a
// template whose documents and views record what reaches them.

#include "platform/framework/CDocument.h"
#include "platform/framework/CMDIFrameWnd.h"
#include "platform/framework/CMessageBox.h"
#include "platform/framework/CView.h"
#include "platform/framework/CWinApp.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMultiDocTemplate;

class CRecordingDoc : public CDocument {
public:
    bool OnOpenDocument(std::string_view pathName) override;
    bool OnSaveDocument(std::string_view pathName) override;

    bool m_bOpenSucceeds = true;
    std::vector<std::string> m_saved;
};

struct CUpdateRecord {
    CView* m_sender;
    std::intptr_t m_hint;
    CObject* m_hintObject;
};

class CRecordingView : public CView {
public:
    using CView::CView;

    void OnUpdate(CView* sender, std::intptr_t hint, CObject* hintObject) override;

    std::vector<CUpdateRecord> m_updates;
};

// Runs the event loop until it has gone idle at least once (the idle pass runs then).
void RunUntilIdle();
// Runs the event loop until the condition holds or the time is up; the condition's value.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Answers every message box with a fixed answer and keeps the texts.
class CMessageBoxRecorder {
public:
    explicit CMessageBoxRecorder(int answer = CMessageBox::kIdOk);
    ~CMessageBoxRecorder();

    int m_answer;
    std::vector<std::string> m_texts;
};

class FrameworkTest : public ::testing::Test {
protected:
    FrameworkTest();
    ~FrameworkTest() override;

    // A template with the terminal's resources (menus, accelerators, document string).
    CMultiDocTemplate* AddTemplate(unsigned resourceId = 11006);
    CRecordingDoc* OpenNew(CMultiDocTemplate* docTemplate);
    CRecordingView* ViewOf(CDocument* document) const;

    CMessageBoxRecorder m_boxes;
    CWinApp m_app;
    std::unique_ptr<CMDIFrameWnd> m_frame;
};
