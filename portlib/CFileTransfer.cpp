/*
 * Runs one file transfer by lending a terminal's port to an external program and following that
 * program until it ends. StartSend and StartReceive check their input and build the command line;
 * Start then borrows the port's descriptor, or sets up a relay, and launches the child. The owner
 * must keep calling Poll, which feeds the child's standard error to the progress and, once the
 * child has ended, runs Finish to return the port and set message, result and notes. Cancel just
 * ends the child, so a Poll must still follow it.
 */
#include "portlib/CFileTransfer.h"

#include "portlib/CPortMan.h"

#include <array>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char kPackage[] = "lrzsz";
constexpr const char kSenderTimeout[] = "100";

std::uint64_t FileSize(const std::filesystem::path& path)
{
    // The overload with an error code does not throw; a file that cannot be measured counts as 0
    // bytes in the notes.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::uint64_t>(size);
}

// A name a receiver may create in its folder: one plain component.
bool IsPlainName(const std::string& name)
{
    // Refusing every '/' covers absolute names and paths such as "../x"; a name like "..x" is
    // still plain.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

CFileTransfer::CFileTransfer(CPortMan& portMan) : m_portMan(portMan) {}

CFileTransfer::~CFileTransfer()
{
    if (m_bRunning) {
        Cancel();
        // Cancel has waited for the child's end, so this Poll need not wait. It is needed for
        // Finish, which gives the port back to the manager.
        Poll(0);
    }
}

const char* CFileTransfer::ProtocolName(ETransferProtocol protocol)
{
    switch (protocol) {
    case ETransferProtocol::Xmodem: return "XMODEM";
    case ETransferProtocol::Xmodem1k: return "XMODEM-1K";
    case ETransferProtocol::Ymodem: return "YMODEM";
    case ETransferProtocol::Zmodem: break;
    }
    return "ZMODEM";
}

const char* CFileTransfer::SendProgram(ETransferProtocol protocol)
{
    switch (protocol) {
    case ETransferProtocol::Xmodem:
    case ETransferProtocol::Xmodem1k: return "sx";
    case ETransferProtocol::Ymodem: return "sb";
    case ETransferProtocol::Zmodem: break;
    }
    return "sz";
}

const char* CFileTransfer::ReceiveProgram(ETransferProtocol protocol)
{
    switch (protocol) {
    case ETransferProtocol::Xmodem:
    case ETransferProtocol::Xmodem1k: return "rx";
    case ETransferProtocol::Ymodem: return "rb";
    case ETransferProtocol::Zmodem: break;
    }
    return "rz";
}

bool CFileTransfer::PadsFiles(ETransferProtocol protocol)
{
    // The same test also decides where the protocol carries no file name: StartSend then takes one
    // file, and StartReceive asks for a name.
    return protocol == ETransferProtocol::Xmodem || protocol == ETransferProtocol::Xmodem1k;
}

bool CFileTransfer::StartSend(ETransferProtocol protocol, const std::vector<std::string>& paths)
{
    if (paths.empty()) {
        m_message = "No file to send.";
        return false;
    }
    if (PadsFiles(protocol) && paths.size() != 1) {
        m_message = "XMODEM sends one file at a time.";
        return false;
    }
    for (const std::string& path : paths) {
        std::error_code error;
        // A folder or a device node is refused with the same message. The checks come before
        // Start, so one bad path stops the whole batch before the port is touched.
        if (!std::filesystem::is_regular_file(path, error)) {
            m_message = "Cannot send " + path + ": no such file.";
            return false;
        }
    }
    // Finish writes one note for each of these paths after a successful send.
    m_sendPaths = paths;
    return Start(protocol, true, SendCommand(protocol, paths), {});
}

std::vector<std::string> CFileTransfer::SendCommand(ETransferProtocol protocol,
                                                    const std::vector<std::string>& paths)
{
    // A receiver that is gone is noticed after the protocols' usual 10 s without an answer,
    // not the programs' own 60 s (a time-out in tenths of a second).
    std::vector<std::string> argv{SendProgram(protocol), "-vv", "-t", kSenderTimeout};
    // YMODEM moves 1024-byte blocks, as its receivers expect; sb sends 128 unless told.
    if (protocol == ETransferProtocol::Xmodem1k || protocol == ETransferProtocol::Ymodem)
        argv.emplace_back("-k");
    // The programs send a file's base name; "--" keeps a name that starts with '-' a name.
    argv.emplace_back("--");
    // For YMODEM and fw.bin the result is: sb -vv -t 100 -k -- fw.bin.
    argv.insert(argv.end(), paths.begin(), paths.end());
    return argv;
}

bool CFileTransfer::StartReceive(ETransferProtocol protocol, const std::string& folder,
                                 const std::string& xmodemName)
{
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
        m_message = "Cannot receive into " + folder + ": no such folder.";
        return false;
    }
    std::vector<std::string> argv{ReceiveProgram(protocol), "-vv"};
    if (PadsFiles(protocol)) {
        // rx creates exactly the name it is given, and this branch passes no --restricted, so the
        // name is checked here.
        if (!IsPlainName(xmodemName)) {
            m_message = "XMODEM needs a plain file name to receive into.";
            return false;
        }
        argv.emplace_back("--");
        argv.push_back(xmodemName);
        m_xmodemName = xmodemName;
    } else {
        // Restricted: no absolute names, no "..", no overwriting; a name that is there
        // already gets a number appended instead of being skipped.
        argv.emplace_back("--restricted");
        argv.emplace_back("--rename");
    }
    // An absolute path with links resolved keeps ReceivedPaths valid if the process later changes
    // its working folder. On an error canonical returns an empty path, hence the fallback to the
    // folder as given.
    m_folder = std::filesystem::canonical(folder, error).string();
    if (error)
        m_folder = folder;
    return Start(protocol, false, std::move(argv), m_folder);
}

