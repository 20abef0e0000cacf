// Posted and sent window messages between threads.
#include "platform/framework/CMessageEvent.h"

#include "platform/framework/CCmdTarget.h"

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

// Carries numbered window messages to CCmdTarget objects over Qt's events. A posted message
// travels as this event until the receiver's event() passes it to DeliverMessageEvent, while
// sending and the descendant walk call OnWindowMessage without one. Only SendWindowMessage hands
// the result back.
CMessageEvent::CMessageEvent(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
    : QEvent(EventType()), m_message(message), m_wParam(wParam), m_lParam(lParam)
{}

QEvent::Type CMessageEvent::EventType()
{
    // Registered once, on first use; a function-local static is initialised safely even when
    // several threads post at the same time.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostWindowMessage(QObject* receiver, unsigned message, std::uintptr_t wParam,
                       std::intptr_t lParam)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new CMessageEvent(message, wParam, lParam));
}

std::intptr_t SendWindowMessage(QObject* receiver, unsigned message, std::uintptr_t wParam,
                                std::intptr_t lParam)
{
    // A null receiver, or one that is not a CCmdTarget, gives 0.
    auto* target = dynamic_cast<CCmdTarget*>(receiver);
    if (!target)
        return 0;
    std::intptr_t result = 0;
    const auto handle = [&] { target->OnWindowMessage(message, wParam, lParam, result); };
    // A blocking queued call to the caller's own thread would deadlock, so that case is called
    // directly. Blocking also keeps the locals captured by reference alive.
    if (receiver->thread() == QThread::currentThread())
        handle();
    else
        QMetaObject::invokeMethod(receiver, handle, Qt::BlockingQueuedConnection);
    return result;
}

void SendMessageToDescendants(QObject* root, unsigned message, std::uintptr_t wParam,
                              std::intptr_t lParam)
{
    // Depth first through all levels. Handlers may create or destroy windows, so the walk
    // goes over a guarded copy of the list: new children are left out, destroyed ones skipped.
    QList<QPointer<QObject>> children;
    children.reserve(root->children().size());
    for (QObject* child : root->children())
        children.append(child);
    for (const QPointer<QObject>& child : children) {
        if (auto* target = dynamic_cast<CCmdTarget*>(child.data())) {
            std::intptr_t result = 0;
            target->OnWindowMessage(message, wParam, lParam, result);
        }
        // Tested again because the child's own handler may have destroyed it, and its subtree with
        // it.
        if (child)
            SendMessageToDescendants(child, message, wParam, lParam);
    }
}

bool DeliverMessageEvent(QEvent* event, CCmdTarget& target)
{
    if (event->type() != CMessageEvent::EventType())
        return false;
    const auto* message = static_cast<CMessageEvent*>(event);
    std::intptr_t result = 0;
    // The poster has long moved on, so the result is dropped.
    target.OnWindowMessage(message->m_message, message->m_wParam, message->m_lParam, result);
    return true;
}
