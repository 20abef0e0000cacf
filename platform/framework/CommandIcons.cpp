// Command icons from the Qt resources, in both drawn sizes.
#include "platform/framework/CommandIcons.h"

#include "resources/CommandIcons.h"

#include <QString>

// Turns a command id into a picture name and gathers that picture's PNG files into one QIcon,
// which chooses by size when drawn.
QIcon CommandIcon(unsigned commandId)
{
    const std::string_view name = FindCommandIconName(commandId);
    if (name.empty())
        return {};
    const QString file = QLatin1StringView(name.data(), static_cast<qsizetype>(name.size())) +
                         QStringLiteral(".png");
    QIcon icon;
    // A name "open" adds :/icons/16/open.png and :/icons/32/open.png.
    for (const QString size : {QStringLiteral("16"), QStringLiteral("32")})
        icon.addFile(QStringLiteral(":/icons/") + size + u'/' + file);
    return icon;
}
