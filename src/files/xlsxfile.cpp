#include "files/xlsxfile.h"

#include "files/filebytes.h"
#include "files/zipxml.h"
#include "platform/convert.h"
#include "platform/gridmodel.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <xlsxwriter.h>

#include <vector>

namespace {

const QString kMainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kRelNs =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// ---- the parts around the sheet ------------------------------------------------------

struct Parts {
    QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    QString sharedStrings = QStringLiteral("xl/sharedStrings.xml");
    QString styles = QStringLiteral("xl/styles.xml");
    bool date1904 = false;
    bool libreOffice = false; // written by LibreOffice (docProps/app.xml)
};

bool truthy(QStringView value) {
    return value == u"1" || value == u"true";
}

// A relation's target as a name in the package: relative to xl/, or absolute.
QString partName(const QString& target) {
    if (target.startsWith(u'/'))
        return target.mid(1);
    QString name = QStringLiteral("xl/") + target;
    // "../" is allowed by the packaging rules but never used by the writers we know;
    // resolve it anyway, one level at a time.
    while (name.contains(QLatin1String("/../"))) {
        const qsizetype at = name.indexOf(QLatin1String("/../"));
        const qsizetype start = name.lastIndexOf(u'/', at - 1);
        name.remove(start + 1, at + 4 - (start + 1));
    }
    return name;
}

Parts readParts(ZipPackage& zip) {
    Parts parts;
    QString firstSheetId;
    {
        PackageXml xml(zip, QStringLiteral("xl/workbook.xml"));
        for (auto t = xml.next(); t != QXmlStreamReader::EndDocument; t = xml.next()) {
            if (t != QXmlStreamReader::StartElement)
                continue;
            const auto name = xml.xml().name();
            const auto attrs = xml.xml().attributes();
            if (name == u"workbookPr")
                parts.date1904 = truthy(attrs.value(QLatin1String("date1904")));
            else if (name == u"sheet" && firstSheetId.isEmpty())
                firstSheetId = attrs.value(kRelNs, QLatin1String("id")).toString();
        }
    }
    const QString app = QStringLiteral("docProps/app.xml");
    if (zip.contains(app)) {
        PackageXml xml(zip, app);
        for (auto t = xml.next(); t != QXmlStreamReader::EndDocument; t = xml.next())
            if (t == QXmlStreamReader::StartElement && xml.xml().name() == u"Application")
                parts.libreOffice = xml.elementText().startsWith(QLatin1String("LibreOffice"));
    }
    const QString rels = QStringLiteral("xl/_rels/workbook.xml.rels");
    if (!zip.contains(rels))
        return parts;
    PackageXml xml(zip, rels);
    for (auto t = xml.next(); t != QXmlStreamReader::EndDocument; t = xml.next()) {
        if (t != QXmlStreamReader::StartElement || xml.xml().name() != u"Relationship")
            continue;
        const auto attrs = xml.xml().attributes();
        const QString type = attrs.value(QLatin1String("Type")).toString();
        const QString target = partName(attrs.value(QLatin1String("Target")).toString());
        if (attrs.value(QLatin1String("Id")) == firstSheetId)
            parts.sheet = target;
        else if (type.endsWith(QLatin1String("/sharedStrings")))
            parts.sharedStrings = target;
        else if (type.endsWith(QLatin1String("/styles")))
            parts.styles = target;
    }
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
    QString defaultFontName; // of font 0, the default style's
    double defaultFontPoints = 11;

    CellStyle style(int s) const {
        return s >= 0 && size_t(s) < cellXfs.size() ? cellXfs[size_t(s)] : CellStyle{};
    }
    std::optional<int> fontSize(int s) const {
        const int font = style(s).font;
        if (font >= 0 && size_t(font) < fontSizes.size())
            return fontSizes[size_t(font)];
        return std::nullopt;
    }
};

// Whether a number format code shows a date and whether it shows a time: its d, m, y
// (date) and h, s (time) outside quoted text, escapes and [colour] brackets. "m" alone
// is a month beside a date and minutes beside a time, so it decides nothing.
std::pair<bool, bool> formatShows(QStringView code) {
    bool date = false;
    bool time = false;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (quoted) {
            quoted = ch != u'"';
            continue;
        }
        if (ch == u'"') {
            quoted = true;
        } else if (ch == u'\\' || ch == u'_' || ch == u'*') {
            ++i;
        } else if (ch == u'[') {
            const qsizetype end = code.indexOf(u']', i);
            if (end < 0)
                break;
            // [h], [mm], [ss]: elapsed time.
            const QStringView inside = code.mid(i + 1, end - i - 1);
            if (!inside.isEmpty() && QStringLiteral("hHmMsS").contains(inside[0]))
                time = true;
            i = end;
        } else if (ch == u';') {
            break; // the first section decides
        } else {
            const QChar lower = ch.toLower();
            if (lower == u'd' || lower == u'y')
                date = true;
            else if (lower == u'h' || lower == u's')
                time = true;
        }
    }
    return {date, time};
}

