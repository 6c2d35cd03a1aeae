#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// What one display's plan or result from orvane-cli says would change, or
// changed, as plain lines a person reads: "send promo.mp4 (396 KB)",
// "playlist in use: evening.txt → lobby.txt", "brightness: 8 → 12". Lines
// that begin with two spaces belong to the line above (a playlist's items).
// Device text is put in as it came; the caller shows it as plain text.
namespace PlanText {

QStringList lines(const QJsonObject &result);
// The lines that do not belong to another, joined into one line for the
// display's row; "nothing to change" when the plan holds no change.
QString summary(const QJsonObject &result);

} // namespace PlanText
