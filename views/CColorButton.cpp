// The colour-picker button: a swatch of its colour, the chooser on click.
#include "views/CColorButton.h"

#include "platform/framework/CDialog.h"
#include "views/CViewColors.h"

#include <QColorDialog>
#include <QPixmap>

namespace {

constexpr QSize kSwatchSize(48, 14);

} // namespace

CColorButton::CColorButton(QWidget* parent) : QPushButton(parent)
{
    // Qt makes a push button inside a dialog auto-default, so Enter could open the chooser.
    setAutoDefault(false);
    setIconSize(kSwatchSize);
    connect(this, &QPushButton::clicked, this, [this] { ChooseColor(); });
    ShowColor();
}

void CColorButton::SetColor(std::uint32_t color)
{
    // Only the three colour bytes are kept: 0xFF0000C0 becomes 0x0000C0, so GetColor never returns
    // anything in the top byte.
    m_color = color & 0xFFFFFF;
    ShowColor();
}

void CColorButton::ChooseColor()
{
    QColorDialog dialog(CViewColors::ToQColor(m_color), this);
    // Any result but Accepted leaves m_color and the swatch as they were.
    if (CDialog::RunModal(dialog) == QDialog::Accepted)
        SetColor(CViewColors::FromQColor(dialog.currentColor()));
}

void CColorButton::ShowColor()
{
    QPixmap swatch(kSwatchSize);
    swatch.fill(CViewColors::ToQColor(m_color));
    setIcon(QIcon(swatch));
}
