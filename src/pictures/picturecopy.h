#pragma once
// Photos added to a row by dropping their files on it: each file is copied into the
// picture folder under a name that the row's last cell can hold, and the names are
// what the cell then names.

#include <QString>
#include <QStringList>

// Whether the file at path is a JPEG picture: it starts as every JPEG file does
// (FF D8 FF), whatever its name says.
bool isJpegFile(const QString& path);

// The name a copy of the file at path takes in the picture folder before any clash is
// settled: the file's name without its last extension, with "?" (which separates the
// names in a cell) and characters that Windows-1252 cannot hold as "_"; "kuva" for a
// file with no name before its extension.
QString pictureNameFor(const QString& path);

struct PictureCopies {
    QStringList names;   // the names of the copies made, without extension, in order
    QStringList refused; // the files that are no JPEG pictures, not copied
    QString error;       // why nothing (or no more) was copied; empty when all went
};

// Copies every JPEG file in files into the picture folder (a folder text, as the
// panel reads it: pictureFolderPrefix) as NAME.jpg. A name already taken by a picture
// there (NAME.jpg or NAME.jpeg in any case) gives
// "NAME (2)", "NAME (3)", ...: nothing is ever overwritten. When the folder cannot be
// written nothing is copied and error says why.
PictureCopies copyPictures(const QStringList& files, const QString& folder);
