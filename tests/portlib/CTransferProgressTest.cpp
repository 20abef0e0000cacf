/*
 * Feeds sample output of the rz and sz transfer programs to CTransferProgress and checks the file
 * names, counts and messages it extracts. In each case the text goes in through Feed, Finish
 * closes the input, and the getters are read after that.
 */
#include "portlib/CTransferProgress.h"

#include <gtest/gtest.h>

TEST(TransferProgress, FollowsFilesBytesAndRateAcrossPiecesCutAnywhere)
{
    const std::string text = "rz waiting to receive.\r          \rReceiving: fw.bin\n"
                             "\rBytes received:  286720/ 300000   BPS:38101284 ETA 00:00  "
                             "\rBytes received:  300000/ 300000   BPS:34657940      \r\n"
                             "Sending: second file.bin\n\rBytes Sent:      1   BPS:2565    \n"
                             "\r\nTransfer complete\n";
    // Fed a few bytes at a time, as the pipe may hand them over.
    CTransferProgress progress;
    // Steps of seven characters cut through names, numbers and line ends alike; the last piece may
    // be shorter.
    for (std::size_t i = 0; i < text.size(); i += 7)
        progress.Feed(text.substr(i, 7));
    progress.Finish();
    EXPECT_EQ(progress.Files(), (std::vector<std::string>{"fw.bin", "second file.bin"}));
    EXPECT_EQ(progress.FileName(), "second file.bin");
    EXPECT_EQ(progress.Bytes(), 1u);
    // The second file's progress line carries no total, so the 300000 of the first file must not
    // linger.
    EXPECT_EQ(progress.Total(), 0u);
    EXPECT_EQ(progress.BytesPerSecond(), 2565u);
    EXPECT_EQ(progress.LastMessage(), "Transfer complete");
}

TEST(TransferProgress, ReadsXmodemSectorsAndTheGreetingsFileName)
{
    CTransferProgress progress;
    progress.Feed(
        "Sending /tmp/fw.bin, 2343 blocks: Give your local XMODEM receive command "
        "now.\r\n\rXmodem sectors/kbytes sent:  16/ 2k\rXmodem sectors/kbytes sent:  24/ 3k");
    progress.Finish();
    EXPECT_EQ(progress.FileName(), "/tmp/fw.bin");
    // The last progress line has no line end and must still count. Its 24 sectors of 128 bytes are
    // 3072 bytes, the 3k shown beside them.
    EXPECT_EQ(progress.Bytes(), 24u * 128u);
    // A result of 0 from rfind means that the message starts with the greeting; the progress lines
    // after it did not replace it.
    EXPECT_EQ(progress.LastMessage().rfind("Sending /tmp/fw.bin", 0), 0u);

    CTransferProgress failed;
    failed.Feed(
        "Receiving: ../fw.bin\n\r\nrz:\tSecurity Violation\r\nrz: caught signal -1; exiting\n");
    EXPECT_EQ(failed.Files(), (std::vector<std::string>{"../fw.bin"}));
    // Of the two error lines the later one is kept.
    EXPECT_EQ(failed.LastMessage(), "rz: caught signal -1; exiting");
}
