// Line texts, drawing, following new data, the caret and the recording entry points.
#include "views/CLineView.h"

#include "platform/framework/CCmdUI.h"
#include "platform/framework/CMessageEvent.h"
#include "platform/settings/SettingsPaths.h"
#include "resources/ResourceIds.h"
#include "terminal/CTermDoc.h"
#include "views/CViewColors.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kDefaultWidestLine = 40;
constexpr int kScrollHeightStep = 10;
constexpr int kScrollWidthStep = 40;
constexpr int kLinesBelowLast = 4;
constexpr int kHorizontalLineStep = 10;
const QColor kCaretColor(0x80, 0x80, 0x80);

} // namespace

CLineView::CLineView(std::string_view settingsSection, QWidget* parent)
    : CTermBaseView(parent), m_settingsSection(settingsSection), m_lineUnits(kMaxLineUnits)
{
    LoadSettings();
    m_updateDelay.setSingleShot(true);
    connect(&m_updateDelay, &QTimer::timeout, this, [this] { DeliverUpdate(); });

    MapMessage(UWM_UPDATE_VIEWS, [this](std::uintptr_t hint, std::intptr_t) {
        OnUpdateViewsMessage(static_cast<std::intptr_t>(hint));
        return std::intptr_t{0};
    });
    MapCommand(ResourceIds::kCmdSyncViewsTop, [this] { OnSynchronize(CHintTermView::kSyncTop); });
    MapCommand(ResourceIds::kCmdSyncViewsBottom,
               [this] { OnSynchronize(CHintTermView::kSyncBottom); });
    MapCommand(ResourceIds::kCmdSyncViews, [] {});
    MapCommand(ResourceIds::kCmdClearWindow, [this] { OnClearWindow(); });
    // The recorded traffic is not edited: Paste stays disabled.
    MapCommand(ResourceIds::kCmdEditPaste, [] {});
    MapUpdate(ResourceIds::kCmdEditPaste, [](CCmdUI& ui) { ui.Enable(false); });
    MapPrintCommands(false);
}

CLineView::~CLineView()
{
    SaveSettings();
}

void CLineView::LoadSettings()
{
    CViewColors::Current().Load(m_settingsSection);
    const CSettingsStore& settings = UserSettings();
    SetCrToCrLf(settings.GetInt(m_settingsSection, "CRtoCRLF", 1) != 0);
    SetControlFormat(settings.GetInt(m_settingsSection, "CntrlCharFormat", FMT_CARET));
}

void CLineView::SaveSettings() const
{
    CViewColors::Current().Save(m_settingsSection);
    CSettingsStore& settings = UserSettings();
    settings.WriteInt(m_settingsSection, "CRtoCRLF", IsCrToCrLf() ? 1 : 0);
    settings.WriteInt(m_settingsSection, "CntrlCharFormat", GetControlFormat());
}

int CLineView::BuildLineText(const TermUnit* units, std::uint32_t count, unsigned directionMask,
                             unsigned classes, QString& text) const
{
    const EControlFormat format = GetControlFormat();
    const int controlWidth = ControlTextWidth(format);
    const bool showPrintable = (classes & CLS_PRINTABLE) != 0;
    const bool showControl = (classes & CLS_CONTROL) != 0;
    const std::uint8_t byteMask = IsMaskTo7Bit() ? 0x7F : 0xFF;
    // Room for the widest text; cut to the real width at the end, keeping the buffer.
    text.resize(static_cast<qsizetype>(count) * controlWidth);
    QChar* const begin = text.data();
    QChar* out = begin;
    for (std::uint32_t i = 0; i < count; ++i) {
        const TermUnit unit = units[i];
        const auto byte = static_cast<std::uint8_t>(unit & byteMask);
        const bool matches = (unit & directionMask & kMaskBoth) != 0;
        if (IsControlByte(byte)) {
            if (matches && showControl)
                WriteControlText(format, byte, out);
            else
                std::fill_n(out, controlWidth, QLatin1Char(' '));
            out += controlWidth;
        } else {
            *out++ = matches && showPrintable ? QChar(char16_t{byte}) : QLatin1Char(' ');
        }
    }
    const auto width = static_cast<int>(out - begin);
    text.resize(width);
    return width;
}

