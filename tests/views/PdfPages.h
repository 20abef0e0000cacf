#pragma once
// Reading back a printout in PDF with poppler's tools: the page count, the text of a page, the
// words with their boxes, and a page as a picture.

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

class CPdfPages {
public:
    explicit CPdfPages(QString path) : m_path(std::move(path)) {}

    struct CWord {
        QString m_text;
        // In points from the page's top left corner.
        QRectF m_box;
    };

    // 0 when the file cannot be read.
    int PageCount() const;
    // The page's text as laid out, one text line a line (pages count from 1).
    QStringList PageLines(int page) const;
    std::vector<CWord> PageWords(int page) const;
    // The page rendered at dpi, in colour.
    QImage PageImage(int page, int dpi) const;
    // The page's size in points.
    QSizeF PageSize() const;

private:
    // The tool's standard output; empty when it failed or took too long.
    static QByteArray Run(const QString& program, const QStringList& arguments);

    QString m_path;
};
