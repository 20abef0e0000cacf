#pragma once
// Dialog data exchange: one routine per dialog moves its members into the controls
// (loading) or takes them back with validation (saving). The first failed validation shows
// its message, puts the focus on the control and makes the rest of the exchange a no-op.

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

    bool m_bSaveAndValidate;
    bool m_bFailed = false;
};
