// Reading a file as the program's readers do: links are followed, what is not a regular file is
// refused at once, reads fill the buffer or end with the file, and failures keep their errno.
#include "platform/sys/CReadFile.h"

#include "tests/support/CTempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(CReadFile& file, std::size_t piece)
{
    std::string text;
    std::string buffer(piece, '\0');
    std::size_t read = 0;
    do {
        EXPECT_TRUE(file.Read(buffer.data(), piece, read)) << file.LastError();
        text.append(buffer, 0, read);
    } while (read == piece);
    return text;
}

TEST(ReadFileTest, ReadsAWholeFileInPiecesAndFromAnOffset)
{
    CTempDir dir;
    std::string content;
    for (int i = 0; i < 100000; ++i)
        content += static_cast<char>('a' + i % 26);
    std::ofstream(dir.File("file"), std::ios::binary) << content;
    fs::create_symlink("file", dir.File("link"));

    for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}, content.size() * 2}) {
        SCOPED_TRACE(piece);
        CReadFile file;
        ASSERT_TRUE(file.Open(dir.File("link"))) << file.LastError();
        EXPECT_EQ(file.Size(), content.size());
        EXPECT_TRUE(ReadAll(file, piece) == content);
    }

    CReadFile file;
    ASSERT_TRUE(file.Open(dir.File("file")));
    ASSERT_TRUE(file.Seek(99990));
    EXPECT_EQ(ReadAll(file, 64), content.substr(99990));
    ASSERT_TRUE(file.Seek(200000)) << "past the end, as the system allows";
    EXPECT_EQ(ReadAll(file, 64), "");
}

TEST(ReadFileTest, WhatCannotBeReadIsRefusedWithItsReason)
{
    CTempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("fifo", dir.File("to-fifo"));
    fs::create_symlink("loop", dir.File("loop"));
    std::ofstream(dir.File("plain")) << "x";
    struct CCase {
        std::string m_path;
        int m_error;
    } cases[] = {
        {dir.File("missing"), ENOENT},
        {dir.Path(), EISDIR},
        {dir.File("plain/below"), ENOTDIR},
        // Opened without waiting for a writer, then refused.
        {fifo, EINVAL},
        {dir.File("to-fifo"), EINVAL},
        {dir.File("loop"), ELOOP},
        {"/dev/null", EINVAL},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.m_path);
        CReadFile file;
        EXPECT_FALSE(file.Open(test.m_path));
        EXPECT_EQ(file.LastError(), test.m_error);
        char byte = 0;
        std::size_t read = 1;
        EXPECT_FALSE(file.Read(&byte, 1, read)) << "nothing is open";
        EXPECT_EQ(read, 0u);
        EXPECT_EQ(file.LastError(), EBADF);
    }
}

TEST(ReadFileTest, AFailedReadKeepsItsErrno)
{
    // A regular file to the system, but the kernel refuses to read this process's memory at
    // address 0.
    CReadFile file;
    ASSERT_TRUE(file.Open("/proc/self/mem")) << file.LastError();
    char buffer[16];
    std::size_t read = 1;
    EXPECT_FALSE(file.Read(buffer, sizeof buffer, read));
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(file.LastError(), EIO);
}

} // namespace
