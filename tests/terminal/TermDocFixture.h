#pragma once
// What the terminal document tests share: a view that logs the updates it receives, and an
// application with a main frame, the terminal template and a scripted file-name prompt.

#include "platform/framework/CDocManager.h"
#include "platform/framework/CMDIFrameWnd.h"
#include "platform/framework/CView.h"
#include "platform/framework/CWinApp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMultiDocTemplate;
class CTermDoc;

// The bytes of a text, as the recorders take them.
inline const unsigned char* Bytes(const char* text)
{
    return reinterpret_cast<const unsigned char*>(text);
}

// One update as a view saw it, with the store's unit count at that moment.
struct CSeenUpdate {
    CView* m_sender;
    std::intptr_t m_hint;
    CObject* m_hintObject;
    std::uint32_t m_unitCount;
};

class CUpdateLogView : public CView {
public:
    void OnUpdate(CView* sender, std::intptr_t hint, CObject* hintObject) override;

    std::vector<CSeenUpdate> m_updates;
};

// Answers with a prepared name (an empty one cancels) and keeps what it was asked.
class CScriptedDocManager : public CDocManager {
public:
    bool PromptForFileName(std::string& fileName, unsigned titleId, unsigned flags, bool open,
                           CMultiDocTemplate* docTemplate) override;

    struct CPrompt {
        std::string m_fileName;
        unsigned m_titleId;
        unsigned m_flags;
        bool m_open;
    };
    std::string m_answer;
    std::vector<CPrompt> m_prompts;
};

// Answers every message box with OK and keeps the texts.
class CBoxLog {
public:
    CBoxLog();
    ~CBoxLog();

    std::vector<std::string> m_texts;
};

class TermDocAppTest : public ::testing::Test {
protected:
    TermDocAppTest();
    ~TermDocAppTest() override;

    // A new terminal in a child frame, or the file opened in one; null on failure.
    CTermDoc* OpenNew();
    CTermDoc* Open(const std::string& path);
    static CUpdateLogView* ViewOf(CTermDoc* document);
    std::size_t OpenDocumentCount() const;

    CBoxLog m_boxes;
    CWinApp m_app;
    CScriptedDocManager* m_manager = nullptr;
    CMultiDocTemplate* m_template = nullptr;
    std::unique_ptr<CMDIFrameWnd> m_frame;
};
