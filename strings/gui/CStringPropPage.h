#pragma once
// One tab of the string editing sheet: a group's title, the port that switches to it, its
// identifier and its 23 strings with their labels and keys.
//
// The page names its group by identifier and looks it up in the sheet's working copy each
// time, so a read that replaced the groups leaves it nothing to reach into. Its controls are
// built when it is first shown, as property pages are, so that a sheet of many groups opens
// at once.

#include <QWidget>

#include <memory>
#include <string>

class CStringSheet;
class CStringStore;
class CListControl;

namespace Ui {
class StringPropPage;
}

class CStringPropPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRows = 23;

    CStringPropPage(CStringSheet& sheet, std::string guid);
    ~CStringPropPage() override;

    const std::string& GetGuid() const { return m_guid; }
    // The page no longer speaks for any group.
    void Detach() { m_guid.clear(); }
    bool IsBuilt() const { return m_ui != nullptr; }

    // Activation: the page's group becomes current, its tab shows the title and the controls
    // show the group.
    void OnSetActive();
    // Deactivation: the controls are stored into the group.
    void OnKillActive();
    // Moves the group into the controls (saving false) or the controls into the group.
    void UpdateData(bool saving);

    // For those who fill the page in: the controls, once built.
    Ui::StringPropPage& Controls() { return *m_ui; }

private:
    void Build();
    void FillPortBox();
    CStringStore* Group() const;

    CStringSheet& m_sheet;
    std::string m_guid;
    std::unique_ptr<Ui::StringPropPage> m_ui;
    std::unique_ptr<CListControl> m_portList;
};
