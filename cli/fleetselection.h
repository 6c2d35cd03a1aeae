#pragma once

#include "clirequest.h"

#include <QString>

// Draws a command's devices and their models from the inventory before any
// worker starts.
class FleetSelection final
{
public:
    enum class Outcome
    {
        Ready,
        // No device is selected: a usage error.
        NothingSelected,
        // The inventory was needed and could not be read.
        StoreFailed,
    };

    FleetSelection() = delete;

    // Fills `request.devices` from --tag, --not-tag and --all, and each
    // device's model from the inventory unless --model was given; `message`
    // says why not when the outcome is not Ready.
    static Outcome resolve(CliRequest &request, QString &message);
};
