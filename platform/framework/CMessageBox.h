#pragma once
// Message boxes with the texts of the string table; the answer is an id (kIdYes, ...).
//
// A responder, when set, answers instead of the dialog: headless tests use it to see and
// answer every box.

#include <QString>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

// A text put into a message: ISO 8859-1 bytes like the string table's, or bytes in the file
// system's encoding (UTF-8), decoded as such: a path, or a name the system gives, such as a
// program's.
class CMessageArgument {
public:
    CMessageArgument(std::string text) : m_text(std::move(text)) {}
    CMessageArgument(const char* text) : m_text(text) {}
    static CMessageArgument Path(std::string_view pathName) { return Utf8(pathName); }
    static CMessageArgument Utf8(std::string_view text)
    {
        CMessageArgument argument{std::string(text)};
        argument.m_bUtf8 = true;
        return argument;
    }

    const std::string& Text() const { return m_text; }
    bool IsUtf8() const { return m_bUtf8; }

private:
    std::string m_text;
    bool m_bUtf8 = false;
};

class CMessageBox {
public:
    // Buttons, combined with one icon.
    static constexpr unsigned kOk = 0x00;
    static constexpr unsigned kOkCancel = 0x01;
    static constexpr unsigned kYesNoCancel = 0x03;
    static constexpr unsigned kYesNo = 0x04;
    static constexpr unsigned kRetryCancel = 0x05;
    static constexpr unsigned kIconError = 0x10;
    static constexpr unsigned kIconQuestion = 0x20;
    static constexpr unsigned kIconWarning = 0x30;
    static constexpr unsigned kIconInformation = 0x40;

    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    static constexpr int kIdRetry = 4;
    static constexpr int kIdYes = 6;
    static constexpr int kIdNo = 7;

    // The text and the type; returns the answer. The text is ISO 8859-1; a character of a path
    // beyond it reaches the responder as "?", and the dialog as it is.
    using CResponder = std::function<int(const std::string& text, unsigned type)>;

    static int Show(std::string_view text, unsigned type = kOk);
    // The string-table text with this id, %1, %2, ... replaced by the arguments.
    static int ShowId(unsigned textId, unsigned type = kOk);
    static int ShowId(unsigned textId, std::initializer_list<CMessageArgument> arguments,
                      unsigned type = kOk);
    // A text put together from several, formatted with Format.
    static int ShowText(const QString& text, unsigned type = kOk);
    // The string-table text with this id and the arguments, as ShowId shows it.
    static QString Format(unsigned textId, std::initializer_list<CMessageArgument> arguments);
    // Returns the responder it replaces; an empty one brings the dialogs back.
    static CResponder SetResponder(CResponder responder);
};