// The built-in formats that show dates or times (ECMA-376 18.8.30).
std::pair<bool, bool> builtinShows(int id) {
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

Styles readStyles(ZipPackage& zip, const QString& part) {
    Styles styles;
    if (!zip.contains(part))
        return styles;
    QHash<int, std::pair<bool, bool>> formats;
    PackageXml xml(zip, part);
    enum { None, Fonts, CellXfs } section = None;
    for (auto t = xml.next(); t != QXmlStreamReader::EndDocument; t = xml.next()) {
        const auto name = xml.xml().name();
        if (t == QXmlStreamReader::EndElement) {
            if (name == u"fonts" || name == u"cellXfs")
                section = None;
            continue;
        }
        if (t != QXmlStreamReader::StartElement)
            continue;
        const auto attrs = xml.xml().attributes();
        if (name == u"numFmt") {
            const int id = attrs.value(QLatin1String("numFmtId")).toInt();
            formats.insert(id, formatShows(attrs.value(QLatin1String("formatCode"))));
        } else if (name == u"fonts") {
            section = Fonts;
        } else if (name == u"cellXfs") {
            section = CellXfs;
        } else if (section == Fonts && name == u"font") {
            styles.fontSizes.emplace_back();
        } else if (section == Fonts && name == u"sz" && !styles.fontSizes.empty()) {
            bool ok = false;
            const double points = attrs.value(QLatin1String("val")).toDouble(&ok);
            if (ok && points >= 1 && points <= 1000) {
                styles.fontSizes.back() = roundHalfEven(points);
                if (styles.fontSizes.size() == 1)
                    styles.defaultFontPoints = points;
            }
        } else if (section == Fonts && name == u"name" && styles.fontSizes.size() == 1) {
            styles.defaultFontName = attrs.value(QLatin1String("val")).toString();
        } else if (section == CellXfs && name == u"xf") {
            const int id = attrs.value(QLatin1String("numFmtId")).toInt();
            const auto [date, time] = formats.contains(id) ? formats.value(id) : builtinShows(id);
            styles.cellXfs.push_back({date, time, attrs.value(QLatin1String("fontId")).toInt()});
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
    static const std::pair<const char*, double> digits[] = {
        {"DejaVu Sans", 0.6362}, {"Liberation Sans", 0.5562}, {"Arial", 0.5562},
        {"Carlito", 0.5068},     {"Calibri", 0.5068},         {"Liberation Serif", 0.5},
    };
    for (const auto& [font, ems] : digits)
        if (styles.defaultFontName == QLatin1String(font))
            return ems * styles.defaultFontPoints * 96.0 / 72.0;
    return 7;
}

// ---- texts ---------------------------------------------------------------------------

// The text runs of a string item (<si>, <is>) joined; the phonetic runs (<rPh>) are a
// reading aid, not the text. The reader stands on the item's start.
QString itemText(PackageXml& xml) {
    QString text;
    int depth = 1;
    int phonetic = 0;
    bool inText = false;
    while (depth > 0) {
        const auto t = xml.next();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.xml().name() == u"rPh")
                ++phonetic;
            inText = xml.xml().name() == u"t";
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
            if (xml.xml().name() == u"rPh")
                --phonetic;
            inText = false;
        } else if (t == QXmlStreamReader::Characters && inText && phonetic == 0) {
            text += xml.xml().text();
        } else if (t == QXmlStreamReader::EndDocument) {
            break;
        }
    }
    return text;
}

struct SharedText {
    std::string bytes;
    bool replaced = false;
};

std::vector<SharedText> readSharedStrings(ZipPackage& zip, const QString& part) {
    std::vector<SharedText> strings;
    if (!zip.contains(part))
        return strings;
    PackageXml xml(zip, part);
    for (auto t = xml.next(); t != QXmlStreamReader::EndDocument; t = xml.next()) {
        if (t == QXmlStreamReader::StartElement && xml.xml().name() == u"si") {
            auto [bytes, replaced] = SheetBuilder::catalogueBytes(itemText(xml));
            strings.push_back({std::move(bytes), replaced});
        }
    }
    return strings;
}

// A cell reference ("BC12") as a column and a row from 0; nothing for another text.
std::optional<std::pair<int64_t, int64_t>> parseRef(QStringView ref) {
    int64_t col = 0;
    int64_t row = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) {
        const int letter = ref[i].toUpper().unicode() - 'A';
        if (letter < 0 || letter > 25 || col > (int64_t(1) << 40))
            return std::nullopt;
        col = col * 26 + letter + 1;
    }
    const qsizetype letters = i;
    for (; i < ref.size() && ref[i].isDigit(); ++i) {
        if (row > (int64_t(1) << 40))
            return std::nullopt;
        row = row * 10 + (ref[i].unicode() - '0');
    }
    if (letters == 0 || i == letters || i != ref.size() || row == 0)
        return std::nullopt;
    return std::pair{col - 1, row - 1};
}

