// The colour dialog on its layout.
#include "views/CColorPage.h"

#include "ui_ColorDlg.h"

CColorPage::CColorPage(QWidget* parent) : CDialog(parent), m_ui(std::make_unique<Ui::ColorDlg>())
{
    m_ui->setupUi(this);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CColorPage::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CColorPage::reject);
    connect(m_ui->resetButton, &QPushButton::clicked, this, [this] { OnResetColors(); });
}

CColorPage::~CColorPage() = default;

CViewColors CColorPage::ResetColors()
{
    CViewColors colors;
    // The other six colours keep the defaults of CViewColors. Red is the low byte, so this is red
    // 0xC0 with green and blue 0x50.
    colors.m_txControl = 0x5050C0;
    return colors;
}

void CColorPage::DoDataExchange(CDataExchange& exchange)
{
    // One table serves both directions, so a button cannot load one colour and save another. A new
    // colour needs a row here.
    const std::pair<CColorButton*, std::uint32_t*> fields[] = {
        {m_ui->rxButton, &m_colors.m_rx},
        {m_ui->rxControlButton, &m_colors.m_rxControl},
        {m_ui->txButton, &m_colors.m_tx},
        {m_ui->txControlButton, &m_colors.m_txControl},
        {m_ui->backgroundButton, &m_colors.m_background},
        {m_ui->defaultColorButton, &m_colors.m_defaultColor},
        {m_ui->selectButton, &m_colors.m_select},
    };
    for (const auto& [button, value] : fields) {
        if (exchange.IsSaving())
            *value = button->GetColor();
        else
            button->SetColor(*value);
    }
}

void CColorPage::OnResetColors()
{
    // This overwrites m_colors at once, before OK, so after Cancel it may hold the reset colours;
    // callers take it back only on OK.
    m_colors = ResetColors();
    UpdateData(false);
}
