// The string bar's buttons on the frame's command actions.
#include "strings/gui/CStringBar.h"

#include "platform/framework/CMDIFrameWnd.h"
#include "platform/framework/CMessageEvent.h"
#include "platform/framework/ResourceTexts.h"
#include "resources/ResourceIds.h"

#include "ui_StringBarDlg.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QPushButton>

#include <algorithm>

namespace {

// Button widths in dialog units (a quarter of the average character width); "+" and "-" are
// 10 units wide and get room for the button's frame.
constexpr int kButtonUnits = 45;
constexpr int kStepButtonUnits = 18;

} // namespace

CStringBar::CStringBar(CMDIFrameWnd& frame)
    : QDockWidget(ResourceText(ResourceIds::kStringBarTitle), &frame), m_frame(frame),
      m_ui(std::make_unique<Ui::StringBarDlg>())
{
    setObjectName(QStringLiteral("StringBar%1").arg(ResourceIds::kStringBar));
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* content = new QWidget(this);
    m_ui->setupUi(content);
    // A narrow main window clips the bar at the right instead of growing to fit it.
    content->setMinimumSize(1, 1);
    setWidget(content);

    const int unit = std::max(1, QFontMetrics(content->font()).averageCharWidth());
    for (QPushButton* button : content->findChildren<QPushButton*>()) {
        const unsigned id = ControlId(button);
        const bool step = id == ResourceIds::kCmdNextGroup || id == ResourceIds::kCmdPreviousGroup;
        button->setFixedWidth((step ? kStepButtonUnits : kButtonUnits) * unit / 4);
        QAction* action = frame.CommandAction(id, button->text());
        button->setToolTip(action->toolTip());
        button->setStatusTip(action->statusTip());
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button, [button, action] {
            button->setText(action->text());
            button->setEnabled(action->isEnabled());
        });
    }
}

CStringBar::~CStringBar() = default;

QPushButton* CStringBar::Button(unsigned commandId) const
{
    return FindControl<QPushButton>(widget(), commandId);
}

void CStringBar::contextMenuEvent(QContextMenuEvent* event)
{
    PostWindowMessage(&m_frame, kWmCommand, ResourceIds::kCmdInspectStrings);
    event->accept();
}
