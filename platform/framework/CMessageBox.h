#pragma once
// Message boxes with the texts of the string table; the answer is an id (kIdYes, ...).
//
// A responder, when set, answers instead of the dialog: headless tests use it to see and
// answer every box.

#include <functional>
#include <utility>
#include <initializer_list>
#include <string>
#include <string_view>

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

    // The text (ISO 8859-1) and the type; returns the answer.
    using CResponder = std::function<int(const std::string& text, unsigned type)>;

    static int Show(std::string_view text, unsigned type = kOk);
    // The string-table text with this id, %1, %2, ... replaced by the arguments.
    static int ShowId(unsigned textId, unsigned type = kOk);
    static int ShowId(unsigned textId, std::initializer_list<std::string> arguments,
                      unsigned type = kOk);
    // Returns the responder it replaces; an empty one brings the dialogs back.
    static CResponder SetResponder(CResponder responder);
};
