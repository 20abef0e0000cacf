// Capture to a file from the terminal document: both formats against what was recorded, also
// beyond the store's limits, and the files that cannot take a capture.
#include "tests/terminal/TermDocFixture.h"

#include "platform/framework/CMessageBox.h"
#include "terminal/CTermDoc.h"
#include "tests/support/CTempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Control bytes as "<hex>", the rest as they are: enough to see every byte in a line.
CCaptureByteTexts TestByteTexts()
{
    CCaptureByteTexts texts;
    for (unsigned byte = 0; byte < texts.size(); ++byte)
        texts[byte] = byte < 0x20 ? "<" + std::to_string(byte) + ">"
                                  : std::string(1, static_cast<char>(byte));
    return texts;
}

// The text lines of a capture without their time stamps, after checking the stamps' form.
std::vector<std::string> TextLines(const std::string& path)
{
    static const std::regex kLine(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) ((RX|TX) .*))");
    std::vector<std::string> lines;
    std::ifstream file(path, std::ios::binary);
    for (std::string line; std::getline(file, line);) {
        std::smatch match;
        EXPECT_TRUE(std::regex_match(line, match, kLine)) << line;
        lines.push_back(match[2]);
    }
    return lines;
}

struct CDoc {
    CDoc()
    {
        m_doc.SetAutoDelete(false);
        m_doc.OnNewDocument();
    }
    void Rx(const std::string& bytes)
    {
        m_doc.RecordRxBlock(Bytes(bytes.c_str()), int(bytes.size()));
    }
    void Tx(const std::string& bytes)
    {
        m_doc.RecordTxBlock(Bytes(bytes.c_str()), int(bytes.size()));
    }

    CTermDoc m_doc;
};

TEST(CaptureTest, TextLinesFollowTheStoresLinesWithTimeAndDirection)
{
    struct CBlock {
        bool m_rx;
        std::string m_bytes;
    };
    struct CCase {
        const char* m_name;
        std::vector<CBlock> m_blocks;
        std::vector<std::string> m_lines;
    };
    const CCase kCases[] = {
        {"CR LF ends one line", {{true, "ab\r\ncd\r\n"}}, {"RX ab<13><10>", "RX cd<13><10>"}},
        {"the pair split over blocks",
         {{true, "ab\r"}, {true, "\ncd"}},
         {"RX ab<13><10>", "RX cd"}},
        {"lone CR and lone LF",
         {{true, "a\rb\nc\r\rd"}},
         {"RX a<13>", "RX b<10>", "RX c<13>", "RX <13>", "RX d"}},
        {"a change of direction",
         {{true, "ab"}, {false, "cd\r\n"}, {true, "ef"}},
         {"RX ab", "TX cd<13><10>", "RX ef"}},
        {"control bytes in the text", {{false, std::string("x\0\x1b", 3)}}, {"TX x<0><27>"}},
    };
    for (const CCase& test : kCases) {
        SCOPED_TRACE(test.m_name);
        CTempDir dir;
        CDoc doc;
        ASSERT_TRUE(
            doc.m_doc.GetCapture().Start(dir.File("c.txt"), ECaptureFormat::Text, TestByteTexts()));
        for (const CBlock& block : test.m_blocks)
            block.m_rx ? doc.Rx(block.m_bytes) : doc.Tx(block.m_bytes);
        ASSERT_TRUE(doc.m_doc.GetCapture().Stop());
        EXPECT_EQ(TextLines(dir.File("c.txt")), test.m_lines);
    }
}

