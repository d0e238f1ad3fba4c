#include "files/odsfile.h"

#include "files/filebytes.h"
#include "files/readcontrol.h"
#include "files/zipxml.h"
#include "platform/convert.h"
#include "platform/gridmodel.h"

#include <QBuffer>
#include <QXmlStreamWriter>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr std::string_view kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kStyleNs = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr std::string_view kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kFoNs = "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0";

QString qtext(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

const QString kOffice = qtext(kOfficeNs);
const QString kStyle = qtext(kStyleNs);
const QString kText = qtext(kTextNs);
const QString kTable = qtext(kTableNs);
const QString kFo = qtext(kFoNs);
const QString kConfig = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:config:1.0");
const QString kManifest = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");

// A repeat count of the element the reader stands on, as stated, at least 1 (a count
// that is no number is 1).
int64_t repeatOf(const PackageXml& xml, std::string_view name) {
    const auto n = sheet::integerOf(xml.attributeOr(kTableNs, name));
    return n && *n >= 1 ? *n : 1;
}

// ---- reading -------------------------------------------------------------------------

// The font size of the default cell style in styles.xml.
std::optional<int> readFontSize(ZipPackage& zip) {
    const QString part = QStringLiteral("styles.xml");
    if (!zip.contains(part))
        return std::nullopt;
    PackageXml xml(zip, part);
    std::optional<int> fromDefaultStyle;
    std::optional<int> fromNamedDefault;
    enum { Other, DefaultStyle, NamedDefault } where = Other;
    int whereDepth = 0;
    for (auto t = xml.next(); t != PackageXml::EndDocument; t = xml.next()) {
        if (t == PackageXml::EndElement) {
            if (xml.depth() < whereDepth)
                where = Other;
            continue;
        }
        if (t != PackageXml::StartElement)
            continue;
        const auto name = xml.name();
        const bool cellFamily = xml.attributeOr(kStyleNs, "family") == "table-cell";
        if (name == "default-style" && cellFamily) {
            where = DefaultStyle;
            whereDepth = xml.depth();
        } else if (name == "style" && cellFamily &&
                   xml.attributeOr(kStyleNs, "name") == "Default") {
            where = NamedDefault;
            whereDepth = xml.depth();
        } else if (name == "text-properties" && where != Other) {
            const auto size = sheet::fontPoints(qtext(xml.attributeOr(kFoNs, "font-size")));
            (where == DefaultStyle ? fromDefaultStyle : fromNamedDefault) = size;
        }
    }
    return fromNamedDefault ? fromNamedDefault : fromDefaultStyle;
}

// The characters of UTF-8 text (its bytes that start one).
int64_t charactersOf(std::string_view utf8) {
    return std::count_if(utf8.begin(), utf8.end(), [](char b) { return (b & 0xC0) != 0x80; });
}

class ContentReader {
public:
    ContentReader(PackageXml& xml, SheetBuilder& builder)
        : xml_(xml)
        , builder_(builder) {}

    void run() {
        for (auto t = xml_.next(); t != PackageXml::EndDocument; t = xml_.next()) {
            if (t != PackageXml::StartElement)
                continue;
            const auto name = xml_.name();
            if (name == "style" && xml_.attributeOr(kStyleNs, "family") == "table-column")
                columnStyle();
            else if (name == "table" && xml_.namespaceUri() == kTableNs)
                return table(); // the first table only
        }
    }

private:
    void columnStyle() {
        const std::string name(xml_.attributeOr(kStyleNs, "name"));
        const int outside = xml_.depth() - 1;
        while (xml_.depth() > outside) {
            const auto t = xml_.next();
            if (t == PackageXml::EndDocument)
                return;
            if (t == PackageXml::StartElement && xml_.name() == "table-column-properties")
                if (auto px =
                        sheet::lengthPixels(qtext(xml_.attributeOr(kStyleNs, "column-width"))))
                    widths_.insert_or_assign(name, *px);
        }
    }

    void table() {
        const int outside = xml_.depth() - 1;
        for (;;) {
            const auto t = xml_.next();
            if (t == PackageXml::EndDocument ||
                (t == PackageXml::EndElement && xml_.depth() == outside))
                return;
            if (t != PackageXml::StartElement)
                continue;
            const auto name = xml_.name();
            if (name == "table-column") {
                const int64_t n = repeatOf(xml_, "number-columns-repeated");
                const auto width = widths_.find(xml_.attributeOr(kTableNs, "style-name"));
                const int64_t end =
                    std::min<int64_t>(sheet::addCounts(column_, n), sheet::kMaxDataCols);
                if (width != widths_.end())
                    for (int64_t c = column_; c < end; ++c)
                        builder_.setWidth(c, width->second);
                column_ = sheet::addCounts(column_, n);
                xml_.skipElement(); // a column has no content that matters
            } else if (name == "table-row") {
                row(repeatOf(xml_, "number-rows-repeated"));
                if (pastLastRow_) {
                    // Nothing after a text past the catalogue's last row can come in: the
                    // rest of a sheet of millions of rows is not read for nothing.
                    builder_.stoppedPastLastRow();
                    return;
                }
            }
            // table:table-header-rows, table:table-rows, table:table-row-group and the
            // like hold rows: the loop steps into them.
        }
    }

    struct Cell {
        int64_t col;
        int64_t count;
        std::string text;
    };

    // Reads the row the reader stands on to its end. Rows and columns are counted as the
    // file states them, held at INT64_MAX: a run of rows or cells of any length never
    // turns a count negative.
    void row(int64_t repeat) {
        cells_.clear();
        int64_t col = 0;
        int64_t extent = 0; // past the last cell with a text, for the file's extent
        xml_.forEachChild([&] {
            const auto name = xml_.name();
            if (name != "table-cell" && name != "covered-table-cell")
                return;
            const int64_t n = repeatOf(xml_, "number-columns-repeated");
            std::string text = cellText();
            if (!text.empty()) {
                // Cells past the catalogue's columns are counted only: a row of a million
                // cells repeated for every row costs the columns the catalogue holds.
                if (col < sheet::kMaxDataCols)
                    cells_.push_back({col, n, std::move(text)});
                extent = sheet::addCounts(col, n);
            }
            col = sheet::addCounts(col, n);
        });
        if (extent > 0) {
            // Rows past the limits are counted, not stored: a run of 2^31 rows costs
            // only the rows the catalogue holds.
            const int64_t stored =
                std::min<int64_t>(repeat, std::max<int64_t>(sheet::kMaxRows - row_, 0));
            for (int64_t r = row_; r < row_ + stored; ++r) {
                readCheckpoint();
                for (const Cell& cell : cells_)
                    builder_.addRepeated(r, 1, cell.col, cell.count, cell.text);
            }
            builder_.countCell(sheet::addCounts(row_, repeat - 1), extent - 1);
            pastLastRow_ = sheet::addCounts(row_, repeat) > sheet::kMaxRows;
        }
        row_ = sheet::addCounts(row_, repeat);
    }

    // The value of the cell the reader stands on, as UTF-8 text; reads to its end.
    std::string cellText() {
        // The attributes' views end with the next token.
        const std::string type(xml_.attributeOr(kOfficeNs, "value-type"));
        std::string value;
        if (type == "float" || type == "percentage" || type == "currency") {
            if (const auto number = sheet::numberOf(xml_.attributeOr(kOfficeNs, "value")))
                value = sheet::numberText(*number);
        } else if (type == "date") {
            value = xml_.attributeOr(kOfficeNs, "date-value");
        } else if (type == "time") {
            value = timeText(xml_.attributeOr(kOfficeNs, "time-value"));
        } else if (type == "boolean") {
            const auto b = xml_.attributeOr(kOfficeNs, "boolean-value");
            value = b == "true" || b == "1" ? sheet::kTrue : "EP\xC3\x84TOSI"; // UTF-8
        } else {
            value = xml_.attributeOr(kOfficeNs, "string-value");
        }
        std::string paragraphs = paragraphsText();
        return value.empty() && (type.empty() || type == "string") ? paragraphs : value;
    }

    // "PT13H45M00S" as "13:45:00"; another text as it is.
    static std::string timeText(std::string_view iso) {
        size_t at = 0;
        // Digits from `at` on as a number (0 past int's range), nothing without a digit.
        auto digits = [&]() -> std::optional<int> {
            const size_t start = at;
            while (at < iso.size() && iso[at] >= '0' && iso[at] <= '9')
                ++at;
            if (at == start)
                return std::nullopt;
            int n = 0;
            const auto [end, error] = std::from_chars(iso.data() + start, iso.data() + at, n);
            return error == std::errc() ? n : 0;
        };
        auto literal = [&](char ch) { return at < iso.size() && iso[at++] == ch; };
        if (!iso.starts_with("PT"))
            return std::string(iso);
        at = 2;
        const auto hours = digits();
        if (!hours || !literal('H'))
            return std::string(iso);
        const auto minutes = digits();
        if (!minutes || !literal('M'))
            return std::string(iso);
        const auto seconds = digits();
        if (!seconds)
            return std::string(iso);
        if (at < iso.size() && (iso[at] == '.' || iso[at] == ',')) {
            ++at;
            if (!digits())
                return std::string(iso);
        }
        if (!literal('S') || at != iso.size())
            return std::string(iso);
        char text[48];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", *hours, *minutes, *seconds);
        return text;
    }

    // The cell's paragraphs joined by line breaks; notes (office:annotation) left out.
    std::string paragraphsText() {
        std::string text;
        int64_t characters = 0; // of text, for the bound of the spaces asked for
        const int cellDepth = xml_.depth();
        int paragraphs = 0;
        int skipDepth = 0; // inside an annotation: its depth
        while (xml_.depth() >= cellDepth) {
            const auto t = xml_.next();
            const int depth = xml_.depth() - cellDepth + 1; // the cell's own is 1
            if (t == PackageXml::EndDocument)
                break;
            if (t == PackageXml::EndElement) {
                if (skipDepth == depth + 1)
                    skipDepth = 0;
                continue;
            }
            if (t == PackageXml::Characters && skipDepth == 0 && depth >= 2) {
                text += xml_.text();
                characters += charactersOf(xml_.text());
                continue;
            }
            if (t != PackageXml::StartElement || skipDepth != 0)
                continue;
            const auto name = xml_.name();
            if (name == "annotation") {
                skipDepth = depth;
            } else if (name == "p" && depth == 2) {
                if (paragraphs++ > 0) {
                    text += '\n';
                    ++characters;
                }
            } else if (name == "s") {
                const auto n = sheet::integerOf(xml_.attributeOr(kTextNs, "c"));
                // As many spaces as asked, as far as a cell holds them.
                const int64_t room = sheet::kMaxTextBytes + 1 - characters;
                const int64_t spaces =
                    std::clamp<int64_t>(n.value_or(1), 0, std::max<int64_t>(room, 0));
                text.append(size_t(spaces), ' ');
                characters += spaces;
            } else if (name == "tab") {
                text += '\t';
                ++characters;
            } else if (name == "line-break") {
                text += '\n';
                ++characters;
            }
        }
        return text;
    }

    PackageXml& xml_;
    SheetBuilder& builder_;
    std::map<std::string, int, std::less<>> widths_;
    std::vector<Cell> cells_;
    int64_t column_ = 0;
    int64_t row_ = 0;
    bool pastLastRow_ = false; // a row with text reached past the catalogue's rows
};

} // namespace

