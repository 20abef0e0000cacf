// The host-echo dialog on its layout, with the validation of its two numbers.
#include "views/CDlgHostEcho.h"

#include "platform/framework/ResourceTexts.h"
#include "resources/ResourceIds.h"

#include "ui_HostEchoDlg.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// Only this much of the field is read.
constexpr qsizetype kMaxCharText = 31;

} // namespace

CDlgHostEcho::CDlgHostEcho(QWidget* parent)
    : CDialog(parent), m_ui(std::make_unique<Ui::HostEchoDlg>())
{
    m_ui->setupUi(this);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CDlgHostEcho::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CDlgHostEcho::reject);
}

CDlgHostEcho::~CDlgHostEcho() = default;

void CDlgHostEcho::DoDataExchange(CDataExchange& exchange)
{
    exchange.Check(m_ui->afterCount, m_settings.m_bAfterCount);
    exchange.Check(m_ui->afterChar, m_settings.m_bAfterChar);
    exchange.Int(m_ui->count, m_settings.m_count, CHostEchoSettings::kMinCount,
                 CHostEchoSettings::kMaxCount);
    ExchangeCharacter(exchange);
}

void CDlgHostEcho::ExchangeCharacter(CDataExchange& exchange)
{
    if (exchange.Failed())
        return;
    if (!exchange.IsSaving()) {
        m_ui->character->setText(QStringLiteral("0x") +
                                 QString::number(m_settings.m_char, 16).toUpper());
        return;
    }
    const std::string text = m_ui->character->text().left(kMaxCharText).toLatin1().toStdString();
    // strtol skips leading blanks, takes the base from the prefix, stops at the first
    // character that does not belong to the number and reports a number too large for a long.
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 0);
    if (end == text.c_str()) {
        exchange.Fail(m_ui->character, FormatResourceString(ResourceIds::kEnterValidNumber, {}));
        return;
    }
    if (errno == ERANGE || value < 0 || value > CHostEchoSettings::kMaxChar) {
        exchange.Fail(m_ui->character,
                      FormatResourceString(ResourceIds::kParseIntRange,
                                           {"0", std::to_string(CHostEchoSettings::kMaxChar)}));
        return;
    }
    m_settings.m_char = static_cast<int>(value);
}
