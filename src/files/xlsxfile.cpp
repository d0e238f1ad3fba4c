#include "files/xlsxfile.h"

#include "files/filebytes.h"
#include "files/readcontrol.h"
#include "files/zipxml.h"
#include "platform/convert.h"
#include "platform/gridmodel.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <future>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kStrictRelNs = "http://purl.oclc.org/ooxml/officeDocument/relationships";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kStrictMainNs = "http://purl.oclc.org/ooxml/spreadsheetml/main";

// The largest sheet of the format: a row or column number past it is taken as its last
// one, so that no count runs past what an int64_t holds (all of them lie well past the
// catalogue's limits, where cells are only counted).
constexpr int64_t kSheetRows = 1048576;
constexpr int64_t kSheetCols = 16384;

// ---- the parts around the sheet ------------------------------------------------------

struct Parts {
    QString sheet;
    QString sharedStrings;
    QString styles;
    bool date1904 = false;
    bool libreOffice = false; // written by LibreOffice (docProps/app.xml)
};

bool truthy(std::string_view value) {
    return value == "1" || value == "true";
}

QString qtext(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

[[noreturn]] void refuseOutside(std::string_view target) {
    throw PackageError(QStringLiteral("Tiedoston osa \"%1\" on paketin ulkopuolella: tiedostoa ei "
                                      "avata.")
                           .arg(qtext(target)));
}

// A relationship's target as a name in the package: relative to the folder of the part
// whose relationship it is (`from`), or absolute. ".." and "." are resolved segment by
// segment; a name that climbs out of the package is refused.
QString partName(const QString& from, std::string_view target) {
    // A part's name is its entry's name as written, escapes and all.
    QString uri = qtext(target);
    uri.replace(u'\\', u'/');
    QStringList segments;
    if (!uri.startsWith(u'/')) {
        segments = from.split(u'/');
        segments.removeLast(); // the part's own name
    }
    for (const QString& segment : uri.split(u'/')) {
        if (segment.isEmpty() || segment == u'.')
            continue;
        if (segment == QLatin1String("..")) {
            if (segments.isEmpty())
                refuseOutside(target);
            segments.removeLast();
        } else {
            segments << segment;
        }
    }
    return segments.join(u'/');
}

// The relationships of a part: "xl/workbook.xml" has its in "xl/_rels/workbook.xml.rels",
// the package ("") in "_rels/.rels".
QString relationshipsOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
           QStringLiteral(".rels");
}

// Calls f(type, id, target) for each relationship of `part` to a part of the package;
// nothing when the part has no relationships. The target is as written: f resolves the
// few it takes (partName), however many a file holds.
template <class F> void forEachRelationship(ZipPackage& zip, const QString& part, F&& f) {
    const QString rels = relationshipsOf(part);
    if (!zip.contains(rels))
        return;
    PackageXml xml(zip, rels);
    for (auto t = xml.next(); t != PackageXml::EndDocument; t = xml.next()) {
        if (t != PackageXml::StartElement || xml.name() != "Relationship" ||
            xml.attributeOr({}, "TargetMode") == "External")
            continue;
        f(xml.attributeOr({}, "Type"), xml.attributeOr({}, "Id"), xml.attributeOr({}, "Target"));
    }
}

// The workbook is where the package's relationships name its office document (a package
// without them: xl/workbook.xml, where every writer puts it); its first sheet, shared
// strings and styles are where the workbook's relationships name them.
Parts readParts(ZipPackage& zip) {
    QString workbook = QStringLiteral("xl/workbook.xml");
    bool found = false;
    forEachRelationship(zip, QString(),
                        [&](std::string_view type, std::string_view, std::string_view target) {
                            if (!found && type.ends_with("/officeDocument")) {
                                workbook = partName(QString(), target);
                                found = true;
                            }
                        });
    Parts parts;
    const QString folder = workbook.left(workbook.lastIndexOf(u'/') + 1);
    parts.sheet = folder + QStringLiteral("worksheets/sheet1.xml");
    parts.sharedStrings = folder + QStringLiteral("sharedStrings.xml");
    parts.styles = folder + QStringLiteral("styles.xml");
    std::string firstSheetId;
    bool sheetSeen = false;
    {
        PackageXml xml(zip, workbook);
        for (auto t = xml.next(); t != PackageXml::EndDocument; t = xml.next()) {
            if (t != PackageXml::StartElement)
                continue;
            const auto name = xml.name();
            // Excel 2013 and later repeat workbookPr in an extension of another namespace,
            // without date1904: only the workbook's own one counts.
            if (name == "workbookPr" &&
                (xml.namespaceUri() == kMainNs || xml.namespaceUri() == kStrictMainNs)) {
                parts.date1904 = truthy(xml.attributeOr({}, "date1904"));
            } else if (name == "sheet" && !sheetSeen) {
                firstSheetId = xml.attributeOr(kRelNs, "id");
                if (firstSheetId.empty())
                    firstSheetId = xml.attributeOr(kStrictRelNs, "id");
                sheetSeen = !firstSheetId.empty();
            }
        }
    }
    const QString app = QStringLiteral("docProps/app.xml");
    if (zip.contains(app)) {
        PackageXml xml(zip, app);
        for (auto t = xml.next(); t != PackageXml::EndDocument; t = xml.next())
            if (t == PackageXml::StartElement && xml.name() == "Application")
                parts.libreOffice = xml.elementText().starts_with("LibreOffice");
    }
    forEachRelationship(zip, workbook,
                        [&](std::string_view type, std::string_view id, std::string_view target) {
                            if (sheetSeen && id == firstSheetId)
                                parts.sheet = partName(workbook, target);
                            else if (type.ends_with("/sharedStrings"))
                                parts.sharedStrings = partName(workbook, target);
                            else if (type.ends_with("/styles"))
                                parts.styles = partName(workbook, target);
                        });
    return parts;
}

// ---- styles: which cell formats show dates, and the fonts' sizes ---------------------

