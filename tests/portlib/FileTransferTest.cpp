// Transfers between the terminal's port and the other lrzsz program on the far end of a
// pseudo-terminal pair, byte for byte, and how they end when cancelled, refused or broken.
#include "platform/sys/FdBlocking.h"
#include "portlib/CFileTransfer.h"
#include "tests/portlib/CPortManFixture.h"
#include "tests/support/CPeerSocketLink.h"
#include "tests/support/CTcpTestPeer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <termios.h>

namespace {

namespace fs = std::filesystem;

// XMODEM's 8192 round trips for 1 MiB take 2-15 s here, with the machine's load.
constexpr int kTransferMs = 60000;

std::string RandomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xff);
    return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

struct CProtocolCase {
    ETransferProtocol protocol;
    // The peer's programs: receiving what the terminal sends, sending to the terminal.
    std::vector<std::string> peerReceive;
    bool batch;
};

class FileTransferTest : public PortManFixture {
protected:
    void SetUp() override
    {
        fs::create_directories(m_sendDir);
        fs::create_directories(m_receiveDir);
        m_pPort = std::make_unique<CLinkedPty>(LinkPath("dev0"));
        m_pPortMan = MakeManager(true, &m_receiver);
        m_pPortMan->m_dcb.baudRate = 115200;
        ASSERT_TRUE(m_pPortMan->OpenPort(LinkPath("dev0"), nullptr, 4096));
    }

    CPtyPair& Pty() { return m_pPort->Pty(); }

    // Runs the transfer and the peer until both ended. ZMODEM's sender writes its closing
    // "OO" and then flushes the line: a pty has nothing to drain, so the flush may take the
    // "OO" away before the far end read it, and rz then waits 30 s for it although it has
    // closed every file (it sends its ZFIN after that): such a peer is ended once the
    // terminal's sender succeeded. rx and rb do the same with their last ACK when they end, and
    // the peer's sender then waits for it: such a peer is ended once the terminal's receiver
    // succeeded. A sender whose file the terminal refused waits long for a
    // receiver that is gone: such a peer is ended once the terminal's side is over.
    enum class EPeerEnd { Wait, AfterSuccess, AfterTerminal };
    static EPeerEnd SenderEnd(ETransferProtocol protocol)
    {
        return protocol == ETransferProtocol::Zmodem ? EPeerEnd::Wait : EPeerEnd::AfterSuccess;
    }
    bool RunBoth(CFileTransfer& transfer, CChildProcess& peer, EPeerEnd peerEnd = EPeerEnd::Wait)
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kTransferMs);
        while (std::chrono::steady_clock::now() < deadline) {
            const bool transferDone = transfer.Poll(10);
            const bool peerDone = peer.Poll(0);
            m_peerError += peer.ReadError();
            if (transferDone && !peerDone &&
                (peerEnd == EPeerEnd::AfterTerminal ||
                 (peerEnd == EPeerEnd::AfterSuccess && transfer.Succeeded())))
                peer.Terminate();
            if (transferDone && peerDone)
                return true;
        }
        ADD_FAILURE() << "terminal: " << transfer.Progress().LastMessage() << " file "
                      << transfer.Progress().FileName() << " bytes " << transfer.Progress().Bytes()
                      << " peer ended " << peer.HasEnded() << " peer said: " << m_peerError;
        return false;
    }

    // The peer reaches the pty master through a socket pair (CPeerSocketLink.h tells why).
    bool StartPeer(CChildProcess& peer, const std::vector<std::string>& argv, const fs::path& dir,
                   EPeerReplies replies = EPeerReplies::AtOnce)
    {
        m_pLink.reset();
        m_pLink = std::make_unique<CPeerSocketLink>(Pty().MasterFd(), replies);
        if (!m_pLink->IsValid() || !peer.Start(argv, m_pLink->PeerFd(), dir.string()))
            return false;
        m_pLink->ClosePeerFd();
        return true;
    }

    // Ends the last peer's link and drops what it left on its way (a killed sender's CANs), so
    // that the next transfer starts on a quiet line.
    void QuietLine()
    {
        m_pLink.reset();
        ::tcflush(Pty().SlaveFd(), TCIOFLUSH);
    }

    // The reader has the port back: bytes from the far end reach it. The peer's link goes
    // first; bytes a killed peer left on its way may come before the text.
    bool TerminalWorks(const std::string& text)
    {
        m_pLink.reset();
        m_receiver.Clear();
        if (!Pty().MasterWrite(text))
            return false;
        return WaitUntil([&] { return m_receiver.WaitData(0, 0).find(text) != std::string::npos; });
    }

    void SendAndReceiveEach(const std::vector<CProtocolCase>& cases);
    void SendAndReceiveBatch(ETransferProtocol protocol);

    std::string m_peerError;
    fs::path m_sendDir = fs::path(m_folder.Path()) / "send";
    fs::path m_receiveDir = fs::path(m_folder.Path()) / "receive";
    std::unique_ptr<CLinkedPty> m_pPort;
    std::unique_ptr<CPortMan> m_pPortMan;
    std::unique_ptr<CPeerSocketLink> m_pLink;
};