namespace {

// Whether the package's manifest says that a part of it is encrypted: a file saved with
// a password, whose content is no XML until the password opens it. A manifest that
// cannot be read tells nothing: the content is read as it is.
bool encrypted(ZipPackage& zip) {
    const QString part = QStringLiteral("META-INF/manifest.xml");
    if (!zip.contains(part))
        return false;
    try {
        PackageXml xml(zip, part);
        const std::string manifestNs = kManifest.toStdString();
        for (auto t = xml.next(); t != PackageXml::EndDocument; t = xml.next())
            if (t == PackageXml::StartElement && xml.name() == "encryption-data" &&
                xml.namespaceUri() == manifestNs)
                return true;
    } catch (const PackageError&) {
    }
    return false;
}

} // namespace

SheetReadResult readOds(std::string_view bytes, GridModel& grid) {
    ZipPackage zip(bytes);
    if (encrypted(zip))
        throw PackageError(QStringLiteral("Tiedosto on suojattu salasanalla. Kokoelmo ei voi avata "
                                          "salasanalla suojattuja tiedostoja."));
    const std::optional<int> fontSize = readFontSize(zip);
    SheetBuilder builder(grid, false);
    PackageXml xml(zip, QStringLiteral("content.xml"));
    ContentReader(xml, builder).run();
    SheetReadResult result = builder.finish();
    result.fontSize = fontSize;
    return result;
}