int CLineView::LineWidth(const TermUnit* units, std::uint32_t count) const
{
    const int controlWidth = ControlTextWidth(GetControlFormat());
    const std::uint8_t byteMask = IsMaskTo7Bit() ? 0x7F : 0xFF;
    int width = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        width += IsControlByte(static_cast<std::uint8_t>(units[i] & byteMask)) ? controlWidth : 1;
    return width;
}

void CLineView::RaiseWidestLine(int width)
{
    m_widestLine = std::max(m_widestLine, width + 2);
}

void CLineView::GetLineText(unsigned directionMask, unsigned classes, std::uint32_t line,
                            QString& text)
{
    const CTermDoc* document = GetDocument();
    const std::uint32_t count =
        document ? document->GetLine(line, m_lineUnits.data(), kMaxLineUnits) : 0;
    const int width = BuildLineText(m_lineUnits.data(), count, directionMask, classes, text);
    StoreLineWidth(line, width);
    RaiseWidestLine(width);
}

void CLineView::GetLineTexts(std::uint32_t line, std::span<const CTextPass> passes,
                             std::span<QString> texts)
{
    // One read of the line for all passes.
    const CTermDoc* document = GetDocument();
    const std::uint32_t count =
        document ? document->GetLine(line, m_lineUnits.data(), kMaxLineUnits) : 0;
    int width = 0;
    for (std::size_t i = 0; i < passes.size(); ++i)
        width = BuildLineText(m_lineUnits.data(), count, passes[i].m_directionMask,
                              passes[i].m_classes, texts[i]);
    StoreLineWidth(line, width);
    RaiseWidestLine(width);
}

std::uint32_t CLineView::GetPrintLineCount() const
{
    // Lines recorded since the last update print too.
    return std::max(static_cast<std::uint32_t>(m_scrollHeight), GetViewLineCount());
}

void CLineView::OnDraw(QPainter& painter, const QRect& area)
{
    const CViewColors& colors = CViewColors::Current();
    const CTextPass passes[] = {
        {kMaskRx, CLS_PRINTABLE, colors.m_rx},
        {kMaskRx, CLS_CONTROL, colors.m_rxControl},
        {kMaskTx, CLS_PRINTABLE, colors.m_tx},
        {kMaskTx, CLS_CONTROL, colors.m_txControl},
    };
    DrawLines(painter, area, passes);
    if (m_widestLine >= m_scrollWidth && m_scrollWidth > 0 && !m_bGrowQueued) {
        m_bGrowQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_bGrowQueued = false;
                GrowScrollArea(m_linesSeen);
            },
            Qt::QueuedConnection);
    }
}

void CLineView::OnInitialUpdate()
{
    ApplyScrollSizes();
    SetCaret(QPoint(kMargin, kMargin));
    OnUpdate(nullptr, kHintDataChanged, nullptr);
}

void CLineView::OnUpdate(CView* sender, std::intptr_t, CObject*)
{
    const CTermDoc* document = GetDocument();
    if (sender == this || !document)
        return;
    const CBarChanges barChanges(*this);
    const CTermDataBag::CUnitMark mark = document->GetUnitMark();
    const std::uint32_t lineCount = document->GetLineCount();
    if (mark.trimGeneration != m_unitsSeen.trimGeneration || mark.unitCount < m_unitsSeen.unitCount)
        OnStoreShrunk(mark, lineCount);
    else if (mark.unitCount > m_unitsSeen.unitCount)
        OnStoreGrew(mark, lineCount);
    else
        viewport()->update();
}

