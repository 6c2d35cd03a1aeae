#pragma once

#include <QString>

// Captions of the settings page's version and SD card labels; the value is
// appended to each.
namespace ConfigurationCaptions {
extern const QString coreVersion;
extern const QString baseBoardVersion;
extern const QString fpgaVersion;
extern const QString sdCardRemaining;
} // namespace ConfigurationCaptions