// ---- writing -------------------------------------------------------------------------

namespace {

const QString kSheetName = QStringLiteral("Luettelo");

// The entries of the package: the small ones written into memory whole; content.xml
// made part by part as the zip reads it (`more` appends the next part and says false
// after the last), so that the largest catalogue's hundreds of megabytes of XML never
// stand in memory.
struct ZipEntry {
    QString name;
    std::string bytes;
    std::function<bool(std::string&)> more;
    uint64_t moreBytes = 0; // what `more` makes in all
};
using Entries = std::vector<ZipEntry>;

// One small entry, written by an XML writer.
class Entry {
public:
    explicit Entry(Entries& entries, const QString& name)
        : entries_(entries)
        , name_(name) {
        buffer_.open(QIODevice::WriteOnly);
        xml_.setDevice(&buffer_);
    }
    void close() {
        buffer_.close();
        entries_.push_back({name_, buffer_.data().toStdString()});
    }
    QXmlStreamWriter& xml() { return xml_; }

private:
    Entries& entries_;
    QString name_;
    QBuffer buffer_;
    QXmlStreamWriter xml_;
};

QString inches(int pixels) {
    return QString::number(pixels / 96.0, 'f', 4) + QStringLiteral("in");
}

void writeManifest(Entries& zip) {
    Entry entry(zip, QStringLiteral("META-INF/manifest.xml"));
    QXmlStreamWriter& x = entry.xml();
    x.writeStartDocument();
    x.writeNamespace(kManifest, QStringLiteral("manifest"));
    x.writeStartElement(kManifest, QStringLiteral("manifest"));
    x.writeAttribute(kManifest, QStringLiteral("version"), QStringLiteral("1.2"));
    auto file = [&](const QString& path, const QString& type) {
        x.writeEmptyElement(kManifest, QStringLiteral("file-entry"));
        x.writeAttribute(kManifest, QStringLiteral("full-path"), path);
        if (path == u"/")
            x.writeAttribute(kManifest, QStringLiteral("version"), QStringLiteral("1.2"));
        x.writeAttribute(kManifest, QStringLiteral("media-type"), type);
    };
    file(QStringLiteral("/"), QStringLiteral("application/vnd.oasis.opendocument.spreadsheet"));
    for (const char* part : {"content.xml", "styles.xml", "settings.xml"})
        file(QString::fromLatin1(part), QStringLiteral("text/xml"));
    x.writeEndDocument();
    entry.close();
}

void writeStyles(Entries& zip, int fontSize) {
    Entry entry(zip, QStringLiteral("styles.xml"));
    QXmlStreamWriter& x = entry.xml();
    x.writeStartDocument();
    x.writeNamespace(kOffice, QStringLiteral("office"));
    x.writeNamespace(kStyle, QStringLiteral("style"));
    x.writeNamespace(kFo, QStringLiteral("fo"));
    x.writeStartElement(kOffice, QStringLiteral("document-styles"));
    x.writeAttribute(kOffice, QStringLiteral("version"), QStringLiteral("1.2"));
    x.writeStartElement(kOffice, QStringLiteral("styles"));
    const QString size = QString::number(fontSize) + QStringLiteral("pt");
    x.writeStartElement(kStyle, QStringLiteral("default-style"));
    x.writeAttribute(kStyle, QStringLiteral("family"), QStringLiteral("table-cell"));
    x.writeEmptyElement(kStyle, QStringLiteral("text-properties"));
    x.writeAttribute(kFo, QStringLiteral("font-size"), size);
    x.writeEndElement();
    x.writeStartElement(kStyle, QStringLiteral("style"));
    x.writeAttribute(kStyle, QStringLiteral("name"), QStringLiteral("Default"));
    x.writeAttribute(kStyle, QStringLiteral("family"), QStringLiteral("table-cell"));
    x.writeEmptyElement(kStyle, QStringLiteral("text-properties"));
    x.writeAttribute(kFo, QStringLiteral("font-size"), size);
    x.writeEndElement();
    x.writeEndDocument();
    entry.close();
}

// LibreOffice's view settings: the title row frozen ("VerticalSplit" splits the rows).
void writeSettings(Entries& zip) {
    Entry entry(zip, QStringLiteral("settings.xml"));
    QXmlStreamWriter& x = entry.xml();
    x.writeStartDocument();
    x.writeNamespace(kOffice, QStringLiteral("office"));
    x.writeNamespace(kConfig, QStringLiteral("config"));
    x.writeStartElement(kOffice, QStringLiteral("document-settings"));
    x.writeAttribute(kOffice, QStringLiteral("version"), QStringLiteral("1.2"));
    x.writeStartElement(kOffice, QStringLiteral("settings"));
    x.writeStartElement(kConfig, QStringLiteral("config-item-set"));
    x.writeAttribute(kConfig, QStringLiteral("name"), QStringLiteral("ooo:view-settings"));
    x.writeStartElement(kConfig, QStringLiteral("config-item-map-indexed"));
    x.writeAttribute(kConfig, QStringLiteral("name"), QStringLiteral("Views"));
    x.writeStartElement(kConfig, QStringLiteral("config-item-map-entry"));
    auto item = [&](const char* name, const char* type, const char* value) {
        x.writeStartElement(kConfig, QStringLiteral("config-item"));
        x.writeAttribute(kConfig, QStringLiteral("name"), QString::fromLatin1(name));
        x.writeAttribute(kConfig, QStringLiteral("type"), QString::fromLatin1(type));
        x.writeCharacters(QString::fromLatin1(value));
        x.writeEndElement();
    };
    item("ViewId", "string", "view1");
    x.writeStartElement(kConfig, QStringLiteral("config-item-map-named"));
    x.writeAttribute(kConfig, QStringLiteral("name"), QStringLiteral("Tables"));
    x.writeStartElement(kConfig, QStringLiteral("config-item-map-entry"));
    x.writeAttribute(kConfig, QStringLiteral("name"), kSheetName);
    item("VerticalSplitMode", "short", "2");
    item("VerticalSplitPosition", "int", "1");
    item("ActiveSplitRange", "short", "2");
    item("PositionTop", "int", "0");
    item("PositionBottom", "int", "1");
    x.writeEndDocument();
    entry.close();
}

// Text as XML character data or an attribute value: the markup characters as entities,
// and a CR as a reference (a reader turns a CR it reads as such into a line end).
void appendEscaped(std::string& out, std::string_view utf8) {
    for (const char ch : utf8) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            out += ch;
        }
    }
}

