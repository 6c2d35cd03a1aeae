// Draws every picture of shell/resources at its exact pixel size.

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <cstdio>
#include <functional>

namespace {

const QColor kBlue(0, 129, 253);
const QColor kBlueHover(0, 151, 253);
const QColor kMenu(48, 51, 68);
const QColor kAccent(64, 68, 95);
const QColor kText(235, 238, 245);
const QColor kDim(150, 155, 175);

using Painter = std::function<void(QPainter &, const QSizeF &)>;

QString gOut;
int gFailures = 0;

void draw(const QString &name, int w, int h, const Painter &paint)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        paint(p, QSizeF(w, h));
    }
    const QString path = gOut + QLatin1Char('/') + name;
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++gFailures;
    }
}

QFont uiFont(qreal pixelSize, int weight = QFont::Normal)
{
    QFont f(QStringLiteral("Ubuntu"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(qRound(pixelSize));
    f.setWeight(weight);
    return f;
}

// A round button face: a soft disc with a symbol on it.
void discButton(QPainter &p, const QSizeF &s, const QColor &fill, const QColor &ring,
                const std::function<void(QPainter &, const QPointF &, qreal)> &symbol)
{
    const qreal r = qMin(s.width(), s.height()) / 2.0 - 2.0;
    const QPointF c(s.width() / 2.0, s.height() / 2.0);
    QRadialGradient g(c - QPointF(0, r * 0.4), r * 1.6);
    g.setColorAt(0, fill.lighter(118));
    g.setColorAt(1, fill);
    p.setPen(QPen(ring, 1.5));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    symbol(p, c, r);
}

void playTriangle(QPainter &p, const QPointF &c, qreal r, const QColor &color)
{
    const qreal a = r * 0.46;
    QPainterPath tri;
    tri.moveTo(c.x() - a * 0.7, c.y() - a);
    tri.lineTo(c.x() + a * 1.05, c.y());
    tri.lineTo(c.x() - a * 0.7, c.y() + a);
    tri.closeSubpath();
    p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(color);
    p.drawPath(tri);
}

void twoBars(QPainter &p, const QPointF &c, qreal r, const QColor &color)
{
    const qreal h = r * 0.9, w = r * 0.24, gap = r * 0.2;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(c.x() - gap - w, c.y() - h / 2, w, h), w / 3, w / 3);
    p.drawRoundedRect(QRectF(c.x() + gap, c.y() - h / 2, w, h), w / 3, w / 3);
}

// Skip arrow: a chevron with a bar, pointing left (dir -1) or right (+1).
void skipArrow(QPainter &p, const QPointF &c, qreal r, int dir, const QColor &color)
{
    const qreal a = r * 0.36;
    QPainterPath tri;
    tri.moveTo(c.x() + dir * a, c.y());
    tri.lineTo(c.x() - dir * a * 0.6, c.y() - a);
    tri.lineTo(c.x() - dir * a * 0.6, c.y() + a);
    tri.closeSubpath();
    p.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(color);
    p.drawPath(tri.translated(-dir * a * 0.2, 0));
    p.setPen(Qt::NoPen);
    const qreal bw = r * 0.13;
    p.drawRoundedRect(QRectF(c.x() + dir * a * 0.95 - bw / 2, c.y() - a, bw, 2 * a), bw / 2,
                      bw / 2);
}

// A slide switch: pill track with a round knob.
void slideSwitch(QPainter &p, const QSizeF &s, bool on, qreal inset)
{
    const QRectF track(inset, inset, s.width() - 2 * inset, s.height() - 2 * inset);
    const qreal rad = track.height() / 2;
    p.setPen(QPen(on ? kBlue.darker(115) : QColor(90, 95, 120), qMax(1.0, rad / 12)));
    p.setBrush(on ? kBlue : QColor(70, 74, 96));
    p.drawRoundedRect(track, rad, rad);
    const qreal kr = rad * 0.78;
    const QPointF kc(on ? track.right() - rad : track.left() + rad, track.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(kc + QPointF(0, kr * 0.08), kr, kr);
    p.setBrush(on ? Qt::white : QColor(200, 203, 215));
    p.drawEllipse(kc, kr, kr);
    // ON / OFF hint inside the track.
    p.setPen(on ? QColor(255, 255, 255, 230) : QColor(200, 203, 215, 200));
    p.setFont(uiFont(track.height() * 0.3, QFont::Bold));
    const QRectF label =
        on ? QRectF(track.left(), track.top(), track.width() - 2 * rad, track.height())
           : QRectF(track.left() + 2 * rad, track.top(), track.width() - 2 * rad, track.height());
    p.drawText(label, Qt::AlignCenter, on ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

void arrow(QPainter &p, const QSizeF &s, bool up)
{
    const QPointF c(s.width() / 2, s.height() / 2);
    const qreal a = qMin(s.width(), s.height()) * 0.32;
    QPainterPath path;
    const int d = up ? -1 : 1;
    path.moveTo(c.x() - a, c.y() - d * a * 0.45);
    path.lineTo(c.x(), c.y() + d * a * 0.55);
    path.lineTo(c.x() + a, c.y() - d * a * 0.45);
    p.setPen(QPen(kDim.lighter(120), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// A film frame marker; selected ones are filled blue with a tick.
void videoMarker(QPainter &p, const QSizeF &s, bool selected)
{
    const QRectF body(1.5, 1.5, s.width() - 3, s.height() - 3);
    p.setPen(QPen(selected ? kBlueHover : kDim, 1.2));
    p.setBrush(selected ? kBlue : Qt::transparent);
    p.drawRoundedRect(body, 3, 3);
    // Sprocket holes along the top and bottom edges.
    p.setPen(Qt::NoPen);
    p.setBrush(selected ? QColor(255, 255, 255, 150)
                        : QColor(kDim.red(), kDim.green(), kDim.blue(), 170));
    for (qreal x = body.left() + 3; x < body.right() - 2; x += 4) {
        p.drawRect(QRectF(x, body.top() + 1.5, 2, 1.5));
        p.drawRect(QRectF(x, body.bottom() - 3, 2, 1.5));
    }
    if (selected) {
        QPainterPath tick;
        tick.moveTo(body.center().x() - 4, body.center().y());
        tick.lineTo(body.center().x() - 1, body.center().y() + 3);
        tick.lineTo(body.center().x() + 5, body.center().y() - 3);
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
}

void drawAll()
{
    // The program's cover in the menu column.
    draw("cover_s.png", 180, 80, [](QPainter &p, const QSizeF &s) {
        QLinearGradient bg(0, 0, s.width(), s.height());
        bg.setColorAt(0, QColor(36, 39, 56));
        bg.setColorAt(1, kMenu);
        p.fillRect(QRectF(QPointF(), s), bg);
        // Emblem: a small LED panel, a grid of dots in a rounded square.
        const QRectF emblem(14, 20, 40, 40);
        QLinearGradient eg(emblem.topLeft(), emblem.bottomRight());
        eg.setColorAt(0, kBlueHover);
        eg.setColorAt(1, QColor(0, 90, 200));
        p.setPen(Qt::NoPen);
        p.setBrush(eg);
        p.drawRoundedRect(emblem, 9, 9);
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 4; ++col) {
                const bool lit = (row + col) % 3 != 1;
                p.setBrush(lit ? QColor(255, 255, 255, 235) : QColor(255, 255, 255, 80));
                p.drawEllipse(
                    QPointF(emblem.left() + 8.5 + col * 7.7, emblem.top() + 8.5 + row * 7.7), 2.3,
                    2.3);
            }
        }
        p.setPen(kText);
        p.setFont(uiFont(24, QFont::Bold));
        p.drawText(QRectF(64, 16, 112, 30), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Orvane"));
        p.setPen(kDim);
        p.setFont(uiFont(9.5));
        p.drawText(QRectF(65, 45, 112, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("LED display control"));
        p.setPen(QPen(kAccent, 1));
        p.drawLine(QPointF(0, s.height() - 0.5), QPointF(s.width(), s.height() - 0.5));
    });

    draw("StatusPanel_close.png", 15, 15, [](QPainter &p, const QSizeF &s) {
        p.setPen(QPen(QColor(220, 223, 232), 1.8, Qt::SolidLine, Qt::RoundCap));
        const qreal m = 3.5;
        p.drawLine(QPointF(m, m), QPointF(s.width() - m, s.height() - m));
        p.drawLine(QPointF(s.width() - m, m), QPointF(m, s.height() - m));
    });

    // Outlined secondary button background.
    draw("btn_deviceFuncOutScreen.png", 92, 28, [](QPainter &p, const QSizeF &s) {
        const QRectF r(0.75, 0.75, s.width() - 1.5, s.height() - 1.5);
        p.setPen(QPen(QColor(150, 155, 175), 1.2));
        p.setBrush(QColor(255, 255, 255, 14));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    });

    // Disabled button background.
    draw("gray.png", 72, 28, [](QPainter &p, const QSizeF &s) {
        const QRectF r(0.5, 0.5, s.width() - 1, s.height() - 1);
        p.setPen(QPen(QColor(110, 112, 120), 1));
        p.setBrush(QColor(90, 92, 100));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    });

    draw("btn_timer_Open.png", 130, 86,
         [](QPainter &p, const QSizeF &s) { slideSwitch(p, QSizeF(s), true, 14); });
    draw("btn_timer_Close.png", 130, 86,
         [](QPainter &p, const QSizeF &s) { slideSwitch(p, QSizeF(s), false, 14); });
    draw("main_SwitchbtnOn.png", 95, 29,
         [](QPainter &p, const QSizeF &s) { slideSwitch(p, s, true, 1.5); });
    draw("main_SwitchbtnOff.png", 95, 29,
         [](QPainter &p, const QSizeF &s) { slideSwitch(p, s, false, 1.5); });

    // Player: play/pause is the primary blue disc, the skip buttons are quiet.
    const auto bars = [](const QColor &fill) {
        return [fill](QPainter &p, const QSizeF &s) {
            discButton(p, s, fill, fill.lighter(125),
                       [](QPainter &q, const QPointF &c, qreal r) { twoBars(q, c, r, Qt::white); });
        };
    };
    const auto triangle = [](const QColor &fill) {
        return [fill](QPainter &p, const QSizeF &s) {
            discButton(p, s, fill, fill.lighter(125), [](QPainter &q, const QPointF &c, qreal r) {
                playTriangle(q, c, r, Qt::white);
            });
        };
    };
    draw("continue.png", 63, 58, bars(kBlue));
    draw("continue-h.png", 63, 58, bars(QColor(70, 170, 255)));
    draw("pause.png", 63, 58, triangle(kBlue));
    draw("pause-h.png", 63, 58, triangle(QColor(70, 170, 255)));

    const auto skip = [](int dir, bool hover) {
        return [dir, hover](QPainter &p, const QSizeF &s) {
            const QColor fill = hover ? kAccent.lighter(125) : kMenu;
            const QColor ring = hover ? QColor(120, 126, 160) : kAccent.lighter(115);
            discButton(p, s, fill, ring, [dir, hover](QPainter &q, const QPointF &c, qreal r) {
                skipArrow(q, c, r, dir, hover ? Qt::white : QColor(200, 204, 218));
            });
        };
    };
    draw("left-dark.png", 65, 58, skip(-1, false));
    draw("left-h.png", 65, 58, skip(-1, true));
    draw("right-dark.png", 65, 58, skip(1, false));
    draw("right-h.png", 65, 58, skip(1, true));

    draw("icon_detail2.png", 25, 25, [](QPainter &p, const QSizeF &s) {
        const QPointF c(s.width() / 2, s.height() / 2);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(c, 11.5, 11.5);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(c.x(), 7.2), 1.9, 1.9);
        p.drawRoundedRect(QRectF(c.x() - 1.6, 10.5, 3.2, 8.5), 1.2, 1.2);
    });

    draw("icon_fileItemDelete.png", 25, 25, [](QPainter &p, const QSizeF &) {
        // A bin: lid with handle, tapered body with three ribs.
        const QColor c(236, 96, 96);
        p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(5, 7), QPointF(20, 7));
        p.drawLine(QPointF(10, 7), QPointF(10.5, 4.5));
        p.drawLine(QPointF(10.5, 4.5), QPointF(14.5, 4.5));
        p.drawLine(QPointF(14.5, 4.5), QPointF(15, 7));
        QPainterPath body;
        body.moveTo(6.5, 9);
        body.lineTo(8, 21);
        body.lineTo(17, 21);
        body.lineTo(18.5, 9);
        p.drawPath(body);
        p.setPen(QPen(c, 1.3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10.3, 11), QPointF(10.8, 18.5));
        p.drawLine(QPointF(12.5, 11), QPointF(12.5, 18.5));
        p.drawLine(QPointF(14.7, 11), QPointF(14.2, 18.5));
    });

    draw("icon_upUnselect.png", 20, 19, [](QPainter &p, const QSizeF &s) { arrow(p, s, true); });
    draw("icon_downUnselect.png", 20, 19, [](QPainter &p, const QSizeF &s) { arrow(p, s, false); });
    draw("icon_videoSelect.png", 24, 17,
         [](QPainter &p, const QSizeF &s) { videoMarker(p, s, true); });
    draw("icon_videoUnselect.png", 24, 17,
         [](QPainter &p, const QSizeF &s) { videoMarker(p, s, false); });

    draw("icon_ListVoice.png", 16, 10, [](QPainter &p, const QSizeF &) {
        // Speaker with two sound waves.
        p.setPen(Qt::NoPen);
        p.setBrush(kBlueHover);
        QPainterPath spk;
        spk.moveTo(1, 3.5);
        spk.lineTo(3.5, 3.5);
        spk.lineTo(7, 0.8);
        spk.lineTo(7, 9.2);
        spk.lineTo(3.5, 6.5);
        spk.lineTo(1, 6.5);
        spk.closeSubpath();
        p.drawPath(spk);
        p.setPen(QPen(kBlueHover, 1.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(5.5, 2.5, 5, 5), -50 * 16, 100 * 16);
        p.drawArc(QRectF(5.5, 0.5, 9, 9), -50 * 16, 100 * 16);
    });

    draw("play-gray.png", 23, 23, [](QPainter &p, const QSizeF &s) {
        const QPointF c(s.width() / 2, s.height() / 2);
        p.setPen(QPen(QColor(140, 144, 160), 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 10.3, 10.3);
        playTriangle(p, c + QPointF(0.3, 0), 10.3, QColor(150, 154, 170));
    });

    QFile qss(gOut + QStringLiteral("/app_style.qss"));
    if (!qss.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ++gFailures;
        return;
    }
    qss.write("QWidget:focus{outline: none;}");
}

// The application icon: the cover's LED panel emblem on its own, a rounded
// blue square with a grid of lit dots, drawn per size so that the small ones
// stay crisp (fewer, larger dots).
void drawAppIcon(const QString &folder, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal margin = size <= 24 ? 0.5 : size * 0.06;
        const QRectF square(margin, margin, size - 2 * margin, size - 2 * margin);
        QLinearGradient g(square.topLeft(), square.bottomRight());
        g.setColorAt(0, kBlueHover);
        g.setColorAt(1, QColor(0, 90, 200));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(square, square.width() * 0.22, square.width() * 0.22);
        const int dots = size <= 24 ? 3 : 4;
        const qreal pitch = square.width() * 0.72 / dots;
        const qreal first = square.left() + (square.width() - pitch * (dots - 1)) / 2;
        const qreal top = square.top() + (square.height() - pitch * (dots - 1)) / 2;
        for (int row = 0; row < dots; ++row) {
            for (int col = 0; col < dots; ++col) {
                const bool lit = (row + col) % 3 != 1;
                p.setBrush(lit ? QColor(255, 255, 255, 240) : QColor(255, 255, 255, 85));
                p.drawEllipse(QPointF(first + col * pitch, top + row * pitch), pitch * 0.3,
                              pitch * 0.3);
            }
        }
    }
    const QString path = folder + QStringLiteral("/orvane-%1.png").arg(size);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++gFailures;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: iconforge <output folder> [<application icon folder>]\n");
        return 2;
    }
    gOut = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(gOut);
    drawAll();
    if (argc == 3) {
        const QString icons = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(icons);
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
            drawAppIcon(icons, size);
    }
    return gFailures == 0 ? 0 : 1;
}
