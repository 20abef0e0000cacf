#pragma once
// The main window of Kob3: the multiple-document frame with its menus, tool bars and the
// status bar with the port panes. It keeps its placement, bar layout, look and the choice of
// the string bar in "Settings" from one run to the next.

#include "platform/framework/CMDIFrameWnd.h"

#include <memory>
#include <string>

class CStringBar;
class CInterProcCommPortBorrow;
class QMenu;

class CMainFrame : public CMDIFrameWnd {
    Q_OBJECT

public:
    // The two looks of the whole program.
    static constexpr int kLookXp = 32769;
    static constexpr int kLook2003 = 32770;

    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Menus, accelerators, status bar and tool bars, then the stored placement, bar layout and
    // look; false when a resource is missing.
    bool Create();

    // A spy window hides the string bar; the user's choice of the bar stays as it is.
    void SetSpyMode(bool spyMode);
    bool IsSpyMode() const { return m_spyMode; }
    bool IsStringBarWanted() const { return m_stringBarWanted; }
    // Whether the string bar shows now: wanted, and no spy window is the view type.
    bool IsStringBarShown() const { return m_stringBarWanted && !m_spyMode; }
    // The string bar, docked at the top once the frame is created.
    CStringBar* GetStringBar() const { return m_pStringBar; }

    int GetLook() const { return m_look; }
    void SetLook(int look);

    // The bar layout as stored text, and back; false (nothing changed) for text that is not
    // a layout of this version.
    std::string SaveBarState() const;
    bool RestoreBarState(const std::string& text);

protected:
    // Qt event handlers
    void closeEvent(QCloseEvent* event) override;

private:
    void StoreSettings();
    // Tile Horz puts the children one above another, Tile Vertically side by side.
    void Tile(Qt::Orientation orientation);
    // Lines the minimised children up along the bottom of the client area.
    void ArrangeIcons();
    // Every Window menu lists the open children after its own items when it opens.
    void HookWindowMenus();
    void FillWindowList(QMenu& menu);
    // The string bar shows when it is wanted and no spy window is the view type.
    void ShowStringBar();

    bool m_spyMode = false;
    bool m_stringBarWanted = true;
    CStringBar* m_pStringBar = nullptr;
    int m_look = kLook2003;

    // Port borrowing by other programs: the frame takes the channel's queries and returns
    // and passes them to all its windows; the terminal views answer. Null until Create().
    void ListenForBorrowers();
    std::unique_ptr<CInterProcCommPortBorrow> m_pPortBorrow;
};