// The control characters that XML 1.0 cannot hold, which ODF has no way to write: a
// cell's text loses them (a tab, a line break and a CR are written as ODF has them).
bool leftOutOfXml(char ch) {
    return static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n' && ch != '\r';
}

// How many cells of the grid hold such characters.
int64_t cellsLosingCharacters(const GridModel& grid) {
    int64_t cells = 0;
    for (int r = 0; r < grid.rows(); ++r)
        grid.forEachCell(r, [&](int c, std::string_view bytes) {
            if (c >= 1 && std::any_of(bytes.begin(), bytes.end(), leftOutOfXml))
                ++cells;
        });
    return cells;
}

// A cell's Windows-1252 text as ODF paragraphs: a line break starts a paragraph, and the
// spaces and tabs that XML would fold are written as text:s and text:tab. The control
// characters that XML 1.0 cannot hold are left out.
void appendParagraphs(std::string& out, std::string_view text, std::string& utf8) {
    for (size_t start = 0;;) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        out += "<text:p>";
        // A space that XML would fold: one at either end of the line, or after a space or
        // a tab.
        auto folded = [&](size_t j) {
            return line[j] == ' ' &&
                   (j == 0 || line[j - 1] == ' ' || line[j - 1] == '\t' || j + 1 == line.size());
        };
        auto plain = [&](size_t j) {
            return line[j] != '\t' && !folded(j) && !leftOutOfXml(line[j]);
        };
        for (size_t i = 0; i < line.size();) {
            if (line[i] == '\t') {
                out += "<text:tab/>";
                ++i;
            } else if (folded(i)) {
                size_t n = 0;
                while (i + n < line.size() && line[i + n] == ' ')
                    ++n;
                out += n > 1 ? "<text:s text:c=\"" + std::to_string(n) + "\"/>" : "<text:s/>";
                i += n;
            } else if (!plain(i)) {
                ++i; // a control character XML 1.0 cannot hold
            } else {
                size_t n = 1;
                while (i + n < line.size() && plain(i + n))
                    ++n;
                utf8.clear();
                appendCp1252AsUtf8(line.substr(i, n), utf8);
                appendEscaped(out, utf8);
                i += n;
            }
        }
        out += "</text:p>";
        if (end == text.size())
            return;
        start = end + 1;
    }
}

