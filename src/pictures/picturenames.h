#pragma once
// The pictures of a catalogue row. The last column of a row names them, separated by
// "?"; each name is a file name without its extension, looked up in the picture folder.

#include <QString>
#include <QStringList>
#include <string_view>

// Splits a picture-name cell at every "?". Nothing is trimmed and empty names stay, so
// a cell with k question marks names k + 1 pictures ("a??b" -> a, "", "", b).
QStringList splitPictureNames(std::string_view cell);

// The file of one picture: the folder, the name and ".jpg" joined with nothing in
// between (the folder is expected to end with its separator).
QString picturePath(const QString& folder, const QString& name);

// The files of every picture a cell names, in the order named.
QStringList picturePaths(const QString& folder, std::string_view cell);

// Whether a picture file is there to be shown: an existing file (a folder is not one).
bool pictureFileExists(const QString& path);

// The index the step buttons move to from index: index + step, where one step back
// from the first picture goes to the last and one step on from the last to the first.
int stepPictureIndex(int index, int step, int count);
