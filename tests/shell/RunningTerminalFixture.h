/*
 * Each test gets a program that is already running on a pseudo-terminal. SetUp writes the slave
 * path to the settings before it starts the program, then keeps the frame, the active view and its
 * document for the test. TearDown closes the frame and ends the program, and only then deletes the
 * two settings sections. A test acts on the program through the kept pointers and plays the far
 * end through m_pty.
 */
#pragma once
// The running program with one terminal, whose port is a pseudo-terminal behind the fake serial
// device, named COM5 in the settings.

#include "shell/CTheApp.h"

#include "platform/framework/CStatusBar.h"
#include "platform/settings/SettingsPaths.h"
#include "portlib/CPortList.h"
#include "shell/CMainFrame.h"
#include "terminal/CTermDoc.h"
#include "tests/support/CFakeSerialDevice.h"
#include "tests/support/CPtyPair.h"
#include "views/CTermView.h"

#include <QTest>
#include <gtest/gtest.h>

class RunningTerminalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CSettingsStore& settings = UserSettings();
        ASSERT_TRUE(settings.WriteString("ComPorts", "COM5", m_pty.SlavePath()));
        ASSERT_TRUE(settings.WriteString("TermView", "SymbolicLink", m_pty.SlavePath()));
        ASSERT_TRUE(settings.WriteString("TermView", "DisplayName", m_pty.SlavePath()));
        ThePortList().Refresh();
        ASSERT_TRUE(m_app.InitInstance());
        m_frame = m_app.GetMainFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame, 5000));
        m_view = qobject_cast<CTermView*>(m_frame->GetActiveView());
        ASSERT_NE(m_view, nullptr);
        m_document = dynamic_cast<CTermDoc*>(m_view->GetDocument());
        ASSERT_NE(m_document, nullptr);
        m_frame->UpdateCommandStates();
    }
    void TearDown() override
    {
        // Still null if an assertion stopped SetUp early, since TearDown runs even then.
        if (m_frame)
            m_frame->close();
        m_app.ExitInstance();
        UserSettings().DeleteSection("ComPorts");
        UserSettings().DeleteSection("TermView");
    }

    QString Pane(unsigned id) const
    {
        const CStatusBar* bar = m_frame->GetStatusBar();
        return bar->GetPaneText(bar->CommandToIndex(id));
    }

    // Members are destroyed in reverse order, so the program goes before the pseudo-terminal and
    // the fake device.
    CFakeSerialDeviceScope m_fake;
    CPtyPair m_pty;
    CTheApp m_app;
    CMainFrame* m_frame = nullptr;
    CTermView* m_view = nullptr;
    CTermDoc* m_document = nullptr;
};
