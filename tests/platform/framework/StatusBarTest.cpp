// Status-bar panes: a text that changes while it fits lays the bar out no more; a longer one
// still gets the room it needs.
#include "platform/framework/CStatusBar.h"
#include "resources/ResourceIds.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

class CLayoutRequests : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            m_bSeen = true;
        return QObject::eventFilter(watched, event);
    }
    bool m_bSeen = false;
};

// Sets each text, settled, and tells whether any asked for a new layout of the bar.
bool AnyLaysTheBarOut(CStatusBar& bar, std::initializer_list<const char*> texts)
{
    CLayoutRequests requests;
    bar.installEventFilter(&requests);
    for (const char* text : texts) {
        bar.SetPaneText(1, QString::fromLatin1(text));
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(bar.GetPaneText(1), QString::fromLatin1(text));
    }
    bar.removeEventFilter(&requests);
    return requests.m_bSeen;
}

TEST(StatusBarTest, APaneKeepsItsSizeWhileItsTextFitsAndGrowsForOneThatDoesNot)
{
    CStatusBar bar;
    const unsigned panes[] = {0, ResourceIds::kPanePort};
    bar.SetIndicators(panes);
    bar.resize(800, 30);
    bar.show();
    const auto* pane = bar.findChild<QLabel*>(QStringLiteral("Pane%1").arg(ResourceIds::kPanePort));
    ASSERT_NE(pane, nullptr);
    // The first changes that fit hold the pane at its size, which lays the bar out once more.
    AnyLaysTheBarOut(bar, {"Rx 1", "Rx 2", "Rx 3"});
    const QRect held = pane->geometry();
    EXPECT_FALSE(AnyLaysTheBarOut(bar, {"Rx 4", "Rx 56", "", "R"}));
    EXPECT_EQ(pane->geometry(), held);

    const char* longer = "Rx 1234567890 Tx 1234567890 11520 B/s";
    AnyLaysTheBarOut(bar, {longer});
    EXPECT_GE(pane->contentsRect().width(),
              pane->fontMetrics().horizontalAdvance(QString::fromLatin1(longer)));
    AnyLaysTheBarOut(
        bar, {"Rx 1234567891 Tx 1234567890 11520 B/s", "Rx 1234567892 Tx 1234567890 11520 B/s"});
    const QRect grown = pane->geometry();
    EXPECT_FALSE(AnyLaysTheBarOut(bar, {"Rx 1234567893 Tx 1234567890 11520 B/s", "Rx 9"}));
    EXPECT_EQ(pane->geometry(), grown);
}

} // namespace
