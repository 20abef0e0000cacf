// Draws the command icons of the menus and tool bars into PNG files, 16x16 and 32x32 pixels.
//
// Run once after a change and commit the pictures: the build takes the PNG files as they are.
//     ./build/bin/kob3_draw_icons resources/icons
// Every picture is drawn on a 32 x 32 grid and scaled for the small size, so strokes are
// two units wide to stay one whole pixel there.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>
#include <string_view>

namespace {

using FPaint = std::function<void(QPainter&)>;

// Renders a table of small paint functions into PNG files. The main function walks kIcons once per
// size, and Draw hands the entry's function a painter already scaled so that the 32 x 32 grid
// fills the image. The entries are built from shared helpers that work in grid units, and what is
// painted later covers what came before. The helpers leave their pen, brush and font set on the
// painter, so a step that follows one has to set its own.
const QColor kInk(0x20, 0x20, 0x30);
const QColor kBlue(0x1f, 0x5f, 0xbf);
const QColor kGreen(0x1f, 0x8f, 0x3f);
const QColor kRed(0xc8, 0x28, 0x28);
const QColor kOrange(0xe0, 0x80, 0x10);
const QColor kPaper(0xfa, 0xfa, 0xf2);
const QColor kScreen(0x18, 0x30, 0x28);
const QColor kSteel(0x9a, 0xa8, 0xb8);

// Round caps reach half the pen's width past both ends, so a line from x = 2 to x = 30 with the
// usual width covers 1 to 31 and stays inside the grid.
QPen Pen(const QColor& color, qreal width = 2)
{
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

void Text(QPainter& p, const QRectF& box, const QString& text, const QColor& color, int size)
{
    // Where this family is not installed Qt substitutes another one, and the pictures come out
    // with different lettering.
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    // The size is in grid units because the painter is scaled: 16 gives 16 pixels in the large
    // picture and 8 in the small one.
    font.setPixelSize(size);
    font.setBold(true);
    font.setStretch(QFont::Condensed);
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, text);
}

// The signal that a baud-rate button stands for, above the rate.
void Baud(QPainter& p, const QString& rate)
{
    p.setPen(Pen(kBlue));
    // drawPath also fills, closing open outlines as it does so; with a brush set the pulses would
    // become solid blocks.
    p.setBrush(Qt::NoBrush);
    QPainterPath wave;
    wave.moveTo(2, 12);
    // Two pulses, at x = 5 to 11 and x = 17 to 23; the next start, 29, ends the loop. Since y
    // grows downwards, 4 is the high level and 12 the base line.
    for (int x = 5; x < 29; x += 12) {
        wave.lineTo(x, 12);
        wave.lineTo(x, 4);
        wave.lineTo(x + 6, 4);
        wave.lineTo(x + 6, 12);
    }
    wave.lineTo(30, 12);
    p.drawPath(wave);
    Text(p, QRectF(0, 14, 32, 18), rate, kInk, 16);
}

void Badge(QPainter& p, const QString& text, const QColor& color)
{
    p.setPen(Pen(color));
    p.setBrush(kPaper);
    // The two-unit frame is centred on the rectangle's edge, so with x from 1 to 31 it just
    // touches the borders of the picture without being cut.
    p.drawRoundedRect(QRectF(1, 6, 30, 20), 4, 4);
    Text(p, QRectF(1, 6, 30, 20), text, color, 15);
}

// A nine-pin plug: the shape every serial port has.
void Plug(QPainter& p, const QRectF& box)
{
    // The lower edge is shorter by 12% of the width on both sides, which is about 3 units for the
    // 26-unit plugs drawn here.
    const qreal inset = box.width() * 0.12;
    const QPointF corners[] = {box.topLeft(),
                               box.topRight(),
                               {box.right() - inset, box.bottom()},
                               {box.left() + inset, box.bottom()}};
    p.setPen(Pen(kInk));
    p.setBrush(kSteel);
    p.drawPolygon(corners, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    // The pins are spaced by the width of the box, but their radius is fixed. For a box 26 wide
    // from x = 3 a step is 3.7, which puts the upper row between x = 6.7 and 25.3.
    const qreal pin = box.width() / 7;
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(box.left() + pin * (1.0 + i * 1.25), box.top() + box.height() * 0.33),
                      1.3, 1.3);
    // The lower row starts 0.6 steps further right, about half the pin distance of 1.25 steps, so
    // its four pins sit between the five above.
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(box.left() + pin * (1.6 + i * 1.25), box.top() + box.height() * 0.7),
                      1.3, 1.3);
}

