/*
 * Converts between the text of the settings file and typed settings, in both directions. Reading
 * splits the bytes into lines, matches each against one key table and hands the values to a sink,
 * which does the storing; writing walks the same table, so both directions share key spelling and
 * order. The colour helpers turn numbers into field texts and back and supply the defaults.
 * Nothing here opens the file or keeps state between calls.
 */
#include "settings/settingsfile.h"

#include "catalogue/cellpaint.h"
#include "files/textfile.h"
#include "platform/convert.h"
#include "settings/appfolder.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

struct KeyEntry {
    SettingKey key;
    const char* text;
};

// In the order in which a line is tested.
constexpr std::array<KeyEntry, 5> kKeys{{
    {SettingKey::PictureFolder, "Kuvienpolku:"},
    {SettingKey::BackColor1, "Vari1:"},
    {SettingKey::BackColor2, "Vari2:"},
    {SettingKey::CursorColor1, "Kursori1:"},
    {SettingKey::CursorColor2, "Kursori2:"},
}};

// Without this, text after a typed line break would be read back as a line of its own, and could
// even match a key. "a\r\nb" becomes "ab".
QByteArray oneLine(const QString& value) {
    QByteArray bytes = value.toUtf8();
    bytes.replace('\r', QByteArray());
    bytes.replace('\n', QByteArray());
    return bytes;
}

} // namespace

QString settingKeyText(SettingKey key) {
    for (const KeyEntry& e : kKeys) {
        if (e.key == key)
            return QString::fromLatin1(e.text);
    }
    return {};
}

QString settingsFilePath() {
    return settingsFolder() + QStringLiteral("asetukset.txt");
}

std::vector<SettingLine> parseSettings(const QByteArray& bytes) {
    std::vector<SettingLine> out;
    LineReader lines(std::string_view(bytes.constData(), size_t(bytes.size())));
    for (std::string_view line; lines.next(line);) {
        for (const KeyEntry& e : kKeys) {
            if (line.starts_with(e.text)) {
                // Counted in characters, as the value is written back: a byte that is
                // no UTF-8 becomes a character of three bytes.
                const std::string_view bytes = line.substr(std::strlen(e.text));
                // The conversion copies the text, so the result does not depend on the caller's
                // bytes.
                QString value = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
                if (value.size() > kMostPathBytes)
                    out.push_back({e.key, {}, true});
                else
                    out.push_back({e.key, std::move(value)});
                break;
            }
        }
    }
    return out;
}

QString tooLongSettingText(SettingKey key) {
    return QStringLiteral("Asetustiedoston asetus \"%1\" on yli %2 merkkiä pitkä, eikä sitä "
                          "otettu käyttöön.")
        .arg(settingKeyText(key))
        .arg(kMostPathBytes);
}

// Parsing finishes before the first sink call, so an error thrown by the sink leaves the earlier
// lines applied.
void applySettingsFile(const QByteArray& bytes, SettingsSink& sink) {
    for (const SettingLine& s : parseSettings(bytes)) {
        if (s.tooLong)
            sink.refuseTooLong(s.key);
        else if (s.key == SettingKey::PictureFolder)
            sink.setPictureFolder(s.value);
        else
            sink.setColourText(s.key, s.value);
    }
}

int colourValue(const QString& text) {
    return strToIntOrThrow(text);
}

// The unsigned cast keeps a minus sign out of the text: 255 gives "$0000FF", -1 gives "$FFFFFFFF".
QString colourText(int value) {
    return QLatin1Char('$') +
           QString::number(static_cast<uint32_t>(value), 16).toUpper().rightJustified(6, u'0');
}

QString colourText(const QColor& colour) {
    return colourText(colourRef(colour));
}

int colourIndex(SettingKey colour) {
    return static_cast<int>(colour) - static_cast<int>(SettingKey::BackColor1);
}

int defaultColour(SettingKey colour) {
    constexpr std::array<int, kColourKeys.size()> defaults{
        kDefaultBackColor1, kDefaultBackColor2, kDefaultCursorColor1, kDefaultCursorColor2};
    // PictureFolder has index -1, which at() rejects with std::out_of_range.
    return defaults.at(colourIndex(colour));
}

QByteArray settingsFileBytes(const SettingsTexts& t) {
    // Paired with kKeys by position, so both orders must change together: index 1 writes "Vari1:"
    // followed by backColor1.
    const std::array<QString, 5> values{t.pictureFolder, t.backColor1, t.backColor2, t.cursorColor1,
                                        t.cursorColor2};
    QByteArray out;
    for (size_t i = 0; i < kKeys.size(); ++i) {
        out += kKeys[i].text;
        out += oneLine(values[i]);
        out += "\r\n";
    }
    return out;
}
