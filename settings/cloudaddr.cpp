/*
 * Three endpoints, whose order must stay matched to the ServerType values.
 */
#include "cloudaddr.h"

const QStringList cloudAddr = {
    QStringLiteral("mqtt://cloud.orvane.example:1883"),
    QStringLiteral("mqtt://sg.cloud.orvane.example:1883"),
    QStringLiteral("mqtt://eu.cloud.orvane.example:1883"),
};