// content.xml, written straight into bytes: the largest catalogue's is some 370 MB of
// the same few tags, which an XML writer object takes seconds over. It is made a part of
// about a megabyte at a time: the head with the column styles, then rows until the part
// is full, then the tail.
class ContentParts {
public:
    explicit ContentParts(const GridModel& grid)
        : grid_(grid) {}

    // Appends the next part to x; false once the tail is written.
    bool next(std::string& x) {
        if (row_ < 0) {
            head(x);
            row_ = 0;
        }
        for (; row_ < grid_.rows() && x.size() < kPartBytes; ++row_)
            row(row_, x);
        if (row_ < grid_.rows())
            return true;
        // Empty rows after the last row of text are left out, as they count for nothing.
        x += "</table:table></office:spreadsheet></office:body></office:document-content>\n";
        return false;
    }

private:
    static constexpr size_t kPartBytes = size_t(1) << 20;

    void head(std::string& x) {
        x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
             "xmlns:office=\"";
        x += kOfficeNs;
        x += "\" xmlns:style=\"";
        x += kStyleNs;
        x += "\" xmlns:text=\"";
        x += kTextNs;
        x += "\" xmlns:table=\"";
        x += kTableNs;
        x += "\" xmlns:fo=\"";
        x += kFoNs;
        x += "\" office:version=\"1.2\">";

        // One column style per width.
        std::map<int, std::string> styleOfWidth;
        for (int c = 1; c < grid_.cols(); ++c)
            if (!styleOfWidth.contains(grid_.colWidth(c)))
                styleOfWidth.emplace(grid_.colWidth(c),
                                     "co" + std::to_string(styleOfWidth.size() + 1));
        x += "<office:automatic-styles>";
        for (const auto& [width, style] : styleOfWidth) {
            x += "<style:style style:name=\"" + style +
                 "\" style:family=\"table-column\"><style:table-column-properties "
                 "style:column-width=\"" +
                 inches(width).toStdString() + "\"/></style:style>";
        }
        x += "</office:automatic-styles><office:body><office:spreadsheet><table:table "
             "table:name=\"";
        appendEscaped(x, kSheetName.toStdString());
        x += "\">";
        for (int c = 1; c < grid_.cols(); ++c)
            x += "<table:table-column table:style-name=\"" + styleOfWidth[grid_.colWidth(c)] +
                 "\"/>";
    }

