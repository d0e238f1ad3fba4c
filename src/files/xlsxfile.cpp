#include "files/xlsxfile.h"

#include "files/filebytes.h"
#include "files/zipxml.h"
#include "platform/convert.h"
#include "platform/gridmodel.h"

#include <QFile>
#include <QTemporaryDir>
#include <xlsxwriter.h>

#include <cctype>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::string_view kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// ---- the parts around the sheet ------------------------------------------------------

struct Parts {
    QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    QString sharedStrings = QStringLiteral("xl/sharedStrings.xml");
    QString styles = QStringLiteral("xl/styles.xml");
    bool date1904 = false;
    bool libreOffice = false; // written by LibreOffice (docProps/app.xml)
};

bool truthy(std::string_view value) {
    return value == "1" || value == "true";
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

QString qtext(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

Parts readParts(ZipPackage& zip) {
    Parts parts;
    std::string firstSheetId;
    bool sheetSeen = false;
    {
        PackageXml xml(zip, QStringLiteral("xl/workbook.xml"));
        for (auto t = xml.next(); t != PackageXml::EndDocument; t = xml.next()) {
            if (t != PackageXml::StartElement)
                continue;
            const auto name = xml.name();
            if (name == "workbookPr") {
                parts.date1904 = truthy(xml.attributeOr({}, "date1904"));
            } else if (name == "sheet" && !sheetSeen) {
                firstSheetId = xml.attributeOr(kRelNs, "id");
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
    const QString rels = QStringLiteral("xl/_rels/workbook.xml.rels");
    if (!zip.contains(rels))
        return parts;
    PackageXml xml(zip, rels);
    for (auto t = xml.next(); t != PackageXml::EndDocument; t = xml.next()) {
        if (t != PackageXml::StartElement || xml.name() != "Relationship")
            continue;
        const std::string_view type = xml.attributeOr({}, "Type");
        const QString target = partName(qtext(xml.attributeOr({}, "Target")));
        if (xml.attributeOr({}, "Id") == firstSheetId)
            parts.sheet = target;
        else if (type.ends_with("/sharedStrings"))
            parts.sharedStrings = target;
        else if (type.ends_with("/styles"))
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
            // [h], [mm], [ss]: elapsed time.
            if (end > i + 1 &&
                std::string_view("hHmMsS").find(code[i + 1]) != std::string_view::npos)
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

Styles readStyles(ZipPackage& zip, const QString& part) {
    Styles styles;
    if (!zip.contains(part))
        return styles;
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
            formats[integerAttr(xml, "numFmtId")] = formatShows(xml.attributeOr({}, "formatCode"));
        } else if (name == "fonts") {
            section = Fonts;
        } else if (name == "cellXfs") {
            section = CellXfs;
        } else if (section == Fonts && name == "font") {
            styles.fontSizes.emplace_back();
        } else if (section == Fonts && name == "sz" && !styles.fontSizes.empty()) {
            const auto points = sheet::numberOf(xml.attributeOr({}, "val"));
            if (points && *points >= 1 && *points <= 1000) {
                styles.fontSizes.back() = roundHalfEven(*points);
                if (styles.fontSizes.size() == 1)
                    styles.defaultFontPoints = *points;
            }
        } else if (section == Fonts && name == "name" && styles.fontSizes.size() == 1) {
            styles.defaultFontName = xml.attributeOr({}, "val");
        } else if (section == CellXfs && name == "xf") {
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

// Appends the text runs of a string item (<si>, <is>) to out; the phonetic runs (<rPh>)
// are a reading aid, not the text. The reader stands on the item's start.
void appendItemText(PackageXml& xml, std::string& out) {
    const int outside = xml.depth() - 1;
    int phonetic = 0;
    bool inText = false;
    while (xml.depth() > outside) {
        const auto t = xml.next();
        if (t == PackageXml::StartElement) {
            if (xml.name() == "rPh")
                ++phonetic;
            inText = xml.name() == "t";
        } else if (t == PackageXml::EndElement) {
            if (xml.name() == "rPh")
                --phonetic;
            inText = false;
        } else if (t == PackageXml::Characters && inText && phonetic == 0) {
            out += xml.text();
        } else if (t == PackageXml::EndDocument) {
            break;
        }
    }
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
    std::string text;
    for (auto t = xml.next(); t != PackageXml::EndDocument; t = xml.next()) {
        if (t == PackageXml::StartElement && xml.name() == "si") {
            text.clear();
            appendItemText(xml, text);
            auto [bytes, replaced] = SheetBuilder::catalogueBytesOfUtf8(text);
            strings.push_back({std::move(bytes), replaced});
        }
    }
    return strings;
}

// A cell reference ("BC12") as a column and a row from 0; nothing for another text.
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
        if (col > (int64_t(1) << 40))
            return std::nullopt;
        col = col * 26 + letter + 1;
    }
    const size_t letters = i;
    for (; i < ref.size() && ref[i] >= '0' && ref[i] <= '9'; ++i) {
        if (row > (int64_t(1) << 40))
            return std::nullopt;
        row = row * 10 + (ref[i] - '0');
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
        return fontSize_;
    }

private:
    void startRow() {
        const auto r = sheet::integerOf(xml_.attributeOr({}, "r"));
        row_ = r && *r >= 1 ? *r - 1 : row_ + 1;
        nextCol_ = 0;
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
            builder_.setWidth(c, pixels);
    }

    void cell() {
        int64_t col = nextCol_;
        int64_t row = std::max<int64_t>(row_, 0);
        if (const auto r = xml_.attribute({}, "r"))
            if (auto ref = parseRef(*r)) {
                col = ref->first;
                row = ref->second;
            }
        nextCol_ = col + 1;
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
                xml_.appendElementText(value_);
            } else if (name == "is") {
                appendItemText(xml_, inline_);
                hasInline = true;
            }
        });
        if (hasInline || type == "inlineStr") {
            add(row, col, style, inline_);
        } else if (type == "s") {
            const auto i = sheet::integerOf(value_);
            if (i && *i >= 0 && uint64_t(*i) < strings_.size()) {
                noteFont(style);
                const SharedText& text = strings_[size_t(*i)];
                builder_.addBytes(row, col, text.bytes, text.replaced);
            }
        } else if (type == "b") {
            add(row, col, style, truthy(value_) ? sheet::kTrue : sheet::kFalse);
        } else if (type == "str" || type == "e" || type == "d") {
            add(row, col, style, value_);
        } else if (!value_.empty()) {
            const auto number = sheet::numberOf(value_);
            if (!number) {
                add(row, col, style, value_);
                return;
            }
            const CellStyle cellStyle = styles_.style(style);
            const std::string text =
                cellStyle.date || cellStyle.time
                    ? sheet::serialDateText(*number, date1904_, cellStyle.date, cellStyle.time)
                    : sheet::numberText(*number);
            noteFont(style);
            builder_.addBytes(row, col, text);
        }
    }

    // A UTF-8 text (the Windows-1252 booleans are ASCII but for "Ä", added as bytes).
    void add(int64_t row, int64_t col, int64_t style, std::string_view text) {
        if (text.empty())
            return;
        noteFont(style);
        builder_.addUtf8(row, col, text);
    }
    void add(int64_t row, int64_t col, int64_t style, const char* cp1252) {
        noteFont(style);
        builder_.addBytes(row, col, cp1252);
    }

    void noteFont(int64_t style) {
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
    std::string value_; // kept from cell to cell: their room is reused
    std::string inline_;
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
