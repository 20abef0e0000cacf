// poppler's pdfinfo, pdftotext and pdftoppm, run with bounded waits.
#include "tests/views/PdfPages.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

// Answers each question about the PDF by running one command-line tool on it and parsing what the
// tool prints or, for a picture, the file it writes. Nothing is cached, so every call starts a
// tool again and sees the file as it is at that moment. All queries go through Run, which turns a
// failure into an empty array; the parsers then find nothing and give 0, an empty size, an empty
// list or a null image.
constexpr int kToolTimeoutMs = 30000;

} // namespace

QByteArray CPdfPages::Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // False when the time runs out and also when the program could not be started, so a missing
    // tool and a hung one end alike.
    if (!process.waitForFinished(kToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        // Reaps the killed process before the QProcess goes; for one that has already ended the
        // wait returns at once.
        process.waitForFinished(kToolTimeoutMs);
        return {};
    }
    return process.readAllStandardOutput();
}

int CPdfPages::PageCount() const
{
    const QString info = QString::fromUtf8(Run(QStringLiteral("pdfinfo"), {m_path}));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(info);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QSizeF CPdfPages::PageSize() const
{
    const QString info = QString::fromUtf8(Run(QStringLiteral("pdfinfo"), {m_path}));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                           QRegularExpression::MultilineOption)
            .match(info);
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble())
                            : QSizeF();
}

QStringList CPdfPages::PageLines(int page) const
{
    const QString number = QString::number(page);
    const QString text = QString::fromUtf8(Run(
        QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), number,
                                      QStringLiteral("-l"), number, m_path, QStringLiteral("-")}));
    // Empty output still splits into one empty string. The loop takes that off too, so a failed
    // run gives an empty list.
    QStringList lines = text.split(QLatin1Char('\n'));
    // The page ends in a form feed.
    while (!lines.isEmpty() && lines.back().trimmed().remove(QChar(0x0C)).isEmpty())
        lines.removeLast();
    return lines;
}

std::vector<CPdfPages::CWord> CPdfPages::PageWords(int page) const
{
    const QString number = QString::number(page);
    const QByteArray html = Run(QStringLiteral("pdftotext"),
                                {QStringLiteral("-bbox"), QStringLiteral("-f"), number,
                                 QStringLiteral("-l"), number, m_path, QStringLiteral("-")});
    std::vector<CWord> words;
    QXmlStreamReader reader(html);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement ||
            reader.name() != QLatin1String("word"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        const auto value = [&](const char* name) {
            return attributes.value(QLatin1String(name)).toDouble();
        };
        const QRectF box(QPointF(value("xMin"), value("yMin")),
                         QPointF(value("xMax"), value("yMax")));
        // Reading the text moves the reader on to the element's end tag, so the box is taken from
        // the attributes first.
        words.push_back({reader.readElementText(), box});
    }
    return words;
}

QImage CPdfPages::PageImage(int page, int dpi) const
{
    QTemporaryDir folder;
    const QString number = QString::number(page);
    const QString prefix = folder.filePath(QStringLiteral("page"));
    Run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), number,
         QStringLiteral("-l"), number, QStringLiteral("-singlefile"), m_path, prefix});
    // With -singlefile the tool adds no page number to the prefix, which makes the name known
    // here. The pixels are loaded before the folder is deleted on return.
    return QImage(prefix + QStringLiteral(".ppm"));
}
