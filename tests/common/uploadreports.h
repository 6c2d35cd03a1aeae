#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// An upload's progress reports (file name, progress, result) as text, so
// that a failed comparison shows them.
namespace UploadReports {

using Report = QString;

inline Report report(const QString &name, int progress, int ret)
{
    return QStringLiteral("(%1, %2, %3)").arg(name).arg(progress).arg(ret);
}

// One report as a signal spy recorded it.
inline Report report(const QList<QVariant> &signal)
{
    return report(signal.at(0).toString(), signal.at(1).toInt(), signal.at(2).toInt());
}

inline QStringList reports(const QList<QList<QVariant>> &spied)
{
    QStringList list;
    for (const QList<QVariant> &signal : spied)
        list << report(signal);
    return list;
}

} // namespace UploadReports
