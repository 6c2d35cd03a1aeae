#pragma once

#include <QString>

// Text that came from a device, made safe to print on a terminal: every
// control character (C0, DEL, C1) and every bidirectional control is shown
// escaped, as `ls -b` shows file names, so that a device can neither move
// the cursor, clear the screen, set the clipboard or plant links, nor turn
// the order of the words around it. Backslashes are doubled so that the
// escaped form reads back to one text only.
class TerminalText final
{
public:
    TerminalText() = delete;

    // One line: a line break in `text` is escaped as well.
    static QString escaped(const QString &text);
    // Several lines: "\n" stays a line break, a CR before it is dropped,
    // everything else as escaped().
    static QString escapedLines(const QString &text);
    static bool isBidiControl(char16_t c);
};