struct CellStyle {
    bool date = false;
    bool time = false;
    int font = 0;
};

struct Styles {
    std::vector<CellStyle> cellXfs;
    std::vector<std::optional<int>> fontSizes;
    std::string defaultFontName; // of font 0, the default style's
    double defaultFontPoints = 11;

    CellStyle style(int64_t s) const {
        return s >= 0 && size_t(s) < cellXfs.size() ? cellXfs[size_t(s)] : CellStyle{};
    }
    std::optional<int> fontSize(int64_t s) const {
        const int font = style(s).font;
        if (font >= 0 && size_t(font) < fontSizes.size())
            return fontSizes[size_t(font)];
        return std::nullopt;
    }
};

// Whether a number format code shows a date and whether it shows a time: its d, m, y
// (date) and h, s (time) outside quoted text, escapes and [colour] brackets. "m" alone
// is a month beside a date and minutes beside a time, so it decides nothing.
std::pair<bool, bool> formatShows(std::string_view code) {
    bool date = false;
    bool time = false;
    bool quoted = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char ch = code[i];
        if (quoted) {
            quoted = ch != '"';
            continue;
        }
        if (ch == '"') {
            quoted = true;
        } else if (ch == '\\' || ch == '_' || ch == '*') {
            ++i;
        } else if (ch == '[') {
            const size_t end = code.find(']', i);
            if (end == std::string_view::npos)
                break;
            // [h], [mm], [ss]: elapsed time, a bracket of one letter repeated; [Magenta],
            // [Red] and [$-40B] are colours and locales.
            const std::string_view word = code.substr(i + 1, end - i - 1);
            if (!word.empty() &&
                std::string_view("hHmMsS").find(word.front()) != std::string_view::npos &&
                std::all_of(word.begin(), word.end(), [&](char c) {
                    return std::tolower(static_cast<unsigned char>(c)) ==
                           std::tolower(static_cast<unsigned char>(word.front()));
                }))
                time = true;
            i = end;
        } else if (ch == ';') {
            break; // the first section decides
        } else {
            const char lower = char(std::tolower(static_cast<unsigned char>(ch)));
            if (lower == 'd' || lower == 'y')
                date = true;
            else if (lower == 'h' || lower == 's')
                time = true;
        }
    }
    return {date, time};
}

