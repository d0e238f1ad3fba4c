#include "files/catalogueformat.h"

#include <algorithm>

bool isNumName(const QString& path) {
    return path.endsWith(QLatin1String(".num"), Qt::CaseSensitive);
}

bool isWorksheetName(const QString& path) {
    return path.endsWith(QLatin1String(".xls"), Qt::CaseSensitive);
}

bool isCatalogueName(const QString& path) {
    return isNumName(path) || path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive);
}

CatalogueFormat formatForOpening(const QString& path) {
    return isNumName(path) ? CatalogueFormat::Num : CatalogueFormat::Worksheet;
}

CatalogueFormat formatForSaving(const QString&) {
    return CatalogueFormat::Worksheet;
}

QString titleFromPath(const QString& path) {
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    return name.left(std::max<qsizetype>(0, name.size() - 4));
}
