#pragma once

#include "deviceinfo.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QTemporaryDir;

// Transcodes and uploads a batch of files on the upload thread, reporting
// each file's progress.
class FileSendWorker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(FileSendWorker)

public:
    explicit FileSendWorker(QObject *parent = nullptr);
    ~FileSendWorker() override;

    static bool isVideoFile(const QString &path);
    static bool isImageFile(const QString &path);
    // Always returns the output path; *ok (when given) tells whether it
    // holds this run's result. A failed run leaves nothing there.
    QString transcodeToValidFile(const QString &path, QString resolution, bool *ok = nullptr);
    // The transcoder's arguments for `input` (its extension decides which
    // kind), scaled to `size`, writing `output`.
    static QStringList transcodeArguments(const QString &input, const QString &size,
                                          const QString &output);
    // The script that runs the transcoder, beside the program.
    static QString transcodeScript();

    // Thread-safe. The caller counts each batch it hands over, before it
    // does; stopHandedBatches() makes every batch handed over so far stop at
    // its next file boundary. A stopped batch reports nothing more of its
    // files, and batchStopped() when files were left.
    void noteBatchHanded() { ++mBatchesHanded; }
    void stopHandedBatches() { mStopUpTo = mBatchesHanded.load(); }

public slots:
    int sendFiles(QStringList fileNames, QString ipAddr, DeviceInfo info);

signals:
    void fileSendProgress(QString fileName, int progress, int ret);
    void batchStopped(QString ipAddr, int filesLeft);

private:
    // This worker's own folder inside `transcodeDir`, made when first needed;
    // empty when it cannot be made.
    QString outputDirectory(const QString &transcodeDir);

    // Outputs are named like the chosen file, which the device sees; another
    // running copy converting a file of the same name must not replace one
    // before it is sent. Removed with the worker, at program end.
    std::unique_ptr<QTemporaryDir> mOutputDir;

    std::atomic<quint64> mBatchesHanded{0};
    std::atomic<quint64> mStopUpTo{0};
    // Upload thread only: the batches begun, and whether the running one
    // was stopped.
    quint64 mBatchesRun = 0;
    bool mRunningStopped = false;
    bool runningBatchStopped(quint64 batch);
};
