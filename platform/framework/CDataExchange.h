#pragma once
// Dialog data exchange: one routine per dialog moves its members into the controls
// (loading) or takes them back with validation (saving). The first failed validation shows
// its message, puts the focus on the control and makes the rest of the exchange a no-op.

#include <cstdint>
#include <initializer_list>
#include <string>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QWidget;

class CDataExchange {
public:
    explicit CDataExchange(bool saveAndValidate) : m_bSaveAndValidate(saveAndValidate) {}

    bool IsSaving() const { return m_bSaveAndValidate; }
    bool Failed() const { return m_bFailed; }

    // ISO 8859-1 text of an edit field.
    void Text(QLineEdit* edit, std::string& value);
    // A decimal integer in an edit field, between minimum and maximum when saving.
    void Int(QLineEdit* edit, int& value, int minimum, int maximum);
    // A decimal integer from 0 to 4294967295 in an edit field.
    void UInt(QLineEdit* edit, std::uint32_t& value);
    // A finite floating-point number in an edit field, with a decimal point whatever the
    // locale; loading shows the shortest text that reads back as the same number.
    void Double(QLineEdit* edit, double& value);
    // The same, greater than 0.
    void PositiveDouble(QLineEdit* edit, double& value);
    void Check(QAbstractButton* button, bool& value);
    // The index of the checked button of a radio group; -1 for none. Loading a value outside
    // the group clears every button.
    void Radio(std::initializer_list<QAbstractButton*> group, int& value);
    // The selected index of a combo box; -1 for none.
    void ComboIndex(QComboBox* combo, int& value);
    // The text of a combo box: selects the matching entry when loading.
    void ComboText(QComboBox* combo, std::string& value);
    void Spin(QSpinBox* spin, int& value);

    // Stops the exchange: shows the text (unless empty) and focuses the control.
    void Fail(QWidget* control, const std::string& message);

private:
    bool Skip() const { return m_bFailed; }
    // The integer in the edit field when it lies between minimum and maximum; otherwise
    // fails with the framework's message.
    bool TakeInteger(QLineEdit* edit, long long minimum, long long maximum, long long& value);
    void ExchangeDouble(QLineEdit* edit, double& value, bool positiveOnly);

    bool m_bSaveAndValidate;
    bool m_bFailed = false;
};
