#pragma once
// What a view's printing steps share for one print job or preview: the printer, the pages
// the job runs over and the page being printed now, and the printable area.

#include <QRect>

class QPrinter;

struct CPrintInfo {
    explicit CPrintInfo(QPrinter& printer) : m_printer(printer) {}

    // The first page is always 1; the view tells the last one when printing begins.
    unsigned GetMinPage() const { return 1; }
    unsigned GetMaxPage() const { return m_nMaxPage; }
    void SetMaxPage(unsigned page) { m_nMaxPage = page < 1 ? 1 : page; }

    QPrinter& m_printer;
    // Printed without the print dialog, or drawn for the preview.
    bool m_bDirect = false;
    bool m_bPreview = false;
    // From 1.
    unsigned m_nCurPage = 1;
    // The printable area in device pixels, from (0, 0).
    QRect m_rectDraw;

private:
    unsigned m_nMaxPage = 1;
};
