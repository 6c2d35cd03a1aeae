#pragma once

#include <QByteArray>
#include <QString>

// The device's log as orvane-cli reports it: the copy the controller wrote,
// without the answer's head.
namespace LogText {

QString fromCopy(const QByteArray &content);

} // namespace LogText
