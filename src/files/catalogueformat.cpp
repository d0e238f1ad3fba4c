/*
 * Maps file names to catalogue formats and back, and cuts names down for display. Opening and
 * saving both build on spreadsheetFormatOf, whose fallback is Worksheet; they differ only for
 * names ending in exactly .num, which is tested first when opening and ignored when saving.
 */
#include "files/catalogueformat.h"

#include <algorithm>

bool isNumName(const QString& path) {
    return path.endsWith(QLatin1String(".num"), Qt::CaseSensitive);
}

CatalogueFormat spreadsheetFormatOf(const QString& path) {
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return CatalogueFormat::Xlsx;
    if (path.endsWith(QLatin1String(".ods"), Qt::CaseInsensitive))
        return CatalogueFormat::Ods;
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return CatalogueFormat::Csv;
    // Also the answer for .num and for names with no known extension, so Worksheet here does not
    // mean that the name ends in .xls.
    return CatalogueFormat::Worksheet;
}

CatalogueFormat formatForOpening(const QString& path) {
    return isNumName(path) ? CatalogueFormat::Num : spreadsheetFormatOf(path);
}

CatalogueFormat formatForSaving(const QString& path) {
    return spreadsheetFormatOf(path);
}

QString extensionOf(CatalogueFormat format) {
    switch (format) {
    case CatalogueFormat::Worksheet:
        return QStringLiteral(".xls");
    case CatalogueFormat::Num:
        return QStringLiteral(".num");
    case CatalogueFormat::Xlsx:
        return QStringLiteral(".xlsx");
    case CatalogueFormat::Ods:
        return QStringLiteral(".ods");
    case CatalogueFormat::Csv:
        return QStringLiteral(".csv");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral(".xls");
}

bool isWorksheetName(const QString& path) {
    return path.endsWith(QLatin1String(".xls"), Qt::CaseSensitive);
}

bool isCatalogueName(const QString& path) {
    return isNumName(path) || path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive) ||
           spreadsheetFormatOf(path) != CatalogueFormat::Worksheet;
}

QString displayName(const QString& path) {
    // lastIndexOf gives -1 for a separator not found, so a bare name has cut -1 and is kept from
    // index 0.
    const qsizetype cut =
        std::max({path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'), path.lastIndexOf(u':')});
    const QString name = path.mid(cut + 1);
    if (name.size() <= 3)
        return name;
    return name.left(name.size() - 4);
}

QString titleFromPath(const QString& path) {
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype cut = spreadsheetFormatOf(name) == CatalogueFormat::Xlsx ? 5 : 4;
    // left() returns the whole string for a negative length, so the clamp is what makes a name
    // shorter than its cut give an empty title. For lists/kirjat.xlsx, 11 - 5 leaves kirjat.
    return name.left(std::max<qsizetype>(0, name.size() - cut));
}
