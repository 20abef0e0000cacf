#pragma once
// The hex dump of a terminal's recorded traffic: 16 units per row, the row's offset, the bytes
// as hexadecimal digits coloured by direction and the bytes as characters. It follows new data
// to the last row and scrolls to the line the other view synchronises it to.

#include "views/CTermBaseView.h"

class CHexView : public CTermBaseView {
    Q_OBJECT

public:
    static constexpr int kRowWidth = 79;
    static constexpr std::uint32_t kUnitsPerRow = 16;
    static constexpr int kPageRows = 10;

    explicit CHexView(QWidget* parent = nullptr);

    // One row more than rows shown when the unit count is a multiple of 16.
    std::uint32_t GetViewLineCount() const override;
    // The classes do not apply; the offset column shows only for kMaskOffsets.
    void GetLineText(unsigned directionMask, unsigned classes, std::uint32_t row,
                     QString& text) override;
    void OnDraw(QPainter& painter, const QRect& area) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, std::intptr_t hint, CObject* hintObject) override;

    void UpdateScrollSizes();
    std::uint32_t GetRowCount() const { return m_rows; }

protected:
    // The rows the store holds now.
    std::uint32_t GetPrintLineCount() const override;

    // Qt event handlers
    void scrollContentsBy(int dx, int dy) override;

private:
    static std::uint32_t RowsFor(std::uint32_t unitCount);
    void RememberStore(CTermDataBag::CUnitMark mark);
    void OnDataChanged();
    void OnSynchronize(const CHintTermView& hint);
    // The bottom of the last row, in document pixels.
    int ContentBottom() const;
    // The client area's part that shows anything but the background: the margin and the rows'
    // cells, and the whole width while a selection may reach past the rows' end.
    QRect ContentColumns() const;

    std::uint32_t m_rows = 0;
};
