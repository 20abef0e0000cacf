// The terminal view's fixture.
#include "tests/views/TermViewFixture.h"

#include "platform/settings/SettingsPaths.h"

#include <QElapsedTimer>
#include <QTest>

#include <vector>

// Puts a document with two views on a port and lets a test look at both ends of it. OpenViews
// stores the port name before it creates the views; CloseViews drops the views but keeps the
// document. StoredBytes reads the store and FarEnd the master. The settings section is deleted
// before and after, so no test inherits another's choices.
TermViewTest::TermViewTest()
{
    UserSettings().DeleteSection(CLineView::kTermViewSection);
}

TermViewTest::~TermViewTest()
{
    CloseViews();
    UserSettings().DeleteSection(CLineView::kTermViewSection);
}

void TermViewTest::OpenViews(const std::string& portName)
{
    CSettingsStore& settings = UserSettings();
    settings.WriteString(CLineView::kTermViewSection, "SymbolicLink", portName);
    settings.WriteString(CLineView::kTermViewSection, "DisplayName", portName);
    // An existing document is kept with its data and counts; a test that wants a fresh one resets
    // m_doc first.
    if (!m_doc) {
        m_doc = std::make_unique<CTermDoc>();
        m_doc->SetAutoDelete(false);
        m_doc->OnNewDocument();
    }
    m_view = std::make_unique<CTermView>();
    m_hex = std::make_unique<CHexView>();
    m_doc->AddView(m_view.get());
    m_doc->AddView(m_hex.get());
    m_view->resize(640, 340);
    m_hex->resize(680, 170);
    m_view->show();
    m_hex->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    m_view->OnInitialUpdate();
    m_hex->OnInitialUpdate();
    m_view->setFocus();
}

void TermViewTest::CloseViews()
{
    m_view.reset();
    m_hex.reset();
}

std::string TermViewTest::StoredBytes(unsigned directionMask) const
{
    const std::uint32_t count = m_doc->GetUnitCount();
    std::vector<TermUnit> units(count);
    const std::uint32_t got = m_doc->GetUnits(0, units.data(), count);
    std::string bytes;
    for (std::uint32_t i = 0; i < got; ++i)
        if (units[i] & directionMask)
            bytes.push_back(static_cast<char>(units[i] & 0xFF));
    return bytes;
}

std::string TermViewTest::FarEnd(std::size_t count, int timeoutMs)
{
    std::string got;
    QElapsedTimer timer;
    timer.start();
    // Short reads alternate with the event loop; when the time runs out, fewer than count bytes
    // come back.
    while (got.size() < count && timer.elapsed() <= timeoutMs) {
        got += m_pty.MasterRead(count - got.size(), 2);
        QCoreApplication::processEvents();
    }
    return got;
}
