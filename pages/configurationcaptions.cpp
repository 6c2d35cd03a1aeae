/*
 * Defines the caption prefixes the settings page puts before its version and SD card values.
 */
#include "configurationcaptions.h"

namespace ConfigurationCaptions {
const QString coreVersion = QStringLiteral("Core Version: ");
const QString baseBoardVersion = QStringLiteral("Base Board Version: ");
const QString fpgaVersion = QStringLiteral("FPGA Version: ");
const QString sdCardRemaining = QStringLiteral("SD card remaining capacity: ");
} // namespace ConfigurationCaptions
