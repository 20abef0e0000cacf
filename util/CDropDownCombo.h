#pragma once
// A drop-down list that tells before its list opens, so that the list can be filled afresh
// each time. With the dynamic property "sorted" set, CListControl keeps the entries in text
// order, ignoring case.

#include <QComboBox>

class CDropDownCombo : public QComboBox {
    Q_OBJECT

public:
    explicit CDropDownCombo(QWidget* parent = nullptr);

    void showPopup() override;

signals:
    void dropDown();
};
