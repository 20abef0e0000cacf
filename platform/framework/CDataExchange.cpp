// Moving values between dialog members and controls.
#include "platform/framework/CDataExchange.h"

#include "platform/framework/CMessageBox.h"
#include "platform/framework/ResourceTexts.h"
#include "resources/ResourceIds.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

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
    bool ok = false;
    const int entered = edit->text().trimmed().toInt(&ok, 10);
    if (!ok || entered < minimum || entered > maximum) {
        Fail(edit, FormatResourceString(ResourceIds::kParseIntRange,
                                        {std::to_string(minimum), std::to_string(maximum)}));
        return;
    }
    value = entered;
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
    m_bFailed = true;
    if (!message.empty())
        CMessageBox::Show(message, CMessageBox::kIconWarning);
    if (control)
        control->setFocus();
}
