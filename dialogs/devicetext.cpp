/*
 * Prepares text that a device sent for display. visible() writes control characters as escapes and
 * then passes the result to isolated(), which removes direction controls and wraps right-to-left
 * text in an isolate. The other functions set labels and message boxes to plain text, so no markup
 * or link is read.
 */
#include "devicetext.h"

#include <QLabel>
#include <QMessageBox>

namespace {

const QChar kFirstStrongIsolate(0x2068);
const QChar kPopDirectionalIsolate(0x2069);

// Controls whose effect reaches past the character itself.
bool isExplicitControl(QChar::Direction d)
{
    switch (d) {
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

bool isRightToLeft(QChar::Direction d)
{
    return d == QChar::DirR || d == QChar::DirAL || d == QChar::DirAN;
}

} // namespace

namespace DeviceText {

QString visible(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // This catches C0 controls, DEL and C1 controls; for example ESC (0x1b) becomes the four
        // characters \x1b, padded to two hex digits.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            shown += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return isolated(shown);
}

QString isolated(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    bool rightToLeft = false;
    bool controls = false;
    // It works on code points rather than UTF-16 units, so a character outside the BMP gets its
    // real direction and is kept whole.
    const QVector<uint> codePoints = text.toUcs4();
    for (const uint c : codePoints) {
        const QChar::Direction d = QChar::direction(c);
        if (isExplicitControl(d)) {
            controls = true;
            continue;
        }
        rightToLeft = rightToLeft || isRightToLeft(d);
        kept += QString::fromUcs4(&c, 1);
    }
    if (!controls && !rightToLeft)
        return text;
    if (!rightToLeft)
        return kept;
    // A first-strong isolate takes its direction from the text's first strong character, and the
    // closing pop keeps that direction away from the words around it.
    return kFirstStrongIsolate + kept + kPopDirectionalIsolate;
}

void makePlain(QLabel *label)
{
    label->setTextFormat(Qt::PlainText);
    label->setOpenExternalLinks(false);
}

void show(QLabel *label, const QString &text)
{
    makePlain(label);
    label->setText(text);
}

bool askYesCancel(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Yes | QMessageBox::Cancel);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

} // namespace DeviceText