    void flushEmptyRows(std::string& x) {
        if (emptyRows_ == 0)
            return;
        x += "<table:table-row";
        if (emptyRows_ > 1)
            x += " table:number-rows-repeated=\"" + std::to_string(emptyRows_) + "\"";
        x += "><table:table-cell/></table:table-row>";
        emptyRows_ = 0;
    }

    void row(int r, std::string& x) {
        bool any = false;
        grid_.forEachCell(r, [&](int c, std::string_view) { any = any || c >= 1; });
        if (!any) {
            ++emptyRows_;
            return;
        }
        flushEmptyRows(x);
        x += "<table:table-row>";
        int next = 1; // the next column to be written
        grid_.forEachCell(r, [&](int c, std::string_view bytes) {
            if (c < 1)
                return;
            if (c > next) {
                x += "<table:table-cell";
                if (c - next > 1)
                    x += " table:number-columns-repeated=\"" + std::to_string(c - next) + "\"";
                x += "/>";
            }
            if (sheet::numberTextValue(bytes)) {
                // A number's text is its value as ODF writes one: it reads back the same.
                x += "<table:table-cell office:value-type=\"float\" office:value=\"";
                x += bytes;
                x += "\"><text:p>";
                x += bytes;
                x += "</text:p></table:table-cell>";
            } else {
                x += "<table:table-cell office:value-type=\"string\">";
                appendParagraphs(x, bytes, utf8_);
                x += "</table:table-cell>";
            }
            next = c + 1;
        });
        x += "</table:table-row>";
    }

