// The registered message ids of a channel between programs.
#include "util/CInterProcMsg.h"

#include <gtest/gtest.h>

namespace {

TEST(InterProcMsgTest, TheSameNameGivesTheSameIdAndOthersDifferentOnes)
{
    const CInterProcMsg first("C3D3BC02-282A-4A98-9BA5-DC1DD196CE22");
    const CInterProcMsg again("C3D3BC02-282A-4A98-9BA5-DC1DD196CE22");
    const CInterProcMsg other("another-channel");
    EXPECT_EQ(first.m_queryMsg, again.m_queryMsg);
    EXPECT_EQ(first.m_replyMsg, again.m_replyMsg);
    EXPECT_EQ(first.m_returnMsg, again.m_returnMsg);
    // A member's id is the one registered under its prefix and the channel name, so registering
    // that text by hand gives the same number.
    EXPECT_EQ(CInterProcMsg::RegisterMessage("Reply_another-channel"), other.m_replyMsg);
    const unsigned ids[] = {first.m_queryMsg, first.m_replyMsg, first.m_returnMsg,
                            other.m_queryMsg, other.m_replyMsg, other.m_returnMsg};
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        EXPECT_GE(ids[i], CInterProcMsg::kFirstRegisteredMessage);
        // Starting at i + 1 compares each pair once and no id with itself: 15 pairs for six ids.
        for (std::size_t j = i + 1; j < std::size(ids); ++j)
            EXPECT_NE(ids[i], ids[j]);
    }
    // The hyphens of the channel name become underscores, and the letters and digits stay.
    EXPECT_EQ(CInterProcMsg::BusMemberName(first.QueryName()),
              "Query_C3D3BC02_282A_4A98_9BA5_DC1DD196CE22");
}

} // namespace
