// The shared name block: who may use it, its size, and reading it safely.
#include "platform/ipc/CSharedNameBlock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kSize = 1024;

// Gives each test a block name of its own. The process id keeps parallel runs apart; the user id
// is the suffix that Open() is expected to add to m_base by itself. Unlinking before and after
// means that neither a crashed run nor an earlier test leaves a block behind.
class SharedNameBlockTest : public ::testing::Test {
protected:
    SharedNameBlockTest()
        : m_base("/kob3-test-block-" + std::to_string(::getpid())),
          m_name(m_base + "-" + std::to_string(::geteuid()))
    {
        ::shm_unlink(m_name.c_str());
    }
    ~SharedNameBlockTest() override { ::shm_unlink(m_name.c_str()); }

    // A block made beforehand, as another program would have left it.
    void Prepare(off_t size, mode_t mode, uid_t owner)
    {
        // O_EXCL makes a leftover block fail the test here instead of being reused with its old
        // size and mode.
        const int fd = ::shm_open(m_name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        // The mode given to shm_open is narrowed by the umask, so the group and other bits of the
        // refused rows have to be set explicitly.
        ASSERT_EQ(::fchmod(fd, mode), 0);
        // A group of -1 leaves the group alone. Giving the block to a different user needs
        // privilege; naming the current owner does not.
        ASSERT_EQ(::fchown(fd, owner, static_cast<gid_t>(-1)), 0);
        ::close(fd);
    }
    struct stat Status() const
    {
        struct stat status {};
        // Linux shows shared memory objects as files in /dev/shm. m_name brings its own leading
        // slash.
        EXPECT_EQ(::stat(("/dev/shm" + m_name).c_str(), &status), 0);
        return status;
    }

    // Must stay declared before m_name, which is built from it in the initializer list.
    std::string m_base;
    std::string m_name;
};

TEST_F(SharedNameBlockTest, OnlyTheUsersOwnPrivateBlockIsTakenAndAShortOneIsGrown)
{
    struct CCase {
        const char* m_what;
        bool m_bPrepared;
        off_t m_size;
        mode_t m_mode;
        uid_t m_owner;
        CSharedNameBlock::EError m_error;
    };
    const CCase cases[] = {
        {"none yet: made private", false, 0, 0, 0, CSharedNameBlock::EError::None},
        {"the user's, shorter: grown", true, 10, 0600, ::geteuid(), CSharedNameBlock::EError::None},
        {"another user's", true, kSize, 0600, 65534, CSharedNameBlock::EError::NotOwned},
        {"open to group", true, kSize, 0660, ::geteuid(), CSharedNameBlock::EError::OpenToOthers},
        {"open to others", true, kSize, 0606, ::geteuid(), CSharedNameBlock::EError::OpenToOthers},
    };
    for (const CCase& testCase : cases) {
        SCOPED_TRACE(testCase.m_what);
        ::shm_unlink(m_name.c_str());
        // The first row prepares nothing, so there Open() has to create the block itself.
        if (testCase.m_bPrepared)
            Prepare(testCase.m_size, testCase.m_mode, testCase.m_owner);
        CSharedNameBlock block;
        const bool opened = block.Open(m_base, kSize);
        EXPECT_EQ(opened, testCase.m_error == CSharedNameBlock::EError::None);
        EXPECT_EQ(block.GetError(), testCase.m_error);
        EXPECT_EQ(block.GetName(), m_name);
        // A refused block reads as empty and takes no text. The size and mode checks further down
        // apply to accepted blocks, hence the continue.
        if (!opened) {
            EXPECT_EQ(block.ReadText(), "");
            EXPECT_FALSE(block.WriteText("COM1"));
            continue;
        }
        // In the second row this is the growth from 10 to 1024 bytes.
        EXPECT_EQ(Status().st_size, static_cast<off_t>(kSize));
        EXPECT_EQ(Status().st_mode & 0777, 0600u);
    }
}

TEST_F(SharedNameBlockTest, TheNameEndsAtTheFirstZeroOrTheBlocksEnd)
{
    CSharedNameBlock writer;
    CSharedNameBlock reader;
    ASSERT_TRUE(writer.Open(m_base, kSize));
    ASSERT_TRUE(reader.Open(m_base, kSize));
    // The longer text goes first so that its tail would show: 24 characters are replaced by 12,
    // and the reader must stop at the zero after the twelfth.
    ASSERT_TRUE(writer.WriteText("a much longer name first"));
    ASSERT_TRUE(writer.WriteText("/dev/ttyUSB0"));
    EXPECT_EQ(reader.ReadText(), "/dev/ttyUSB0");
    // 1024 characters would leave no byte for the ending zero, so the text is refused.
    EXPECT_FALSE(writer.WriteText(std::string(kSize, 'x')));

    const int fd = ::shm_open(m_name.c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    const std::string full(kSize, 'A');
    // Written past the class, because WriteText() refuses such a text: a full block without any
    // zero, where the block's size alone ends the name.
    ASSERT_EQ(::pwrite(fd, full.data(), full.size(), 0), static_cast<ssize_t>(kSize));
    EXPECT_EQ(reader.ReadText(), full);
    // Shortened under the reader: it reads what is there, never past the end.
    ASSERT_EQ(::ftruncate(fd, 5), 0);
    EXPECT_EQ(reader.ReadText(), "AAAAA");
    ::close(fd);
}

// Both holders live in one process, so the lock must belong to the opened block and not to the
// process. TryLock() reports a held lock instead of waiting for it.
TEST_F(SharedNameBlockTest, ConcurrentBorrowersTakeTurnsOnTheLock)
{
    CSharedNameBlock first;
    CSharedNameBlock second;
    ASSERT_TRUE(first.Open(m_base, kSize));
    ASSERT_TRUE(second.Open(m_base, kSize));
    ASSERT_TRUE(first.TryLock());
    EXPECT_FALSE(second.TryLock());
    first.Unlock();
    EXPECT_TRUE(second.TryLock());
}

} // namespace
