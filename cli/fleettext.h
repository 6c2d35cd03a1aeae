#pragma once

#include <QString>

struct DeviceRecord;
struct JournalEntry;

// The plain lines of `inventory list` and `journal`. Names, notes, tags and
// reasons may come from a device or an imported list: every field is shown
// through TerminalText, as device text is elsewhere.
class FleetText final
{
public:
    FleetText() = delete;

    // "ADDRESS  MODEL  MODE  NAME  TAGS  # NOTE"
    static QString recordLine(const DeviceRecord &record);
    // "TIME  USER  PROGRAM  DEVICE  NAME  COMMAND  RESULT  [DIFF]  [REASON]"
    static QString journalLine(const JournalEntry &entry);
    // "in_use old.txt -> new.txt" for the keys before and after hold.
    static QString diffText(const JournalEntry &entry);
};
