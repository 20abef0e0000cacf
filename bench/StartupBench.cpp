// Starts the real kob3 20 times (offscreen, fresh settings with the loopback port as the
// terminal's port) and reports the median and worst time from starting the process to the
// first shown main window and to the first terminal.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int kRuns = 20;
constexpr int kWaitMs = 10000;

// Milliseconds since just before the program was started; -1 stands for a moment not seen yet,
// which StartOnce tests for in its loop and its result.
struct CStartTimes {
    double m_mainWindowMs = -1;
    double m_firstWindowMs = -1;
};

bool StartOnce(CStartTimes& times)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    const QString config = dir.path() + QStringLiteral("/Quarn");
    if (!QDir().mkpath(config))
        return false;
    // The temporary stream closes at the end of this statement, so the settings are written out
    // before the program starts.
    std::ofstream(QString(config + QStringLiteral("/Kob3.ini")).toStdString())
        << "[TermView]\nSymbolicLink=kob3:loopback\nDisplayName=Loopback\n";

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    environment.insert(QStringLiteral("KOB3_MACHINE_CONFIG_DIR"), dir.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("KOB3_BENCH_STARTUP"), QStringLiteral("1"));
    QProcess program;
    program.setProcessEnvironment(environment);
    // The moments come on standard error; waiting for output waits on this channel.
    program.setReadChannel(QProcess::StandardError);
    // Started after the folder and settings are made but before the process is, so the times
    // include creating the process.
    QElapsedTimer clock;
    clock.start();
    program.start(QStringLiteral(KOB3_PROGRAM_PATH), {});
    QByteArray output;
    while (times.m_firstWindowMs < 0 && clock.elapsed() < kWaitMs &&
           program.waitForReadyRead(kWaitMs)) {
        const double now = clock.nsecsElapsed() / 1e6;
        // Kept whole across reads, since a marker can arrive in two pieces.
        output += program.readAllStandardError();
        // The marker stays in output, so without the test for a negative time a later pass would
        // replace the first time with its own. Two markers that arrive in one read get the same
        // time.
        if (times.m_mainWindowMs < 0 && output.contains("kob3-startup main-window"))
            times.m_mainWindowMs = now;
        if (output.contains("kob3-startup first-window"))
            times.m_firstWindowMs = now;
    }
    if (!program.waitForFinished(kWaitMs)) {
        program.kill();
        // Lets the killed process end before dir is destroyed and removes the folder the process
        // was using.
        program.waitForFinished(kWaitMs);
        return false;
    }
    return times.m_mainWindowMs >= 0 && times.m_firstWindowMs >= 0;
}

void Report(const char* what, std::vector<double> values)
{
    // The values must not be empty. With 20 runs, index 10 is the 11th smallest, the upper of the
    // two middle values.
    std::sort(values.begin(), values.end());
    std::printf("%-30s median %7.1f ms   worst %7.1f ms\n", what, values[values.size() / 2],
                values.back());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    std::vector<double> mainWindow;
    std::vector<double> firstWindow;
    for (int run = 0; run < kRuns; ++run) {
        CStartTimes times;
        // One failed run ends the program before any figure is printed, so a printed median covers
        // all 20 runs.
        if (!StartOnce(times)) {
            std::fprintf(stderr, "run %d: kob3 did not report its start\n", run + 1);
            return 1;
        }
        mainWindow.push_back(times.m_mainWindowMs);
        firstWindow.push_back(times.m_firstWindowMs);
    }
    std::printf("%d starts of kob3\n", kRuns);
    Report("to the first shown main window", mainWindow);
    Report("to the first terminal", firstWindow);
    return 0;
}