const CProtocolCase kProtocols[] = {
    {ETransferProtocol::Xmodem, {"rx", "--"}, false},
    {ETransferProtocol::Xmodem1k, {"rx", "--"}, false},
    {ETransferProtocol::Ymodem, {"rb"}, true},
    {ETransferProtocol::Zmodem, {"rz"}, true},
};

// How the peer answers the terminal's receiver: rx and rb purge their input after each answer.
EPeerReplies RepliesTo(ETransferProtocol protocol)
{
    return protocol == ETransferProtocol::Zmodem ? EPeerReplies::AtOnce : EPeerReplies::AfterPurge;
}

// XMODEM's receiver keeps the padding of the last block.
std::string Padded(const std::string& bytes, ETransferProtocol protocol)
{
    if (!CFileTransfer::PadsFiles(protocol) || bytes.size() % 128 == 0)
        return bytes;
    return bytes + std::string(128 - bytes.size() % 128, '\x1a');
}

// Each protocol of the cases sends a file of 1 MiB, of 1 byte and of 0 bytes each way.
void FileTransferTest::SendAndReceiveEach(const std::vector<CProtocolCase>& cases)
{
    const std::vector<std::pair<std::string, std::string>> files = {
        {"big.bin", RandomBytes(1 << 20, 1)}, {"one.bin", RandomBytes(1, 2)}, {"empty.bin", ""}};
    for (const auto& [name, bytes] : files)
        WriteFile(m_sendDir / name, bytes);

    for (const CProtocolCase& test : cases) {
        const std::string protocol = CFileTransfer::ProtocolName(test.protocol);
        for (const auto& [name, bytes] : files) {
            // XMODEM has no end-of-file mark for an empty file.
            if (bytes.empty() && !test.batch)
                continue;
            SCOPED_TRACE(protocol + " " + name);
            fs::remove_all(m_receiveDir);
            fs::create_directories(m_receiveDir);

            // The terminal sends, the peer receives.
            QuietLine();
            CFileTransfer send(*m_pPortMan);
            CChildProcess peer;
            std::vector<std::string> peerArgv = test.peerReceive;
            if (!test.batch)
                peerArgv.push_back(name);
            // The terminal's sender first: a first NAK before it would reach the terminal's
            // reader, and rx repeats it only after 10 s.
            ASSERT_TRUE(send.StartSend(test.protocol, {(m_sendDir / name).string()}))
                << send.Message();
            ASSERT_TRUE(StartPeer(peer, peerArgv, m_receiveDir));
            const bool zmodem = test.protocol == ETransferProtocol::Zmodem;
            ASSERT_TRUE(RunBoth(send, peer, zmodem ? EPeerEnd::AfterSuccess : EPeerEnd::Wait));
            EXPECT_TRUE(send.Succeeded()) << send.Message();
            if (!zmodem) {
                EXPECT_EQ(peer.ExitStatus(), 0);
            }
            EXPECT_EQ(ReadFile(m_receiveDir / name), Padded(bytes, test.protocol));
            ASSERT_EQ(send.Notes().size(), 1u);
            EXPECT_EQ(send.Notes()[0].rfind("Sent " + name + " by " + protocol + ", " +
                                                std::to_string(bytes.size()) + " bytes",
                                            0),
                      0u);
            EXPECT_EQ(send.Notes()[0].find("0x1A") != std::string::npos,
                      CFileTransfer::PadsFiles(test.protocol))
                << send.Notes()[0];

            // The peer sends it back, the terminal receives.
            fs::remove_all(m_receiveDir);
            fs::create_directories(m_receiveDir);
            CFileTransfer receive(*m_pPortMan);
            CChildProcess sender;
            std::vector<std::string> senderArgv = {CFileTransfer::SendProgram(test.protocol)};
            if (test.protocol == ETransferProtocol::Xmodem1k ||
                test.protocol == ETransferProtocol::Ymodem)
                senderArgv.emplace_back("-k");
            senderArgv.push_back(name);
            // As at a desk: the device's sender first, then the terminal's receiver.
            QuietLine();
            ASSERT_TRUE(StartPeer(sender, senderArgv, m_sendDir, RepliesTo(test.protocol)));
            ASSERT_TRUE(receive.StartReceive(test.protocol, m_receiveDir.string(), name))
                << receive.Message();
            ASSERT_TRUE(RunBoth(receive, sender, SenderEnd(test.protocol)));
            EXPECT_TRUE(receive.Succeeded()) << receive.Message();
            EXPECT_EQ(ReadFile(m_receiveDir / name), Padded(bytes, test.protocol));
            ASSERT_EQ(receive.ReceivedPaths().size(), 1u);
            EXPECT_NE(receive.Notes()[0].find(CFileTransfer::PadsFiles(test.protocol) ? "0x1A"
                                                                                      : " bytes"),
                      std::string::npos);
        }
    }
    // The reader has the port back.
    EXPECT_FALSE(m_pPortMan->IsHandedOver());
    EXPECT_TRUE(TerminalWorks("after the transfers"));
}

