// The port-borrowing fixture.
#include "tests/shell/PortBorrowFixture.h"

#include "platform/settings/SettingsPaths.h"
#include "views/CLineView.h"

#include <algorithm>

// Sets up the private bus, the frames and the test's own borrower, and gives the tests their means
// to lend, return and wait. The bus is started before any channel connects to it, and the borrower
// gathers the replies that RepliesTo counts. Query and Return first write the port's name into the
// name block and then post, as the message itself carries no name. Sync makes the absence of a
// reply provable by letting the sentinels' connection go and lending them anew.
PortBorrowTest::PortBorrowTest(CPrivateBus::EUsers users)
    : m_pBus(std::make_unique<CPrivateBus>(users))
{
    EXPECT_TRUE(m_pBus->IsRunning());
    m_pBorrower = std::make_unique<CInterProcCommPortBorrow>();
    EXPECT_TRUE(m_pBorrower->IsChannelOpen());
    m_pBorrower->ListenForReplies(
        [this](const std::string& sender, std::uint64_t view, std::uint64_t value) {
            m_replies.push_back({sender, view, value});
        });
}

PortBorrowTest::~PortBorrowTest()
{
    // The frames own the views and the views use the documents, so the frames go first. The
    // settings are cleared last because a closing terminal stores its state there.
    ClearFrames();
    m_docs.clear();
    m_pBorrower.reset();
    UserSettings().DeleteSection(CLineView::kTermViewSection);
}

CMainFrame& PortBorrowTest::AddFrame()
{
    m_frames.push_back(std::make_unique<CMainFrame>());
    CMainFrame& frame = *m_frames.back();
    EXPECT_TRUE(frame.Create());
    m_sentinels.push_back(&AddTerminal(frame));
    LendSentinel(*m_sentinels.back());
    return frame;
}

void PortBorrowTest::ClearFrames()
{
    m_pSentinelBorrower.reset();
    m_frames.clear();
    m_sentinels.clear();
}

void PortBorrowTest::LendSentinel(CTermView& sentinel)
{
    if (!m_pSentinelBorrower) {
        // One connection serves the sentinels of all frames, so dropping it returns all of them
        // together.
        m_pSentinelBorrower = std::make_unique<CInterProcCommPortBorrow>();
        m_pSentinelBorrower->ListenForReplies(
            [this](const std::string&, std::uint64_t, std::uint64_t) { ++m_sentinelReplies; });
    }
    // The counter runs on over all sentinels, so only its growth shows that this query was
    // answered.
    const int before = m_sentinelReplies;
    EXPECT_TRUE(m_pSentinelBorrower->WritePortName(PortOf(sentinel)));
    EXPECT_TRUE(m_pSentinelBorrower->PostQuery(1, 1));
    EXPECT_TRUE(WaitUntil([&] { return m_sentinelReplies > before; }));
    EXPECT_EQ(State(sentinel), PS_GRANTED);
}

CTermView& PortBorrowTest::AddTerminal(CMainFrame& frame)
{
    m_ptys.push_back(std::make_unique<CPtyPair>());
    return AddTerminal(frame, *m_ptys.back());
}

CTermView& PortBorrowTest::AddTerminal(CMainFrame& frame, CPtyPair& pty)
{
    CSettingsStore& settings = UserSettings();
    // Not the state that the last terminal closed with.
    settings.DeleteSection(CLineView::kTermViewSection);
    // The new terminal takes its port from the settings, so they are written before the document
    // and the view are set up.
    settings.WriteString(CLineView::kTermViewSection, "SymbolicLink", pty.SlavePath());
    settings.WriteString(CLineView::kTermViewSection, "DisplayName", pty.SlavePath());
    m_docs.push_back(std::make_unique<CTermDoc>());
    CTermDoc& doc = *m_docs.back();
    // The document must not delete itself when its last view goes, since m_docs owns it and would
    // delete it again.
    doc.SetAutoDelete(false);
    doc.OnNewDocument();
    // The frame owns the view, as it owns its children's views.
    auto* view = new CTermView(&frame);
    doc.AddView(view);
    view->OnInitialUpdate();
    EXPECT_EQ(State(*view), PS_OPEN);
    // Entries outlive ClearFrames; a later view at the same address replaces the old entry.
    m_ptyOf[view] = &pty;
    return *view;
}

std::uint64_t PortBorrowTest::Query(const std::string& name)
{
    // Each query gets its own value, so a late reply to an earlier one is not taken for the
    // answer.
    const std::uint64_t value = m_nextValue++;
    EXPECT_TRUE(m_pBorrower->WritePortName(name));
    EXPECT_TRUE(m_pBorrower->PostQuery(7, value));
    return value;
}

void PortBorrowTest::Return(const std::string& name)
{
    EXPECT_TRUE(m_pBorrower->WritePortName(name));
    EXPECT_TRUE(m_pBorrower->PostReturn());
}

bool PortBorrowTest::WaitForReply(std::uint64_t value, int timeoutMs)
{
    return WaitUntil([&] { return RepliesTo(value) > 0; }, timeoutMs);
}

int PortBorrowTest::RepliesTo(std::uint64_t value) const
{
    return static_cast<int>(std::ranges::count_if(
        m_replies, [value](const CReply& reply) { return reply.m_value == value; }));
}

void PortBorrowTest::Sync(const std::vector<CInterProcCommPortBorrow*>& others)
{
    // What was sent is at the bus before the sentinels' borrower leaves it.
    ASSERT_TRUE(m_pBorrower->Flush());
    for (CInterProcCommPortBorrow* other : others)
        ASSERT_TRUE(other->Flush());
    m_pSentinelBorrower.reset();
    // Every sentinel has to be back before the first is lent again, as lending rewrites the name
    // block that a frame might still have to read.
    for (CTermView* sentinel : m_sentinels)
        ASSERT_TRUE(WaitUntil([&] { return State(*sentinel) == PS_OPEN; }));
    for (CTermView* sentinel : m_sentinels)
        LendSentinel(*sentinel);
}

bool PortBorrowTest::DataFlows(CTermView& view, const std::string& bytes)
{
    auto* doc = dynamic_cast<CTermDoc*>(view.GetDocument());
    const std::uint32_t before = doc->GetUnitCount();
    if (!PtyOf(view).MasterWrite(bytes))
        return false;
    return WaitUntil([&] {
        const std::uint32_t count = doc->GetUnitCount();
        if (count < before + bytes.size())
            return false;
        std::vector<TermUnit> units(bytes.size());
        // Compares the newest units only: with 10 units before and "back" sent, it waits for 14
        // and reads 10 to 13.
        doc->GetUnits(count - static_cast<std::uint32_t>(bytes.size()), units.data(),
                      static_cast<std::uint32_t>(bytes.size()));
        return std::ranges::equal(units, bytes, [](TermUnit unit, char byte) {
            // A unit holds the byte in its low eight bits and the direction above; sent data does
            // not count as received.
            return (unit & DIR_RX) && static_cast<char>(unit & 0xFF) == byte;
        });
    });
}

std::string PortBorrowTest::NameBlockPath() const
{
    // The block's name already begins with a slash, so none is added here.
    return "/dev/shm" + m_pBorrower->GetNameBlock().GetName();
}
