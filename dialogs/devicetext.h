#pragma once

#include <QString>

class QLabel;

// What a device sends (names, versions, log text) is only ever shown: never
// read as markup, never a link, and its direction controls cannot move the
// program's own words around it. Every widget that shows such text goes
// through here.
namespace DeviceText {

// `text` ready to stand among the program's own words: its embedding,
// override and isolate controls removed, and, when it holds any
// right-to-left text, wrapped in a first-strong isolate. Ordinary
// left-to-right text comes back unchanged.
QString isolated(const QString &text);

// `text` with every control character (C0, DEL and C1) written as a
// visible escape such as \x1b, then isolated as above: for texts a widget
// would otherwise show as nothing, or as a line break.
QString visible(const QString &text);

// Makes `label` show its text as plain text and open no link.
void makePlain(QLabel *label);

// Shows `text` on `label` as plain text (see makePlain).
void show(QLabel *label, const QString &text);

// Yes/Cancel question in the platform's message box (no icon, empty title),
// its text plain; true for Yes.
bool askYesCancel(const QString &text);

} // namespace DeviceText
