#include "files/zipxml.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace {

[[noreturn]] void refuse(const QString& why) {
    throw PackageError(why);
}

QString damaged() {
    return QStringLiteral("Tiedosto on vaurioitunut tai se ei ole taulukkotiedosto.");
}

} // namespace

ZipPackage::ZipPackage(std::string_view bytes)
    : data_(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())))
    , zip_(std::make_unique<QuaZip>()) {
    buffer_.setData(data_);
    zip_->setIoDevice(&buffer_);
    if (!zip_->open(QuaZip::mdUnzip))
        refuse(damaged());
}

ZipPackage::~ZipPackage() {
    zip_->close();
}

bool ZipPackage::contains(const QString& name) {
    return zip_->setCurrentFile(name);
}

PackageXml::PackageXml(ZipPackage& package, const QString& name)
    : package_(package)
    , name_(name) {
    if (!package.zip_->setCurrentFile(name))
        refuse(QStringLiteral("Tiedostosta puuttuu osa %1: se ei ole taulukkotiedosto.").arg(name));
    QuaZipFileInfo64 info;
    if (!package.zip_->getCurrentFileInfo(&info))
        refuse(damaged());
    compressed_ = static_cast<int64_t>(info.compressedSize);
    file_ = std::make_unique<QuaZipFile>(package.zip_.get());
    if (!file_->open(QIODevice::ReadOnly))
        refuse(damaged());
    xml_.setNamespaceProcessing(true);
}

PackageXml::~PackageXml() {
    if (file_->isOpen())
        file_->close();
}

bool PackageXml::refill() {
    if (atEnd_)
        return false;
    char chunk[1 << 16];
    const qint64 n = file_->read(chunk, sizeof chunk);
    if (n < 0)
        refuse(damaged());
    if (n == 0) {
        // The inflated bytes end here; a stored size or checksum that disagrees is a
        // damaged entry.
        atEnd_ = true;
        file_->close();
        if (file_->getZipError() != UNZ_OK)
            refuse(damaged());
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
