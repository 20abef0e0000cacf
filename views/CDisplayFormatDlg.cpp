// The display-format dialog on its layout.
#include "views/CDisplayFormatDlg.h"

#include "views/ControlChars.h"

#include "ui_DisplayFormatDlg.h"

CDisplayFormatDlg::CDisplayFormatDlg(QWidget* parent)
    : CDialog(parent), m_ui(std::make_unique<Ui::DisplayFormatDlg>())
{
    m_ui->setupUi(this);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CDisplayFormatDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CDisplayFormatDlg::reject);
}

CDisplayFormatDlg::~CDisplayFormatDlg() = default;

void CDisplayFormatDlg::DoDataExchange(CDataExchange& exchange)
{
    // A format the dialog has no button for shows as the first, so OK always returns one.
    if (!exchange.IsSaving() && (m_nControlFormat < FMT_CARET || m_nControlFormat > FMT_PICTURE))
        m_nControlFormat = FMT_CARET;
    exchange.Check(m_ui->crToCrLf, m_bCrToCrLf);
    exchange.Check(m_ui->maskTo7Bit, m_bMaskTo7Bit);
    int format = m_nControlFormat;
    exchange.Radio({m_ui->formatCaret, m_ui->formatHex, m_ui->formatName, m_ui->formatPicture},
                   format);
    if (format >= 0)
        m_nControlFormat = format;
}
