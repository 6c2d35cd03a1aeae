#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

// One device of the inventory.
struct DeviceRecord
{
    // An IP address or a host name.
    QString address;
    // "net" or "normal"; empty when not given (the inventory keeps "net").
    QString mode;
    // As the model list writes it; empty when not known.
    QString model;
    // The name the device last reported.
    QString name;
    QMap<QString, QString> tags;
    QString note;

    QJsonObject toJson() const;

    // Why `address` cannot name a device (empty when it can): an IP address
    // or a host name.
    static QString checkAddress(const QString &address);
    // Why `mode` is not a mode (empty when it is, or when it is empty).
    static QString checkMode(const QString &mode);
    // The model as the model list writes it, or empty when there is none such.
    static QString knownModel(const QString &text);
};
