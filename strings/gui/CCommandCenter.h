#pragma once
// The command center: a small floating window beside a terminal with eleven buttons and an
// editable drop-down box that remembers what was typed. A button stores the box's text in the
// history and posts its command (1071 to 1081) to the owner, which composes and sends it;
// closing the window tells the owner with command 32852. The entries are edited with the
// setup dialog, on a copy.

#include "util/CToolTipDialog.h"

#include <QPointer>

#include <array>
#include <memory>

class CListControl;
class CStringStoreCmdCenter;
class QPushButton;

namespace Ui {
class CommandCenterDlg;
}

class CCommandCenter : public CToolTipDialog {
    Q_OBJECT

public:
    static constexpr std::string_view kWindowName = "CommandCenter";
    static constexpr int kButtons = 11;

    // Shows the modeless window at once, at its stored placement. The data must outlive it.
    CCommandCenter(QWidget* owner, CStringStoreCmdCenter& data);
    ~CCommandCenter() override;

    // After this the window tells its owner nothing more: for an owner being destroyed.
    void DetachOwner() { m_owner = nullptr; }
    // The eleven buttons follow the port's state.
    void EnableButtons(bool enable);
    // The box and the captions from the data.
    void RefreshControls() { UpdateData(false); }

    QPushButton* Button(int index) const { return m_buttons[static_cast<std::size_t>(index)]; }
    Ui::CommandCenterDlg& Controls() { return *m_ui; }
    // Runs the setup dialog on a copy of the entries and takes them after OK.
    void OnSetup();
    // Escape closes the window like its close box.
    void reject() override;

protected:
    void DoDataExchange(CDataExchange& exchange) override;

    // Qt event handlers
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void FillFromHistory();
    void OnButton(int index);

    QPointer<QWidget> m_owner;
    CStringStoreCmdCenter& m_data;
    std::unique_ptr<Ui::CommandCenterDlg> m_ui;
    std::unique_ptr<CListControl> m_list;
    // Looked up once: the idle update enables them many times a second.
    std::array<QPushButton*, kButtons> m_buttons{};
};
