/*
 * Shows the main window at 1070 by 650 and steps through every page of its content stack, and
 * within each page through every page of each nested stack. At each step it collects every visible
 * button whose text is wider in pixels than its contents rect. Fonts are substituted in
 * initTestCase, before any widget exists, so the measurements use the program's fonts. The test
 * fails with one line for each distinct cut button.
 */
#include "mainwindow.h"
#include "startup.h"

#include "netnsguard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QStackedWidget>
#include <QtTest>

// With the fonts the program runs with ("Ubuntu" or its stand-in), the text
// of every button of every page fits inside the button.
class TestFormFonts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Startup::substituteFonts(); }
    void buttonTextsFit();
};

namespace {

// The buttons shown now whose text is wider than the room they give it.
QStringList cutButtons(QWidget *window)
{
    QStringList cut;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty())
            continue;
        // Polishing applies the style before measuring, so the font and contents rect are the ones
        // the button will be drawn with.
        button->ensurePolished();
        const int needed = button->fontMetrics().horizontalAdvance(button->text());
        const int room = button->contentsRect().width();
        if (needed > room) {
            cut << QStringLiteral("%1 \"%2\" (%3, %4 pt): %5 px in %6")
                       .arg(button->objectName(), button->text(),
                            QFontInfo(button->font()).family())
                       .arg(button->font().pointSize())
                       .arg(needed)
                       .arg(room);
        }
    }
    return cut;
}

} // namespace

void TestFormFonts::buttonTextsFit()
{
    MainWindow window;
    window.resize(1070, 650);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QStringList cut;
    auto *pages = window.findChild<QStackedWidget *>(QStringLiteral("stackedWidget_content"));
    QVERIFY(pages);
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        QList<QStackedWidget *> inner = pages->widget(page)->findChildren<QStackedWidget *>();
        // The null entry runs the inner loop once without switching any stack, so the page is
        // measured as it first shows.
        inner.prepend(nullptr); // the page as it opens
        for (QStackedWidget *stack : inner) {
            for (int sub = 0; sub < (stack ? stack->count() : 1); ++sub) {
                if (stack)
                    stack->setCurrentIndex(sub);
                // This lets the newly shown page lay out before its buttons are measured.
                QApplication::processEvents();
                for (const QString &entry : cutButtons(&window)) {
                    if (!cut.contains(entry))
                        cut << entry;
                }
            }
        }
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

ORVANE_NETWORK_TEST_MAIN(TestFormFonts)
#include "tst_formfonts.moc"
