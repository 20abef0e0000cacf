// Posting to the application's main window.
#include "views/MainWindowMessage.h"

#include "platform/framework/CMDIFrameWnd.h"
#include "platform/framework/CMessageEvent.h"
#include "platform/framework/CView.h"
#include "platform/framework/CWinApp.h"

#include <QMetaObject>

void PostMainWindowMessage(CView& view, unsigned message, std::uintptr_t wParam)
{
    CWinApp* app = CWinApp::Instance();
    // A missing application and a missing main window both end in the fallback below.
    if (CMDIFrameWnd* frame = app ? app->GetMainWnd() : nullptr) {
        PostWindowMessage(frame, message, wParam);
        return;
    }
    // Without a frame, other messages are dropped. The queued call runs after this function
    // returns, and Qt discards it if the view is destroyed first.
    if (message == kWmCommand)
        QMetaObject::invokeMethod(
            &view,
            [target = &view, wParam] {
                target->OnCmdMsg(static_cast<unsigned>(wParam), ECmdMsg::Command, nullptr);
            },
            Qt::QueuedConnection);
}