bool CFileTransfer::Start(ETransferProtocol protocol, bool sending, std::vector<std::string> argv,
                          const std::string& workingDir)
{
    // m_bRunning covers this object; IsHandedOver covers a port that the manager has already lent
    // elsewhere.
    if (m_bRunning || m_portMan.IsHandedOver()) {
        m_message = "A transfer is running in this terminal already.";
        return false;
    }
    // Looked up before the port is borrowed, so a missing program leaves the terminal's port
    // alone.
    if (!CChildProcess::IsInPath(argv[0])) {
        m_message = "The program " + argv[0] + " was not found: install the package " + kPackage +
                    " (apt-get install " + kPackage + ").";
        return false;
    }
    int fd = -1;
    m_pRelay.reset();
    if (!m_portMan.BeginHandOver(&fd)) {
        // No descriptor to lend (HID, bulk, network): a relay carries the bytes.
        m_pRelay = std::make_unique<CTransferRelay>(m_portMan);
        if (!m_pRelay->Start()) {
            m_pRelay.reset();
            m_message = "The port is off line: open the port first.";
            return false;
        }
        fd = m_pRelay->ProgramFd();
    }
    // The old results are cleared only after the checks above. A start refused there changes the
    // message but leaves the last transfer's progress and notes readable.
    m_protocol = protocol;
    m_bSending = sending;
    m_progress = CTransferProgress();
    m_notes.clear();
    m_receivedPaths.clear();
    m_bSucceeded = false;
    m_bCancelled = false;
    const bool started = m_child.Start(argv, fd, workingDir);
    // The program's end of the relay must stay open until the child has been started with it. It
    // is closed here whether or not that start worked.
    if (m_pRelay)
        m_pRelay->CloseProgramFd();
    if (!started) {
        // A failed start undoes the loan in the same order as Finish: first the hand-over ends,
        // then the relay goes.
        m_portMan.EndHandOver();
        m_pRelay.reset();
        m_message = "Could not start " + argv[0] + ": " +
                    std::generic_category().message(m_child.LastError()) + ".";
        return false;
    }
    m_portFd = fd;
    m_message.clear();
    m_bRunning = true;
    return true;
}

bool CFileTransfer::Poll(int waitMs)
{
    if (!m_bRunning)
        return true;
    const bool ended = m_child.Poll(waitMs);
    // Fed before the end is tested, so the output read by the last Poll counts as well.
    m_progress.Feed(m_child.ReadError());
    if (!ended)
        return false;
    Finish();
    return true;
}

void CFileTransfer::Cancel()
{
    // A program that has already ended keeps its own result: the transfer is not marked as
    // cancelled, and the next Poll reports its exit status.
    if (!m_bRunning || m_child.HasEnded())
        return;
    m_bCancelled = true;
    m_child.Terminate();
    // Blocks the caller for up to 2000 ms, then kills the child and waits for its end. m_bRunning
    // stays true, so the port is still lent until Poll runs Finish.
    if (!m_child.Poll(kCancelGraceMs)) {
        m_child.Kill();
        m_child.Poll(-1);
    }
}

