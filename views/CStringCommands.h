#pragma once
// The terminal view's prepared strings: the string bar's commands (the editing dialog,
// strings 2 to 24, the next and previous group) with their captions, the string-group pane,
// and the command center window with its buttons. It works on the view's document.
//
// The command center posts its buttons' commands to the view, which carries them out only
// while its update handler enables them, as the framework does for every other source.

#include <QPointer>

#include <string>

class CCmdUI;
class CCommandCenter;
class CTermDoc;
class CTermView;

class CStringCommands {
public:
    static constexpr int kMaxCaption = 20;
    static constexpr int kCutCaption = 17;

    // Maps the commands on the view.
    explicit CStringCommands(CTermView& view);
    ~CStringCommands();

    CStringCommands(const CStringCommands&) = delete;
    CStringCommands& operator=(const CStringCommands&) = delete;

    // The view's start: the command center opens when it was open at the last close of a view.
    void OnInitialUpdate();
    // The view's end: whether the window is open is kept for the next view, then it closes
    // without a word to the view.
    void OnViewDestroyed();

    CCommandCenter* GetCommandCenter() const;

    // The caption of string k of the current group on the bar and in the menu.
    static std::string Caption(std::string label, const std::string& text, int k);

private:
    CTermDoc* Document() const;
    void OnInspectStrings();
    void OnSendString(unsigned id);
    void UpdateSendString(CCmdUI& ui);
    void OnToggleCommandCenter();
    void OpenCommandCenter();
    void OnCommand(unsigned id);
    void OnCommandCenterClosed();
    // Carries out a command posted to the view, unless its update handler disables it.
    void OnPostedCommand(unsigned id);

    CTermView& m_view;
    QPointer<CCommandCenter> m_commandCenter;
};
