#include "files/catalogueformat.h"

bool isNumName(const QString& path) {
    return path.endsWith(QLatin1String(".num"), Qt::CaseSensitive);
}

CatalogueFormat formatForOpening(const QString& path) {
    return isNumName(path) ? CatalogueFormat::Num : CatalogueFormat::Worksheet;
}
