// Child program of tst_e2e_playlistpage: connects the real window to the
// simulated device, starts an upload from the playlist page and closes the
// window while the video is still being transcoded. Exits 0 when the program
// ended the ordinary way.

#include "maincontroller.h"
#include "mainwindow.h"
#include "page_playlist.h"
#include "widgettest.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Exactly one argument, the video path, is accepted; any other count exits with code 2 before
    // the window is built.
    if (argc != 2) {
        std::fprintf(stderr, "usage: quitduringupload <video>\n");
        return 2;
    }
    const QString video = QString::fromLocal8Bit(argv[1]);
    MainWindow window;
    window.show();

    MainController *controller = MainController::getInstance();
    // A failed connection ends the event loop with exit code 3. On success the answerer types the
    // video path into the file dialog's name field and accepts it, so clicking btn_add starts an
    // upload without a user choosing a file.
    QObject::connect(controller, &MainController::connectToDeviceEnd, &window, [&](int ret) {
        if (ret != 0) {
            std::fprintf(stderr, "connection failed: %d\n", ret);
            QCoreApplication::exit(3);
            return;
        }
        auto *page = child<Page_PlayList>(&window, "page_playList");
        // The click is posted through a zero-length timer, so it runs from the event loop after
        // this connectToDeviceEnd handler has returned.
        QTimer::singleShot(0, page, [page, video] {
            ModalAnswerer chooser([video](QWidget *w) {
                if (auto *dialog = qobject_cast<QFileDialog *>(w)) {
                    dialog->findChild<QLineEdit *>("fileNameEdit")->setText(video);
                    static_cast<QDialog *>(dialog)->accept();
                }
            });
            child<QPushButton>(page, "btn_add")->click();
        });
    });
    // A report of 100 means the upload ended before the window was closed, so the run cannot show
    // a close during transcoding and exits with code 4. A report of 10 prints "transcoding", which
    // the parent test looks for, and closes the window 300 ms later. QApplication quits by default
    // when its last window closes, and app.exec then returns 0.
    QObject::connect(controller, &MainController::fileSendProgress, &window,
                     [&](QString, int progress, int) {
                         if (progress >= 100) {
                             std::fprintf(stderr, "upload ended before the window closed\n");
                             QCoreApplication::exit(4);
                         } else if (progress == 10) {
                             // stdout is a pipe to the parent process, so the line is flushed at
                             // once rather than left in the buffer.
                             std::printf("transcoding\n");
                             std::fflush(stdout);
                             // The user closes the window now.
                             QTimer::singleShot(300, &window, &QWidget::close);
                         }
                     });

    // Drives the connection page as a user would: normal mode, model "63K", then Connect, which is
    // clicked from the event loop once the combo box change has been applied.
    QWidget *connection = child<QWidget>(&window, "page_deviceConnection");
    child<QPushButton>(connection, "btn_normalMode")->click();
    child<QComboBox>(connection, "comboBox_deviceType_ap")->setCurrentText("63K");
    QTimer::singleShot(
        0, [connection] { child<QPushButton>(connection, "normalBtn_connect")->click(); });
    return app.exec();
}
