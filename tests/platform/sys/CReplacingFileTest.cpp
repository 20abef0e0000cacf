// Replacing a file as a whole: the old file survives every failure, links stay links, and
// what is not a regular file is never written.
#include "platform/sys/CReplacingFile.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/CTempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path)
{
    // A file that cannot be opened reads as empty, so a missing target fails a comparison instead
    // of throwing.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

unsigned ModeOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the file
    // type.
    return info.st_mode & 07777;
}

bool Replace(const std::string& path, const std::string& content)
{
    CReplacingFile file;
    // The chain stops at the first failure, so Commit is reached only after a complete write.
    // Otherwise the file object goes out of scope uncommitted and the target stays.
    return file.Open(path) && file.Write(content.data(), content.size()) && file.Commit();
}

class ReplacingFileTest : public testing::Test {
protected:
    // The names in the folder: a temporary file left behind shows here.
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    CTempDir m_dir;
    std::string m_path = m_dir.File("trace.kob");
};

TEST_F(ReplacingFileTest, TheTargetChangesOnlyAtCommitAndKeepsItsMode)
{
    WriteBytes(m_path, "old content");
    // An odd mode that a new file would not get from a usual umask, so finding it afterwards shows
    // that it was taken over from the old file.
    ASSERT_EQ(::chmod(m_path.c_str(), 0604), 0);
    {
        CReplacingFile file;
        ASSERT_TRUE(file.Open(m_path));
        ASSERT_TRUE(file.Write("new", 3));
        EXPECT_EQ(ReadBytes(m_path), "old content") << "nothing is visible before Commit";
        ASSERT_TRUE(file.Commit()) << file.LastError();
    }
    EXPECT_EQ(ReadBytes(m_path), "new");
    EXPECT_EQ(ModeOf(m_path), 0604u);
    EXPECT_EQ(Names(), std::set<std::string>{"trace.kob"});

    // Given up without Commit: the old file stays and the temporary file goes.
    {
        CReplacingFile file;
        ASSERT_TRUE(file.Open(m_path));
        ASSERT_TRUE(file.Write("abandoned", 9));
    }
    EXPECT_EQ(ReadBytes(m_path), "new");
    EXPECT_EQ(Names(), std::set<std::string>{"trace.kob"});
}

TEST_F(ReplacingFileTest, ANewFileGetsTheUsualModeLessTheUmask)
{
    // The umask belongs to the whole process. It is put back before the first assertion, which
    // could leave the test early. With 027 the usual 0666 becomes 0640.
    const mode_t previous = ::umask(027);
    const bool replaced = Replace(m_path, "fresh");
    ::umask(previous);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(ReadBytes(m_path), "fresh");
    EXPECT_EQ(ModeOf(m_path), 0640u);
}

// The file size limit makes the disk full after 4 KB: the write fails part way, the old file
// is left as it was and no temporary file stays behind.
TEST_F(ReplacingFileTest, AFailedWriteLeavesTheOldFile)
{
    const std::string old(10000, 'o');
    WriteBytes(m_path, old);
    // Runs in a child so that the size limit does not hold for the test program itself. Results 1
    // to 3 name the step that went otherwise than expected; any other value is the errno of the
    // write.
    const int result = RunInChild(
        [&] {
            CReplacingFile file;
            if (!file.Open(m_path))
                return 1;
            // Twice the limit of 4096 bytes, so the write can start but not finish.
            const std::string content(8192, 'n');
            if (file.Write(content.data(), content.size()))
                return 2;
            // After a failed write Commit must refuse, or a truncated file would replace the good
            // one. It must also leave the write's error in place, since LastError is read after
            // it.
            if (file.Commit())
                return 3;
            return file.LastError();
        },
        {.fileSizeBytes = 4096});
    EXPECT_EQ(result, EFBIG);
    // Compared as a plain condition so that a failure prints the size and not 10000 letters.
    EXPECT_TRUE(ReadBytes(m_path) == old) << "now " << ReadBytes(m_path).size() << " bytes";
    EXPECT_EQ(Names(), std::set<std::string>{"trace.kob"});
}

TEST_F(ReplacingFileTest, SymbolicLinksStayAndTheirFileIsReplaced)
{
    fs::create_directory(m_dir.File("logs"));
    WriteBytes(m_dir.File("logs/real.kob"), "old");
    struct Case {
        std::string link;
        std::string pointsTo;
        std::string file;
    };
    // The order matters: chain points to the link relative, made two rounds earlier. The target of
    // logs/inner is resolved from the link's own folder, not from the working folder. The dangling
    // link leads to a file that does not exist yet, which must be created where the link points.
    const Case cases[] = {
        {"relative", "logs/real.kob", "logs/real.kob"},
        {"absolute", m_dir.File("logs/real.kob"), "logs/real.kob"},
        {"chain", "relative", "logs/real.kob"},
        {"logs/inner", "real.kob", "logs/real.kob"},
        {"dangling", "logs/new.kob", "logs/new.kob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const std::string link = m_dir.File(c.link);
        fs::create_symlink(c.pointsTo, link);
        // The content names the link, so what an earlier round wrote to the same file cannot pass
        // for this one.
        ASSERT_TRUE(Replace(link, "via " + c.link));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), c.pointsTo);
        EXPECT_EQ(ReadBytes(m_dir.File(c.file)), "via " + c.link);
    }
    EXPECT_EQ(Names(),
              (std::set<std::string>{"absolute", "chain", "dangling", "logs", "relative"}));
}