void ComPort(QPainter& p, int number)
{
    Plug(p, QRectF(3, 2, 26, 12));
    Text(p, QRectF(0, 14, 32, 18), QString::number(number), kBlue, 19);
}

void Page(QPainter& p, const QRectF& box)
{
    // The fold measures 30% of the width both across and down, which keeps it at 45 degrees: 5.1
    // units for a page 17 wide.
    const qreal fold = box.width() * 0.3;
    QPainterPath page;
    page.moveTo(box.topLeft());
    page.lineTo(box.right() - fold, box.top());
    page.lineTo(box.right(), box.top() + fold);
    page.lineTo(box.bottomRight());
    page.lineTo(box.bottomLeft());
    page.closeSubpath();
    p.setPen(Pen(kInk));
    p.setBrush(kPaper);
    p.drawPath(page);
    // The outline only cuts the corner off; these two strokes complete the turned-down flap.
    p.drawLine(QPointF(box.right() - fold, box.top()),
               QPointF(box.right() - fold, box.top() + fold));
    p.drawLine(QPointF(box.right() - fold, box.top() + fold),
               QPointF(box.right(), box.top() + fold));
}

void Lines(QPainter& p, const QRectF& box, int count)
{
    p.setPen(Pen(kSteel));
    for (int i = 0; i < count; ++i) {
        // The first line lies on the top edge and the last on the bottom edge: four lines in a box
        // from y = 12 with height 12 come to 12, 16, 20 and 24. The lower bound of 1 keeps a
        // single line from dividing by zero.
        const qreal y = box.top() + i * box.height() / std::max(1, count - 1);
        p.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
    }
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& color)
{
    p.setPen(Pen(color, 3));
    p.drawLine(from, to);
    // The line runs backwards from the tip, because setLength and setAngle keep the starting
    // point: both wings then begin at the tip and lean 35 degrees to either side of the shaft.
    const QLineF line(to, from);
    QLineF wing = line;
    wing.setLength(6);
    wing.setAngle(line.angle() + 35);
    p.drawLine(wing);
    wing.setAngle(line.angle() - 35);
    p.drawLine(wing);
}

void Magnifier(QPainter& p, QPointF centre, qreal radius)
{
    p.setPen(Pen(kInk, 3));
    // The handle starts at 0.7 of the radius right and down, which is almost exactly on the rim.
    // It is drawn first so that the lens covers its round inner end.
    p.drawLine(centre + QPointF(radius * 0.7, radius * 0.7),
               centre + QPointF(radius * 1.6, radius * 1.6));
    p.setPen(Pen(kInk));
    p.setBrush(QColor(0xd8, 0xe8, 0xff));
    p.drawEllipse(centre, radius, radius);
}

void Window(QPainter& p, const QRectF& box, const QColor& title)
{
    p.setPen(Pen(kInk));
    p.setBrush(kPaper);
    p.drawRect(box);
    p.setPen(Qt::NoPen);
    p.setBrush(title);
    // One unit inside the box is where the inner half of the two-unit frame ends, so the title
    // strip meets the frame without painting over it.
    p.drawRect(QRectF(box.left() + 1, box.top() + 1, box.width() - 2, 4));
}