// The built-in formats that show dates or times (ECMA-376 18.8.30).
std::pair<bool, bool> builtinShows(int64_t id) {
    if ((id >= 14 && id <= 17) || id == 22)
        return {true, id == 22};
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return {false, true};
    if ((id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return {true, false};
    if (id == 32 || id == 33)
        return {false, true};
    return {false, false};
}

// An attribute as a whole number; 0 where it is missing or no number.
int64_t integerAttr(const PackageXml& xml, std::string_view name) {
    return sheet::integerOf(xml.attributeOr({}, name)).value_or(0);
}

// Excel keeps at most 64,000 cell formats and far fewer fonts and number formats: past
// this many of each, a style stands for none, and no more are kept.
constexpr size_t kMaxStyles = 65536;

Styles readStyles(ZipPackage& zip, const QString& part) {
    Styles styles;
    if (!zip.contains(part))
        return styles;
    size_t fonts = 0; // met, kept or not
    std::unordered_map<int64_t, std::pair<bool, bool>> formats;
    PackageXml xml(zip, part);
    enum { None, Fonts, CellXfs } section = None;
    for (auto t = xml.next(); t != PackageXml::EndDocument; t = xml.next()) {
        const auto name = xml.name();
        if (t == PackageXml::EndElement) {
            if (name == "fonts" || name == "cellXfs")
                section = None;
            continue;
        }
        if (t != PackageXml::StartElement)
            continue;
        if (name == "numFmt") {
            if (formats.size() < kMaxStyles)
                formats[integerAttr(xml, "numFmtId")] =
                    formatShows(xml.attributeOr({}, "formatCode"));
        } else if (name == "fonts") {
            section = Fonts;
        } else if (name == "cellXfs") {
            section = CellXfs;
        } else if (section == Fonts && name == "font") {
            if (++fonts <= kMaxStyles)
                styles.fontSizes.emplace_back();
        } else if (section == Fonts && name == "sz" && fonts == styles.fontSizes.size() &&
                   fonts > 0) {
            const auto points = sheet::numberOf(xml.attributeOr({}, "val"));
            if (points && *points >= 1 && *points <= 1000) {
                styles.fontSizes.back() = roundHalfEven(*points);
                if (styles.fontSizes.size() == 1)
                    styles.defaultFontPoints = *points;
            }
        } else if (section == Fonts && name == "name" && styles.fontSizes.size() == 1) {
            styles.defaultFontName = xml.attributeOr({}, "val");
        } else if (section == CellXfs && name == "xf" && styles.cellXfs.size() < kMaxStyles) {
            const int64_t id = integerAttr(xml, "numFmtId");
            const auto found = formats.find(id);
            const auto [date, time] = found != formats.end() ? found->second : builtinShows(id);
            const int64_t font = integerAttr(xml, "fontId");
            styles.cellXfs.push_back(
                {date, time, font >= 0 && font <= INT32_MAX ? static_cast<int>(font) : 0});
        }
    }
    return styles;
}

// The pixels of one character of a column's width. Excel, Gnumeric, openpyxl and
// libxlsxwriter count the digits of Excel's default fonts, 7 pixels each. LibreOffice
// counts the digits of the workbook's default font at its size, unrounded: DejaVu Sans
// 12 points makes a character 10.2 pixels.
double digitPixels(const Styles& styles, bool libreOffice) {
    if (!libreOffice)
        return 7;
    // The width of a digit in ems of the fonts LibreOffice uses by default.
    static const std::pair<std::string_view, double> digits[] = {
        {"DejaVu Sans", 0.6362}, {"Liberation Sans", 0.5562}, {"Arial", 0.5562},
        {"Carlito", 0.5068},     {"Calibri", 0.5068},         {"Liberation Serif", 0.5},
    };
    for (const auto& [font, ems] : digits)
        if (styles.defaultFontName == font)
            return ems * styles.defaultFontPoints * 96.0 / 72.0;
    return 7;
}

// ---- texts ---------------------------------------------------------------------------

// Whether text holds Office's escape of a UTF-16 unit at i: "_x" and four hexadecimal
// digits and "_" ("_x000D_", a carriage return). Excel writes the characters that XML
// cannot hold so, and "_x005F_" for an underscore that would start one.
bool escapeAt(std::string_view text, size_t i) {
    if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_')
        return false;
    return std::all_of(text.begin() + i + 2, text.begin() + i + 6,
                       [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); });
}

// The escapes of a text run decoded in place, from `from` on. Two escapes may make one
// character beyond the first plane; an escape of half of such a pair alone stays as it
// is written, as it stands for no character.
void decodeEscapes(std::string& text, size_t from) {
    size_t at = text.find("_x", from);
    if (at == std::string::npos)
        return;
    const auto unitAt = [&](size_t i) {
        return char32_t(std::stoul(text.substr(i + 2, 4), nullptr, 16));
    };
    size_t out = at;
    while (at < text.size()) {
        if (!escapeAt(text, at)) {
            text[out++] = text[at++];
            continue;
        }
        char32_t ch = unitAt(at);
        size_t used = 7;
        if (ch >= 0xD800 && ch < 0xDC00 && escapeAt(text, at + 7)) {
            const char32_t low = unitAt(at + 7);
            if (low >= 0xDC00 && low < 0xE000) {
                ch = 0x10000 + ((ch - 0xD800) << 10) + (low - 0xDC00);
                used = 14;
            }
        }
        if (ch >= 0xD800 && ch < 0xE000) {
            for (size_t n = 0; n < used; ++n)
                text[out++] = text[at++];
            continue;
        }
        // UTF-8 of ch: never longer than the escape it comes from.
        if (ch < 0x80) {
            text[out++] = char(ch);
        } else if (ch < 0x800) {
            text[out++] = char(0xC0 | (ch >> 6));
            text[out++] = char(0x80 | (ch & 0x3F));
        } else if (ch < 0x10000) {
            text[out++] = char(0xE0 | (ch >> 12));
            text[out++] = char(0x80 | ((ch >> 6) & 0x3F));
            text[out++] = char(0x80 | (ch & 0x3F));
        } else {
            text[out++] = char(0xF0 | (ch >> 18));
            text[out++] = char(0x80 | ((ch >> 12) & 0x3F));
            text[out++] = char(0x80 | ((ch >> 6) & 0x3F));
            text[out++] = char(0x80 | (ch & 0x3F));
        }
        at += used;
    }
    text.resize(out);
}

// The UTF-8 bytes of a text kept at most: enough for one character more than a cell
// holds, however many bytes its characters take, so that a longer text is still cut
// (and told of) where the grid cuts it; what lies past them costs nothing to keep.
constexpr size_t kMaxTextUtf8 = 4 * (size_t(sheet::kMaxTextBytes) + 1);

// Appends text to out as far as kMaxTextUtf8 bytes, at a character's start.
void appendCapped(std::string& out, std::string_view text) {
    if (out.size() + text.size() <= kMaxTextUtf8) {
        out += text;
        return;
    }
    size_t take = kMaxTextUtf8 - std::min(out.size(), kMaxTextUtf8);
    while (take > 0 && (static_cast<unsigned char>(text[take]) & 0xC0) == 0x80)
        --take;
    out += text.substr(0, take);
}

// Appends the text runs of a string item (<si>, <is>) to out; the phonetic runs (<rPh>)
// are a reading aid, not the text. The reader stands on the item's start.
void appendItemText(PackageXml& xml, std::string& out) {
    const int outside = xml.depth() - 1;
    int phonetic = 0;
    bool inText = false;
    size_t run = out.size(); // where the text run being read starts
    while (xml.depth() > outside) {
        const auto t = xml.next();
        if (t == PackageXml::StartElement) {
            if (xml.name() == "rPh")
                ++phonetic;
            inText = xml.name() == "t";
            run = out.size();
        } else if (t == PackageXml::EndElement) {
            if (xml.name() == "rPh")
                --phonetic;
            if (inText)
                decodeEscapes(out, run); // each run is escaped on its own
            inText = false;
        } else if (t == PackageXml::Characters && inText && phonetic == 0) {
            appendCapped(out, xml.text());
        } else if (t == PackageXml::EndDocument) {
            break;
        }
    }
}

// On an element's start: appends its text, its children's included, to out as far as
// appendCapped does.
void appendValueText(PackageXml& xml, std::string& out) {
    const int outside = xml.depth() - 1;
    while (xml.depth() > outside) {
        const auto t = xml.next();
        if (t == PackageXml::EndDocument)
            return;
        if (t == PackageXml::Characters)
            appendCapped(out, xml.text());
    }
}

// The shared strings as the catalogue keeps texts, in one buffer: a string costs its
// bytes and four more, so that a part of millions of short or empty strings takes a few
// bytes for each of them.
class SharedStrings {
public:
    // No more strings are kept than the catalogue has cells: the cells that the catalogue
    // can hold need no more when the strings come in the order of their first cells, as
    // every writer keeps them.
    static constexpr size_t kMaxStrings = size_t(sheet::kMaxRows) * size_t(sheet::kMaxDataCols);

    size_t size() const { return ends_.size(); }
    bool full() const { return size() == kMaxStrings; }
    // Whether the part held strings past kMaxStrings.
    bool cut() const { return cut_; }
    void markCut() { cut_ = true; }

    void add(std::string_view utf8) {
        const size_t begin = bytes_.size();
        const bool replaced = appendUtf8AsCp1252(utf8, bytes_);
        // A cell shows no more; a byte more still tells the grid that the text was cut.
        if (bytes_.size() - begin > size_t(sheet::kMaxTextBytes) + 1)
            bytes_.resize(begin + size_t(sheet::kMaxTextBytes) + 1);
        if (int64_t(bytes_.size()) > sheet::kMaxTotalTextBytes)
            throw PackageError(QStringLiteral("Tiedoston tekstit veisivät yli %1 megatavua: sitä "
                                              "ei avata.")
                                   .arg(sheet::kMaxTotalTextBytes >> 20));
        ends_.push_back(uint32_t(bytes_.size()));
        replaced_.push_back(replaced);
    }
    std::string_view text(size_t i) const {
        const uint32_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(bytes_).substr(begin, ends_[i] - begin);
    }
    bool replaced(size_t i) const { return replaced_[i]; }

private:
    std::string bytes_;
    std::vector<uint32_t> ends_;
    std::vector<bool> replaced_;
    bool cut_ = false;
};

// stop: when set, the reading ends with PackageStopped at its next chunk.
SharedStrings readSharedStrings(ZipPackage& zip, const QString& part,
                                const std::atomic<bool>* stop) {
    SharedStrings strings;
    if (!zip.contains(part))
        return strings;
    PackageXml xml(zip, part, stop);
    std::string text;
    for (auto t = xml.next(); t != PackageXml::EndDocument; t = xml.next()) {
        if (t == PackageXml::StartElement && xml.name() == "si") {
            if (strings.full()) {
                // The rest is neither read nor kept (see SharedStrings).
                strings.markCut();
                break;
            }
            text.clear();
            appendItemText(xml, text);
            strings.add(text);
        }
    }
    return strings;
}

// A cell reference ("BC12") as a column and a row from 0; nothing for another text.
// Numbers past the format's last column and row are taken as those.
std::optional<std::pair<int64_t, int64_t>> parseRef(std::string_view ref) {
    int64_t col = 0;
    int64_t row = 0;
    size_t i = 0;
    // ASCII letters without a call for each; other bytes as the C library classes them.
    const auto isLetter = [](unsigned char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
               (ch >= 0x80 && std::isalpha(ch));
    };
    const auto toUpper = [](unsigned char ch) {
        return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch < 0x80 ? int(ch) : std::toupper(ch);
    };
    for (; i < ref.size() && isLetter(static_cast<unsigned char>(ref[i])); ++i) {
        const int letter = toUpper(static_cast<unsigned char>(ref[i])) - 'A';
        col = std::min(col * 26 + letter + 1, kSheetCols);
    }
    const size_t letters = i;
    for (; i < ref.size() && ref[i] >= '0' && ref[i] <= '9'; ++i)
        row = std::min(row * 10 + (ref[i] - '0'), kSheetRows);
    if (letters == 0 || i == letters || i != ref.size() || row == 0 || col < 1)
        return std::nullopt;
    return std::pair{col - 1, row - 1};
}

// ---- the shared strings, read beside the sheet -----------------------------------------

// The shared strings, read on a thread of their own while the sheet is read: in the
// workbooks of Excel and LibreOffice every text is one, and their part is about as large
// as the sheet's. The thread reports to the read's control as the sheet's reading does,
// and is stopped at its next chunk when the sheet fails or the load is let go.
class SharedStringsLoad {
public:
    // first: the package the sheet is read from (it must outlive this).
    SharedStringsLoad(std::string_view bytes, ZipPackage& first, const QString& part)
        : done_(std::async(std::launch::async,
                           [this, bytes, &first, part, control = currentReadControl()] {
                               const ReadControlScope scope(control);
                               try {
                                   ZipPackage zip(bytes, first);
                                   auto strings = readSharedStrings(zip, part, &stop_);
                                   ready_.store(true, std::memory_order_release);
                                   return std::optional<SharedStrings>(std::move(strings));
                               } catch (const PackageStopped&) {
                                   ready_.store(true, std::memory_order_release);
                                   return std::optional<SharedStrings>();
                               } catch (...) {
                                   ready_.store(true, std::memory_order_release);
                                   throw;
                               }
                           })) {}
    ~SharedStringsLoad() { stop(); }
    SharedStringsLoad(const SharedStringsLoad&) = delete;
    SharedStringsLoad& operator=(const SharedStringsLoad&) = delete;

    // Whether get() returns without waiting: one load, cheap enough to ask at every cell.
    bool ready() const { return ready_.load(std::memory_order_acquire); }
    // Asks the thread to stop at its next chunk.
    void stop() { stop_.store(true, std::memory_order_relaxed); }
    // The strings, waiting for them; throws what reading them threw, at every call.
    // Nothing when the thread was stopped before it had read them all.
    const SharedStrings* get() {
        if (done_.valid()) {
            try {
                strings_ = done_.get();
            } catch (...) {
                failure_ = std::current_exception();
            }
        }
        if (failure_)
            std::rethrow_exception(failure_);
        return strings_ ? &*strings_ : nullptr;
    }

private:
    std::atomic<bool> ready_{false};
    std::atomic<bool> stop_{false};
    // A future of std::async: its end waits for the thread's, whatever that came to, so
    // the thread never outlives `first` or the bytes.
    std::future<std::optional<SharedStrings>> done_;
    std::optional<SharedStrings> strings_;
    std::exception_ptr failure_;
};

// Cells kept in the order read while the shared strings are not yet known, a few bytes
// each: a number for each field, then the text. The blocks stay a megabyte or so, so no
// one allocation grows with the sheet.
class KeptCells {
public:
    enum Kind : uint8_t { Utf8, Bytes, Shared };

    void keep(Kind kind, int64_t row, int64_t col, int64_t style, uint64_t index,
              std::string_view text) {
        if (blocks_.empty() || blocks_.back().size() + text.size() + 64 > kBlock) {
            blocks_.emplace_back();
            blocks_.back().reserve(std::max(kBlock, text.size() + 64));
        }
        std::string& out = blocks_.back();
        out += char(kind);
        put(out, uint64_t(row));
        put(out, uint64_t(col));
        // Every style past those a workbook can define stands for none.
        put(out, uint64_t(std::clamp<int64_t>(style, -1, INT32_MAX) + 1));
        if (kind == Shared) {
            put(out, index);
        } else {
            put(out, text.size());
            out += text;
        }
    }

    // Calls f(kind, row, col, style, index, text) for each cell kept, in order, and
    // lets each block go once it is read.
    template <class F> void replay(F&& f) {
        for (std::string& block : blocks_) {
            size_t at = 0;
            while (at < block.size()) {
                const auto kind = Kind(block[at++]);
                const auto row = int64_t(get(block, at));
                const auto col = int64_t(get(block, at));
                const auto style = int64_t(get(block, at)) - 1;
                uint64_t index = 0;
                std::string_view text;
                if (kind == Shared) {
                    index = get(block, at);
                } else {
                    const size_t size = get(block, at);
                    text = std::string_view(block).substr(at, size);
                    at += size;
                }
                f(kind, row, col, style, index, text);
            }
            std::string().swap(block);
        }
        blocks_.clear();
    }

private:
    static constexpr size_t kBlock = size_t(1) << 20;
    static void put(std::string& out, uint64_t value) {
        while (value >= 0x80) {
            out += char(value | 0x80);
            value >>= 7;
        }
        out += char(value);
    }
    static uint64_t get(const std::string& in, size_t& at) {
        uint64_t value = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(in[at++]);
            value |= uint64_t(byte & 0x7f) << shift;
            if (byte < 0x80)
                return value;
        }
    }
    std::vector<std::string> blocks_;
};

