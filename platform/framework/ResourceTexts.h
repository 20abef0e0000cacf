#pragma once
// Texts of the string table for the user interface: prompts, tool tips, formatted messages.
//
// For a command the string holds the status-bar prompt, a newline and the tool tip; for a
// dialog control the string with the control's id is its tool tip.

#include <QAction>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <initializer_list>
#include <string>

QString ResourceText(unsigned id);
// The first line: the status-bar prompt of a command.
QString CommandPrompt(unsigned id);
// The second line: the tool tip of a command; empty when there is none.
QString CommandToolTip(unsigned id);
// Gives the action the prompt and the tool tip of the string with this id.
void SetCommandTips(QAction& action, unsigned id);
// The string with %1 ... %9 replaced by the arguments; a marker without an argument stays as
// it is.
QString FormatResourceText(unsigned id, const QStringList& arguments);
// The same on ISO 8859-1 bytes in and out.
std::string FormatResourceString(unsigned id, std::initializer_list<std::string> arguments);
// The cause of a failure for a report: the errno value's text with a full stop, or the
// unknown-file-error text for 0.
std::string CauseText(int errorNumber);

// Dialog controls carry their numeric ids as a property.
void SetControlId(QWidget* control, unsigned id);
unsigned ControlId(const QWidget* control);
// The first control below root that carries the id; null when there is none.
QWidget* FindControl(const QWidget* root, unsigned id);
template <class TWidget>
TWidget* FindControl(const QWidget* root, unsigned id)
{
    return qobject_cast<TWidget*>(FindControl(root, id));
}
// Gives every control below root that carries an id the tool tip with that id.
void ApplyControlToolTips(QWidget* root);