void Echo(QPainter& p, bool toDevice)
{
    // The box comes first, so that the green arrow, whose bend reaches x = 21, lies on top of its
    // outline.
    if (toDevice) {
        p.setPen(Pen(kInk));
        p.setBrush(kSteel);
        p.drawRect(QRectF(22, 6, 8, 20));
    }
    p.setPen(Pen(kGreen, 3));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(3, 9);
    path.lineTo(14, 9);
    // Angles count counter-clockwise from three o'clock, so this starts at the top of the circle,
    // at (14, 9) where the line ended, and turns clockwise to (14, 23). Another start angle would
    // make arcTo add a joining line.
    path.arcTo(QRectF(7, 9, 14, 14), 90, -180);
    path.lineTo(7, 23);
    p.drawPath(path);
    Arrow(p, QPointF(12, 23), QPointF(4, 23), kGreen);
}

// One picture: m_name is the file name without its extension, and m_paint draws in units of the 32
// x 32 grid, whatever the size of the image.
struct CIcon {
    const char* m_name;
    FPaint m_paint;
};

// Names have to be unique, since a second entry with the same name would overwrite the first one's
// file. The order of the entries does not affect the pictures.
const CIcon kIcons[] = {
    {"baud-9600", [](QPainter& p) { Baud(p, QStringLiteral("9.6")); }},
    {"baud-19200", [](QPainter& p) { Baud(p, QStringLiteral("19.2")); }},
    {"baud-38400", [](QPainter& p) { Baud(p, QStringLiteral("38.4")); }},
    {"baud-57600", [](QPainter& p) { Baud(p, QStringLiteral("57.6")); }},
    {"baud-115200", [](QPainter& p) { Baud(p, QStringLiteral("115")); }},
    {"format-8n1", [](QPainter& p) { Badge(p, QStringLiteral("8N1"), kBlue); }},
    {"format-7e2", [](QPainter& p) { Badge(p, QStringLiteral("7E2"), kGreen); }},
    {"com-1", [](QPainter& p) { ComPort(p, 1); }},
    {"com-2", [](QPainter& p) { ComPort(p, 2); }},
    {"com-3", [](QPainter& p) { ComPort(p, 3); }},
    {"com-4", [](QPainter& p) { ComPort(p, 4); }},
    {"com-5", [](QPainter& p) { ComPort(p, 5); }},
    {"com-6", [](QPainter& p) { ComPort(p, 6); }},
    {"com-7", [](QPainter& p) { ComPort(p, 7); }},
    {"com-8", [](QPainter& p) { ComPort(p, 8); }},
    {"select-port",
     [](QPainter& p) {
         Plug(p, QRectF(3, 2, 26, 12));
         Text(p, QRectF(0, 13, 32, 19), QStringLiteral("?"), kOrange, 20);
     }},
    {"new-terminal",
     [](QPainter& p) {
         p.setPen(Pen(kInk));
         p.setBrush(kScreen);
         p.drawRoundedRect(QRectF(2, 3, 28, 21), 3, 3);
         p.setBrush(kSteel);
         p.drawRect(QRectF(10, 26, 12, 4));
         p.setPen(Pen(QColor(0x60, 0xf0, 0x80)));
         p.drawLine(QPointF(7, 9), QPointF(12, 13));
         p.drawLine(QPointF(12, 13), QPointF(7, 17));
         p.drawLine(QPointF(15, 18), QPointF(23, 18));
     }},
    {"spy-window",
     [](QPainter& p) {
         Arrow(p, QPointF(2, 8), QPointF(22, 8), kRed);
         Arrow(p, QPointF(22, 16), QPointF(2, 16), kBlue);
         // Drawn after the arrows, so the filled lens hides the parts of them that lie beneath it.
         Magnifier(p, QPointF(20, 19), 6);
     }},
    {"command-center",
     [](QPainter& p) {
         Window(p, QRectF(2, 3, 28, 26), kBlue);
         p.setPen(Pen(kInk));
         p.setBrush(Qt::white);
         p.drawRect(QRectF(6, 11, 20, 5));
         p.setPen(Qt::NoPen);
         p.setBrush(kOrange);
         // Three squares at x = 6, 14 and 22; the last ends at 27, level with the outer edge of
         // the field's outline above.
         for (int x = 6; x < 26; x += 8)
             p.drawRect(QRectF(x, 20, 5, 5));
     }},
    {"edit-copy",
     [](QPainter& p) {
         Page(p, QRectF(3, 2, 17, 21));
         // The filled second page has to come after the first to appear in front of it.
         Page(p, QRectF(12, 9, 17, 21));
         Lines(p, QRectF(15, 19, 10, 6), 3);
     }},
    {"cr-crlf",
     [](QPainter& p) {
         p.setPen(Pen(kBlue, 4));
         p.drawLine(QPointF(26, 4), QPointF(26, 20));
         // The arrow starts at (26, 20), where the stem ends, so the two join into one bent arrow.
         Arrow(p, QPointF(26, 20), QPointF(5, 20), kBlue);
         p.setPen(Pen(kSteel));
         p.drawLine(QPointF(4, 28), QPointF(28, 28));
     }},
    {"echo", [](QPainter& p) { Echo(p, false); }},
    {"host-echo", [](QPainter& p) { Echo(p, true); }},
    {"toggle-rts", [](QPainter& p) { Badge(p, QStringLiteral("RTS"), kRed); }},
    {"toggle-dtr", [](QPainter& p) { Badge(p, QStringLiteral("DTR"), kOrange); }},
    {"port-options",
     [](QPainter& p) {
         for (int i = 0; i < 3; ++i) {
             const qreal y = 7 + i * 9;
             p.setPen(Pen(kInk));
             p.drawLine(QPointF(3, y), QPointF(29, y));
             p.setBrush(i == 1 ? kOrange : kBlue);
             // The knobs sit at x = 7, 18 and 13 on the lines at y = 7, 16 and 25. Starting three
             // units above the line centres the six-unit square on it.
             p.drawRect(QRectF(i == 1 ? 18 : 7 + i * 3, y - 3, 6, 6));
         }
     }},
    {"file-open",
     [](QPainter& p) {
         p.setPen(Pen(kInk));
         p.setBrush(QColor(0xe8, 0xc0, 0x50));
         QPainterPath back;
         back.moveTo(2, 27);
         back.lineTo(2, 6);
         back.lineTo(11, 6);
         back.lineTo(14, 9);
         back.lineTo(26, 9);
         back.lineTo(26, 27);
         back.closeSubpath();
         p.drawPath(back);
         p.setBrush(QColor(0xf8, 0xd8, 0x70));
         // The front shares its bottom corners with the back and leans to the right, which makes
         // the folder look open.
         const QPointF front[] = {{2, 27}, {8, 14}, {31, 14}, {26, 27}};
         p.drawPolygon(front, 4);
     }},
    {"file-save",
     [](QPainter& p) {
         p.setPen(Pen(kInk));
         p.setBrush(kBlue);
         p.drawRoundedRect(QRectF(3, 3, 26, 26), 2, 2);
         p.setBrush(kPaper);
         p.drawRect(QRectF(8, 3, 16, 10));
         p.setBrush(kSteel);
         p.drawRect(QRectF(9, 19, 14, 10));
     }},
    {"file-print",
     [](QPainter& p) {
         Page(p, QRectF(8, 2, 16, 12));
         p.setPen(Pen(kInk));
         p.setBrush(kSteel);
         // The body starts at y = 12 and covers the lower edge of the sheet, which ends at 14, so
         // the paper seems to go in; the second sheet is drawn over the body and seems to come
         // out.
         p.drawRoundedRect(QRectF(2, 12, 28, 12), 2, 2);
         p.setBrush(kPaper);
         p.drawRect(QRectF(8, 20, 16, 9));
         p.setPen(Qt::NoPen);
         p.setBrush(kGreen);
         p.drawEllipse(QPointF(25, 16), 1.5, 1.5);
     }},
    {"print-preview",
     [](QPainter& p) {
         Page(p, QRectF(3, 2, 20, 27));
         Lines(p, QRectF(6, 12, 12, 12), 4);
         Magnifier(p, QPointF(19, 17), 6);
     }},
    {"clear-window",
     [](QPainter& p) {
         Page(p, QRectF(3, 2, 22, 28));
         Lines(p, QRectF(6, 11, 14, 14), 4);
         p.setPen(Pen(kRed, 4));
         p.drawLine(QPointF(16, 16), QPointF(29, 29));
         p.drawLine(QPointF(29, 16), QPointF(16, 29));
     }},
    {"transmit-binary",
     [](QPainter& p) {
         Page(p, QRectF(2, 2, 18, 24));
         Text(p, QRectF(2, 8, 16, 14), QStringLiteral("01"), kInk, 10);
         Arrow(p, QPointF(14, 24), QPointF(30, 24), kRed);
     }},
    {"transmit-translated",
     [](QPainter& p) {
         Page(p, QRectF(2, 2, 18, 24));
         // The doubled backslash draws the two characters of the escape sequence, not a line
         // break.
         Text(p, QRectF(2, 8, 16, 14), QStringLiteral("\\n"), kInk, 11);
         Arrow(p, QPointF(14, 24), QPointF(30, 24), kRed);
     }},
    {"window-cascade",
     [](QPainter& p) {
         Window(p, QRectF(2, 2, 18, 14), kSteel);
         Window(p, QRectF(7, 8, 18, 14), kSteel);
         // The frontmost window is drawn last, and its blue title sets it apart from the steel
         // ones behind.
         Window(p, QRectF(12, 15, 18, 14), kBlue);
     }},
    {"window-tile-horz",
     [](QPainter& p) {
         Window(p, QRectF(3, 2, 26, 13), kBlue);
         Window(p, QRectF(3, 17, 26, 13), kSteel);
     }},
    {"window-tile-vert",
     [](QPainter& p) {
         Window(p, QRectF(2, 3, 13, 26), kBlue);
         Window(p, QRectF(17, 3, 13, 26), kSteel);
     }},
    {"colors",
     [](QPainter& p) {
         const QColor colours[] = {kRed, kGreen, kBlue, kOrange};
         p.setPen(Pen(kInk));
         for (int i = 0; i < 4; ++i) {
             p.setBrush(colours[i]);
             // The remainder gives the column and the integer quotient the row, so i = 3 lands at
             // (17, 17). Squares of 12 at a distance of 14 let the outlines just meet.
             p.drawRect(QRectF(3 + (i % 2) * 14, 3 + (i / 2) * 14, 12, 12));
         }
     }},
    {"app-about",
     [](QPainter& p) {
         p.setPen(Pen(kInk));
         p.setBrush(kBlue);
         p.drawEllipse(QRectF(2, 2, 28, 28));
         Text(p, QRectF(2, 3, 28, 28), QStringLiteral("i"), Qt::white, 22);
     }},
};

