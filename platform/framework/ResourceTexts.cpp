// String-table texts for menus, bars, boxes and dialog controls.
#include "platform/framework/ResourceTexts.h"

#include "resources/ResourceIds.h"
#include "resources/StringTable.h"

#include <QVariant>
#include <QWidget>

#include <system_error>

namespace {

// Turns string-table entries, read as Latin-1, into prompts, tool tips and formatted messages.
// Control ids are kept in a dynamic property of this name, so SetControlId must have run before
// FindControl or ApplyControlToolTips can match a control.
constexpr const char* kControlIdProperty = "controlId";

// A line that does not exist comes back empty, so a text without a newline has a prompt and no
// tool tip.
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

void SetCommandTips(QAction& action, unsigned id)
{
    action.setStatusTip(CommandPrompt(id));
    // With an empty tip nothing is set, and the action keeps the tool tip Qt derives from its
    // text.
    if (const QString tip = CommandToolTip(id); !tip.isEmpty())
        action.setToolTip(tip);
}

QString FormatResourceText(unsigned id, const QStringList& arguments)
{
    // One pass over the template, so that a "%2" inside an argument (a path) stays as it is.
    const QString pattern = ResourceText(id);
    QString text;
    text.reserve(pattern.size());
    for (qsizetype at = 0; at < pattern.size(); ++at) {
        const QChar next = at + 1 < pattern.size() ? pattern[at + 1] : QChar();
        // Only one digit counts: "%12" is argument 1 followed by "2". With two arguments "%3"
        // fails the size test below and is copied as it stands, as is a "%" at the end.
        const qsizetype number = next >= u'1' && next <= u'9' ? next.unicode() - u'0' : 0;
        if (pattern[at] != u'%' || number == 0 || number > arguments.size()) {
            text += pattern[at];
            continue;
        }
        text += arguments[number - 1];
        ++at;
    }
    return text;
}

std::string FormatResourceString(unsigned id, std::initializer_list<std::string> arguments)
{
    QStringList texts;
    for (const std::string& argument : arguments)
        texts.push_back(
            QString::fromLatin1(argument.data(), static_cast<qsizetype>(argument.size())));
    return FormatResourceText(id, texts).toLatin1().toStdString();
}

std::string CauseText(int errorNumber)
{
    if (errorNumber == 0)
        return FormatResourceString(ResourceIds::kUnknownFileError, {});
    return std::error_code(errorNumber, std::generic_category()).message() + ".";
}

void SetControlId(QWidget* control, unsigned id)
{
    control->setProperty(kControlIdProperty, id);
}

unsigned ControlId(const QWidget* control)
{
    // A widget that was never given an id yields 0, so 0 cannot serve as a real id.
    return control->property(kControlIdProperty).toUInt();
}

QWidget* FindControl(const QWidget* root, unsigned id)
{
    // The search covers all levels below root but does not test root itself.
    for (QWidget* control : root->findChildren<QWidget*>())
        if (ControlId(control) == id)
            return control;
    return nullptr;
}

void ApplyControlToolTips(QWidget* root)
{
    for (QWidget* control : root->findChildren<QWidget*>())
        if (const unsigned id = ControlId(control); id != 0 && HasResourceString(id))
            control->setToolTip(ResourceText(id));
}
