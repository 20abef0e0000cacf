#pragma once
// Main frames with terminals on pseudo-terminal pairs, on a private session bus, and the test
// as the borrowing program. Every frame has a sentinel terminal, lent to a connection of its
// own: when that connection leaves, the bus tells the frames after everything the test sent
// before, so the sentinels' return shows that the frames have handled it. "No answer" then
// needs no waiting on luck, and the name block is not rewritten before a message is handled.

#include "portdialogs/CPortManGui.h"
#include "shell/CMainFrame.h"
#include "terminal/CTermDoc.h"
#include "tests/support/CPrivateBus.h"
#include "tests/support/CPtyPair.h"
#include "tests/support/GuiWait.h"
#include "util/CInterProcCommPortBorrow.h"
#include "views/CTermView.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class PortBorrowTest : public ::testing::Test {
protected:
    struct CReply {
        std::string m_sender;
        std::uint64_t m_view;
        std::uint64_t m_value;
    };

    explicit PortBorrowTest(CPrivateBus::EUsers users = CPrivateBus::EUsers::Own);
    ~PortBorrowTest() override;

    // A main frame with its sentinel terminal.
    CMainFrame& AddFrame();
    // A terminal in the frame on a new pty pair (or the given one).
    CTermView& AddTerminal(CMainFrame& frame);
    CTermView& AddTerminal(CMainFrame& frame, CPtyPair& pty);
    CPtyPair& PtyOf(const CTermView& view) { return *m_ptyOf.at(&view); }
    const std::string& PortOf(const CTermView& view) { return PtyOf(view).SlavePath(); }
    static int State(const CTermView& view) { return view.GetPortMan().GetState(); }

    // The borrower: writes the name and posts; the query's value.
    std::uint64_t Query(const std::string& name);
    void Return(const std::string& name);
    bool WaitForReply(std::uint64_t value, int timeoutMs = 10000);
    int RepliesTo(std::uint64_t value) const;
    // Every frame has handled what the borrower (and the other given ones) posted before.
    void Sync(const std::vector<CInterProcCommPortBorrow*>& others = {});
    void LendSentinel(CTermView& sentinel);
    void ClearFrames();
    // The device sends the bytes and the terminal records them.
    bool DataFlows(CTermView& view, const std::string& bytes);
    // The name block as a file.
    std::string NameBlockPath() const;

    std::unique_ptr<CPrivateBus> m_pBus;
    std::vector<std::unique_ptr<CPtyPair>> m_ptys;
    std::vector<std::unique_ptr<CTermDoc>> m_docs;
    std::vector<std::unique_ptr<CMainFrame>> m_frames;
    std::vector<CTermView*> m_sentinels;
    std::map<const CTermView*, CPtyPair*> m_ptyOf;
    std::unique_ptr<CInterProcCommPortBorrow> m_pBorrower;
    std::unique_ptr<CInterProcCommPortBorrow> m_pSentinelBorrower;
    int m_sentinelReplies = 0;
    std::vector<CReply> m_replies;
    std::uint64_t m_nextValue = 1000;
};
