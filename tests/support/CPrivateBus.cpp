// dbus-daemon started with --print-address --nofork, ended by its pid.
#include "tests/support/CPrivateBus.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kStartTimeoutMs = 10000;

// The socket gets a known path, so that the constructor can open its permissions to other users
// once the daemon has made it.
std::string AllUsersConfig(const std::string& socketPath)
{
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path=" +
           socketPath +
           "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow user=\"*\"/>\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

// The first line the daemon writes, within the bound.
std::string ReadAddress(int fd)
{
    std::string text;
    pollfd entry{fd, POLLIN, 0};
    // The time limit applies to each wait, so a line that comes in pieces gets up to 10 seconds
    // for each piece.
    while (text.find('\n') == std::string::npos && poll(&entry, 1, kStartTimeoutMs) > 0) {
        char buffer[256];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    const auto end = text.find('\n');
    // Text without its line end is dropped, so a cut-off address counts as none.
    return end == std::string::npos ? std::string() : text.substr(0, end);
}

} // namespace

CPrivateBus::CPrivateBus(EUsers users)
{
    // The optional keeps an unset variable apart from an empty one, so that the destructor knows
    // whether to set or to unset it.
    if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        m_previousAddress = previous;
    std::vector<std::string> argv{"dbus-daemon", "--nofork", "--print-address=1"};
    // Another user needs search permission on the folder to reach the socket in it.
    if (users == EUsers::All) {
        ::chmod(m_dir.Path().c_str(), 0755);
        const std::string config = m_dir.File("bus.conf");
        std::ofstream(config) << AllUsersConfig(m_dir.File("bus"));
        argv.push_back("--config-file=" + config);
    } else {
        argv.push_back("--session");
    }
    int pipeEnds[2];
    // The daemon inherits only the copy on descriptor 1, because dup2 does not pass on the
    // close-on-exec flag.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    // These pointers lead into the strings of argv, which must not change until the spawn is done.
    std::vector<char*> args;
    for (std::string& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    // Stored before the wait for the address, so that Stop() can end and reap a daemon that never
    // reports one.
    if (spawned == 0)
        m_pid = pid;
    // The parent's write end is closed by now, so a daemon that dies early gives end of file at
    // once instead of using up the whole wait.
    m_address = spawned == 0 ? ReadAddress(pipeEnds[0]) : std::string();
    ::close(pipeEnds[0]);
    if (m_address.empty()) {
        Stop();
        return;
    }
    // Connecting to a Unix socket needs write permission on it.
    if (users == EUsers::All)
        ::chmod(m_dir.File("bus").c_str(), 0777);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
}

CPrivateBus::~CPrivateBus()
{
    Stop();
    if (m_previousAddress)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_previousAddress->c_str(), 1);
    else
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void CPrivateBus::Stop()
{
    // kill() with 0 or -1 would signal a whole group of processes, or every process this user may
    // signal. The check also makes a second call do nothing.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Once reaped, the number may go to another process, so it is forgotten here.
    m_pid = -1;
}
