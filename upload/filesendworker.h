#pragma once

#include "deviceinfo.h"

#include <QObject>
#include <QString>
#include <QStringList>

// Transcodes and uploads a batch of files on the upload thread, reporting
// each file's progress.
class FileSendWorker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(FileSendWorker)

public:
    explicit FileSendWorker(QObject *parent = nullptr);

    static bool isVideoFile(const QString &path);
    static bool isImageFile(const QString &path);
    // Always returns the output path; *ok (when given) tells whether it
    // holds this run's result. A failed run leaves nothing there.
    QString transcodeToValidFile(const QString &path, QString resolution, bool *ok = nullptr);

public slots:
    int sendFiles(QStringList fileNames, QString ipAddr, DeviceInfo info);

signals:
    void fileSendProgress(QString fileName, int progress, int ret);
};