// Another user may plant a link in a sticky folder that all may write (/tmp), pointing at a file
// of ours: such a link is followed only when it belongs to us or to the folder's owner. Root may
// give a link any owner with lchown; the tests run as root.
TEST_F(ReplacingFileTest, ALinkInASharedStickyFolderIsFollowedOnlyWhenItsOwnerIsTrusted)
{
    const uid_t me = ::geteuid();
    // As root this gives user 4321, and other + 1 in the table is a third user, 4322, who owns
    // neither the link nor the process.
    const uid_t other = me + 4321;
    if (me != 0)
        GTEST_SKIP() << "giving links and folders another owner needs root";
    const std::string target = m_dir.File("mine.kob");
    // A link is refused when three things meet: the folder is sticky, all may write to it, and the
    // link's owner is neither this process nor the folder's owner. The first two rows meet all
    // three. The others each lack one: 0777 has no sticky bit, and 01775 gives others no write
    // permission.
    struct CCase {
        const char* m_what;
        unsigned m_folderMode;
        uid_t m_folderOwner;
        uid_t m_linkOwner;
        bool m_followed;
    } cases[] = {
        {"another user's link in a shared folder", 01777, me, other, false},
        {"another user's link in another user's shared folder", 01777, other + 1, other, false},
        {"my link in a shared folder", 01777, other, me, true},
        {"the folder owner's link", 01777, other, other, true},
        {"another user's link in a folder that is not sticky", 0777, me, other, true},
        {"another user's link in a sticky folder not all may write", 01775, me, other, true},
    };
    int n = 0;
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.m_what);
        // Written anew for each case, because a followed link leaves new behind.
        WriteBytes(target, "old");
        const std::string folder = m_dir.File("shared" + std::to_string(n++));
        fs::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), test.m_folderOwner, static_cast<gid_t>(-1)), 0);
        // Set with chmod because the umask would take bits away from a mode given at creation.
        ASSERT_EQ(::chmod(folder.c_str(), test.m_folderMode), 0);
        const std::string link = folder + "/trace.kob";
        fs::create_symlink(target, link);
        // lchown changes the link itself; chown would follow it and give the target away.
        ASSERT_EQ(::lchown(link.c_str(), test.m_linkOwner, static_cast<gid_t>(-1)), 0);

        CReplacingFile file;
        EXPECT_EQ(file.Open(link), test.m_followed);
        if (test.m_followed) {
            ASSERT_TRUE(file.Write("new", 3));
            ASSERT_TRUE(file.Commit()) << file.LastError();
            EXPECT_EQ(ReadBytes(target), "new");
        } else {
            EXPECT_EQ(file.LastError(), EACCES);
            // Commit after the refused Open must fail too and leave the target alone.
            EXPECT_FALSE(file.Commit());
            EXPECT_EQ(ReadBytes(target), "old");
        }
        EXPECT_TRUE(fs::is_symlink(link)) << "the link itself is never replaced";
        // The folder holds the link and nothing else, so no temporary file was left next to it.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
    EXPECT_EQ(Names().count("mine.kob"), 1u);
    // Six folders, one for each case, and mine.kob make seven names.
    EXPECT_EQ(Names().size(), std::size(cases) + 1) << "no temporary file is left";
}

TEST_F(ReplacingFileTest, TargetsThatAreNotRegularFilesAreRefused)
{
    const std::string fifo = m_dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("fifo", m_dir.File("to-fifo"));
    // A link to itself, which can never be resolved.
    fs::create_symlink("loop", m_dir.File("loop"));
    fs::create_directory(m_dir.File("folder"));
    WriteBytes(m_dir.File("plain"), "x");
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {m_dir.File("folder"), EISDIR},
        {fifo, EINVAL},
        {m_dir.File("to-fifo"), EINVAL},
        {"/dev/null", EINVAL},
        {m_dir.File("loop"), ELOOP},
        {m_dir.File("plain/x.kob"), ENOTDIR},
        {m_dir.File("no/such/folder.kob"), ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CReplacingFile file;
        EXPECT_FALSE(file.Open(c.path));
        EXPECT_EQ(file.LastError(), c.error);
        // A failed Open leaves nothing to write to, so the later calls must fail as well instead
        // of creating a file.
        EXPECT_FALSE(file.Write("x", 1));
        EXPECT_FALSE(file.Commit());
    }
    // Had the file been replaced by renaming, a regular file would stand here now.
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_empty(m_dir.File("folder")));
    // The exact set also shows that the missing folder no was not created on the way to its
    // ENOENT.
    EXPECT_EQ(Names(), (std::set<std::string>{"fifo", "folder", "loop", "plain", "to-fifo"}));
}

} // namespace