const SharedStrings kNoStrings;

// Where the sheet's cells go: into the builder once the shared strings are known, kept
// in the order read until then. The builder (which empties the grid) is made only when
// they are known, so a workbook whose strings cannot be read leaves the grid as it was.
class SheetCells {
public:
    // strings: nothing when the workbook has no shared strings.
    SheetCells(GridModel& grid, const Styles& styles, SharedStringsLoad* strings)
        : grid_(grid)
        , styles_(styles)
        , load_(strings) {
        if (load_ == nullptr)
            builder_.emplace(grid_, false);
    }

    // A UTF-8 text; an empty one is no cell.
    void text(int64_t row, int64_t col, int64_t style, std::string_view utf8) {
        if (utf8.empty())
            return;
        if (keeping())
            return kept_.keep(KeptCells::Utf8, row, col, style, 0, utf8);
        noteFont(style);
        builder_->addUtf8(row, col, utf8);
    }
    // Windows-1252 bytes (a number's text, a boolean's).
    void bytes(int64_t row, int64_t col, int64_t style, std::string_view cp1252) {
        if (keeping())
            return kept_.keep(KeptCells::Bytes, row, col, style, 0, cp1252);
        noteFont(style);
        builder_->addBytes(row, col, cp1252);
    }
    // A shared string by its index; an index past the strings is no cell.
    void shared(int64_t row, int64_t col, int64_t style, uint64_t index) {
        if (keeping())
            return kept_.keep(KeptCells::Shared, row, col, style, index, {});
        if (index < strings_->size()) {
            noteFont(style);
            builder_->addBytes(row, col, strings_->text(size_t(index)),
                               strings_->replaced(size_t(index)));
        } else if (strings_->cut() && row < sheet::kMaxRows && col < sheet::kMaxDataCols) {
            ++lostTexts_;
        }
    }
    void width(int64_t col, int pixels) {
        if (builder_)
            builder_->setWidth(col, pixels);
        else
            widths_.emplace_back(col, pixels);
    }

