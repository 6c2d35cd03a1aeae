/*
 * Checks the pictures and the style sheet that the shell loads from the Qt resource system. Each
 * picture must exist at the size its widget is laid out for and must have at least one mostly
 * opaque pixel. Pairs of pictures are then checked against each other: hover faces must be
 * lighter, opposite states must differ, and arrows must be mirror images. meanLightness is the one
 * measure behind both the visibility check and the lightness comparison. Each slot loads its own
 * files, so no slot depends on another having run first.
 */
#include <QFile>
#include <QImage>
#include <QtTest>

// Every picture the forms and delegates load by path must be compiled in at
// the size its widget is laid out for.
class TestResources : public QObject
{
    Q_OBJECT

private:
    // Builds the resource path that every test reads from. For example, "gray.png" becomes
    // ":/icon/resources/gray.png", so a file compiled in under another prefix fails to load here.
    static QString path(const QString &file) { return QStringLiteral(":/icon/resources/") + file; }

    // Mean lightness of the opaque pixels, and how many there are.
    static qreal meanLightness(const QImage &image, int *opaque)
    {
        // Converting first gives one pixel layout whatever format the file was stored in. A null
        // image converts to a null image, both loops then run zero times, and the result is 0 with
        // *opaque set to 0.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        qreal sum = 0;
        int count = 0;
        for (int y = 0; y < argb.height(); ++y) {
            for (int x = 0; x < argb.width(); ++x) {
                const QColor c = QColor::fromRgba(argb.pixel(x, y));
                // Pixels with alpha 0 to 127 are skipped and those with 128 and above are counted,
                // so only pixels that are at least half covered take part in the mean.
                if (c.alpha() < 128)
                    continue;
                // lightnessF lies between 0 and 1, so the mean does too. For example, two counted
                // pixels of lightness 0.2 and 0.6 give 0.4.
                sum += c.lightnessF();
                ++count;
            }
        }
        *opaque = count;
        // The guard on count avoids dividing by zero when every pixel is less than half covered.
        return count ? sum / count : 0;
    }

private slots:
    // The sheet must match byte for byte, so a trailing newline or an extra space in the file
    // fails this check.
    void styleSheetText()
    {
        QFile file(path(QStringLiteral("app_style.qss")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("QWidget:focus{outline: none;}"));
    }

    // Sizes are width by height in pixels. The pairs that later tests compare pixel by pixel share
    // one size here: both arrows are 65 by 58, and the up and down icons are both 20 by 19.
    void pictureSize_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::newRow("cover") << "cover_s.png" << QSize(180, 80);
        QTest::newRow("close") << "StatusPanel_close.png" << QSize(15, 15);
        QTest::newRow("outlined button") << "btn_deviceFuncOutScreen.png" << QSize(92, 28);
        QTest::newRow("disabled button") << "gray.png" << QSize(72, 28);
        QTest::newRow("timer on") << "btn_timer_Open.png" << QSize(130, 86);
        QTest::newRow("timer off") << "btn_timer_Close.png" << QSize(130, 86);
        QTest::newRow("switch on") << "main_SwitchbtnOn.png" << QSize(95, 29);
        QTest::newRow("switch off") << "main_SwitchbtnOff.png" << QSize(95, 29);
        QTest::newRow("bars") << "continue.png" << QSize(63, 58);
        QTest::newRow("bars hover") << "continue-h.png" << QSize(63, 58);
        QTest::newRow("triangle") << "pause.png" << QSize(63, 58);
        QTest::newRow("triangle hover") << "pause-h.png" << QSize(63, 58);
        QTest::newRow("left") << "left-dark.png" << QSize(65, 58);
        QTest::newRow("left hover") << "left-h.png" << QSize(65, 58);
        QTest::newRow("right") << "right-dark.png" << QSize(65, 58);
        QTest::newRow("right hover") << "right-h.png" << QSize(65, 58);
        QTest::newRow("detail") << "icon_detail2.png" << QSize(25, 25);
        QTest::newRow("delete") << "icon_fileItemDelete.png" << QSize(25, 25);
        QTest::newRow("up") << "icon_upUnselect.png" << QSize(20, 19);
        QTest::newRow("down") << "icon_downUnselect.png" << QSize(20, 19);
        QTest::newRow("video selected") << "icon_videoSelect.png" << QSize(24, 17);
        QTest::newRow("video unselected") << "icon_videoUnselect.png" << QSize(24, 17);
        QTest::newRow("sound") << "icon_ListVoice.png" << QSize(16, 10);
        QTest::newRow("grey play") << "play-gray.png" << QSize(23, 23);
    }