TEST_F(FileTransferTest, ZmodemSendsAndReceivesFilesByteForByte)
{
    SendAndReceiveEach({kProtocols[3]});
}

TEST_F(FileTransferTest, XmodemSendsAndReceivesFilesByteForByte)
{
    SendAndReceiveEach({kProtocols[0]});
}

TEST_F(FileTransferTest, Xmodem1kSendsAndReceivesFilesByteForByte)
{
    SendAndReceiveEach({kProtocols[1]});
}

TEST_F(FileTransferTest, YmodemSendsAndReceivesFilesByteForByte)
{
    SendAndReceiveEach({kProtocols[2]});
}

// A batch of three files, one with a blank in its name, keeps their names both ways.
void FileTransferTest::SendAndReceiveBatch(ETransferProtocol protocol)
{
    const std::vector<std::string> names = {"a.hex", "boot loader.bin", "c.txt"};
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < names.size(); ++i) {
        WriteFile(m_sendDir / names[i], RandomBytes(1000 + i * 3000, static_cast<unsigned>(i)));
        paths.push_back((m_sendDir / names[i]).string());
    }
    SCOPED_TRACE(CFileTransfer::ProtocolName(protocol));
    const auto expectReceived = [&] {
        for (const std::string& name : names)
            EXPECT_EQ(ReadFile(m_receiveDir / name), ReadFile(m_sendDir / name)) << name;
    };
    const bool zmodem = protocol == ETransferProtocol::Zmodem;

    fs::remove_all(m_receiveDir);
    fs::create_directories(m_receiveDir);
    CFileTransfer send(*m_pPortMan);
    CChildProcess receiver;
    QuietLine();
    ASSERT_TRUE(send.StartSend(protocol, paths)) << send.Message();
    ASSERT_TRUE(StartPeer(receiver, {CFileTransfer::ReceiveProgram(protocol)}, m_receiveDir));
    ASSERT_TRUE(RunBoth(send, receiver, zmodem ? EPeerEnd::AfterSuccess : EPeerEnd::Wait));
    EXPECT_TRUE(send.Succeeded()) << send.Message();
    EXPECT_EQ(send.Notes().size(), 3u);
    expectReceived();

    fs::remove_all(m_receiveDir);
    fs::create_directories(m_receiveDir);
    CFileTransfer receive(*m_pPortMan);
    CChildProcess sender;
    std::vector<std::string> argv = {CFileTransfer::SendProgram(protocol)};
    argv.insert(argv.end(), names.begin(), names.end());
    QuietLine();
    ASSERT_TRUE(StartPeer(sender, argv, m_sendDir, RepliesTo(protocol)));
    ASSERT_TRUE(receive.StartReceive(protocol, m_receiveDir.string()));
    ASSERT_TRUE(RunBoth(receive, sender, SenderEnd(protocol)));
    EXPECT_TRUE(receive.Succeeded()) << receive.Message();
    EXPECT_EQ(receive.ReceivedPaths().size(), 3u);
    expectReceived();
}