    // The font size of the first cell's style, where one came.
    std::optional<int> fontSize() const { return fontSize_; }
    SheetReadResult finish() {
        whenStringsKnown();
        SheetReadResult result = builder_->finish();
        if (lostTexts_ > 0)
            result.notes << QStringLiteral("Tiedostossa on yli %1 jaettua tekstiä, enemmän kuin "
                                           "luettelossa on soluja: %2 solun teksti jätettiin pois.")
                                .arg(SharedStrings::kMaxStrings)
                                .arg(lostTexts_);
        return result;
    }
    // After a failure in the sheet: the strings are not waited for. Had they been read
    // all the same, what was read before the failure goes in, as it would have gone had
    // the strings been read first; had reading them failed, that is thrown, the earlier
    // fault; stopped before their end, they leave the grid as it was.
    void finishAfterFailure() {
        if (builder_)
            return;
        load_->stop();
        if (load_->get() != nullptr)
            whenStringsKnown();
    }

private:
    bool keeping() {
        if (builder_)
            return false;
        if (!load_->ready())
            return true;
        whenStringsKnown();
        return false;
    }
    void whenStringsKnown() {
        if (builder_)
            return;
        if (const SharedStrings* strings = load_->get())
            strings_ = strings;
        builder_.emplace(grid_, false);
        for (const auto& [col, pixels] : widths_)
            builder_->setWidth(col, pixels);
        widths_.clear();
        kept_.replay([this](KeptCells::Kind kind, int64_t row, int64_t col, int64_t style,
                            uint64_t index, std::string_view text) {
            switch (kind) {
            case KeptCells::Utf8:
                return this->text(row, col, style, text);
            case KeptCells::Bytes:
                return bytes(row, col, style, text);
            case KeptCells::Shared:
                return shared(row, col, style, index);
            }
        });
    }
    void noteFont(int64_t style) {
        if (!fontSeen_) {
            fontSeen_ = true;
            fontSize_ = styles_.fontSize(style);
        }
    }

    GridModel& grid_;
    const Styles& styles_;
    SharedStringsLoad* load_;
    const SharedStrings* strings_ = &kNoStrings;
    std::optional<SheetBuilder> builder_;
    KeptCells kept_;
    std::vector<std::pair<int64_t, int>> widths_;
    bool fontSeen_ = false;
    std::optional<int> fontSize_;
    int64_t lostTexts_ = 0; // cells whose string lies past those kept
};

