/*
 * Builds PlayListItem and VideoItem records from literals and teaches QTest to print them, so that
 * a failing QCOMPARE shows "(name|size|cycles)".
 */
#pragma once

#include "playlistitem.h"
#include "videoitem.h"

#include <QtTest>

inline PlayListItem item(const QString &name, const QString &size, int cycles)
{
    PlayListItem it;
    it.name = name;
    it.size = size;
    it.cycles = cycles;
    return it;
}

inline VideoItem video(const QString &name, const QString &size)
{
    VideoItem v;
    v.name = name;
    v.size = size;
    return v;
}

// Readable records in QCOMPARE failure messages.
namespace QTest {
template <> inline char *toString(const PlayListItem &it)
{
    return toString(QStringLiteral("(%1|%2|%3)").arg(it.name, it.size).arg(it.cycles));
}
// The third field is the selected flag.
template <> inline char *toString(const VideoItem &v)
{
    return toString(QStringLiteral("(%1|%2|%3)").arg(v.name, v.size).arg(v.selected));
}
} // namespace QTest
