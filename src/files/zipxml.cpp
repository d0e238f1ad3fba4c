#include "files/zipxml.h"

#include <zip.h>

namespace {

[[noreturn]] void refuse(const QString& why) {
    throw PackageError(why);
}

QString damaged() {
    return QStringLiteral("Tiedosto on vaurioitunut tai se ei ole taulukkotiedosto.");
}

} // namespace

ZipPackage::ZipPackage(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source != nullptr) {
        // ZIP_CHECKCONS: a central directory that disagrees with the entries is damage.
        zip_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (zip_ == nullptr)
            zip_source_free(source);
    }
    zip_error_fini(&error);
    if (zip_ == nullptr)
        refuse(damaged());
}

ZipPackage::~ZipPackage() {
    zip_discard(zip_);
}

bool ZipPackage::contains(const QString& name) {
    return zip_name_locate(zip_, name.toUtf8().constData(), 0) >= 0;
}

PackageXml::PackageXml(ZipPackage& package, const QString& name)
    : package_(package)
    , name_(name) {
    const zip_int64_t index = zip_name_locate(package.zip_, name.toUtf8().constData(), 0);
    if (index < 0)
        refuse(QStringLiteral("Tiedostosta puuttuu osa %1: se ei ole taulukkotiedosto.").arg(name));
    zip_stat_t stat;
    if (zip_stat_index(package.zip_, zip_uint64_t(index), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_COMP_SIZE) == 0)
        refuse(damaged());
    compressed_ = int64_t(std::min<zip_uint64_t>(stat.comp_size, INT64_MAX));
    file_ = zip_fopen_index(package.zip_, zip_uint64_t(index), 0);
    if (file_ == nullptr)
        refuse(damaged());
    xml_.setNamespaceProcessing(true);
}

PackageXml::~PackageXml() {
    if (file_ != nullptr)
        zip_fclose(file_);
}

bool PackageXml::refill() {
    if (atEnd_)
        return false;
    char chunk[1 << 16];
    // libzip checks the inflated size and checksum at the entry's end: a mismatch is
    // an error here.
    const zip_int64_t n = zip_fread(file_, chunk, sizeof chunk);
    if (n < 0)
        refuse(damaged());
    if (n == 0) {
        atEnd_ = true;
        return false;
    }
    inflated_ += n;
    package_.inflated_ += n;
    if (inflated_ > zipxml::kMaxEntryBytes || package_.inflated_ > zipxml::kMaxTotalBytes)
        refuse(QStringLiteral("Tiedosto purkautuu yli %1 megatavuksi: sitä ei avata.")
                   .arg(zipxml::kMaxTotalBytes >> 20));
    if (inflated_ > zipxml::kRatioFloor && inflated_ > zipxml::kMaxRatio * compressed_)
        refuse(QStringLiteral("Tiedosto purkautuu yli %1-kertaiseksi: sitä ei avata.")
                   .arg(zipxml::kMaxRatio));
    xml_.addData(QByteArray(chunk, static_cast<qsizetype>(n)));
    return true;
}

QXmlStreamReader::TokenType PackageXml::next() {
    for (;;) {
        const QXmlStreamReader::TokenType token = xml_.readNext();
        if (token == QXmlStreamReader::DTD)
            refuse(QStringLiteral("Tiedostossa on dokumenttityypin määrittely (DTD): sitä ei "
                                  "avata."));
        if (token != QXmlStreamReader::Invalid)
            return token;
        if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError && refill())
            continue;
        refuse(QStringLiteral("Tiedoston osa %1 on vaurioitunut (rivi %2): %3")
                   .arg(name_)
                   .arg(xml_.lineNumber())
                   .arg(xml_.errorString()));
    }
}

QString PackageXml::elementText() {
    QString text;
    int depth = 1;
    while (depth > 0) {
        switch (next()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            text += xml_.text();
            break;
        case QXmlStreamReader::EndDocument:
            return text;
        default:
            break;
        }
    }
    return text;
}