void CFileTransfer::SendCancelSequence()
{
    std::array<unsigned char, kCancelCanCount + kCancelBackspaceCount> sequence{};
    // Indexes 0 to 7 become CAN and 8 to 17 backspace, 18 bytes in all.
    for (int i = 0; i < kCancelCanCount + kCancelBackspaceCount; ++i)
        sequence[static_cast<std::size_t>(i)] = i < kCancelCanCount ? kCan : '\b';
    m_portMan.Write(sequence.data(), static_cast<int>(sequence.size()));
}

void CFileTransfer::Finish()
{
    // Picks up what the child wrote after Poll's last read. It must go in before the progress is
    // finished, since the closing message is built from it.
    m_progress.Feed(m_child.ReadError());
    m_progress.Finish();
    m_bRunning = false;
    m_portFd = -1;
    // The relay works through the manager, so it is drained before the hand-over ends and
    // destroyed afterwards.
    if (m_pRelay)
        m_pRelay->Drain();
    m_portMan.EndHandOver();
    m_pRelay.reset();
    // The sequence goes out through the manager's own Write, so it waits until the port is back.
    if (m_bCancelled)
        SendCancelSequence();

    const char* program = m_bSending ? SendProgram(m_protocol) : ReceiveProgram(m_protocol);
    const std::string& last = m_progress.LastMessage();
    // A cancelled transfer does not count as a success even if the program exits with 0. Below, a
    // signal is reported before the exit status; status 1 without a last message reads "The
    // transfer failed (sz exit status 1).".
    m_bSucceeded = !m_bCancelled && m_child.ExitStatus() == 0;
    if (m_bCancelled)
        m_message = "The transfer was cancelled.";
    else if (m_bSucceeded)
        m_message = last.empty() ? "Transfer complete" : last;
    else if (m_child.TermSignal() != 0)
        m_message = std::string(program) + " was ended by signal " +
                    std::to_string(m_child.TermSignal()) + (last.empty() ? "." : ": " + last);
    else
        m_message = std::string("The transfer failed (") + program + " exit status " +
                    std::to_string(m_child.ExitStatus()) + ")" + (last.empty() ? "." : ": " + last);

    const std::string protocolText = ProtocolName(m_protocol);
    // A 1000-byte file arrives as 1024 bytes, 8 blocks of 128. A receive note therefore shows the
    // padded size, a send note the size of the file on disk.
    const std::string padding =
        PadsFiles(m_protocol) ? " (XMODEM pads to a multiple of 128 bytes with 0x1A)" : "";
    if (m_bSending) {
        // Sent files are noted only when the whole transfer succeeded. Received files are noted
        // even after a failure, if they are there.
        if (m_bSucceeded)
            for (const std::string& path : m_sendPaths)
                m_notes.push_back("Sent " + std::filesystem::path(path).filename().string() +
                                  " by " + protocolText + ", " + std::to_string(FileSize(path)) +
                                  " bytes" + padding);
        return;
    }
    // Runs after the result and message are set, because a refused name overrides both.
    CheckReceivedNames();
    for (const std::string& path : m_receivedPaths)
        m_notes.push_back("Received " + std::filesystem::path(path).filename().string() + " by " +
                          protocolText + ", " + std::to_string(FileSize(path)) + " bytes" +
                          padding);
}

void CFileTransfer::CheckReceivedNames()
{
    // The programs name what they receive; XMODEM's one file is the name given to rx.
    std::vector<std::string> names = m_progress.Files();
    // Without success a file of this name may be there from before the transfer, so it is not
    // reported as received.
    if (names.empty() && PadsFiles(m_protocol) && m_bSucceeded)
        names.push_back(m_xmodemName);
    for (const std::string& name : names) {
        if (!IsPlainName(name)) {
            // One refused name makes the whole transfer a failure; the other names are still
            // checked. With several, the message names the last one.
            m_bSucceeded = false;
            m_message = "Refused the file name " + name +
                        ": received files stay inside the folder." +
                        (m_progress.LastMessage().empty() ? "" : " " + m_progress.LastMessage());
            continue;
        }
        const std::filesystem::path path = std::filesystem::path(m_folder) / name;
        std::error_code error;
        // A name the program mentioned without leaving a file in the folder is left out.
        if (std::filesystem::is_regular_file(path, error))
            m_receivedPaths.push_back(path.string());
    }
}
