#pragma once
// Acts on the modal dialogs a test opens, one action per dialog in the order they show, each
// within a bounded wait; message boxes answered through CMessageBox's responder.
//
// The script watches from the event loop that the dialog runs. A dialog that is still open
// when its wait ends is rejected, so a test that goes wrong fails instead of hanging.

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class CModalScript {
public:
    using FAction = std::function<void(QWidget* dialog)>;

    explicit CModalScript(int waitMs = 5000);
    ~CModalScript();

    CModalScript(const CModalScript&) = delete;
    CModalScript& operator=(const CModalScript&) = delete;

    // The action for the next dialog that shows; it should close the dialog.
    CModalScript& Then(FAction action);
    // How many actions ran.
    int Done() const { return m_done; }
    bool AllDone() const { return m_actions.empty() && !m_current; }

private:
    void Tick();

    std::deque<FAction> m_actions;
    QTimer m_timer;
    QPointer<QWidget> m_current;
    std::chrono::steady_clock::time_point m_deadline;
    int m_waitMs;
    int m_done = 0;
};

// Answers every message box with the next answer (the last one repeats) and keeps what
// was asked.
class CBoxAnswers {
public:
    struct CAsked {
        std::string text;
        unsigned type;
    };

    explicit CBoxAnswers(std::vector<int> answers);
    // Puts the previous responder back.
    ~CBoxAnswers();

    CBoxAnswers(const CBoxAnswers&) = delete;
    CBoxAnswers& operator=(const CBoxAnswers&) = delete;

    const std::vector<CAsked>& Asked() const { return m_asked; }
    // The texts of the boxes asked, in order.
    std::vector<std::string> Texts() const;

private:
    std::vector<int> m_answers;
    std::vector<CAsked> m_asked;
    std::function<int(const std::string&, unsigned)> m_previous;
};
