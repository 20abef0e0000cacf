/*
 * Shows a running transfer's figures and turns the cancel button into a close button once the
 * transfer is over. The owner pushes a progress snapshot through ShowProgress as often as it
 * likes, then calls ShowResult once at the end. Button, Escape and window close all meet in
 * OnCancel, where m_bFinished decides between asking the owner to stop and hiding the window.
 */
#include "views/CTransferProgressDlg.h"

#include "portlib/CTransferProgress.h"

#include "ui_TransferProgressDlg.h"

#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kBarRange = 1000;

QString FromLatin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CTransferProgressDlg::CTransferProgressDlg(std::function<void()> onCancel, QWidget* parent)
    : CDialog(parent), m_ui(std::make_unique<Ui::TransferProgressDlg>()),
      m_onCancel(std::move(onCancel))
{
    m_ui->setupUi(this);
    setModal(false);
    m_ui->progress->setRange(0, kBarRange);
    m_ui->progress->setValue(0);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CTransferProgressDlg::OnCancel);
}

CTransferProgressDlg::~CTransferProgressDlg() = default;

std::string CTransferProgressDlg::BytesText(const CTransferProgress& progress)
{
    std::string text = std::to_string(progress.Bytes());
    // A total of zero means the size is unknown, so 512 bytes read "512 of 2048 bytes" with a
    // total and "512 bytes" without.
    if (progress.Total() > 0)
        text += " of " + std::to_string(progress.Total());
    return text + " bytes";
}

std::string CTransferProgressDlg::RateText(const CTransferProgress& progress)
{
    return progress.BytesPerSecond() > 0 ? std::to_string(progress.BytesPerSecond()) + " bytes/s"
                                         : std::string();
}

void CTransferProgressDlg::ShowProgress(const CTransferProgress& progress, const std::string& note)
{
    // Program output is bytes; Latin-1 shows each of them.
    m_ui->fileName->setText(FromLatin1(progress.FileName()));
    m_ui->bytes->setText(FromLatin1(BytesText(progress)));
    m_ui->rate->setText(FromLatin1(RateText(progress)));
    if (progress.Total() > 0) {
        // Capped at the total so the bar cannot pass its end; 1536 of 4096 gives 1536 * 1000 /
        // 4096 = 375.
        const std::uint64_t done = std::min(progress.Bytes(), progress.Total());
        // Set again each time, since an earlier call without a total may have left the busy range.
        m_ui->progress->setRange(0, kBarRange);
        m_ui->progress->setValue(static_cast<int>(done * kBarRange / progress.Total()));
    } else {
        // No total (XMODEM): a busy bar.
        m_ui->progress->setRange(0, 0);
    }
    m_ui->status->setText(FromLatin1(note));
}

void CTransferProgressDlg::ShowResult(const CTransferProgress& progress, const std::string& result)
{
    ShowProgress(progress, result);
    // Set after the last progress update; from here on OnCancel hides the dialog and no longer
    // calls m_onCancel.
    m_bFinished = true;
    // Leaves the busy state ShowProgress chose for a missing total, which would otherwise keep
    // animating.
    m_ui->progress->setRange(0, kBarRange);
    if (progress.Total() == 0)
        m_ui->progress->setValue(0);
    m_ui->cancelButton->setText(QStringLiteral("Close"));
}

void CTransferProgressDlg::OnCancel()
{
    if (m_bFinished)
        hide();
    else if (m_onCancel)
        m_onCancel();
}

// The base reject is not called, so the dialog stays open during a transfer until ShowResult
// allows hiding.
void CTransferProgressDlg::reject()
{
    // Escape and the window's close button cancel a running transfer too.
    OnCancel();
}
