#pragma once

#include "contententry.h"

#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

// Converted media by content: a source is converted once per (content hash,
// panel size, conversion arguments), with flags that make the transcoder's
// output the same bytes on every run, and the result kept under its key.
// An entry whose bytes no longer match the hash recorded beside it is
// converted again. The cache is bounded; the least recently used entries go
// first. Several programs may use one directory at once (a lock file per
// key), and prepare() may run in several threads of one at once.
class ContentCache final
{
public:
    static constexpr qint64 kDefaultMaxBytes = 5LL * 1024 * 1024 * 1024;

    ContentCache(const QString &directory, qint64 maxBytes);

    // ${XDG_CACHE_HOME:-~/.cache}/orvane/content
    static QString defaultDirectory();
    // ORVANE_CACHE_MAX in bytes (K, M, G suffixes taken), else the default;
    // -1 when the variable is set but not a size.
    static qint64 maxBytesFromEnvironment();
    // What the transcoder is given besides the panel's own arguments.
    static QStringList deterministicFlags();

    // Sources that are not videos or pictures are hashed and used as they
    // are. `resolution` as the model table gives it ("512x512").
    ContentEntry prepare(const QString &source, const QString &resolution);

    // Removes least recently used entries until the cache fits; entries
    // prepared by this object are kept.
    void trim();

    // Conversions this object ran.
    int conversions() const;

    // SHA-256 of a file's bytes, hex; empty when it cannot be read.
    static QByteArray fileSha256(const QString &path);

private:
    QByteArray key(const QByteArray &sourceHash, const QString &resolution,
                   const QString &source) const;
    bool convert(const QString &source, const QString &resolution, const QString &output,
                 QString &error);

    QString mDirectory;
    qint64 mMaxBytes;
    mutable QMutex mMutex;
    // Guarded by mMutex.
    QSet<QString> mUsed;
    int mConversions = 0;
};
