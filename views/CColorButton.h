#pragma once
// A button that shows one colour and, when clicked, lets the user choose another in Qt's
// colour chooser. The colour is a 0x00BBGGRR value (red in the low byte), as the views keep
// their colours.

#include <QPushButton>

#include <cstdint>

class CColorButton : public QPushButton {
    Q_OBJECT

public:
    explicit CColorButton(QWidget* parent = nullptr);

    std::uint32_t GetColor() const { return m_color; }
    void SetColor(std::uint32_t color);

private:
    void ChooseColor();
    void ShowColor();

    std::uint32_t m_color = 0;
};
