#pragma once
// Window messages on Qt: a posted event carrying a message number and two parameters.
//
// Posting is safe from any thread (a port's reader thread posts to its view); the message is
// handled on the receiver's thread by the receiver's message map (CCmdTarget::MapMessage).

#include <QEvent>

#include <cstdint>

class QObject;
class CCmdTarget;

// Message numbers the framework itself understands.
inline constexpr unsigned kWmCommand = 0x0111;         // wParam: the command id
inline constexpr unsigned kWmIdleUpdateCmdUI = 0x0363; // refresh command states now
inline constexpr unsigned kWmKickIdle = 0x036A;        // the same, as the dialogs' kick-idle

class CMessageEvent : public QEvent {
public:
    CMessageEvent(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

    static QEvent::Type EventType();

    unsigned m_message;
    std::uintptr_t m_wParam;
    std::intptr_t m_lParam;
};

// Queues the message for the receiver, which must be one of the framework's windows.
void PostWindowMessage(QObject* receiver, unsigned message, std::uintptr_t wParam = 0,
                       std::intptr_t lParam = 0);
// Handles the message before returning, on the receiver's thread; the handler's result, or 0.
// From another thread it blocks until the receiver's thread has handled it, so a thread that
// waits for the caller must keep its events flowing meanwhile.
std::intptr_t SendWindowMessage(QObject* receiver, unsigned message, std::uintptr_t wParam = 0,
                                std::intptr_t lParam = 0);
// Has every framework window below root handle the message, depth first, before returning.
void SendMessageToDescendants(QObject* root, unsigned message, std::uintptr_t wParam = 0,
                              std::intptr_t lParam = 0);
// For the event() of a framework window: handles a posted message; false for other events.
bool DeliverMessageEvent(QEvent* event, CCmdTarget& target);
