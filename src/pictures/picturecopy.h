#pragma once
// Photos added to a row by dropping their files on it: each file is copied into the
// picture folder under a name that the row's last cell can hold, and the names are
// what the cell then names.

#include <QString>
#include <QStringList>
#include <functional>

// Whether the file at path is a JPEG picture: it starts as every JPEG file does
// (FF D8 FF), whatever its name says.
bool isJpegFile(const QString& path);

// The name a copy of the file at path takes in the picture folder before any clash is
// settled: the file's name without its last extension, with "?" (which separates the
// names in a cell), "~", control characters (TAB included) and characters that
// Windows-1252 cannot hold as "_"; "kuva" for a file with no name before its extension;
// a name that is a marker ("#sum#", "#line#") starts with "_" instead.
QString pictureNameFor(const QString& path);

// A file larger than this is no photo to keep in a catalogue; it is not copied.
inline constexpr qint64 kMostPictureBytes = qint64{256} << 20;

struct PictureCopies {
    QStringList names;      // the names of the copies made, without extension, in order
    QStringList refused;    // the files that are no JPEG pictures, not copied
    QStringList tooLarge;   // the files over kMostPictureBytes, not copied
    QString error;          // why nothing (or no more) was copied; empty when all went
    bool cancelled = false; // stopped by the progress function before all were copied
    QStringList notCopied;  // after an error or a stop: the pictures not copied, in order
};

// Told how many bytes of the pictures to copy are copied (done) of all of them (total),
// after each piece; returns false to stop. It is called on the thread that copies.
using PictureCopyProgress = std::function<bool(qint64 done, qint64 total)>;

// Copies every JPEG file in files into the picture folder (a folder text, as the
// panel reads it: pictureFolderPrefix) as NAME.jpg. A name already taken by a picture
// there (NAME.jpg or NAME.jpeg in any case) gives
// "NAME (2)", "NAME (3)", ...: nothing is ever overwritten. When the folder cannot be
// written nothing is copied and error says why. A picture already in the folder
// (the same file, its name one the panel finds) is named, not copied again.
// Each copy is written to a hidden temporary file in the folder and renamed to its name
// only when whole: a failed or stopped copy leaves no part of a picture behind.
PictureCopies copyPictures(const QStringList& files, const QString& folder,
                           const PictureCopyProgress& progress = {});