// ---- the sheet -----------------------------------------------------------------------

class SheetReader {
public:
    SheetReader(PackageXml& xml, SheetCells& cells, const Styles& styles, bool date1904,
                double digitPixels)
        : xml_(xml)
        , cells_(cells)
        , styles_(styles)
        , date1904_(date1904)
        , digitPixels_(digitPixels) {}

    void run() {
        for (auto t = xml_.next(); t != PackageXml::EndDocument; t = xml_.next()) {
            if (t != PackageXml::StartElement)
                continue;
            const auto name = xml_.name();
            if (name == "c")
                cell();
            else if (name == "row")
                startRow();
            else if (name == "col")
                column();
        }
    }

private:
    // A row's number, or the row after the one before; past the format's last row, its
    // last row (the rows after it as well). A number below 1 is refused: no count may
    // run backwards into the rows read already, the titles' among them.
    void startRow() {
        const std::string_view r = xml_.attributeOr({}, "r");
        if (r.empty()) {
            row_ = std::min(row_ + 1, kSheetRows - 1);
        } else if (const auto number = rowNumber(r)) {
            row_ = *number - 1;
        } else {
            throw PackageError(QStringLiteral("Tiedoston taulukossa on rivin numero \"%1\", joka "
                                              "ei ole kelvollinen: tiedostoa ei avata.")
                                   .arg(qtext(r.substr(0, 40))));
        }
        nextCol_ = 0;
    }

    // A row number from 1, saturated at the format's last row; nothing for another text.
    static std::optional<int64_t> rowNumber(std::string_view text) {
        if (const auto number = sheet::integerOf(text))
            return *number >= 1 ? std::optional(std::min(*number, kSheetRows)) : std::nullopt;
        const auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
        if (!text.empty() && std::all_of(text.begin(), text.end(), digit))
            return kSheetRows; // past what an int64_t holds
        return std::nullopt;
    }

    void column() {
        const auto min = sheet::integerOf(xml_.attributeOr({}, "min"));
        const auto max = sheet::integerOf(xml_.attributeOr({}, "max"));
        const auto width = sheet::numberOf(xml_.attributeOr({}, "width"));
        if (!min || !max || !width || *min < 1 || !(*width >= 0) || *width > 10000)
            return;
        // The width is in digits of the default font, its padding included.
        const int pixels = static_cast<int>(std::lround(*width * digitPixels_));
        for (int64_t c = *min - 1; c < *max && c < sheet::kMaxDataCols; ++c)
            cells_.width(c, pixels);
    }

    void cell() {
        int64_t col = nextCol_;
        int64_t row = std::max<int64_t>(row_, 0);
        if (const auto r = xml_.attribute({}, "r"))
            if (auto ref = parseRef(*r)) {
                col = ref->first;
                row = ref->second;
            }
        nextCol_ = std::min(col + 1, kSheetCols - 1);
        // The attributes' views end with the next token: the type is short, kept here.
        const std::string type(xml_.attributeOr({}, "t"));
        const int64_t style = integerAttr(xml_, "s");

        value_.clear();
        inline_.clear();
        bool hasInline = false;
        // <f> and anything else: its text is no value.
        xml_.forEachChild([&] {
            const auto name = xml_.name();
            if (name == "v") {
                appendValueText(xml_, value_);
            } else if (name == "is") {
                appendItemText(xml_, inline_);
                hasInline = true;
            }
        });
        if (hasInline || type == "inlineStr") {
            cells_.text(row, col, style, inline_);
        } else if (type == "s") {
            const auto i = sheet::integerOf(value_);
            if (i && *i >= 0)
                cells_.shared(row, col, style, uint64_t(*i));
        } else if (type == "b") {
            // <c t="b"/> without a value is an empty cell, as in Excel.
            if (!value_.empty())
                cells_.bytes(row, col, style, truthy(value_) ? sheet::kTrue : sheet::kFalse);
        } else if (type == "str" || type == "e" || type == "d") {
            cells_.text(row, col, style, value_);
        } else if (!value_.empty()) {
            const auto number = sheet::numberOf(value_);
            if (!number) {
                cells_.text(row, col, style, value_);
                return;
            }
            const CellStyle cellStyle = styles_.style(style);
            const std::string text =
                cellStyle.date || cellStyle.time
                    ? sheet::serialDateText(*number, date1904_, cellStyle.date, cellStyle.time)
                    : sheet::numberText(*number);
            cells_.bytes(row, col, style, text);
        }
    }

    PackageXml& xml_;
    SheetCells& cells_;
    const Styles& styles_;
    bool date1904_;
    double digitPixels_;
    int64_t row_ = -1;
    int64_t nextCol_ = 0;
    std::string value_; // kept from cell to cell: their room is reused
    std::string inline_;
};

} // namespace

namespace {

// Whether the bytes are a workbook encrypted with a password: Excel writes it as a
// compound file (of the .xls kind) whose streams "EncryptionInfo" and "EncryptedPackage"
// hold the key and the encrypted zip. Their names stand in the compound file's directory
// in UTF-16; finding both there is enough to tell such a file from a damaged one.
bool passwordProtected(std::string_view bytes) {
    constexpr std::string_view kCompoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (!bytes.starts_with(kCompoundFile))
        return false;
    const auto utf16 = [](std::string_view name) {
        std::string out;
        for (const char ch : name) {
            out += ch;
            out += '\0';
        }
        return out;
    };
    return bytes.find(utf16("EncryptionInfo")) != std::string_view::npos &&
           bytes.find(utf16("EncryptedPackage")) != std::string_view::npos;
}

} // namespace

