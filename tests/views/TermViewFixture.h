#pragma once
// A terminal document with a terminal view and a hex view, the view's port a pseudo-terminal
// whose master the test holds (or another port the test names).

#include "terminal/CTermDoc.h"
#include "tests/support/CPtyPair.h"
#include "views/CHexView.h"
#include "views/CTermView.h"

#include "tests/support/GuiWait.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class TermViewTest : public ::testing::Test {
protected:
    TermViewTest();
    ~TermViewTest() override;

    // Writes the port name into the settings and opens the views on it.
    void OpenViews(const std::string& portName);
    void OpenViews() { OpenViews(m_pty.SlavePath()); }
    void CloseViews();
    // Every unit of the store as bytes, and only those of one direction.
    std::string StoredBytes(unsigned directionMask) const;
    // What reached the far end within the wait; the event loop runs meanwhile, so that
    // transfers go on.
    std::string FarEnd(std::size_t count, int timeoutMs = 2000);

    CPtyPair m_pty;
    std::unique_ptr<CTermDoc> m_doc;
    std::unique_ptr<CTermView> m_view;
    std::unique_ptr<CHexView> m_hex;
};
