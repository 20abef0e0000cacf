#pragma once
// The tabs of the string editing dialog: one page per group of the working copy, in the
// order of the groups. The active page's group is the working copy's current group.
//
// Qt reports a tab switch after it happened; the sheet remembers the page that was active, so
// that the page left stores its controls into its own group before the page entered shows.

#include <QTabWidget>

class CStringPropPage;
class CStringStores;

class CStringSheet : public QTabWidget {
    Q_OBJECT

public:
    // Pages for the groups of the working copy, which must outlive the sheet.
    CStringSheet(CStringStores& workingCopy, QWidget* parent = nullptr);
    ~CStringSheet() override;

    CStringStores& GetWorkingCopy() const { return m_workingCopy; }
    CStringPropPage* Page(int index) const;
    CStringPropPage* ActivePage() const { return m_pActive; }

    // Destroys every page and makes one for each group; the last one ends active.
    void RebuildPages();
    // Pages for the groups from position first on; the last one ends active.
    void AddPagesFrom(int first);
    // Appends the page and makes it active.
    void AddPage(CStringPropPage* page);
    // The tab shows the title of its page's group.
    void SetTabTitle(int index);
    // Once the dialog shows: every tab's title, then the current group's page active (the
    // first page when there is no current group).
    void Init();

    // The active page stores its controls into its group.
    void StoreActivePage();
    // Removes the active page and its group, unless it is the only page; the page activated
    // instead becomes current.
    void DeleteActivePage();

private:
    void OnCurrentChanged(int index);
    // The active page's tab stands out in the highlight colour.
    void HighlightTab(int index, bool on);

    CStringStores& m_workingCopy;
    CStringPropPage* m_pActive = nullptr;
    // Until Init, and while pages are being replaced, switches activate nothing.
    bool m_bActivating = false;
};
