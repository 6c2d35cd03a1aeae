#include "multilist.h"
#include "playlist.h"
#include "videolist.h"

#include "listviewtest.h"

#include <QImage>
#include <QtTest>

// A row's name is drawn whole, on one line, in whatever font the desktop
// gives the views; it is cut only where the row ends, and then with an
// ellipsis.

namespace {

constexpr int kWidth = 800;

// The view showing one row named `name`, in `font`, as an image.
QImage rowImage(const QString &kind, const QString &name, const QFont &font, QRect *row)
{
    auto render = [&](auto &fixture) {
        fixture.view.setFont(font);
        fixture.view.show();
        *row = fixture.rowRect(0);
        return fixture.view.viewport()->grab().toImage();
    };
    if (kind == QLatin1String("play list")) {
        ListViewFixture<PlayList> f(kWidth);
        PlayListItem item;
        item.name = name;
        item.size = QStringLiteral("1M");
        f.view.addItem(item);
        return render(f);
    }
    if (kind == QLatin1String("video list")) {
        ListViewFixture<VideoList> f(kWidth);
        VideoItem video;
        video.name = name;
        video.size = QStringLiteral("1M");
        f.view.addItem(video);
        return render(f);
    }
    ListViewFixture<MultiList> f(kWidth);
    f.view.addItem(name);
    return render(f);
}

// Left edge of the name in a row of that kind.
int nameLeft(const QString &kind)
{
    if (kind == QLatin1String("play list"))
        return 90;
    if (kind == QLatin1String("video list"))
        return 89;
    return 40;
}

// The rows of the image, within the row, where anything is drawn between
// x0 and x1.
QList<int> inkedLines(const QImage &image, const QRect &row, int x0, int x1)
{
    const QRgb background = image.pixel(row.x() + 2, row.y() + 2);
    QList<int> lines;
    for (int y = row.top() + 2; y < row.bottom() - 1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (image.pixel(x, y) != background) {
                lines << y;
                break;
            }
        }
    }
    return lines;
}

} // namespace

class TestRowNames : public QObject
{
    Q_OBJECT

private slots:
    void nameDrawnWhole_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pointSize");
        for (const char *kind : {"play list", "video list", "multi list"}) {
            for (int points : {11, 16}) {
                QTest::addRow("%s, %d pt, one word", kind, points)
                    << kind << QStringLiteral("important.mp4") << points;
                QTest::addRow("%s, %d pt, words", kind, points)
                    << kind << QStringLiteral("my summer holiday.mp4") << points;
            }
        }
    }

    void nameDrawnWhole()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(int, pointSize);
        QFont font;
        font.setPointSize(pointSize);
        QRect row;
        const QImage whole = rowImage(kind, name, font, &row);
        QRect shorterRow;
        const QImage shorter = rowImage(kind, name.chopped(1), font, &shorterRow);
        // The last character shows.
        QVERIFY(whole != shorter);

        // On one line: ink no higher than one line of the font.
        const int left = row.x() + nameLeft(kind);
        const int right = left + QFontMetrics(font).horizontalAdvance(name);
        const QList<int> lines = inkedLines(whole, row, left, right);
        QVERIFY(!lines.isEmpty());
        QVERIFY2(
            lines.last() - lines.first() < QFontMetrics(font).height(),
            qPrintable(QStringLiteral("ink from %1 to %2").arg(lines.first()).arg(lines.last())));
    }

    // A name longer than the row ends in an ellipsis at the row's end
    // instead of running on or wrapping.
    void longNameEndsInEllipsis_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"video list", "multi list"})
            QTest::newRow(kind) << kind;
    }

    void longNameEndsInEllipsis()
    {
        QFETCH(QString, kind);
        QFont font;
        font.setPointSize(12);
        const QString name = QString(200, QLatin1Char('w')) + QStringLiteral(".mp4");
        QRect row;
        const QImage image = rowImage(kind, name, font, &row);
        QRect sameRow;
        // Whatever follows the cut is not drawn.
        const QImage other =
            rowImage(kind, QString(200, QLatin1Char('w')) + QStringLiteral(".avi"), font, &sameRow);
        QCOMPARE(image, other);
        // One line only.
        const QList<int> lines =
            inkedLines(image, row, row.x() + nameLeft(kind), row.x() + nameLeft(kind) + 100);
        QVERIFY(!lines.isEmpty());
        QVERIFY(lines.last() - lines.first() < QFontMetrics(font).height());
    }
};

QTEST_MAIN(TestRowNames)
#include "tst_rownames.moc"
