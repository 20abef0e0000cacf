// Dialog placement in the per-user settings.
#include "strings/gui/DialogPlacement.h"

#include "platform/settings/SettingsPaths.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace {

// Keeps a dialog's rectangle as text in the user settings and gives it back while it is still
// usable. Saving writes the geometry unchecked; every check is made on restoring, which touches
// the dialog only after the last one has passed.
constexpr std::string_view kPlacementEntry = "WindowPlacement";
// Larger than any screen: a value beyond it is damage, not a placement.
constexpr int kMaxCoordinate = 100000;

bool IsOnAScreen(const QRect& rect)
{
    // Any overlap is enough: a dialog partly off the edge is accepted, one on a monitor since
    // removed is not.
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(rect))
            return true;
    return false;
}

} // namespace

void SaveDialogPlacement(const QWidget& dialog, std::string_view windowName)
{
    // The rectangle without the window frame, matching setGeometry on restoring; a position that
    // included the frame would shift the dialog each time.
    const QRect rect = dialog.geometry();
    const QString text = QStringLiteral("%1,%2,%3,%4")
                             .arg(rect.x())
                             .arg(rect.y())
                             .arg(rect.width())
                             .arg(rect.height());
    UserSettings().WriteString(windowName, kPlacementEntry, text.toStdString());
}

bool RestoreDialogPlacement(QWidget& dialog, std::string_view windowName)
{
    const QStringList fields =
        QString::fromStdString(UserSettings().GetString(windowName, kPlacementEntry, ""))
            .split(QLatin1Char(','));
    if (fields.size() != 4)
        return false;
    int values[4] = {};
    for (int index = 0; index < 4; ++index) {
        bool ok = false;
        // Sets ok to false for an empty field, other text or a number too large for int.
        values[index] = fields[index].trimmed().toInt(&ok);
        if (!ok || values[index] < -kMaxCoordinate || values[index] > kMaxCoordinate)
            return false;
    }
    const QRect rect(values[0], values[1], values[2], values[3]);
    // Left and top may be negative, as on a monitor left of the primary one, but a size may not:
    // "-800,50,640,480" passes if a screen is there.
    if (rect.width() <= 0 || rect.height() <= 0 || !IsOnAScreen(rect))
        return false;
    dialog.setGeometry(rect);
    return true;
}
