// String-table texts for menus, bars, boxes and dialog controls.
#include "platform/framework/ResourceTexts.h"

#include "resources/StringTable.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr const char* kControlIdProperty = "controlId";

QString Line(unsigned id, int index)
{
    return ResourceText(id).section(QLatin1Char('\n'), index, index);
}

} // namespace

QString ResourceText(unsigned id)
{
    const std::string_view text = LoadResourceString(id);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString CommandPrompt(unsigned id)
{
    return Line(id, 0);
}

QString CommandToolTip(unsigned id)
{
    return Line(id, 1);
}

std::string FormatResourceString(unsigned id, std::initializer_list<std::string> arguments)
{
    std::string text(LoadResourceString(id));
    int number = 1;
    for (const std::string& argument : arguments) {
        const std::string marker = "%" + std::to_string(number++);
        if (const auto at = text.find(marker); at != std::string::npos)
            text.replace(at, marker.size(), argument);
    }
    return text;
}

void SetControlId(QWidget* control, unsigned id)
{
    control->setProperty(kControlIdProperty, id);
}

unsigned ControlId(const QWidget* control)
{
    return control->property(kControlIdProperty).toUInt();
}

void ApplyControlToolTips(QWidget* root)
{
    for (QWidget* control : root->findChildren<QWidget*>())
        if (const unsigned id = ControlId(control); id != 0 && HasResourceString(id))
            control->setToolTip(ResourceText(id));
}
