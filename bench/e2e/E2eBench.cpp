// End to end: the real kob3 (offscreen, fresh settings) on one side of a pseudo-terminal pair
// with a raw capture, the workloads written into the other side, and the capture compared
// byte for byte once it holds everything. A raw pty reader takes the same workloads in the
// same run as the yardstick.
//
//   W1  4 MiB of text lines         MiB/s of kob3 and of the raw reader (medians of 5 rounds)
//   W2  4 MiB of random binary      the same
//   W3  115200 bytes/s for 20 s     kob3's CPU share of one core
// then kob3's CPU seconds and peak RSS, with a full store.
//
// --short runs W1 with 256 KiB only: the form CI runs, which fails on any lost byte.
#include "tests/support/CPtyPair.h"
#include "tests/support/CTempDir.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kWriteBlock = 4096;
constexpr int kSteadyRate = 115200;
constexpr int kSteadySeconds = 20;
constexpr int kSteadyTicksPerSecond = 100;
constexpr auto kCaptureWait = std::chrono::seconds(60);
constexpr int kThroughputRounds = 5;

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string TextLines(std::size_t size)
{
    std::string text;
    text.reserve(size + 100);
    for (int line = 0; text.size() < size; ++line)
        text +=
            "line " + std::to_string(line) + ": the quick brown fox jumps over the lazy dog\r\n";
    text.resize(size);
    return text;
}

std::string RandomBytes(std::size_t size)
{
    std::mt19937 random(20261221);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Writes the bytes into the master as fast as the other side takes them; the seconds it took.
double WriteAll(CPtyPair& pty, const std::string& bytes)
{
    const auto start = Clock::now();
    for (std::size_t at = 0; at < bytes.size(); at += kWriteBlock)
        if (!pty.MasterWrite(bytes.data() + at, std::min(kWriteBlock, bytes.size() - at)))
            return -1;
    return Seconds(Clock::now() - start);
}

// The yardstick: the slave read raw in a thread while the master is written.
double RawReaderMiBps(const std::string& bytes)
{
    CPtyPair pty;
    const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    ::tcgetattr(fd, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(fd, TCSANOW, &settings);
    std::atomic<std::size_t> received{0};
    std::thread reader([&] {
        std::vector<char> buffer(kWriteBlock);
        while (received < bytes.size()) {
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got <= 0)
                break;
            received += static_cast<std::size_t>(got);
        }
    });
    const auto start = Clock::now();
    WriteAll(pty, bytes);
    reader.join();
    const double seconds = Seconds(Clock::now() - start);
    ::close(fd);
    return received == bytes.size() ? bytes.size() / double(kMiB) / seconds : 0;
}

struct CProcessUsage {
    double m_cpuSeconds = 0;
    double m_peakRssMiB = 0;
};

CProcessUsage UsageOf(qint64 pid)
{
    CProcessUsage usage;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis; utime and stime are 14 and 15.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; fields >> field && index <= 15; ++index)
        if (index >= 14)
            ticks += std::stod(field);
    usage.m_cpuSeconds = ticks / double(::sysconf(_SC_CLK_TCK));
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            usage.m_peakRssMiB = std::stod(line.substr(6)) / 1024.0;
    return usage;
}

