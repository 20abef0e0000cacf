#pragma once
// The texts of strings, labels, titles and commands in the widgets: what may be typed into
// them and how they are shown on buttons and tabs.

#include <QString>
#include <QStyledItemDelegate>
#include <QValidator>

#include <string_view>

class QLineEdit;

// Every character one byte of ISO 8859-1 and none a raw line end or NUL: a raw line end would
// split a line of a string file, and escapes (\r, \n, \0) say the same.
bool IsStorableText(const QString& text);

// The text as stored, with "&" doubled so that it shows as typed and takes no Alt key.
QString ShownAsTyped(std::string_view text);

// Refuses what IsStorableText refuses, typed or pasted.
class CStorableTextValidator : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

// Gives a line edit the validator.
void RestrictToStorableText(QLineEdit* edit);

// The editors of list cells take only storable texts.
class CStorableTextDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
};