// ---- the sheet -----------------------------------------------------------------------

class SheetReader {
public:
    SheetReader(PackageXml& xml, SheetBuilder& builder, const Styles& styles,
                const std::vector<SharedText>& strings, bool date1904, double digitPixels)
        : xml_(xml)
        , builder_(builder)
        , styles_(styles)
        , strings_(strings)
        , date1904_(date1904)
        , digitPixels_(digitPixels) {}

    std::optional<int> run() {
        for (auto t = xml_.next(); t != QXmlStreamReader::EndDocument; t = xml_.next()) {
            if (t != QXmlStreamReader::StartElement)
                continue;
            const auto name = xml_.xml().name();
            if (name == u"row")
                startRow();
            else if (name == u"c")
                cell();
            else if (name == u"col")
                column();
        }
        return fontSize_;
    }

private:
    void startRow() {
        bool ok = false;
        const int64_t r = xml_.xml().attributes().value(QLatin1String("r")).toLongLong(&ok);
        row_ = ok && r >= 1 ? r - 1 : row_ + 1;
        nextCol_ = 0;
    }

    void column() {
        const auto attrs = xml_.xml().attributes();
        bool okMin = false;
        bool okMax = false;
        bool okWidth = false;
        const int64_t min = attrs.value(QLatin1String("min")).toLongLong(&okMin);
        const int64_t max = attrs.value(QLatin1String("max")).toLongLong(&okMax);
        const double width = attrs.value(QLatin1String("width")).toDouble(&okWidth);
        if (!okMin || !okMax || !okWidth || min < 1 || width < 0 || width > 10000)
            return;
        // The width is in digits of the default font, its padding included.
        const int pixels = static_cast<int>(std::lround(width * digitPixels_));
        for (int64_t c = min - 1; c < max && c < sheet::kMaxDataCols; ++c)
            builder_.setWidth(c, pixels);
    }

    void cell() {
        const auto attrs = xml_.xml().attributes();
        int64_t col = nextCol_;
        int64_t row = std::max<int64_t>(row_, 0);
        if (attrs.hasAttribute(QLatin1String("r")))
            if (auto ref = parseRef(attrs.value(QLatin1String("r")))) {
                col = ref->first;
                row = ref->second;
            }
        nextCol_ = col + 1;
        const QString type = attrs.value(QLatin1String("t")).toString();
        const int style = attrs.value(QLatin1String("s")).toInt();

        QString value;
        QString inlineText;
        bool hasInline = false;
        int depth = 1;
        while (depth > 0) {
            const auto t = xml_.next();
            if (t == QXmlStreamReader::EndDocument)
                return;
            if (t == QXmlStreamReader::EndElement) {
                --depth;
            } else if (t == QXmlStreamReader::StartElement) {
                const auto name = xml_.xml().name();
                if (name == u"v") {
                    value = xml_.elementText();
                } else if (name == u"is") {
                    inlineText = itemText(xml_);
                    hasInline = true;
                } else {
                    // <f> and anything else: its text is no value.
                    xml_.elementText();
                }
            }
        }
        if (hasInline || type == u"inlineStr") {
            add(row, col, style, inlineText);
        } else if (type == u"s") {
            bool ok = false;
            const qulonglong i = value.toULongLong(&ok);
            if (ok && i < strings_.size()) {
                noteFont(style);
                builder_.addBytes(row, col, strings_[i].bytes, strings_[i].replaced);
            }
        } else if (type == u"b") {
            add(row, col, style, QString::fromLatin1(truthy(value) ? sheet::kTrue : sheet::kFalse));
        } else if (type == u"str" || type == u"e" || type == u"d") {
            add(row, col, style, value);
        } else if (!value.isEmpty()) {
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (!ok) {
                add(row, col, style, value);
                return;
            }
            const CellStyle cellStyle = styles_.style(style);
            const std::string text =
                cellStyle.date || cellStyle.time
                    ? sheet::serialDateText(number, date1904_, cellStyle.date, cellStyle.time)
                    : sheet::numberText(number);
            noteFont(style);
            builder_.addBytes(row, col, text);
        }
    }