SheetReadResult readXlsx(std::string_view bytes, GridModel& grid) {
    if (passwordProtected(bytes))
        throw PackageError(QStringLiteral("Tiedosto on suojattu salasanalla. Kokoelmo ei voi avata "
                                          "salasanalla suojattuja tiedostoja."));
    ZipPackage zip(bytes);
    const Parts parts = readParts(zip);
    const Styles styles = readStyles(zip, parts.styles);
    std::optional<SharedStringsLoad> strings;
    if (zip.contains(parts.sharedStrings))
        strings.emplace(bytes, zip, parts.sharedStrings);
    SheetCells cells(grid, styles, strings ? &*strings : nullptr);
    try {
        PackageXml xml(zip, parts.sheet);
        SheetReader(xml, cells, styles, parts.date1904, digitPixels(styles, parts.libreOffice))
            .run();
    } catch (...) {
        cells.finishAfterFailure();
        throw;
    }
    SheetReadResult result = cells.finish();
    result.fontSize = cells.fontSize() ? cells.fontSize() : styles.fontSize(0);
    return result;
}

// ---- writing -------------------------------------------------------------------------

namespace {

// The longest text a workbook's cell holds (Excel's bound, which libxlsxwriter keeps),
// in characters as the file writes them.
constexpr int64_t kMaxCellChars = 32767;

// A failure of libxlsxwriter as the reason in fileError's sentence: the library's words
// in parentheses, after the system's reason where the failure left one (a full disk).
PlatformError libraryFailure(const QString& what, int systemError) {
    QString reason = QStringLiteral("(libxlsxwriter: %1)").arg(what);
    if (systemError != 0)
        reason = QString::fromLocal8Bit(std::strerror(systemError)) + u' ' + reason;
    return PlatformError(reason);
}

void check(lxw_error error) {
    if (error != LXW_NO_ERROR)
        throw libraryFailure(QString::fromUtf8(lxw_strerror(error)), 0);
}

// A cell's Windows-1252 bytes as the UTF-8 text of a workbook's cell: a control
// character that XML cannot hold (those below 0x20 but TAB and LF; CR too, which XML
// reads as LF) as Office's escape "_x000D_", and an underscore that would start such an
// escape as "_x005F_", so that a reader's decoding gives back exactly the cell (NUL
// included: libxlsxwriter takes C strings). Returns the characters written.
int64_t appendCellText(std::string_view bytes, std::string& utf8) {
    int64_t chars = 0;
    size_t plain = 0; // where the bytes not yet appended start
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto ch = static_cast<unsigned char>(bytes[i]);
        const bool control = ch < 0x20 && ch != '\t' && ch != '\n';
        if (!control && !(ch == '_' && escapeAt(bytes, i))) {
            ++chars;
            continue;
        }
        appendCp1252AsUtf8(bytes.substr(plain, i - plain), utf8);
        char escape[8];
        std::snprintf(escape, sizeof escape, "_x%04X_", unsigned(ch));
        utf8.append(escape, 7);
        chars += 7;
        plain = i + 1;
    }
    appendCp1252AsUtf8(bytes.substr(plain), utf8);
    return chars;
}

// The number a cell is written as: a text that the readers make from a number, whose
// form in libxlsxwriter's file ("%.16G") gives the same number back. The few numbers
// that need all 17 digits stay text, so that what is read again is the same text.
std::optional<double> numberCell(std::string_view bytes) {
    const auto value = sheet::numberTextValue(bytes);
    if (!value)
        return std::nullopt;
    char written[32];
    const int n = std::snprintf(written, sizeof written, "%.16G", *value);
    double back = 0;
    const auto [end, error] = std::from_chars(written, written + n, back);
    if (error != std::errc() || end != written + n || back != *value)
        return std::nullopt;
    return value;
}

// A cell that a workbook cannot hold stops the save before the file is replaced, with
// where the cell is and which formats hold it. Cutting the text instead would make a
// file that lacks part of the catalogue, which the user may keep as the only copy.
[[noreturn]] void tooLong(const GridModel& grid, int r, int c, size_t chars, int64_t written) {
    QString where;
    if (r == 0) {
        where = QStringLiteral("Sarakkeen %1 otsikko").arg(c);
    } else {
        QString title = fromCp1252(grid.cell(c, 0)).simplified();
        if (title.size() > 40)
            title = title.left(40) + u'…';
        where = title.isEmpty()
                    ? QStringLiteral("Rivin %1 sarakkeen %2 teksti").arg(r).arg(c)
                    : QStringLiteral("Rivin %1 sarakkeen \"%2\" teksti").arg(r).arg(title);
    }
    const QString length =
        int64_t(chars) == written
            ? QStringLiteral(" on %1 merkkiä pitkä, mutta .xlsx-tiedoston soluun mahtuu "
                             "enintään %2 merkkiä.")
                  .arg(chars)
                  .arg(kMaxCellChars)
            : QStringLiteral(" on %1 merkkiä pitkä, ja .xlsx-tiedostossa se vie %2 merkkiä, "
                             "koska sen ohjausmerkit kirjoitetaan siihen seitsemän merkin "
                             "koodeina; soluun mahtuu enintään %3 merkkiä.")
                  .arg(chars)
                  .arg(written)
                  .arg(kMaxCellChars);
    throw PlatformError(where + length +
                        QStringLiteral(" Tallenna luettelo .xls- tai .ods-tiedostoksi: niihin "
                                       "teksti mahtuu kokonaan."));
}

// The workbook until workbook_close, which writes and frees it; a save that stops
// before that frees it unwritten.
struct Workbook {
    lxw_workbook* book;
    lxw_worksheet* sheet = nullptr;
    ~Workbook() {
        if (book == nullptr)
            return;
        // lxw_workbook_free leaves the sheet's file of rows open, and with it the room
        // the rows take on disk.
        if (sheet != nullptr && sheet->optimize_tmpfile != nullptr) {
            if (sheet->file == sheet->optimize_tmpfile)
                sheet->file = nullptr;
            std::fclose(std::exchange(sheet->optimize_tmpfile, nullptr));
        }
        lxw_workbook_free(book);
    }
};

