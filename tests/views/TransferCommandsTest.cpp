// The Transfer menu of a terminal on a pseudo-terminal pair, with the other lrzsz program on
// the far end: the progress dialog, the notes in the terminal, Cancel, the refusals and the
// ZMODEM auto-start.
#include "tests/views/TermViewFixture.h"

#include "platform/framework/CMessageBox.h"
#include "platform/framework/ResourceTexts.h"
#include "platform/sys/CChildProcess.h"
#include "resources/ResourceIds.h"
#include "tests/support/CModalScript.h"
#include "tests/support/CPeerSocketLink.h"
#include "tests/support/CTempDir.h"
#include "views/CTransferDlg.h"
#include "views/CTransferProgressDlg.h"

#include "ui_TransferDlg.h"
#include "ui_TransferProgressDlg.h"

#include <QPushButton>
#include <QSignalSpy>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;

constexpr int kTransferMs = 30000;

std::string RandomBytes(std::size_t count)
{
    std::mt19937 generator(5);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xff);
    return bytes;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

class TransferCommandsTest : public TermViewTest {
protected:
    TransferCommandsTest()
    {
        fs::create_directories(m_sendDir);
        fs::create_directories(m_receiveDir);
        std::ofstream(m_sendDir / "firmware.bin", std::ios::binary) << m_firmware;
    }

    CTransferCommands& Transfers() { return m_view->GetTransfers(); }

    // The peer program on the far end, through a socket pair (CPeerSocketLink.h tells why).
    bool StartPeer(const std::vector<std::string>& argv, const fs::path& dir)
    {
        m_pLink = std::make_unique<CPeerSocketLink>(m_pty.MasterFd());
        if (!m_pLink->IsValid() || !m_peer.Start(argv, m_pLink->PeerFd(), dir.string()))
            return false;
        m_pLink->ClosePeerFd();
        return true;
    }

    // The event loop runs until the view's transfer is over.
    bool WaitTransferOver()
    {
        return WaitUntil([&] { return !Transfers().IsRunning(); }, kTransferMs);
    }

    // After the transfer: the peer gone, and typed bytes reach the far end again.
    void ExpectTerminalWorks()
    {
        if (m_peer.IsRunning() || m_peer.HasEnded()) {
            m_peer.Terminate();
            EXPECT_TRUE(m_peer.Poll(10000));
        }
        m_pLink.reset();
        m_pty.MasterRead(1 << 20, 50);
        QTest::keyClicks(m_view.get(), "ok");
        EXPECT_EQ(FarEnd(2), "ok");
    }

    CTempDir m_folder;
    fs::path m_sendDir = fs::path(m_folder.Path()) / "send";
    fs::path m_receiveDir = fs::path(m_folder.Path()) / "receive";
    std::string m_firmware = RandomBytes(131072);
    std::unique_ptr<CPeerSocketLink> m_pLink;
    CChildProcess m_peer;
};

TEST_F(TransferCommandsTest, SendShowsProgressAndRecordsOneNoteNotTheProtocol)
{
    OpenViews();
    ASSERT_TRUE(StartPeer({"rz"}, m_receiveDir));
    ASSERT_TRUE(
        Transfers().StartSend(ETransferProtocol::Zmodem, {(m_sendDir / "firmware.bin").string()}));
    CTransferProgressDlg* dialog = Transfers().ProgressDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Controls().cancelButton->text(), "Cancel");
    ASSERT_TRUE(WaitTransferOver());

    EXPECT_TRUE(Transfers().Transfer()->Succeeded()) << Transfers().Transfer()->Message();
    EXPECT_TRUE(dialog->IsFinished());
    EXPECT_EQ(dialog->Controls().fileName->text(), "firmware.bin");
    EXPECT_EQ(dialog->Controls().bytes->text(), "131072 of 131072 bytes");
    EXPECT_EQ(dialog->Controls().progress->value(), dialog->Controls().progress->maximum());
    EXPECT_EQ(dialog->Controls().status->text(), "Transfer complete");
    EXPECT_EQ(dialog->Controls().cancelButton->text(), "Close");
    dialog->grab().save(QString::fromStdString(m_folder.Path() + "/progress.png"));
    // rz has closed the file before the sender's last step.
    EXPECT_EQ(ReadFile(m_receiveDir / "firmware.bin"), m_firmware);

    // The note in the transmitted colour instead of the protocol's bytes.
    EXPECT_EQ(StoredBytes(DIR_TX), "Sent firmware.bin by ZMODEM, 131072 bytes\r\n");
    ExpectTerminalWorks();
    dialog->Controls().cancelButton->click();
    EXPECT_FALSE(dialog->isVisible());
}

