// Moving values between dialog members and controls.
#include "platform/framework/CDataExchange.h"

#include "platform/framework/CMessageBox.h"
#include "platform/framework/ResourceTexts.h"
#include "resources/ResourceIds.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>

// Moves one value per call between a dialog member and its control, in the direction fixed when
// the exchange was built. Each routine first checks the shared failure flag, so once Fail has run,
// later calls touch neither members nor controls. Of the routines here only Int refuses an entry
// by itself; a dialog's own checks can call Fail directly. Members saved before the failure keep
// their new values, as nothing is rolled back.
void CDataExchange::Text(QLineEdit* edit, std::string& value)
{
    if (Skip())
        return;
    if (m_bSaveAndValidate)
        value = edit->text().toLatin1().toStdString();
    else
        edit->setText(QString::fromLatin1(value));
}

void CDataExchange::Int(QLineEdit* edit, int& value, int minimum, int maximum)
{
    if (Skip())
        return;
    if (!m_bSaveAndValidate) {
        edit->setText(QString::number(value));
        return;
    }
    // A sign and decimal digits, nothing else but surrounding blanks; a number too large for
    // any integer is still a number, and so out of range rather than no integer.
    const QString text = edit->text().trimmed();
    // For "-5" the digits start at index 1; a lone "-" has size 1, which is not above 1, so it is
    // no integer.
    const qsizetype digitsFrom =
        text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? 1 : 0;
    const bool isInteger =
        text.size() > digitsFrom && std::all_of(text.begin() + digitsFrom, text.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
    if (!isInteger) {
        Fail(edit, FormatResourceString(ResourceIds::kParseInt, {}));
        return;
    }
    bool fits = false;
    const qlonglong entered = text.toLongLong(&fits, 10);
    // Twenty nines overflow qlonglong, leave fits false and get the range message. With limits 1
    // and 10, "+7" stores 7, while "11" is refused and value stays as it was.
    if (!fits || entered < minimum || entered > maximum) {
        Fail(edit, FormatResourceString(ResourceIds::kParseIntRange,
                                        {std::to_string(minimum), std::to_string(maximum)}));
        return;
    }
    value = static_cast<int>(entered);
}

void CDataExchange::Check(QAbstractButton* button, bool& value)
{
    if (Skip())
        return;
    if (m_bSaveAndValidate)
        value = button->isChecked();
    else
        button->setChecked(value);
}

void CDataExchange::Radio(std::initializer_list<QAbstractButton*> group, int& value)
{
    if (Skip())
        return;
    int index = 0;
    if (m_bSaveAndValidate) {
        value = -1;
        for (QAbstractButton* button : group) {
            if (button->isChecked())
                value = index;
            ++index;
        }
        return;
    }
    // With three buttons, value 1 clears the first, checks the second and clears the third; -1
    // matches no index, so all end up cleared.
    for (QAbstractButton* button : group) {
        // An exclusive group keeps one button checked; it has to let go to clear them all.
        const bool exclusive = button->autoExclusive();
        button->setAutoExclusive(false);
        button->setChecked(index++ == value);
        button->setAutoExclusive(exclusive);
    }
}

void CDataExchange::ComboIndex(QComboBox* combo, int& value)
{
    if (Skip())
        return;
    if (m_bSaveAndValidate)
        value = combo->currentIndex();
    else
        combo->setCurrentIndex(value);
}

void CDataExchange::ComboText(QComboBox* combo, std::string& value)
{
    if (Skip())
        return;
    if (m_bSaveAndValidate) {
        value = combo->currentText().toLatin1().toStdString();
        return;
    }
    const QString text = QString::fromLatin1(value);
    // The match is exact and case-sensitive; without one, a combo box that is not editable keeps
    // its present selection.
    if (const int index = combo->findText(text); index >= 0)
        combo->setCurrentIndex(index);
    else if (combo->isEditable())
        combo->setEditText(text);
}

void CDataExchange::Spin(QSpinBox* spin, int& value)
{
    if (Skip())
        return;
    if (m_bSaveAndValidate)
        value = spin->value();
    else
        spin->setValue(value);
}

void CDataExchange::Fail(QWidget* control, const std::string& message)
{
    // Set even for an empty message or a null control, so the exchange counts as failed in those
    // cases too.
    m_bFailed = true;
    if (!message.empty())
        CMessageBox::Show(message, CMessageBox::kIconWarning);
    if (!control)
        return;
    control->setFocus();
    // The refused text is selected, so typing replaces it.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->selectAll();
}
