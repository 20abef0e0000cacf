#pragma once
// "Com port parameters..." of a spy window: the two ports that each hear one direction of a
// link, and the rate and frame format they share, with six presets. A port list is scanned
// afresh each time it drops down.

#include "platform/serial/CDcbRecord.h"
#include "util/CToolTipDialog.h"

#include <cstdint>
#include <memory>
#include <string>

class CPortList;
class QComboBox;

namespace Ui {
class CommSpyParmDlg;
}

struct CLinePreset;

class CCommSpyParmDlg : public CToolTipDialog {
    Q_OBJECT

public:
    explicit CCommSpyParmDlg(QWidget* parent = nullptr);
    ~CCommSpyParmDlg() override;

    // The controls, by their role.
    QComboBox* FirstPortCombo() const;
    QComboBox* SecondPortCombo() const;
    QComboBox* BaudCombo() const;
    QComboBox* DataBitsCombo() const;
    QComboBox* ParityCombo() const;
    QComboBox* StopBitsCombo() const;

    // The values shown and, on OK, chosen. A port list left empty keeps its name.
    std::string m_firstPortName = "COM1";
    std::string m_secondPortName = "COM2";
    unsigned m_baudRate = 9600;
    std::uint8_t m_dataBits = 7;
    std::uint8_t m_parity = kEvenParity;
    std::uint8_t m_stopBits = kTwoStopBits;
    // The ports the lists offer; the process's list when null. Not owned.
    CPortList* m_pPortList = nullptr;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

private:
    CPortList& Ports() const;
    void ApplyPreset(const CLinePreset& preset);
    void OnPortDropDown(QComboBox* combo);

    std::unique_ptr<Ui::CommSpyParmDlg> m_ui;
};