// XMODEM fills the last block up: the dialog and the note say so, the far end gets 1024 bytes.
TEST_F(TransferCommandsTest, XmodemSaysThatItPadsTheLastBlock)
{
    OpenViews();
    const std::string bytes = m_firmware.substr(0, 1000);
    std::ofstream(m_sendDir / "boot.bin", std::ios::binary) << bytes;
    // The sender first: rx repeats a first NAK that the terminal's reader took only after 10 s.
    ASSERT_TRUE(
        Transfers().StartSend(ETransferProtocol::Xmodem, {(m_sendDir / "boot.bin").string()}));
    ASSERT_TRUE(StartPeer({"rx", "boot.bin"}, m_receiveDir));
    CTransferProgressDlg* dialog = Transfers().ProgressDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitTransferOver());
    EXPECT_TRUE(Transfers().Transfer()->Succeeded()) << Transfers().Transfer()->Message();
    EXPECT_NE(dialog->Controls().status->text().indexOf(
                  "XMODEM pads the last block to 128 bytes with 0x1A."),
              -1)
        << dialog->Controls().status->text().toStdString();
    EXPECT_EQ(StoredBytes(DIR_TX),
              "Sent boot.bin by XMODEM, 1000 bytes (XMODEM pads to a multiple of 128 bytes with "
              "0x1A)\r\n");
    EXPECT_EQ(ReadFile(m_receiveDir / "boot.bin"), bytes + std::string(24, '\x1a'));
    ExpectTerminalWorks();
}

TEST_F(TransferCommandsTest, ReceivedFilesLandInTheChosenFolder)
{
    OpenViews();
    // The device's sender first, then the terminal's Receive Files... with its dialog.
    ASSERT_TRUE(StartPeer({"sz", "firmware.bin"}, m_sendDir));
    CModalScript script;
    script.Then([&](QWidget* widget) {
        auto* dialog = qobject_cast<CTransferDlg*>(widget);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->Controls().xmodemName->isEnabled());
        dialog->Controls().protocol->setCurrentText("ZMODEM");
        dialog->Controls().folder->setText(QString::fromStdString(m_receiveDir.string()));
        dialog->Controls().okButton->click();
    });
    m_view->OnCmdMsg(ResourceIds::kCmdTransferReceiveFiles, ECmdMsg::Command, nullptr);
    ASSERT_TRUE(Transfers().IsRunning());
    ASSERT_TRUE(WaitTransferOver());
    EXPECT_TRUE(Transfers().Transfer()->Succeeded()) << Transfers().Transfer()->Message();
    EXPECT_EQ(ReadFile(m_receiveDir / "firmware.bin"), m_firmware);
    EXPECT_EQ(StoredBytes(DIR_TX), "Received firmware.bin by ZMODEM, 131072 bytes\r\n");
    // The file went to the program, not into the terminal: at most a header that the sender
    // repeats after the receiver ended arrives there.
    EXPECT_LT(StoredBytes(DIR_RX).size(), 100u);
    ExpectTerminalWorks();
}

TEST_F(TransferCommandsTest, CancelEndsTheTransferAndTheTerminalWorksAgain)
{
    OpenViews();
    // Nobody answers: the sender waits until cancelled.
    ASSERT_TRUE(
        Transfers().StartSend(ETransferProtocol::Zmodem, {(m_sendDir / "firmware.bin").string()}));
    // Typing goes nowhere while the program has the port.
    QTest::keyClicks(m_view.get(), "xyz");
    Transfers().ProgressDialog()->Controls().cancelButton->click();
    EXPECT_FALSE(Transfers().IsRunning());
    EXPECT_EQ(Transfers().ProgressDialog()->Controls().status->text(),
              "The transfer was cancelled.");
    const std::string seen = m_pty.MasterRead(1 << 20, 500);
    EXPECT_EQ(seen.find("xyz"), std::string::npos);
    EXPECT_NE(seen.find("\x18\x18\x18\x18\x18\x18\x18\x18"), std::string::npos);
    EXPECT_EQ(StoredBytes(DIR_TX), "");
    ExpectTerminalWorks();
}