TEST_F(FileTransferTest, YmodemAndZmodemBatchesOfThreeFilesKeepTheirNames)
{
    SendAndReceiveBatch(ETransferProtocol::Ymodem);
    SendAndReceiveBatch(ETransferProtocol::Zmodem);
}

TEST_F(FileTransferTest, NamesLeadingOutOfTheFolderAreRefused)
{
    fs::create_directories(m_sendDir / "sub");
    WriteFile(m_sendDir / "escape.bin", "outside");
    for (const std::string& name :
         {std::string("../escape.bin"), (m_sendDir / "escape.bin").string()}) {
        SCOPED_TRACE(name);
        CFileTransfer receive(*m_pPortMan);
        CChildProcess sender;
        ASSERT_TRUE(StartPeer(sender, {"sz", "--full-path", name}, m_sendDir / "sub"));
        ASSERT_TRUE(receive.StartReceive(ETransferProtocol::Zmodem, m_receiveDir.string()));
        ASSERT_TRUE(RunBoth(receive, sender, EPeerEnd::AfterTerminal));
        EXPECT_FALSE(receive.Succeeded());
        EXPECT_TRUE(receive.ReceivedPaths().empty());
        EXPECT_FALSE(fs::exists(m_folder.Path() + "/escape.bin"));
        EXPECT_EQ(ReadFile(m_sendDir / "escape.bin"), "outside");
    }
    EXPECT_TRUE(TerminalWorks("still working"));
}

TEST_F(FileTransferTest, CancelEndsTheProgramAndGivesThePortBack)
{
    WriteFile(m_sendDir / "big.bin", RandomBytes(4 << 20, 7));
    CFileTransfer send(*m_pPortMan);
    // Nobody answers: the sender waits for its receiver until cancelled.
    ASSERT_TRUE(send.StartSend(ETransferProtocol::Zmodem, {(m_sendDir / "big.bin").string()}));
    EXPECT_FALSE(send.Poll(100));
    send.Cancel();
    EXPECT_TRUE(send.Poll(kWaitMs));
    EXPECT_FALSE(send.Succeeded());
    EXPECT_EQ(send.Message(), "The transfer was cancelled.");
    EXPECT_FALSE(m_pPortMan->IsHandedOver());
    // The far end saw the cancel sequence last.
    SetFdNonBlocking(Pty().MasterFd(), true);
    const std::string seen = Pty().MasterRead(1 << 16, 500);
    EXPECT_NE(seen.find("\x18\x18\x18\x18\x18\x18\x18\x18\b\b\b\b\b\b\b\b\b\b"), std::string::npos);
    EXPECT_TRUE(DataFlows(Pty(), m_receiver, "after cancel"));
}

// The sender gives up after its 10 s time-out: well within the bound.
TEST_F(FileTransferTest, APeerThatDiesGivesAClearMessage)
{
    WriteFile(m_sendDir / "big.bin", RandomBytes(4 << 20, 9));
    CFileTransfer send(*m_pPortMan);
    CChildProcess peer;
    ASSERT_TRUE(StartPeer(peer, {"rz"}, m_receiveDir));
    ASSERT_TRUE(send.StartSend(ETransferProtocol::Zmodem, {(m_sendDir / "big.bin").string()}));
    // Dies once the data flows.
    for (int i = 0; i < 1000 && send.Progress().Bytes() == 0; ++i)
        send.Poll(10);
    peer.Signal(SIGKILL);
    ASSERT_TRUE(peer.Poll(kWaitMs));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTransferMs);
    while (!send.Poll(10) && std::chrono::steady_clock::now() < deadline) {
    }
    ASSERT_FALSE(send.IsRunning());
    EXPECT_FALSE(send.Succeeded());
    EXPECT_EQ(send.Message().rfind("The transfer failed (sz exit status", 0), 0u) << send.Message();
    EXPECT_TRUE(TerminalWorks("after the peer died"));
}