    const GridModel& grid_;
    int row_ = -1; // the next row; -1 before the head
    int emptyRows_ = 0;
    std::string utf8_;
};

void writeContent(Entries& zip, const GridModel& grid) {
    // Made once to be measured, then again as the zip reads it: an entry whose size is
    // told in advance is written in the classic zip form, which every reader takes,
    // rather than in the large-file form that an entry of unknown size needs.
    uint64_t bytes = 0;
    ContentParts measured(grid);
    std::string part;
    for (bool more = true; more; bytes += part.size()) {
        part.clear();
        more = measured.next(part);
    }
    auto parts = std::make_shared<ContentParts>(grid);
    zip.push_back(ZipEntry{QStringLiteral("content.xml"),
                           {},
                           [parts](std::string& x) { return parts->next(x); },
                           bytes});
}

} // namespace

namespace {

// libzip's reason for a failure, in parentheses: saveFile puts it after the program's
// sentence for the write that failed.
PlatformError zipFailure(const char* why) {
    return PlatformError(QStringLiteral("(libzip: %1)").arg(QString::fromUtf8(why)));
}

[[noreturn]] void zipFailed(zip_error_t* error) {
    throw zipFailure(zip_error_strerror(error));
}

// An entry made as the zip reads it (ZipEntry::more), for zip_source_function. A failure
// of the making is kept for the caller: the zip only sees an error.
struct Streamed {
    const std::function<bool(std::string&)>& more;
    uint64_t size;
    std::string part;
    size_t at = 0;
    bool last = false; // the part held is the last
    zip_error_t error;
    std::exception_ptr failure;
};

zip_int64_t readStreamed(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& s = *static_cast<Streamed*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_READ: {
        auto* to = static_cast<char*>(data);
        zip_uint64_t given = 0;
        while (given < length) {
            if (s.at == s.part.size()) {
                if (s.last)
                    break;
                s.part.clear();
                s.at = 0;
                try {
                    s.last = !s.more(s.part);
                } catch (...) {
                    s.failure = std::current_exception();
                    zip_error_set(&s.error, ZIP_ER_INTERNAL, 0);
                    return -1;
                }
                continue;
            }
            const size_t n = std::min(size_t(length - given), s.part.size() - s.at);
            std::memcpy(to + given, s.part.data() + s.at, n);
            s.at += n;
            given += n;
        }
        return zip_int64_t(given);
    }
    case ZIP_SOURCE_STAT: {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &s.error);
        if (stat == nullptr)
            return -1;
        zip_stat_init(stat);
        stat->size = s.size;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s.error, data, length);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        zip_error_set(&s.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// The entries as a zip, in order, the first one stored, into out.
void writeZip(const Entries& entries, QIODevice& out) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (target == nullptr)
        zipFailed(&error);
    zip_source_keep(target); // kept past zip_close, to be read back
    struct Free {
        zip_source_t* source;
        ~Free() { zip_source_free(source); }
    } freeTarget{target};
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        zipFailed(&error);
    // Made as zip_close reads them: they live until then.
    std::list<Streamed> streamed;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& [name, bytes, more, moreBytes] = entries[i];
        zip_source_t* source = nullptr;
        if (more) {
            Streamed& state =
                streamed.emplace_back(Streamed{more, moreBytes, {}, 0, false, {}, nullptr});
            zip_error_init(&state.error);
            source = zip_source_function(archive, &readStreamed, &state);
        } else {
            source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        }
        const zip_int64_t index =
            source == nullptr
                ? -1
                : zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            const QString why = QString::fromUtf8(zip_strerror(archive));
            zip_source_free(source);
            zip_discard(archive);
            throw PlatformError(
                QStringLiteral("Tiedoston osaa %1 ei voinut kirjoittaa (libzip: %2).")
                    .arg(name, why));
        }
        // The fastest level: a catalogue's XML repeats the same few tags for every cell,
        // which sends the default level's match search down long chains (seconds for the
        // largest catalogue) for a file only a few per cent smaller.
        zip_set_file_compression(archive, zip_uint64_t(index),
                                 i == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE, i == 0 ? 0 : 1);
    }
    if (zip_close(archive) != 0) {
        const std::string why = zip_strerror(archive);
        zip_discard(archive);
        for (const Streamed& state : streamed) {
            if (state.failure)
                std::rethrow_exception(state.failure);
        }
        throw zipFailure(why.c_str());
    }
    if (zip_source_open(target) != 0)
        zipFailed(zip_source_error(target));
    char chunk[1 << 16];
    for (zip_int64_t n; (n = zip_source_read(target, chunk, sizeof chunk)) > 0;)
        writeAllOrThrow(out, chunk, size_t(n));
    zip_source_close(target);
}

} // namespace

QStringList writeOds(const GridModel& grid, int fontSize, QIODevice& out) {
    Entries entries;
    // The first entry, stored, so that the type shows at a fixed place in the file.
    entries.push_back(
        {QStringLiteral("mimetype"), {"application/vnd.oasis.opendocument.spreadsheet"}});
    writeManifest(entries);
    writeStyles(entries, fontSize);
    writeContent(entries, grid);
    writeSettings(entries);
    writeZip(entries, out);
    QStringList notes;
    if (const int64_t cells = cellsLosingCharacters(grid))
        notes << QStringLiteral("%1 solussa oli ohjausmerkkejä, joita .ods-tiedostoon ei voi "
                                "tallentaa: ne jätettiin pois.")
                     .arg(cells);
    return notes;
}

QStringList saveOdsFile(const GridModel& grid, int fontSize, const QString& path) {
    QStringList notes;
    saveFile(path, [&](QIODevice& out) { notes = writeOds(grid, fontSize, out); });
    return notes;
}
