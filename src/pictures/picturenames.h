#pragma once
// The pictures of a catalogue row. The last column of a row names them, separated by
// "?"; each name is a file name without its extension, looked up in the picture folder.

#include <QDateTime>
#include <QHash>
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

// The picture folder as the start of every picture's path: a folder text that names an
// existing folder but lacks its final "/" gets one ("/home/u/kuvat" is the folder
// kuvat); any other text stays a plain prefix of the file names.
QString pictureFolderPrefix(const QString& folder);

// Finds the file of a picture as cameras and file managers name them. The path built
// from the folder, the name and ".jpg" comes first; when no such file exists, a file
// in the same folder with the same name and the extension ".jpg" or ".jpeg" in any case
// (IMG_1234.JPG, kuva.Jpeg) is taken. Of several, ".jpg" in any case goes before
// ".jpeg", and then the first in code-point order (kuva.JPG before kuva.jpg). When
// there is none the path built first is given, so that a missing picture is reported
// as before.
//
// A folder is listed at most once per row (beginRow) and its listing kept for the next
// rows while the folder's modification time stays the same.
class PictureFinder {
public:
    // A new row's pictures are looked up from here on.
    void beginRow() { ++row_; }
    QString find(const QString& folder, const QString& name);
    // The files of every picture a cell names, in the order named.
    QStringList findAll(const QString& folder, std::string_view cell);
    // How many times a folder has been listed, for the tests of the listing's reuse.
    int listings() const { return listings_; }

private:
    struct Listing {
        QDateTime modified; // the folder's modification time when it was listed
        QDateTime listedAt;
        quint64 row = 0;
        QStringList names; // the files whose extension is .jpg or .jpeg in any case
    };
    const QStringList& jpegNames(const QString& folder);

    QHash<QString, Listing> folders_;
    quint64 row_ = 1;
    int listings_ = 0;
};

// Whether a picture file is there to be shown: an existing file (a folder is not one).
bool pictureFileExists(const QString& path);

// The index the step buttons move to from index: index + step, where one step back
// from the first picture goes to the last and one step on from the last to the first.
int stepPictureIndex(int index, int step, int count);

// Whether a file name ends in ".jpg" or ".jpeg" in any case: a picture by its name.
bool isPictureFileName(const QString& path);
