/*
 * Reads and writes the plain device list: parse() strips comments, reads each remaining line with
 * parseLine() and merges repeated addresses into the record listed first, handing the result over
 * only when every line was read; read() adds the file's name to any error, and write() turns
 * records back into lines of the same words.
 */
#include "devicelistfile.h"

#include "devicetag.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

// Expects a non-empty trimmed line, as parse() gives it, and stops at the first word that fails,
// returning its reason; a key given twice on one line keeps its last value.
QString DeviceListFile::parseLine(const QString &line, DeviceRecord &record)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = line.split(space, Qt::SkipEmptyParts);
    record.address = words.first();
    QString error = DeviceRecord::checkAddress(record.address);
    for (int i = 1; error.isEmpty() && i < words.size(); ++i) {
        const QString &word = words.at(i);
        if (word.startsWith(QLatin1String("model="))) {
            record.model = DeviceRecord::knownModel(word.mid(6));
            if (record.model.isEmpty())
                error = QStringLiteral("unknown model: %1").arg(word.mid(6));
        } else if (word.startsWith(QLatin1String("mode="))) {
            record.mode = word.mid(5);
            error = record.mode.isEmpty() ? QStringLiteral("the mode is net or normal")
                                          : DeviceRecord::checkMode(record.mode);
        } else {
            DeviceTag tag;
            error = DeviceTag::parse(word, tag);
            record.tags.insert(tag.key, tag.value);
        }
    }
    return error;
}

QString DeviceListFile::parse(const QString &text, QVector<DeviceRecord> &records)
{
    QVector<DeviceRecord> read;
    QHash<QString, int> index;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        line = line.left(line.indexOf(QLatin1Char('#'))).trimmed();
        if (line.isEmpty())
            continue;
        DeviceRecord record;
        const QString error = parseLine(line, record);
        if (!error.isEmpty())
            return QStringLiteral("line %1: %2").arg(n + 1).arg(error);
        const auto known = index.constFind(record.address);
        if (known == index.constEnd()) {
            index.insert(record.address, read.size());
            read.append(record);
            continue;
        }
        // A later line's model and mode replace the first's only when given; its tags are added,
        // replacing the values of keys already there.
        DeviceRecord &first = read[*known];
        if (!record.model.isEmpty())
            first.model = record.model;
        if (!record.mode.isEmpty())
            first.mode = record.mode;
        first.tags.insert(record.tags);
    }
    // Assigned only here, so any error leaves the caller's records untouched.
    records = read;
    return QString();
}

QString DeviceListFile::read(const QString &path, QVector<DeviceRecord> &records)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read the devices file: %1").arg(path);
    const QString error = parse(QString::fromUtf8(file.readAll()), records);
    return error.isEmpty() ? error : QStringLiteral("%1: %2").arg(path, error);
}

QString DeviceListFile::write(const QVector<DeviceRecord> &records)
{
    QString text;
    for (const DeviceRecord &record : records) {
        QStringList words{record.address};
        if (!record.model.isEmpty())
            words << QStringLiteral("model=") + record.model;
        if (!record.mode.isEmpty())
            words << QStringLiteral("mode=") + record.mode;
        // QMap iterates in key order, so tags come out sorted by key whatever order they were read
        // in.
        for (auto it = record.tags.constBegin(); it != record.tags.constEnd(); ++it)
            words << it.key() + QLatin1Char('=') + it.value();
        text += words.join(QLatin1Char(' ')) + QLatin1Char('\n');
    }
    return text;
}
