#pragma once

#include <QString>

// What became of one file sent by FileDelivery, with the reason a user
// can read when it did not arrive.
struct DeliveryResult
{
    enum class Status
    {
        // The device confirmed it, or (a playlist file) all of it went out.
        Sent,
        // The device answered with a refusal.
        Refused,
        // No transfer connection, or the connection failed under way.
        NotDelivered,
        // The local file is missing or not a plain file; nothing was sent.
        NoFile,
    };

    Status status = Status::NotDelivered;
    QString reason;

    bool sent() const { return status == Status::Sent; }
};
