// Input rules and captions of the string widgets.
#include "strings/gui/StringTexts.h"

#include <QLineEdit>

#include <algorithm>

// Decides which texts the string widgets take and how stored ones are shown. IsStorableText is the
// one rule: the validator applies it to line edits, and the delegate puts that validator on the
// editors of list cells.
bool IsStorableText(const QString& text)
{
    return std::ranges::all_of(text, [](QChar character) {
        const char16_t code = character.unicode();
        // "é" (0xE9) passes, "€" (0x20AC) does not.
        return code <= 0xFF && code != u'\r' && code != u'\n' && code != 0;
    });
}

QString ShownAsTyped(std::string_view text)
{
    QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    // "R&D" becomes "R&&D", which Qt draws as "R&D".
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return shown;
}

QValidator::State CStorableTextValidator::validate(QString& input, int&) const
{
    // Never Intermediate, so the line edit refuses the input at once; an empty text is acceptable.
    return IsStorableText(input) ? Acceptable : Invalid;
}

void RestrictToStorableText(QLineEdit* edit)
{
    // The edit is the validator's parent and deletes it.
    if (edit)
        edit->setValidator(new CStorableTextValidator(edit));
}

QWidget* CStorableTextDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The cast gives null for an editor that is no line edit, and such an editor is left as it is.
    RestrictToStorableText(qobject_cast<QLineEdit*>(editor));
    return editor;
}