QImage Draw(const CIcon& icon, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the background must be cleared before anything is
    // drawn.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Dividing by 32.0 keeps the fraction: size 16 gives a factor of 0.5, whereas integer division
    // would give 0.
    painter.scale(size / 32.0, size / 32.0);
    icon.m_paint(painter);
    // The painter must let go of the image before the return, which may move the image out while
    // the painter still exists.
    painter.end();
    return image;
}

} // namespace

// Returns 2 for a wrong call and 1 at the first folder or file that cannot be written; pictures
// saved before that stay on disk.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Has to precede the application object, whose constructor picks the platform plug-in. With
    // the offscreen one the tool needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (const int size : {16, 32}) {
        const QString sizeFolder = QString::number(size);
        // mkpath also makes missing parent folders and succeeds when the folder is already there,
        // so repeated runs work.
        if (!folder.mkpath(sizeFolder)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(folder.filePath(sizeFolder)));
            return 1;
        }
        for (const CIcon& icon : kIcons) {
            // For the folder "icons" and size 16 the first entry goes to icons/16/baud-9600.png.
            const QString path = folder.filePath(
                sizeFolder + u'/' + QLatin1StringView(icon.m_name) + QStringLiteral(".png"));
            if (!Draw(icon, size).save(path, "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    return 0;
}
