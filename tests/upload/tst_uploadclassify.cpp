/*
 * Runs FileSendWorker's two static checks, isVideoFile and isImageFile, over one table of paths.
 * Each row gives the expected answer for both checks.
 */
#include "filesendworker.h"

#include <QtTest>

// Decides which chosen files are transcoded before upload.
class TestUploadClassify : public QObject
{
    Q_OBJECT

private slots:
    void classify_data();
    void classify();
};

void TestUploadClassify::classify_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("image");

    // Matching ignores case, as the mixed-case rows show. No row expects a path to be both video
    // and image.
    QTest::newRow("clip.MP4") << "/home/u/clip.MP4" << true << false;
    QTest::newRow("CLIP.mp4") << "/home/u/CLIP.mp4" << true << false;
    QTest::newRow("clip.Mp4") << "clip.Mp4" << true << false;
    QTest::newRow("avi") << "/m/a.avi" << true << false;
    QTest::newRow("mov") << "/m/a.MOV" << true << false;
    QTest::newRow("wmv") << "/m/a.wmv" << true << false;
    QTest::newRow("mkv") << "/m/a.mkv" << true << false;
    QTest::newRow("rmvb") << "/m/a.RmVb" << true << false;
    QTest::newRow("flv") << "/m/a.flv" << true << false;
    QTest::newRow("photo.JPG") << "/home/u/photo.JPG" << false << true;
    QTest::newRow("bmp") << "/p/x.bmp" << false << true;
    QTest::newRow("gif") << "/p/anim.GIF" << false << true;
    QTest::newRow("png") << "/p/still.png" << false << true;
    QTest::newRow("notes.txt") << "/home/u/notes.txt" << false << false;
    // Only the suffix after the last dot of the final path component counts. A dot in a directory
    // name, a trailing separator, a trailing dot or an earlier extension therefore gives no match.
    QTest::newRow("movie, no extension") << "/home/u/movie" << false << false;
    // Only the listed spellings count: "jpg" is an image extension, but "jpeg" is not.
    QTest::newRow("jpeg is not in the list") << "/p/photo.jpeg" << false << false;
    QTest::newRow("firmware file") << "/fw/HV_orb_2.1.bin" << false << false;
    QTest::newRow("extension only in a directory") << "/videos.mp4/movie" << false << false;
    QTest::newRow("last character is the separator") << "/home/u/dir.mp4/" << false << false;
    QTest::newRow("bare name ending in separator") << "dir.mp4/" << false << false;
    QTest::newRow("trailing dot") << "/home/u/clip." << false << false;
    QTest::newRow("dot in last place after a video name") << "/home/u/clip.mp4." << false << false;
    QTest::newRow("double extension, last one counts") << "/m/clip.mp4.txt" << false << false;
    QTest::newRow("double extension, video last") << "/m/notes.txt.MKV" << true << false;
    // A name made only of a dot and an image extension still counts as an image.
    QTest::newRow("hidden-style name") << "/m/.png" << false << true;
    // The whole suffix must equal a listed extension; one that merely ends the same way does not
    // match.
    QTest::newRow("longer extension ending alike") << "/m/a.xmp4" << false << false;
    // An empty path is neither a video nor an image.
    QTest::newRow("empty") << "" << false << false;
}

void TestUploadClassify::classify()
{
    QFETCH(QString, path);
    QFETCH(bool, video);
    QFETCH(bool, image);

    QCOMPARE(FileSendWorker::isVideoFile(path), video);
    QCOMPARE(FileSendWorker::isImageFile(path), image);
}

QTEST_GUILESS_MAIN(TestUploadClassify)
#include "tst_uploadclassify.moc"
