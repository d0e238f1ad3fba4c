#pragma once
// The settings file "asetukset.txt": the picture folder and the four colours.
//
// Each line is a key directly followed by its value, the value running to the end of
// the line. Keys, tested in this order, each a case-sensitive prefix at the very start
// of the line (a leading blank or other letter case matches no key):
//   "Kuvienpolku:"  picture folder, used as a plain prefix of picture paths
//   "Vari1:"        BackColor1, background of even rows
//   "Vari2:"        BackColor2, background of odd rows
//   "Kursori1:"     CursorColor1, text of the cursor cell
//   "Kursori2:"     CursorColor2, background of the cursor cell
// The value is taken unchanged (no trimming). Other lines are ignored; a key that
// occurs again is applied again, so the last occurrence wins. A value of more
// characters than a path has bytes (kMostPathBytes) is no value of the program's: it is
// not applied, and the sink is told.
//
// The file holds paths, so it is written and read in the system's encoding (UTF-8),
// not in the catalogue's Windows-1252. Written lines end with CR LF; lines are read by
// the rules of readTextLines().

#include <QByteArray>
#include <QColor>
#include <QString>
#include <array>
#include <vector>

enum class SettingKey { PictureFolder, BackColor1, BackColor2, CursorColor1, CursorColor2 };

// The four colour settings, in the order of the file and of colourIndex().
inline constexpr std::array kColourKeys{SettingKey::BackColor1, SettingKey::BackColor2,
                                        SettingKey::CursorColor1, SettingKey::CursorColor2};
// A colour setting's place in kColourKeys, 0 to 3.
int colourIndex(SettingKey colour);

// The key text of a setting ("Kuvienpolku:", "Vari1:", ...).
QString settingKeyText(SettingKey key);

// Where the file is kept: settingsFolder() + "asetukset.txt".
QString settingsFilePath();
// The largest settings file read: five lines of a path's length each, with room for
// lines the program ignores. A larger file is refused whole, unread.
inline constexpr qint64 kMostSettingsFileBytes = 64 << 10;

struct SettingLine {
    SettingKey key;
    QString value; // empty when tooLong
    bool tooLong = false;
    bool operator==(const SettingLine&) const = default;
};

// The lines of the file that name a key, in file order, with their values.
std::vector<SettingLine> parseSettings(const QByteArray& bytes);

// What applying the file changes. The main window implements it: the folder goes to
// PictureFolder; a colour text goes into the colour's panel field, and the field's
// text converted by colourValue() into the colour. A conversion error propagates and
// stops the run: the later lines are not applied.
class SettingsSink {
public:
    virtual ~SettingsSink() = default;
    virtual void setPictureFolder(const QString& folder) = 0;
    // `colour` is never SettingKey::PictureFolder.
    virtual void setColourText(SettingKey colour, const QString& text) = 0;
    // A line of the key whose value is longer than kMostPathBytes, not applied.
    virtual void refuseTooLong(SettingKey key) = 0;
};

// What the program says of a value refused by refuseTooLong.
QString tooLongSettingText(SettingKey key);

// Applies the lines of the file in order.
void applySettingsFile(const QByteArray& bytes, SettingsSink& sink);

// A colour text as a colour value, by the program's integer conversion: optional
// leading blanks, an optional sign, decimal digits or hexadecimal after "$", "x",
// "0x". An empty text, trailing blanks or any other character raise ConversionError
// ("Arvo "text" ei ole kelvollinen kokonaisluku.").
int colourValue(const QString& text);

// A colour as the program writes it: "$" and the value in upper-case hexadecimal,
// zero-padded to at least six digits ($FEFEFE, $0000FF). For a picked colour this is
// "$" and two digits each of blue, green and red.
QString colourText(int value);
QString colourText(const QColor& colour);

// The texts of the settings panel, as they are written.
struct SettingsTexts {
    QString pictureFolder; // Edit1, as typed
    QString backColor1;    // vari1
    QString backColor2;    // vari2
    QString cursorColor1;  // kursori1
    QString cursorColor2;  // Kursori2
};

// The start-up colour of a colour setting (the catalogue's default colours, CellLook);
// "Palauta oletukset" puts colourText(defaultColour(key)) into the fields.
int defaultColour(SettingKey colour);

// Exactly five lines, key and value, each ending in CR LF. A line break typed into a
// value cannot be kept in a one-line value, so CR and LF are left out of the values.
QByteArray settingsFileBytes(const SettingsTexts& texts);