// A network port has no descriptor to lend: a relay carries the bytes, both ways, and the
// reader has the port back afterwards.
TEST_F(FileTransferTest, ANetworkPortIsRelayed)
{
    CTcpTestPeer server;
    CRecordingReceiver receiver;
    const std::unique_ptr<CPortMan> portMan = MakeManager(true, &receiver);
    ASSERT_TRUE(portMan->OpenPort(server.Name("tcp"), nullptr, 4096));
    ASSERT_TRUE(server.Accept());
    const std::string firmware = RandomBytes(300000, 4);
    WriteFile(m_sendDir / "firmware.bin", firmware);

    // The device's program talks on the accepted connection itself.
    CFileTransfer send(*portMan);
    CChildProcess device;
    ASSERT_TRUE(device.Start({"rz"}, server.ConnectionFd(), m_receiveDir.string()));
    ASSERT_TRUE(send.StartSend(ETransferProtocol::Zmodem, {(m_sendDir / "firmware.bin").string()}));
    EXPECT_TRUE(send.IsRelayed());
    ASSERT_TRUE(RunBoth(send, device, EPeerEnd::AfterSuccess));
    EXPECT_TRUE(send.Succeeded()) << send.Message();
    EXPECT_EQ(ReadFile(m_receiveDir / "firmware.bin"), firmware);

    const fs::path back = fs::path(m_folder.Path()) / "back";
    fs::create_directories(back);
    CFileTransfer receive(*portMan);
    CChildProcess sender;
    ASSERT_TRUE(sender.Start({"sz", "firmware.bin"}, server.ConnectionFd(), m_sendDir.string()));
    ASSERT_TRUE(receive.StartReceive(ETransferProtocol::Zmodem, back.string()));
    ASSERT_TRUE(RunBoth(receive, sender));
    EXPECT_TRUE(receive.Succeeded()) << receive.Message();
    EXPECT_EQ(ReadFile(back / "firmware.bin"), firmware);

    EXPECT_FALSE(portMan->IsHandedOver());
    receiver.Clear();
    ASSERT_TRUE(server.Send("back on line"));
    EXPECT_TRUE(WaitUntil(
        [&] { return receiver.WaitData(0, 0).find("back on line") != std::string::npos; }));
}

// The device goes away in the middle: the program ends, the terminal goes off line as usual.
TEST_F(FileTransferTest, AnUnpluggedPortEndsTheTransferAndGoesOffLine)
{
    WriteFile(m_sendDir / "big.bin", RandomBytes(1 << 20, 8));
    CFileTransfer send(*m_pPortMan);
    // Nobody answers: the sender waits for its receiver when the device goes.
    ASSERT_TRUE(send.StartSend(ETransferProtocol::Zmodem, {(m_sendDir / "big.bin").string()}));
    EXPECT_FALSE(send.Poll(100));
    m_pPort->Unplug();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!send.Poll(10) && std::chrono::steady_clock::now() < deadline) {
    }
    ASSERT_FALSE(send.IsRunning());
    EXPECT_FALSE(send.Succeeded());
    EXPECT_EQ(send.Message().rfind("The transfer failed (sz exit status", 0), 0u) << send.Message();
    EXPECT_FALSE(m_pPortMan->IsHandedOver());
    EXPECT_TRUE(WaitState(*m_pPortMan, PS_OFFLINE)) << m_pPortMan->GetState();
}

TEST_F(FileTransferTest, TransfersThatCannotRunAreRefusedWithTheReason)
{
    WriteFile(m_sendDir / "f.bin", "x");
    const std::string file = (m_sendDir / "f.bin").string();

    CFileTransfer first(*m_pPortMan);
    ASSERT_TRUE(first.StartSend(ETransferProtocol::Zmodem, {file}));
    CFileTransfer second(*m_pPortMan);
    EXPECT_FALSE(second.StartSend(ETransferProtocol::Zmodem, {file}));
    EXPECT_EQ(second.Message(), "A transfer is running in this terminal already.");
    first.Cancel();
    ASSERT_TRUE(first.Poll(kWaitMs));

    const char* path = std::getenv("PATH");
    const std::string savedPath = path ? path : "";
    ::setenv("PATH", m_folder.Path().c_str(), 1);
    EXPECT_FALSE(second.StartReceive(ETransferProtocol::Ymodem, m_receiveDir.string()));
    ::setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(second.Message(),
              "The program rb was not found: install the package lrzsz (apt-get install lrzsz).");

    EXPECT_FALSE(second.StartReceive(ETransferProtocol::Xmodem, m_receiveDir.string(), "../x"));
    EXPECT_FALSE(second.StartSend(ETransferProtocol::Xmodem, {file, file}));

    m_pPortMan->GoOffline();
    EXPECT_FALSE(second.StartSend(ETransferProtocol::Zmodem, {file}));
    EXPECT_NE(second.Message().find("off line"), std::string::npos);
}

} // namespace
