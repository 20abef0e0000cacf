// The modal-dialog script and the box answers.
#include "tests/support/CModalScript.h"

#include "platform/framework/CMessageBox.h"

#include <QApplication>
#include <QDialog>

#include <algorithm>

#include <gtest/gtest.h>

CModalScript::CModalScript(int waitMs) : m_waitMs(waitMs)
{
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    m_timer.start();
}

CModalScript::~CModalScript()
{
    m_timer.stop();
    EXPECT_TRUE(m_actions.empty()) << m_actions.size() << " dialog(s) never showed";
}

CModalScript& CModalScript::Then(FAction action)
{
    m_actions.push_back(std::move(action));
    return *this;
}

void CModalScript::Tick()
{
    const bool late = std::chrono::steady_clock::now() > m_deadline;
    QWidget* modal = QApplication::activeModalWidget();
    if (m_current) {
        // The acted-on dialog must close before the next one counts.
        if (modal != m_current || !m_current->isVisible()) {
            m_current = nullptr;
            m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_waitMs);
        } else if (late) {
            ADD_FAILURE() << "a dialog stayed open after its action";
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            m_current = nullptr;
        }
        return;
    }
    if (!modal || !modal->isVisible()) {
        // Only a dialog that is open can be late: the test's code decides when one opens.
        m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_waitMs);
        return;
    }
    if (m_actions.empty()) {
        if (late) {
            ADD_FAILURE() << "a dialog showed that the script has no action for";
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
        return;
    }
    const FAction action = std::move(m_actions.front());
    m_actions.pop_front();
    m_current = modal;
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_waitMs);
    ++m_done;
    // Run from the event loop, not inside this tick: an action that opens a box of its own
    // would otherwise hold up the timer that watches that box.
    QTimer::singleShot(0, modal, [action, modal] { action(modal); });
}

CBoxAnswers::CBoxAnswers(std::vector<int> answers) : m_answers(std::move(answers))
{
    m_previous = CMessageBox::SetResponder([this](const std::string& text, unsigned type) {
        m_asked.push_back({text, type});
        if (m_answers.empty())
            return CMessageBox::kIdCancel;
        return m_answers[std::min(m_asked.size(), m_answers.size()) - 1];
    });
}

CBoxAnswers::~CBoxAnswers()
{
    CMessageBox::SetResponder(m_previous);
}

std::vector<std::string> CBoxAnswers::Texts() const
{
    std::vector<std::string> texts;
    for (const CAsked& asked : m_asked)
        texts.push_back(asked.text);
    return texts;
}
