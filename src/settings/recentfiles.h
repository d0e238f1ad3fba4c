#pragma once
// The catalogues opened or saved last, newest first, for "Tiedosto" > "Viimeisimmät".
//
// The list is kept in the desktop's state folder ($XDG_STATE_HOME/kokoelmo/
// viimeisimmat.txt): one full path per line in UTF-8, newest first, each line ending in
// LF, read by the rules of readTextLines(). It is the user's convenience, never the
// catalogue's: a list that cannot be read or written is passed over.

#include <QByteArray>
#include <QString>
#include <QStringList>

// How many catalogues the list keeps.
inline constexpr int kMostRecentFiles = 10;

// Where the list is kept.
QString recentFilesPath();

// The paths in the bytes of the list file: at most kMostRecentFiles, each once, in the
// file's order; empty lines, lines that are no absolute path and lines longer than a
// path can be (PATH_MAX) are passed over.
QStringList parseRecentFiles(const QByteArray& bytes);
QByteArray recentFilesBytes(const QStringList& paths);

// The list with path at its head: taken out of where it stood, and the oldest dropped
// beyond kMostRecentFiles.
QStringList withRecentFile(QStringList paths, const QString& path);

// The list as its file gives it (empty when there is none or it cannot be read), and
// the list written back; a failed write is passed over.
QStringList loadRecentFiles();
void storeRecentFiles(const QStringList& paths);