    void pictureSize()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QImage image;
        // The file name is the failure message, so a failing row names the resource that did not
        // load.
        QVERIFY2(image.load(path(file)), qPrintable(file));
        QCOMPARE(image.size(), size);
        // A picture that paints nothing would leave its button invisible.
        int opaque = 0;
        // Only the opaque count is used here; the returned lightness is discarded.
        meanLightness(image, &opaque);
        QVERIFY2(opaque > 0, qPrintable(file));
    }

    // Hover faces are lighter than their normal faces.
    void hoverIsLighter_data()
    {
        QTest::addColumn<QString>("normal");
        QTest::addColumn<QString>("hover");
        QTest::newRow("bars") << "continue.png"
                              << "continue-h.png";
        QTest::newRow("triangle") << "pause.png"
                                  << "pause-h.png";
        QTest::newRow("left") << "left-dark.png"
                              << "left-h.png";
        QTest::newRow("right") << "right-dark.png"
                               << "right-h.png";
    }

    // The comparison is strict, so a hover face exactly as light as its normal face fails. A hover
    // file that does not load measures 0, which can never beat a loaded face.
    void hoverIsLighter()
    {
        QFETCH(QString, normal);
        QFETCH(QString, hover);
        int opaque = 0;
        const qreal normalLight = meanLightness(QImage(path(normal)), &opaque);
        const qreal hoverLight = meanLightness(QImage(path(hover)), &opaque);
        // On failure the message shows the hover file and both means, for example "continue-h.png
        // 0.42 vs 0.55".
        QVERIFY2(
            hoverLight > normalLight,
            qPrintable(QStringLiteral("%1 %2 vs %3").arg(hover).arg(hoverLight).arg(normalLight)));
    }

    // Pictures of opposite states must not be the same drawing.
    void statesDiffer_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("timer switch") << "btn_timer_Open.png"
                                      << "btn_timer_Close.png";
        QTest::newRow("device switch") << "main_SwitchbtnOn.png"
                                       << "main_SwitchbtnOff.png";
        QTest::newRow("play and pause") << "continue.png"
                                        << "pause.png";
        QTest::newRow("left and right") << "left-dark.png"
                                        << "right-dark.png";
        QTest::newRow("up and down") << "icon_upUnselect.png"
                                     << "icon_downUnselect.png";
        QTest::newRow("video marker") << "icon_videoSelect.png"
                                      << "icon_videoUnselect.png";
    }

    void statesDiffer()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        // Both sides are converted to one format before comparing, so a difference only in how the
        // pixels were stored is not taken for a different drawing.
        const QImage a = QImage(path(first)).convertToFormat(QImage::Format_ARGB32);
        const QImage b = QImage(path(second)).convertToFormat(QImage::Format_ARGB32);
        // Without this guard, one missing file would compare as different from the other picture
        // and the row would pass.
        QVERIFY(!a.isNull() && !b.isNull());
        QVERIFY(a != b);
    }

    // Horizontal mirror images: left and right arrows point opposite ways.
    void arrowsPointOpposite()
    {
        const QImage left = QImage(path("left-dark.png")).convertToFormat(QImage::Format_ARGB32);
        const QImage right = QImage(path("right-dark.png")).convertToFormat(QImage::Format_ARGB32);
        const QImage up =
            QImage(path("icon_upUnselect.png")).convertToFormat(QImage::Format_ARGB32);
        const QImage down =
            QImage(path("icon_downUnselect.png")).convertToFormat(QImage::Format_ARGB32);
        // Sums the absolute grey-level difference over every pixel of a, reading b at the same
        // coordinates, so b must be at least as large as a. pictureSize holds both pairs to equal
        // sizes. The largest possible sum here is 255 × 65 × 58 = 961350.
        auto difference = [](const QImage &a, const QImage &b) {
            qint64 d = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    d += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
            return d;
        };
        // mirrored(true, false) flips left to right. The flipped left arrow must be closer to the
        // right arrow than the unflipped one is, so two arrows drawn pointing the same way fail.
        QVERIFY(difference(left.mirrored(true, false), right) < difference(left, right));
        // mirrored(false, true) flips top to bottom, which is the relation expected between the up
        // and down icons.
        QVERIFY(difference(up.mirrored(false, true), down) < difference(up, down));
    }
};

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