std::uintmax_t FileSize(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

bool WaitForSize(const std::string& path, std::uintmax_t size)
{
    const auto deadline = Clock::now() + kCaptureWait;
    while (FileSize(path) < size && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return FileSize(path) == size;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class CKob3 {
public:
    bool Start(const std::string& program, const std::string& port, const std::string& capture,
               const CTempDir& settings)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(settings.File("config")));
        environment.insert("KOB3_MACHINE_CONFIG_DIR",
                           QString::fromStdString(settings.File("machine")));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(
            QString::fromStdString(program),
            {"--port", QString::fromStdString(port), "--capture", QString::fromStdString(capture)});
        if (!m_process.waitForStarted(10000))
            return false;
        // The capture starts once the port reads.
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(capture) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::filesystem::exists(capture);
    }
    qint64 Pid() const { return m_process.processId(); }
    // SIGTERM, as a desktop session ends it; true when it ended by itself with 0.
    bool Stop()
    {
        m_process.terminate();
        if (m_process.waitForFinished(20000))
            return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
        m_process.kill();
        m_process.waitForFinished(5000);
        return false;
    }

private:
    QProcess m_process;
};

struct CWorkload {
    const char* m_name;
    std::string m_bytes;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool shortForm = arguments.contains("--short");
    std::string program = KOB3_PROGRAM_PATH;
    if (const qsizetype at = arguments.indexOf("--kob3"); at > 0 && at + 1 < arguments.size())
        program = arguments[at + 1].toStdString();

    std::vector<CWorkload> workloads;
    workloads.push_back({"W1 text lines", TextLines(shortForm ? 256 * 1024 : 4 * kMiB)});
    if (!shortForm)
        workloads.push_back({"W2 random binary", RandomBytes(4 * kMiB)});

    CTempDir dir;
    CPtyPair pty;
    const std::string capture = dir.File("capture.bin");
    CKob3 kob3;
    if (!kob3.Start(program, pty.SlavePath(), capture, dir)) {
        std::fprintf(stderr, "e2e: kob3 did not start capturing on %s\n", pty.SlavePath().c_str());
        kob3.Stop();
        return 1;
    }
    std::string expected;
    bool lost = false;
    // Rates of a pty vary from one moment to the next on a busy machine: the full form takes
    // the median of its rounds, each with its own yardstick.
    const int rounds = shortForm ? 1 : kThroughputRounds;
    for (const CWorkload& workload : workloads) {
        std::vector<double> rates, raws, ratios;
        double captured = 0;
        for (int round = 0; round < rounds && !lost; ++round) {
            const auto start = Clock::now();
            const double written = WriteAll(pty, workload.m_bytes);
            expected += workload.m_bytes;
            const bool complete = WaitForSize(capture, expected.size());
            captured = Seconds(Clock::now() - start);
            const double mib = workload.m_bytes.size() / double(kMiB);
            rates.push_back(written > 0 ? mib / written : 0);
            raws.push_back(RawReaderMiBps(workload.m_bytes));
            ratios.push_back(raws.back() > 0 ? rates.back() / raws.back() : 0);
            lost = !complete || ReadFile(capture) != expected;
        }
        std::printf("%-18s kob3 %8.1f MiB/s  raw reader %8.1f MiB/s  ratio %.2f  "
                    "in the capture after %.2f s%s\n",
                    workload.m_name, Median(rates), Median(raws), Median(ratios), captured,
                    rounds > 1 ? "  (medians of the rounds)" : "");
        if (lost) {
            const std::string got = ReadFile(capture);
            std::size_t same = 0;
            while (same < got.size() && got[same] == expected[same])
                ++same;
            std::fprintf(stderr,
                         "e2e: %s: the capture holds %zu of %zu bytes, the first %zu right\n",
                         workload.m_name, got.size(), expected.size(), same);
            break;
        }
    }
    if (!shortForm && !lost) {
        // A steady device: the bytes of each tick at their moment, for the whole time.
        const std::string steady = TextLines(std::size_t{kSteadyRate} * kSteadySeconds);
        const std::size_t perTick = kSteadyRate / kSteadyTicksPerSecond;
        const CProcessUsage before = UsageOf(kob3.Pid());
        const auto start = Clock::now();
        for (std::size_t tick = 0; tick * perTick < steady.size(); ++tick) {
            std::this_thread::sleep_until(start + tick * std::chrono::milliseconds(1000) /
                                                      kSteadyTicksPerSecond);
            pty.MasterWrite(steady.data() + tick * perTick, perTick);
        }
        const double seconds = Seconds(Clock::now() - start);
        const CProcessUsage after = UsageOf(kob3.Pid());
        expected += steady;
        const bool complete = WaitForSize(capture, expected.size());
        std::printf("W3 115200 bytes/s  kob3 %.2f %% of a core over %.1f s\n",
                    100.0 * (after.m_cpuSeconds - before.m_cpuSeconds) / seconds, seconds);
        if (!complete || ReadFile(capture) != expected) {
            std::fprintf(stderr, "e2e: W3: the capture holds %ju of %zu bytes or differs\n",
                         FileSize(capture), expected.size());
            lost = true;
        }
    }
    const CProcessUsage usage = UsageOf(kob3.Pid());
    std::printf("kob3 CPU %.2f s, peak RSS %.1f MiB\n", usage.m_cpuSeconds, usage.m_peakRssMiB);
    if (!kob3.Stop()) {
        std::fprintf(stderr, "e2e: kob3 did not end cleanly on SIGTERM\n");
        return 1;
    }
    if (lost)
        return 1;
    std::printf("no byte lost\n");
    return 0;
}