    void add(int64_t row, int64_t col, int style, const QString& text) {
        if (text.isEmpty())
            return;
        noteFont(style);
        builder_.addText(row, col, text);
    }

    void noteFont(int style) {
        if (!fontSeen_) {
            fontSeen_ = true;
            fontSize_ = styles_.fontSize(style);
        }
    }

    PackageXml& xml_;
    SheetBuilder& builder_;
    const Styles& styles_;
    const std::vector<SharedText>& strings_;
    bool date1904_;
    double digitPixels_;
    int64_t row_ = -1;
    int64_t nextCol_ = 0;
    bool fontSeen_ = false;
    std::optional<int> fontSize_;
};

} // namespace

SheetReadResult readXlsx(std::string_view bytes, GridModel& grid) {
    ZipPackage zip(bytes);
    const Parts parts = readParts(zip);
    const Styles styles = readStyles(zip, parts.styles);
    const std::vector<SharedText> strings = readSharedStrings(zip, parts.sharedStrings);
    SheetBuilder builder(grid, false);
    PackageXml xml(zip, parts.sheet);
    std::optional<int> fontSize = SheetReader(xml, builder, styles, strings, parts.date1904,
                                              digitPixels(styles, parts.libreOffice))
                                      .run();
    SheetReadResult result = builder.finish();
    result.fontSize = fontSize ? fontSize : styles.fontSize(0);
    return result;
}

// ---- writing -------------------------------------------------------------------------

namespace {

void check(lxw_error error) {
    if (error != LXW_NO_ERROR)
        throw PlatformError(QString::fromUtf8(lxw_strerror(error)));
}

void writeWorkbook(const GridModel& grid, int fontSize, const QByteArray& path,
                   const QByteArray& tmpdir) {
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    if (book == nullptr)
        throw fileError(FileStep::Create, QString::fromUtf8(path));
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* format = workbook_add_format(book);
    format_set_font_size(format, fontSize);
    for (int c = 1; c < grid.cols(); ++c)
        worksheet_set_column_pixels(sheet, lxw_col_t(c - 1), lxw_col_t(c - 1),
                                    uint32_t(grid.colWidth(c)), nullptr);
    // The title row stays in sight while the catalogue scrolls.
    worksheet_freeze_panes(sheet, 1, 0);
    std::string utf8;
    for (int r = 0; r < grid.rows(); ++r) {
        grid.forEachCell(r, [&](int c, std::string_view bytes) {
            if (c < 1)
                return;
            utf8 = fromCp1252(bytes).toStdString();
            worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c - 1), utf8.c_str(), format);
        });
    }
    check(workbook_close(book));
}

} // namespace

void saveXlsxFile(const GridModel& grid, int fontSize, const QString& path) {
    // libxlsxwriter writes to a file name of its own choosing; the finished workbook is
    // then handed to saveFile, which replaces the target only once it is whole.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw fileError(FileStep::Create, path, dir.errorString());
    const QString temporary = dir.filePath(QStringLiteral("workbook.xlsx"));
    writeWorkbook(grid, fontSize, QFile::encodeName(temporary), QFile::encodeName(dir.path()));
    QFile written(temporary);
    if (!written.open(QIODevice::ReadOnly))
        throw fileError(FileStep::Write, path, written.errorString());
    saveFile(path, [&](QIODevice& out) {
        char chunk[1 << 16];
        for (qint64 n; (n = written.read(chunk, sizeof chunk)) > 0;)
            writeAllOrThrow(out, chunk, size_t(n));
    });
}
