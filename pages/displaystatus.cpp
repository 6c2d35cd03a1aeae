/*
 * Reads a poll result's "status" object into DisplayStatus fields and joins the three firmware
 * versions into one text.
 */
#include "displaystatus.h"

bool DisplayStatus::fromResult(const QJsonObject &result, DisplayStatus &out)
{
    const QJsonValue value = result.value(QStringLiteral("status"));
    // Only a missing or non-object "status" fails. Absent members inside it give empty strings,
    // false or 0, and a missing "versions" or "clock" reads as an empty object.
    if (!value.isObject())
        return false;
    const QJsonObject s = value.toObject();
    const QJsonObject versions = s.value(QStringLiteral("versions")).toObject();
    const QJsonObject clock = s.value(QStringLiteral("clock")).toObject();
    out.playList = s.value(QStringLiteral("playlist")).toString();
    out.player = s.value(QStringLiteral("player")).toString();
    out.outputOn = s.value(QStringLiteral("output_on")).toBool();
    out.brightness = s.value(QStringLiteral("brightness")).toInt();
    out.coreVersion = versions.value(QStringLiteral("core")).toString();
    out.baseBoardVersion = versions.value(QStringLiteral("base_board")).toString();
    out.fpgaVersion = versions.value(QStringLiteral("fpga")).toString();
    // Read as a double with -1 as the fallback, so a missing value stays -1, as in the struct's
    // default, rather than 0.
    out.freeBytes = qint64(s.value(QStringLiteral("free_bytes")).toDouble(-1));
    out.clockOn = clock.value(QStringLiteral("on")).toBool();
    out.clockStart = clock.value(QStringLiteral("start")).toString();
    out.clockStop = clock.value(QStringLiteral("stop")).toString();
    return true;
}

QString DisplayStatus::firmwareText() const
{
    // Empty versions keep their slot: "1.2", "" and "3" give "1.2 /  / 3".
    return QStringLiteral("%1 / %2 / %3").arg(coreVersion, baseBoardVersion, fpgaVersion);
}
