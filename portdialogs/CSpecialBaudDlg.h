#pragma once
// "Baudrate fixes for non-standard serial ports": the factor, the four discrete rate
// replacements and the ignore flag of one port, chosen in a drop-down list. "Apply" and OK
// put them into the process's table and store the table machine-wide. Records are kept under
// the port list's display name, whichever name of the port was chosen or typed.

#include "portlib/CFakeBaud2.h"
#include "util/CToolTipDialog.h"

#include <cstdint>
#include <memory>
#include <string>

class CDropDownCombo;
class CPortList;

namespace Ui {
class SpecialBaudDlg;
}

class CSpecialBaudDlg : public CToolTipDialog {
    Q_OBJECT

public:
    static constexpr double kXtal16Factor = 16 / 14.7456;
    static constexpr double kXtal32Factor = 32 / 14.7456;

    CSpecialBaudDlg(std::string portName, QWidget* parent = nullptr);
    ~CSpecialBaudDlg() override;

    CDropDownCombo* PortCombo() const;

    // "Apply"; closes only when every field was taken.
    void accept() override;

    std::uint32_t m_applicationRates[CFakeBaud2::kPairCount] = {};
    std::uint32_t m_hardwareRates[CFakeBaud2::kPairCount] = {};
    double m_factor = 1.0;
    std::string m_portName;
    bool m_bIgnore = true;
    // The ports to offer; the process's list when null.
    CPortList* m_pPortList = nullptr;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

private:
    CPortList& Ports() const;
    // The table's key for the shown port.
    std::string RecordKey() const;
    void ReadRecord();
    void ShowFactor(double factor);
    // Takes the fields, puts the values into the table and stores it; false when a field was
    // refused (the fields before it are applied).
    bool Apply();

    void OnPortDropDown();
    void OnPortChosen(int index);
    void OnDefault();

    std::unique_ptr<Ui::SpecialBaudDlg> m_ui;
};