TEST(CaptureTest, BothFormatsKeepEverythingWhileTheStoreTrims)
{
    // Well past the store's unit limit, with sent lines between the received ones.
    std::string received;
    std::vector<std::string> lines;
    CTempDir dir;
    for (const ECaptureFormat format : {ECaptureFormat::Raw, ECaptureFormat::Text}) {
        SCOPED_TRACE(format == ECaptureFormat::Raw ? "raw" : "text");
        CDoc doc;
        const std::string path = dir.File("capture");
        ASSERT_TRUE(doc.m_doc.GetCapture().Start(path, format, TestByteTexts()));
        received.clear();
        lines.clear();
        for (int i = 0; received.size() < 3 * CTermDataBag::MAX_UNITS / 2; ++i) {
            const std::string line = "line " + std::to_string(i) + " " + std::string(i % 97, 'x');
            doc.Rx(line + "\r\n");
            received += line + "\r\n";
            lines.push_back("RX " + line + "<13><10>");
            if (i % 10 == 0) {
                doc.Tx("ack\n");
                lines.push_back("TX ack<10>");
            }
        }
        ASSERT_TRUE(doc.m_doc.GetCapture().Stop());
        ASSERT_LT(doc.m_doc.GetUnitCount(), received.size());
        if (format == ECaptureFormat::Raw) {
            EXPECT_TRUE(ReadFile(path) == received);
            continue;
        }
        const std::vector<std::string> captured = TextLines(path);
        ASSERT_EQ(captured.size(), lines.size());
        EXPECT_TRUE(captured == lines);
        // The store's last line, the one after the final line end, is still empty.
        const std::uint32_t last = doc.m_doc.GetLineCount() - 2;
        std::vector<TermUnit> units(200);
        units.resize(doc.m_doc.GetLine(last, units.data(), 200));
        std::string stored;
        for (const TermUnit unit : units)
            stored += TestByteTexts()[unit & 0xFF];
        EXPECT_EQ(captured.back(), (units.front() & DIR_RX ? "RX " : "TX ") + stored);
    }
}

TEST(CaptureTest, FilesThatCannotTakeTheCaptureStopItWithTheReasonAndNeverBlock)
{
    CTempDir dir;
    std::ofstream(dir.File("plain")) << "x";
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string slowFifo = dir.File("slow");
    ASSERT_EQ(::mkfifo(slowFifo.c_str(), 0600), 0);
    // A reader that never reads.
    const int slowReader = ::open(slowFifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(slowReader, 0);

    struct CCase {
        std::string m_path;
        // The start's errno; 0 when it starts and fails later.
        int m_startError;
        // The cause in the report.
        std::string m_cause;
        // What is recorded: less than the queue holds, so the file's error comes first, or
        // far more than the queue and the FIFO take.
        std::size_t m_bytes = 0;
    };
    const CCase kCases[] = {
        {dir.File("plain/capture.bin"), ENOTDIR, "Not a directory."},
        {fifo, ENXIO, "It is a FIFO that no program reads, or a device that is not there."},
        {"/dev/full", 0, "No space left on device.", CCaptureWriter::kQueueBytes / 4},
        {slowFifo, 0, "The file does not take the data as fast as it comes.",
         4 * CCaptureWriter::kQueueBytes},
    };
    const std::string block(64 * 1024, 'b');
    for (const CCase& test : kCases) {
        SCOPED_TRACE(test.m_path);
        CBoxLog boxes;
        CDoc doc;
        CCaptureWriter& capture = doc.m_doc.GetCapture();
        const bool started = capture.Start(test.m_path, ECaptureFormat::Raw, TestByteTexts());
        EXPECT_EQ(capture.GetStartError(), test.m_startError);
        if (!started) {
            EXPECT_EQ(CTermDoc::CaptureCauseText(capture.GetStartError()), test.m_cause);
            continue;
        }
        // The recording goes on regardless.
        for (std::size_t sent = 0; sent < test.m_bytes; sent += block.size())
            doc.Rx(block);
        EXPECT_EQ(doc.m_doc.GetRxByteCount(), test.m_bytes);
        // A failed write ends the capture on the writer's side; the stop then reports it.
        capture.Stop();
        EXPECT_FALSE(capture.IsRunning());
        doc.m_doc.ReportCaptureFailure();
        ASSERT_EQ(boxes.m_texts.size(), 1u);
        EXPECT_EQ(boxes.m_texts.front(),
                  "The capture to " + test.m_path + " stopped.\n" + test.m_cause);
    }
    ::close(slowReader);
}

} // namespace
