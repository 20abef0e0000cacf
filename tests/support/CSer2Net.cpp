// CSer2Net: the YAML configuration and the wait for the listening socket.
#include "tests/support/CSer2Net.h"

#include "tests/support/CTcpTestPeer.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* kProgram = "ser2net";
constexpr int kStartAttempts = 5;
constexpr int kListenWaitMs = 5000;

// Debian puts it in /usr/sbin, which a user's PATH may lack.
std::string ProgramPath()
{
    for (const char* folder : {"/usr/sbin/", "/usr/local/sbin/", "/usr/bin/", "/usr/local/bin/"})
        if (const std::string path = std::string(folder) + kProgram;
            ::access(path.c_str(), X_OK) == 0)
            return path;
    return {};
}

} // namespace

bool CSer2Net::IsInstalled()
{
    return !ProgramPath().empty();
}

void CSer2Net::Stop()
{
    m_program.Kill(SIGKILL);
}

std::string CSer2Net::Name() const
{
    return std::string(m_mode == EMode::Raw ? "tcp" : "rfc2217") +
           "://127.0.0.1:" + std::to_string(m_port);
}

bool CSer2Net::Start(const std::string& devicePath, EMode mode)
{
    m_mode = mode;
    const std::string config = m_folder.File("ser2net.yaml");
    // Another program may take the free port between the look and ser2net's bind: try again.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        m_port = FreeTcpPort();
        std::ofstream file(config, std::ios::trunc);
        file << "connection: &port\n"
             << "  accepter: " << (mode == EMode::Raw ? "tcp" : "telnet(rfc2217),tcp")
             << ",127.0.0.1," << m_port << "\n"
             << "  connector: serialdev," << devicePath << ",9600n81,local\n"
             << "  options:\n"
             << "    kickolduser: true\n";
        file.close();
        if (Launch())
            return true;
    }
    return false;
}

bool CSer2Net::Restart()
{
    return Launch();
}

bool CSer2Net::Launch()
{
    Stop();
    // -n: stay in the foreground, so that the process id is ser2net's own.
    if (!m_program.Start({ProgramPath(), "-n", "-c", m_folder.File("ser2net.yaml"), "-P",
                          m_folder.File("ser2net.pid")}))
        return false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kListenWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (IsTcpPortListening(m_port))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Stop();
    return false;
}