void CLineView::OnStoreGrew(CTermDataBag::CUnitMark mark, std::uint32_t lineCount)
{
    // Only the band from the line that was last before down to the new last line changed.
    const int lineHeight = GetLineHeight();
    const int scrollY = GetScrollPosition().y();
    const int firstChanged = static_cast<int>(std::max(m_linesSeen, 1u)) - 1;
    const int top = kMargin + firstChanged * lineHeight - scrollY;
    const int bottom = kMargin + static_cast<int>(lineCount) * lineHeight - scrollY;
    viewport()->update(QRect(0, top, viewport()->width(), bottom - top));

    const QPoint caret = ComputeCaret();
    RememberStore(mark, lineCount);
    FollowCaret(caret, lineCount, false);
}

void CLineView::OnStoreShrunk(CTermDataBag::CUnitMark mark, std::uint32_t lineCount)
{
    // Trimmed or cleared, and perhaps grown again since: every line moved. The scrollable
    // area fits the content again, and the view goes to the last line.
    m_scrollWidth = 0;
    m_scrollHeight = 0;
    viewport()->update();
    if (mark.unitCount == 0) {
        ScrollToPosition(QPoint(0, 0));
        SetCaret(QPoint(kMargin, kMargin));
        RememberStore(mark, lineCount);
        return;
    }
    const QPoint caret = ComputeCaret();
    RememberStore(mark, lineCount);
    FollowCaret(caret, lineCount, true);
}

QPoint CLineView::ComputeCaret()
{
    const CTermDoc* document = GetDocument();
    const std::uint32_t caretLine = document ? document->GetCaretLine() : 0;
    const std::uint32_t count =
        document ? document->GetLine(caretLine, m_lineUnits.data(), kMaxLineUnits) : 0;
    const int column = LineWidth(m_lineUnits.data(), count);
    RaiseWidestLine(column);
    return {column * GetCharWidth(), static_cast<int>(caretLine) * GetLineHeight()};
}

void CLineView::FollowCaret(QPoint caret, std::uint32_t lineCount, bool toLastLine)
{
    const int lineHeight = GetLineHeight();
    const QSize client = GetClientSize();
    const QPoint position = GetScrollPosition();
    const int visibleBottom = (client.height() + position.y()) / lineHeight * lineHeight;
    int x = position.x();
    if (caret.x() < position.x() || caret.x() >= position.x() + client.width() - GetCharWidth())
        x = std::max(0, caret.x() - client.width() / 2);
    if (toLastLine || caret.y() >= visibleBottom) {
        const int lastLineBottom =
            (static_cast<int>(lineCount) + kLinesBelowLast) * lineHeight - client.height();
        ScrollToPosition(QPoint(x, std::max(0, lastLineBottom / lineHeight * lineHeight)));
    } else if (x != position.x()) {
        ScrollToPosition(QPoint(x, position.y()));
    }
    SetCaret(caret + QPoint(kMargin, kMargin));
}

void CLineView::SetCaret(QPoint documentPosition)
{
    viewport()->update(CaretRect());
    m_caretPosition = documentPosition;
    viewport()->update(CaretRect());
}

QPoint CLineView::GetCaretPosition() const
{
    return m_caretPosition - GetScrollPosition();
}

QRect CLineView::CaretRect() const
{
    return QRect(GetCaretPosition(), QSize(GetCharWidth(), GetLineHeight()));
}

void CLineView::UpdateScrollSizes()
{
    if (const CTermDoc* document = GetDocument())
        RememberStore(document->GetUnitMark(), document->GetLineCount());
}

void CLineView::RememberStore(CTermDataBag::CUnitMark mark, std::uint32_t lineCount)
{
    m_unitsSeen = mark;
    m_linesSeen = lineCount;
    GrowScrollArea(lineCount);
}

void CLineView::GrowScrollArea(std::uint32_t lineCount)
{
    // The scroll width and height grow in steps; they never shrink but when the store trims
    // or empties.
    if (m_widestLine >= m_scrollWidth || static_cast<int>(lineCount) >= m_scrollHeight) {
        m_scrollHeight = static_cast<int>(lineCount) + kScrollHeightStep;
        m_scrollWidth = m_widestLine + kScrollWidthStep;
    }
    ApplyScrollSizes();
}

