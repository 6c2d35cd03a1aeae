/*
 * Decodes the controller's log copy as UTF-8 and strips a fixed three-character answer head when
 * the text starts with it.
 */
#include "logtext.h"

QString LogText::fromCopy(const QByteArray &content)
{
    const QString text = QString::fromUtf8(content);
    const QString head = QStringLiteral("5") + QChar(QChar::ReplacementCharacter) + QChar(0x0B);
    return text.startsWith(head) ? text.mid(head.size()) : text;
}