TEST_F(TransferCommandsTest, ASecondTransferOrOneOffLineIsRefusedWithTheReason)
{
    OpenViews();
    CBoxAnswers answers({CMessageBox::kIdOk});
    const std::string file = (m_sendDir / "firmware.bin").string();
    ASSERT_TRUE(Transfers().StartSend(ETransferProtocol::Zmodem, {file}));
    EXPECT_FALSE(Transfers().StartReceive(ETransferProtocol::Ymodem, m_receiveDir.string()));
    // Opening the port again ends the transfer first.
    m_view->OnCmdMsg(ResourceIds::kCmdReconnect, ECmdMsg::Command, nullptr);
    EXPECT_FALSE(Transfers().IsRunning());
    EXPECT_FALSE(m_view->IsOffline());
    m_view->OnCmdMsg(ResourceIds::kCmdOfflineMode, ECmdMsg::Command, nullptr);
    EXPECT_FALSE(Transfers().StartSend(ETransferProtocol::Zmodem, {file}));
    ASSERT_EQ(answers.Asked().size(), 2u);
    EXPECT_EQ(answers.Asked()[0].text,
              "The transfer did not start: A transfer is running in this terminal already.");
    EXPECT_EQ(answers.Asked()[1].text,
              "The transfer did not start: the terminal is off line or sends a file of its own.");
}

TEST_F(TransferCommandsTest, ZmodemAutoStartOffersToReceiveOnlyWhenSwitchedOn)
{
    OpenViews();
    EXPECT_FALSE(Transfers().IsAutoStartOn());
    CBoxAnswers answers({CMessageBox::kIdNo});
    const std::string start = "rz\r**\x18"
                              "B00000000000000\r\x8a\x11";
    // Off: the bytes are only shown.
    ASSERT_TRUE(m_pty.MasterWrite(start));
    ASSERT_TRUE(WaitUntil([&] { return StoredBytes(DIR_RX).size() == start.size(); }));
    QTest::qWait(20);
    EXPECT_TRUE(answers.Asked().empty());

    // On, the start split across two writes and sent three times: one offer.
    m_view->OnCmdMsg(ResourceIds::kCmdTransferZmodemAutoStart, ECmdMsg::Command, nullptr);
    EXPECT_TRUE(Transfers().IsAutoStartOn());
    ASSERT_TRUE(m_pty.MasterWrite("noise rz\r*"));
    ASSERT_TRUE(m_pty.MasterWrite(start.substr(4) + start + start));
    ASSERT_TRUE(WaitUntil([&] { return !answers.Asked().empty(); }));
    QTest::qWait(20);
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].text, "The device starts a ZMODEM send. Receive the files?");
    EXPECT_FALSE(Transfers().IsRunning());
}

TEST_F(TransferCommandsTest, AnAcceptedZmodemOfferReceivesTheFiles)
{
    OpenViews();
    m_view->OnCmdMsg(ResourceIds::kCmdTransferZmodemAutoStart, ECmdMsg::Command, nullptr);
    CBoxAnswers answers({CMessageBox::kIdYes});
    CModalScript script;
    script.Then([&](QWidget* widget) {
        auto* dialog = qobject_cast<CTransferDlg*>(widget);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Controls().protocol->currentText(), "ZMODEM");
        dialog->Controls().folder->setText(QString::fromStdString(m_receiveDir.string()));
        dialog->Controls().okButton->click();
    });
    // The device's sender starts; the terminal sees its start and offers to receive.
    ASSERT_TRUE(StartPeer({"sz", "firmware.bin"}, m_sendDir));
    ASSERT_TRUE(WaitUntil([&] { return Transfers().IsRunning(); }));
    ASSERT_TRUE(WaitTransferOver());
    EXPECT_TRUE(Transfers().Transfer()->Succeeded()) << Transfers().Transfer()->Message();
    EXPECT_EQ(ReadFile(m_receiveDir / "firmware.bin"), m_firmware);
    EXPECT_EQ(answers.Asked().size(), 1u);
    ExpectTerminalWorks();
}

TEST_F(TransferCommandsTest, TheDialogAsksForAFolderAndForXmodemAName)
{
    struct CCase {
        const char* protocol;
        std::string folder;
        const char* name;
        bool accepted;
    };
    CTempDir folder;
    const CCase cases[] = {
        {"ZMODEM", folder.Path(), "", true},
        {"YMODEM", folder.Path() + "/missing", "", false},
        {"XMODEM", folder.Path(), "", false},
        {"XMODEM-1K", folder.Path(), "../boot.bin", false},
        {"XMODEM", folder.Path(), "boot.bin", true},
    };
    CBoxAnswers answers({CMessageBox::kIdOk});
    for (const CCase& test : cases) {
        SCOPED_TRACE(std::string(test.protocol) + " " + test.folder + " " + test.name);
        CTransferDlg dialog(true);
        dialog.show();
        dialog.Controls().protocol->setCurrentText(test.protocol);
        dialog.Controls().folder->setText(QString::fromStdString(test.folder));
        dialog.Controls().xmodemName->setText(test.name);
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, test.accepted);
        if (test.accepted) {
            EXPECT_EQ(CFileTransfer::ProtocolName(dialog.m_protocol), std::string(test.protocol));
            EXPECT_EQ(dialog.m_folder, test.folder);
        }
    }
}

} // namespace