void CLineView::ApplyScrollSizes()
{
    // The scrollable area ends one line below the blank lines that following shows under the
    // last line. A view that follows thus keeps one distance to the end of its range, and its
    // slider stays on its pixels while lines come in, where an area that grew in steps would
    // move it back and forth; nor does it sit at the end, where a style may draw its bar
    // differently. Setting the sizes on every update costs little: the bars repaint only for
    // a new picture.
    const int areaLines =
        m_scrollHeight > 0 ? static_cast<int>(m_linesSeen) + kLinesBelowLast + 1 : 0;
    const QSize client = GetClientSize();
    SetScrollSizes(QSize(m_scrollWidth * GetCharWidth(), areaLines * GetLineHeight()), client / 2,
                   QSize(kHorizontalLineStep * GetCharWidth(), GetLineHeight()));
}

void CLineView::OnSynchronize(CHintTermView::EMode mode)
{
    CTermDoc* document = GetDocument();
    if (!document || GetViewLineCount() == 0)
        return;
    const int lineHeight = GetLineHeight();
    const int firstVisible = GetScrollPosition().y() / lineHeight;
    const int line = mode == CHintTermView::kSyncTop
                         ? firstVisible
                         : GetClientSize().height() / lineHeight + firstVisible;
    m_hint = CHintTermView(mode, static_cast<std::uint32_t>(line));
    document->UpdateAllViews(this, kHintSynchronize, &m_hint);
}

void CLineView::OnTxData(const unsigned char* bytes, int count)
{
    if (CTermDoc* document = GetDocument())
        document->RecordTxBlock(bytes, count);
    PostUpdate();
}

void CLineView::OnRxData(const unsigned char* bytes, int count)
{
    if (CTermDoc* document = GetDocument())
        document->RecordRxBlock(bytes, count);
    PostUpdate();
}

void CLineView::PostUpdate()
{
    // One message waits at most: the update it brings shows everything recorded until then.
    if (!m_bUpdatePosted.exchange(true, std::memory_order_acq_rel))
        PostWindowMessage(this, UWM_UPDATE_VIEWS, kHintDataChanged);
}

void CLineView::OnUpdateViewsMessage(std::intptr_t hint)
{
    m_pendingHint = hint;
    if (m_updateDelay.isActive())
        return;
    const qint64 elapsed = m_sinceUpdate.isValid() ? m_sinceUpdate.elapsed() : kMinUpdateIntervalMs;
    if (elapsed < kMinUpdateIntervalMs) {
        // Soon after the last update: the next comes when the interval is over, with all
        // that arrived until then; the readers post nothing meanwhile.
        m_updateDelay.start(static_cast<int>(kMinUpdateIntervalMs - elapsed));
        return;
    }
    DeliverUpdate();
}

void CLineView::DeliverUpdate()
{
    // Cleared first: what a reader records from now on posts again. The exchange also makes
    // everything recorded before the last post visible here.
    m_bUpdatePosted.exchange(false, std::memory_order_acq_rel);
    m_sinceUpdate.restart();
    const std::intptr_t hint = m_pendingHint;
    m_pendingHint = kHintDataChanged;
    if (CTermDoc* document = GetDocument())
        document->UpdateAllViews(hint == kHintSynchronize ? this : nullptr, hint);
}

void CLineView::paintEvent(QPaintEvent* event)
{
    CTermBaseView::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(viewport());
    painter.fillRect(CaretRect(), kCaretColor);
}

void CLineView::resizeEvent(QResizeEvent* event)
{
    CTermBaseView::resizeEvent(event);
    // The page is half the client area.
    ApplyScrollSizes();
}

void CLineView::focusInEvent(QFocusEvent* event)
{
    CTermBaseView::focusInEvent(event);
    viewport()->update(CaretRect());
}

void CLineView::focusOutEvent(QFocusEvent* event)
{
    CTermBaseView::focusOutEvent(event);
    viewport()->update(CaretRect());
}
