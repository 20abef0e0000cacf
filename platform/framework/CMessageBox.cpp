// Message boxes on QMessageBox, answered by a responder when one is set.
#include "platform/framework/CMessageBox.h"

#include "platform/framework/PathNames.h"
#include "platform/framework/ResourceTexts.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// Turns a text and a packed type number into a modal QMessageBox, and the button pressed back into
// an answer id. The Show and ShowId forms all end in ShowText, which asks this responder first and
// builds a dialog only when none is set. The low four bits of the type choose the buttons and the
// next four the icon: 0x24 gives Yes and No with the question icon. The responder is shared by the
// whole process, so setting it affects every caller.
CMessageBox::CResponder s_responder;

QMessageBox::StandardButtons Buttons(unsigned type)
{
    // A button value not listed here falls back to a single OK.
    switch (type & 0x0F) {
    case CMessageBox::kOkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case CMessageBox::kYesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case CMessageBox::kYesNo: return QMessageBox::Yes | QMessageBox::No;
    case CMessageBox::kRetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
    }
}

QMessageBox::Icon Icon(unsigned type)
{
    switch (type & 0xF0) {
    case CMessageBox::kIconError: return QMessageBox::Critical;
    case CMessageBox::kIconQuestion: return QMessageBox::Question;
    case CMessageBox::kIconWarning: return QMessageBox::Warning;
    case CMessageBox::kIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int AnswerId(int button)
{
    switch (button) {
    case QMessageBox::Yes: return CMessageBox::kIdYes;
    case QMessageBox::No: return CMessageBox::kIdNo;
    case QMessageBox::Retry: return CMessageBox::kIdRetry;
    case QMessageBox::Ok: return CMessageBox::kIdOk;
    // Besides Cancel itself, any result without an id of its own counts as Cancel.
    default: return CMessageBox::kIdCancel;
    }
}

} // namespace

int CMessageBox::Show(std::string_view text, unsigned type)
{
    return ShowText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), type);
}

int CMessageBox::ShowId(unsigned textId, unsigned type)
{
    return ShowText(FormatResourceText(textId, {}), type);
}

int CMessageBox::ShowId(unsigned textId, std::initializer_list<CMessageArgument> arguments,
                        unsigned type)
{
    return ShowText(Format(textId, arguments), type);
}

int CMessageBox::ShowText(const QString& text, unsigned type)
{
    if (s_responder)
        return s_responder(text.toLatin1().toStdString(), type);
    // With no active window the parent is null and the box stands on its own.
    QMessageBox box(Icon(type), QApplication::applicationName(), text, Buttons(type),
                    QApplication::activeWindow());
    return AnswerId(box.exec());
}

QString CMessageBox::Format(unsigned textId, std::initializer_list<CMessageArgument> arguments)
{
    QStringList texts;
    // Each argument is decoded by its own encoding, so a UTF-8 path and a Latin-1 text can share
    // one message; their order decides which is %1.
    for (const CMessageArgument& argument : arguments) {
        const std::string& text = argument.Text();
        texts.push_back(argument.IsUtf8() ? PathToQt(text)
                                          : QString::fromLatin1(
                                                text.data(), static_cast<qsizetype>(text.size())));
    }
    return FormatResourceText(textId, texts);
}

CMessageBox::CResponder CMessageBox::SetResponder(CResponder responder)
{
    // Handing the returned responder back to SetResponder restores the earlier state.
    return std::exchange(s_responder, std::move(responder));
}
