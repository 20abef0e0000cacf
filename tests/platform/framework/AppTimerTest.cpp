// The application timer: head-first delivery, double registration, removal, no targets.
#include "platform/framework/CAppTimer.h"

#include "platform/framework/CCmdTarget.h"
#include "resources/ResourceIds.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Registers small command targets that append their name to a shared log, so that one string shows
// who was reached and in which order. Deliver is called directly where order and count matter,
// which keeps those tests free of real time. Only the last test starts the system timer and needs
// the Qt event loop.
constexpr unsigned kAppTimerCommand = ResourceIds::kCmdAppTimer;

class CTickTarget : public CCmdTarget {
public:
    CTickTarget(std::string name, std::string& log) : m_name(std::move(name))
    {
        // The handler keeps a reference to the caller's log, so the log has to outlive the target.
        MapCommand(kAppTimerCommand, [this, &log] { log += m_name; });
    }

private:
    std::string m_name;
};

TEST(AppTimerTest, DeliversHeadFirstAndCountsTheTargetsReached)
{
    CAppTimer timer;
    std::string log;
    CTickTarget a("a", log), b("b", log), c("c", log);
    // An empty list is no error and reaches nobody.
    EXPECT_EQ(timer.Deliver(kAppTimerCommand), 0u);

    // The steps build on each other: each changes the list that the one before left behind, so
    // they cannot be reordered. From head to tail the list goes from cba to acba, back to cba and
    // then to ca.
    struct CStep {
        const char* m_what;
        std::function<void()> m_change;
        std::size_t m_reached;
        const char* m_log;
    } steps[] = {
        {"three targets, the newest first",
         [&] {
             timer.AddTarget(&a);
             timer.AddTarget(&b);
             timer.AddTarget(&c);
         },
         3, "cba"},
        {"a registered twice gets two ticks", [&] { timer.AddTarget(&a); }, 4, "acba"},
        {"removing a once leaves its later entry", [&] { timer.RemoveTarget(&a); }, 3, "cba"},
        {"removing what is not listed changes nothing",
         [&] {
             timer.RemoveTarget(&b);
             timer.RemoveTarget(&b);
         },
         2, "ca"},
        {"a null target is skipped", [&] { timer.AddTarget(nullptr); }, 2, "ca"},
    };
    for (const CStep& step : steps) {
        SCOPED_TRACE(step.m_what);
        step.m_change();
        log.clear();
        EXPECT_EQ(timer.Deliver(kAppTimerCommand), step.m_reached);
        EXPECT_EQ(log, step.m_log);
    }
    // A target without a handler of the command is still reached.
    log.clear();
    // The count is of targets reached, not of handlers run, so a and c count although the log
    // stays empty.
    EXPECT_EQ(timer.Deliver(1), 2u);
    EXPECT_EQ(log, "");
}

TEST(AppTimerTest, ATargetUnregisteredEarlierInTheTickIsNotReached)
{
    // Declared before the targets, so it still exists when the destructor of b calls back into it.
    CAppTimer timer;
    std::string log;
    // Like a terminal: it leaves the timer when it is destroyed.
    class CClosingTarget : public CTickTarget {
    public:
        CClosingTarget(CAppTimer& timer, std::string& log) : CTickTarget("b", log), m_timer(timer)
        {
            m_timer.AddTarget(this);
        }
        // Without this the timer would keep a pointer to a destroyed object.
        ~CClosingTarget() override { m_timer.RemoveTarget(this); }

    private:
        CAppTimer& m_timer;
    };
    CTickTarget c("c", log), a("a", log);
    timer.AddTarget(&c);
    auto b = std::make_unique<CClosingTarget>(timer, log);
    timer.AddTarget(&a);
    timer.AddTarget(&a); // twice: two ticks
    // The first tick of a closes b and unregisters c.
    a.MapCommand(kAppTimerCommand, [&] {
        // This handler takes the place of the one mapped in the constructor, so each tick of a
        // adds a single letter.
        log += "a";
        // Both are already gone at the second tick of a, when this line and the next do nothing.
        b.reset();
        timer.RemoveTarget(&c);
    });
    // The list was a, a, b, c when the tick began. Only the two entries of a are reached, so
    // Deliver has to respect removals made while it runs.
    EXPECT_EQ(timer.Deliver(kAppTimerCommand), 2u);
    EXPECT_EQ(log, "aa");
}

TEST(AppTimerTest, TheSystemTimerDeliversTheStoredCommand)
{
    CAppTimer timer;
    std::string log;
    CTickTarget a("a", log);
    timer.AddTarget(&a);
    // An id of 0 means that no timer is running, before Start as well as after Stop.
    EXPECT_EQ(timer.GetTimerId(), 0);
    timer.Start(1, kAppTimerCommand);
    EXPECT_NE(timer.GetTimerId(), 0);
    EXPECT_EQ(timer.GetCommandId(), kAppTimerCommand);
    QElapsedTimer clock;
    clock.start();
    // The timer fires only while events are processed, which qWait does. The limit of five seconds
    // turns a dead timer into a failure instead of a hang.
    while (log.empty() && clock.elapsed() < 5000)
        QTest::qWait(5);
    EXPECT_FALSE(log.empty());
    timer.Stop();
    EXPECT_EQ(timer.GetTimerId(), 0);
}

} // namespace
