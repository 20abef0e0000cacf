// The string editing sheet's pages and their activation.
#include "strings/gui/CStringSheet.h"

#include "strings/CStringStores.h"
#include "strings/gui/CStringPropPage.h"
#include "strings/gui/StringTexts.h"

#include <QTabBar>

#include <utility>

// The working copy is held by reference and must outlive the sheet. The signal is connected before
// the pages are made, so RebuildPages has to hold activation back itself.
CStringSheet::CStringSheet(CStringStores& workingCopy, QWidget* parent)
    : QTabWidget(parent), m_workingCopy(workingCopy)
{
    setWindowTitle(QStringLiteral("Strings"));
    setUsesScrollButtons(true);
    connect(this, &QTabWidget::currentChanged, this, &CStringSheet::OnCurrentChanged);
    RebuildPages();
}

CStringSheet::~CStringSheet() = default;

CStringPropPage* CStringSheet::Page(int index) const
{
    return qobject_cast<CStringPropPage*>(widget(index));
}

// Replaces all pages after the groups have changed, without storing the old controls. Activation
// is off meanwhile, because removeTab and addTab can emit currentChanged, which would otherwise
// build pages that are merely passed through. Forgetting m_pActive keeps OnCurrentChanged from
// calling into a deleted page.
void CStringSheet::RebuildPages()
{
    const bool activating = std::exchange(m_bActivating, false);
    m_pActive = nullptr;
    while (count() > 0) {
        CStringPropPage* page = Page(count() - 1);
        page->Detach();
        // removeTab takes the page out of the widget but does not delete it. Going from the end
        // keeps the remaining indexes valid.
        removeTab(count() - 1);
        delete page;
    }
    setUpdatesEnabled(false);
    for (int index = 0; index < m_workingCopy.GetCount(); ++index)
        addTab(new CStringPropPage(*this, m_workingCopy.GetAt(index).GetGuidText()),
               ShownAsTyped(m_workingCopy.GetAt(index).GetTitle()));
    setUpdatesEnabled(true);
    m_bActivating = activating;
    if (count() > 0)
        setCurrentIndex(count() - 1);
    // Called directly because setCurrentIndex emits nothing when the index is current already, as
    // with a single page. If the signal did come, this second call finds the page active and
    // returns.
    OnCurrentChanged(currentIndex());
}

// Each added page becomes current in turn, so the last one ends up in front.
void CStringSheet::AddPagesFrom(int first)
{
    for (int index = first; index < m_workingCopy.GetCount(); ++index)
        AddPage(new CStringPropPage(*this, m_workingCopy.GetAt(index).GetGuidText()));
}

void CStringSheet::AddPage(CStringPropPage* page)
{
    setCurrentIndex(addTab(page, ShownAsTyped(m_workingCopy.GetTitleOf(page->GetGuid()))));
}

void CStringSheet::SetTabTitle(int index)
{
    if (const CStringPropPage* page = Page(index))
        setTabText(index, ShownAsTyped(m_workingCopy.GetTitleOf(page->GetGuid())));
}

// Switches activation on after the titles are set. The direct call at the end is needed for the
// case that the wanted tab is current already and no signal comes. An index beyond the tabs falls
// back to the first.
void CStringSheet::Init()
{
    for (int index = 0; index < count(); ++index)
        SetTabTitle(index);
    m_bActivating = true;
    const int current = m_workingCopy.IndexOfCurrent();
    setCurrentIndex(current < count() ? current : 0);
    OnCurrentChanged(currentIndex());
}

// The page being left stores its controls before the entered one selects its group and loads. An
// index of -1 yields no page: the old one is still stored, and none is active afterwards.
void CStringSheet::OnCurrentChanged(int index)
{
    if (!m_bActivating)
        return;
    CStringPropPage* entered = Page(index);
    if (entered == m_pActive)
        return;
    if (m_pActive) {
        HighlightTab(indexOf(m_pActive), false);
        m_pActive->OnKillActive();
    }
    m_pActive = entered;
    if (m_pActive) {
        HighlightTab(index, true);
        m_pActive->OnSetActive();
    }
}

// indexOf gives -1 for a page no longer in the sheet, which is ignored here. An invalid QColor
// gives the tab its default text colour back.
void CStringSheet::HighlightTab(int index, bool on)
{
    if (index >= 0)
        tabBar()->setTabTextColor(index, on ? palette().color(QPalette::Highlight) : QColor());
}

// Uses the deactivation step for its storing alone; the page stays active and its controls stay as
// they are.
void CStringSheet::StoreActivePage()
{
    if (m_pActive)
        m_pActive->OnKillActive();
}

void CStringSheet::DeleteActivePage()
{
    if (count() < 2 || !m_pActive)
        return;
    // m_pActive is cleared before removeTab, whose currentChanged signal activates a neighbouring
    // page; otherwise that switch would first store the controls of the page being deleted. The
    // identifier is copied before Detach empties it.
    CStringPropPage* page = std::exchange(m_pActive, nullptr);
    const std::string guid = page->GetGuid();
    page->Detach();
    removeTab(indexOf(page));
    m_workingCopy.Delete(guid);
    delete page;
    // The neighbour selected its group while the deleted one was still in the working copy, so the
    // selection is made again now that it is gone.
    if (m_pActive)
        m_workingCopy.Select(m_pActive->GetGuid());
}
