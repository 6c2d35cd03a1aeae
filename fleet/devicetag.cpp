#include "devicetag.h"

namespace {

// Tags are written as words of a device list line: no spaces, no control
// characters (they would reach a terminal as they are), no '#'.
QString checkWord(const QString &text, const QString &what)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return QStringLiteral("a tag %1 holds a control character").arg(what);
        if (c.isSpace())
            return QStringLiteral("a tag %1 holds a space").arg(what);
        if (c == QLatin1Char('#'))
            return QStringLiteral("a tag %1 holds a '#'").arg(what);
    }
    return QString();
}

} // namespace

QString DeviceTag::checkKey(const QString &key)
{
    if (key.isEmpty())
        return QStringLiteral("a tag needs a key before '='");
    if (key.contains(QLatin1Char('=')))
        return QStringLiteral("a tag key holds no '='");
    // These two words say a device's model and mode in a device list.
    if (key == QLatin1String("model") || key == QLatin1String("mode"))
        return QStringLiteral("%1 is not a tag: give it with --%1").arg(key);
    return checkWord(key, QStringLiteral("key"));
}

QString DeviceTag::parse(const QString &text, DeviceTag &tag)
{
    const int equals = text.indexOf(QLatin1Char('='));
    if (equals < 0)
        return QStringLiteral("not a tag (KEY=VALUE): %1").arg(text);
    const QString key = text.left(equals);
    const QString value = text.mid(equals + 1);
    QString error = checkKey(key);
    if (error.isEmpty() && value.isEmpty())
        error = QStringLiteral("a tag needs a value after '='");
    if (error.isEmpty())
        error = checkWord(value, QStringLiteral("value"));
    if (!error.isEmpty())
        return error;
    tag = DeviceTag{key, value};
    return QString();
}