// libxlsxwriter writes the sheet's rows to a temporary file and then copies them into the
// sheet's part without looking at what those writes return: a disk that fills up on the
// way would give a workbook that lacks rows, saved as if it were whole. Three checks keep
// that from happening: the rows' file has taken every byte; the disk has room for the
// copy before it is made; the sheet's part of the finished workbook holds the rows.

PlatformError rowsLost(int systemError) {
    return PlatformError(
        QString::fromLocal8Bit(std::strerror(systemError != 0 ? systemError : EIO)) +
        QStringLiteral(" (työkirjan rivit eivät mahtuneet väliaikaistiedostoon)"));
}

// The bytes of the rows' file, once all of them are on disk.
int64_t rowsOnDisk(lxw_worksheet* sheet) {
    FILE* rows = sheet->optimize_tmpfile;
    if (rows == nullptr)
        return 0;
    errno = 0;
    struct stat st = {};
    if (std::fflush(rows) != 0 || std::ferror(rows) != 0 || fstat(fileno(rows), &st) != 0)
        throw rowsLost(errno);
    return int64_t(st.st_size);
}

// The room that copying the rows into the sheet's part takes in folder, or an error.
void needRoom(const QByteArray& folder, int64_t bytes) {
    struct statvfs disk = {};
    // Some file systems tell no size at all: what room they have is not known, and the
    // check of the finished workbook stands alone.
    if (statvfs(folder.constData(), &disk) != 0 || disk.f_blocks == 0)
        return;
    const int64_t room = int64_t(disk.f_bavail) * int64_t(disk.f_frsize);
    if (room < bytes)
        throw PlatformError(QString::fromLocal8Bit(std::strerror(ENOSPC)) +
                            QStringLiteral(" (työkirjan kokoamiseen tarvitaan %1 kt, levyllä on "
                                           "tilaa %2 kt)")
                                .arg((bytes + 1023) / 1024)
                                .arg(room / 1024));
}

// Whether the finished workbook's sheet holds at least `bytes`.
void checkSheetPart(const QByteArray& name, int64_t bytes) {
    int error = 0;
    zip_t* zip = zip_open(name.constData(), ZIP_RDONLY, &error);
    zip_stat_t stat;
    const bool whole = zip != nullptr && zip_stat(zip, "xl/worksheets/sheet1.xml", 0, &stat) == 0 &&
                       (stat.valid & ZIP_STAT_SIZE) != 0 && int64_t(stat.size) >= bytes;
    if (zip != nullptr)
        zip_discard(zip);
    if (!whole)
        throw rowsLost(EIO);
}

// The workbook of grid under the file name `name`, its parts kept in temporary files in
// `tmpdir` while it is made.
void writeWorkbook(const GridModel& grid, int fontSize, const QByteArray& name,
                   const QByteArray& tmpdir) {
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    errno = 0;
    Workbook book{workbook_new_opt(name.constData(), &options)};
    if (book.book == nullptr)
        throw libraryFailure(QStringLiteral("workbook_new_opt"), errno);
    lxw_worksheet* sheet = workbook_add_worksheet(book.book, nullptr);
    book.sheet = sheet;
    if (sheet == nullptr)
        throw libraryFailure(QStringLiteral("workbook_add_worksheet"), errno);
    lxw_format* format = workbook_add_format(book.book);
    if (format == nullptr)
        throw libraryFailure(QStringLiteral("workbook_add_format"), errno);
    format_set_font_size(format, fontSize);
    for (int c = 1; c < grid.cols(); ++c)
        check(worksheet_set_column_pixels(sheet, lxw_col_t(c - 1), lxw_col_t(c - 1),
                                          uint32_t(grid.colWidth(c)), nullptr));
    // The title row stays in sight while the catalogue scrolls.
    worksheet_freeze_panes(sheet, 1, 0);
    std::string utf8;
    // The texts of the last row with cells: libxlsxwriter holds the row being written
    // until the next one, or the end.
    int64_t lastRowBytes = 0;
    int lastRow = -1;
    for (int r = 0; r < grid.rows(); ++r) {
        grid.forEachCell(r, [&](int c, std::string_view bytes) {
            if (c < 1)
                return;
            const auto row = lxw_row_t(r);
            const auto col = lxw_col_t(c - 1);
            if (r != lastRow) {
                lastRow = r;
                lastRowBytes = 0;
            }
            if (const auto number = numberCell(bytes)) {
                lastRowBytes += 8; // <v> and </v>, the least
                return check(worksheet_write_number(sheet, row, col, *number, format));
            }
            utf8.clear();
            const int64_t written = appendCellText(bytes, utf8);
            if (written > kMaxCellChars)
                tooLong(grid, r, c, bytes.size(), written);
            // A C string holds the whole text: its NULs are escaped.
            check(worksheet_write_string(sheet, row, col, utf8.c_str(), format));
            lastRowBytes += int64_t(utf8.size());
        });
    }
    const int64_t rows = rowsOnDisk(sheet);
    // The copy of the rows, the last row, the columns' widths, and the other parts.
    needRoom(tmpdir, rows + 2 * lastRowBytes + 100 * int64_t(grid.cols()) + (64 << 10));
    errno = 0;
    const lxw_error closed = workbook_close(std::exchange(book.book, nullptr));
    if (closed != LXW_NO_ERROR)
        throw libraryFailure(QString::fromUtf8(lxw_strerror(closed)), errno);
    checkSheetPart(name, rows + lastRowBytes);
}

} // namespace

void saveXlsxFile(const GridModel& grid, int fontSize, const QString& path) {
    // libxlsxwriter writes a workbook under a name of its own opening and keeps its parts
    // in temporary files while it does: both go beside the target, where the workbook
    // has to fit anyway, so that a full /tmp fails no save.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    saveFileByName(path,
                   [&](const QByteArray& name) { writeWorkbook(grid, fontSize, name, folder); });
}
