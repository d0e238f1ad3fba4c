#include "files/zipxml.h"

#include <cstring>
#include <expat.h>
#include <zip.h>

namespace {

[[noreturn]] void refuseWith(const QString& why) {
    throw PackageError(why);
}

QString damaged() {
    return QStringLiteral("Tiedosto on vaurioitunut tai se ei ole taulukkotiedosto.");
}

constexpr int kChunk = 1 << 16;
constexpr char kNsSeparator = '\x01';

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
        refuseWith(damaged());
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
        refuseWith(
            QStringLiteral("Tiedostosta puuttuu osa %1: se ei ole taulukkotiedosto.").arg(name));
    zip_stat_t stat;
    if (zip_stat_index(package.zip_, zip_uint64_t(index), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_COMP_SIZE) == 0)
        refuseWith(damaged());
    compressed_ = int64_t(std::min<zip_uint64_t>(stat.comp_size, INT64_MAX));
    file_ = zip_fopen_index(package.zip_, zip_uint64_t(index), 0);
    if (file_ == nullptr)
        refuseWith(damaged());
    parser_ = XML_ParserCreateNS(nullptr, kNsSeparator);
    if (parser_ == nullptr) {
        zip_fclose(file_);
        throw std::bad_alloc();
    }
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &PackageXml::onStart, &PackageXml::onEnd);
    XML_SetCharacterDataHandler(parser_, &PackageXml::onText);
    XML_SetStartDoctypeDeclHandler(parser_, &PackageXml::onDoctype);
}

PackageXml::~PackageXml() {
    XML_ParserFree(parser_);
    zip_fclose(file_);
}

void PackageXml::refuse(const QString& why) {
    refuseWith(why);
}

PackageXml::Piece PackageXml::keep(const char* data, size_t size) {
    const size_t at = pool_.size();
    // A chunk's events take about as many bytes as the chunk: this bound is never near.
    if (at + size > (size_t(1) << 31))
        refuse(damaged());
    pool_.append(data, size);
    return {uint32_t(at), uint32_t(size)};
}

std::pair<uint32_t, PackageXml::Piece> PackageXml::splitName(const char* name) {
    // Every element and attribute comes here, most with a namespace of some sixty bytes
    // in front: the end is found many bytes a step, and the separator from the end, where
    // the short local name is.
    const char* end = name + std::strlen(name);
    const auto* separator =
        static_cast<const char*>(memrchr(name, kNsSeparator, size_t(end - name)));
    if (separator == nullptr)
        return {0, keep(name, size_t(end - name))};
    const std::string_view ns(name, size_t(separator - name));
    // Every name of an element names its namespace: one number per namespace keeps a
    // long namespace from being copied for each element.
    if (namespaces_[lastNs_] != ns) {
        size_t i = 0;
        while (i < namespaces_.size() && namespaces_[i] != ns)
            ++i;
        if (i == namespaces_.size()) {
            if (i == zipxml::kMaxNamespaces) {
                refusal_ = QStringLiteral("Tiedoston osassa %1 on yli %2 nimiavaruutta: sitä ei "
                                          "avata.")
                               .arg(name_)
                               .arg(zipxml::kMaxNamespaces);
                XML_StopParser(parser_, XML_FALSE);
                return {0, Piece{}};
            }
            namespaces_.emplace_back(ns);
        }
        lastNs_ = uint32_t(i);
    }
    return {lastNs_, keep(separator + 1, size_t(end - separator - 1))};
}

void PackageXml::onStart(void* data, const char* name, const char** attrs) {
    auto* self = static_cast<PackageXml*>(data);
    if (!self->refusal_.isEmpty())
        return;
    if (++self->parseDepth_ > zipxml::kMaxDepth) {
        self->refusal_ = QStringLiteral("Tiedoston osan %1 elementit ovat sisäkkäin yli %2 "
                                        "tasoa: sitä ei avata.")
                             .arg(self->name_)
                             .arg(zipxml::kMaxDepth);
        XML_StopParser(self->parser_, XML_FALSE);
        return;
    }
    Event event{StartElement};
    std::tie(event.ns, event.piece) = self->splitName(name);
    event.attrBegin = uint32_t(self->attrs_.size());
    for (const char** a = attrs; a[0] != nullptr; a += 2) {
        const auto [ns, local] = self->splitName(a[0]);
        self->attrs_.push_back({ns, local, self->keep(a[1], std::strlen(a[1]))});
    }
    event.attrEnd = uint32_t(self->attrs_.size());
    self->events_.push_back(event);
}

void PackageXml::onEnd(void* data, const char* name) {
    auto* self = static_cast<PackageXml*>(data);
    if (!self->refusal_.isEmpty())
        return;
    --self->parseDepth_;
    Event event{EndElement};
    std::tie(event.ns, event.piece) = self->splitName(name);
    self->events_.push_back(event);
}

void PackageXml::onText(void* data, const char* text, int size) {
    auto* self = static_cast<PackageXml*>(data);
    if (!self->refusal_.isEmpty() || size <= 0)
        return;
    // Expat hands a text over in pieces (at line ends, at references): the pieces of one
    // run are one token. A text event is always the last thing kept in the pool.
    if (!self->events_.empty() && self->events_.back().token == Characters) {
        self->keep(text, size_t(size));
        self->events_.back().piece.size += uint32_t(size);
        return;
    }
    Event event{Characters};
    event.piece = self->keep(text, size_t(size));
    self->events_.push_back(event);
}

void PackageXml::onDoctype(void* data, const char*, const char*, const char*, int) {
    auto* self = static_cast<PackageXml*>(data);
    self->refusal_ = QStringLiteral("Tiedostossa on dokumenttityypin määrittely (DTD): sitä ei "
                                    "avata.");
    XML_StopParser(self->parser_, XML_FALSE);
}

bool PackageXml::refill() {
    events_.clear();
    attrs_.clear();
    pool_.clear();
    at_ = 0;
    while (events_.empty()) {
        if (finished_)
            return false;
        void* buffer = XML_GetBuffer(parser_, kChunk);
        if (buffer == nullptr)
            throw std::bad_alloc();
        zip_int64_t n = 0;
        if (!atEnd_) {
            // libzip checks the inflated size and checksum at the entry's end: a mismatch
            // is an error here.
            n = zip_fread(file_, buffer, kChunk);
            if (n < 0)
                refuse(damaged());
            atEnd_ = n == 0;
        }
        inflated_ += n;
        package_.inflated_ += n;
        if (inflated_ > zipxml::kMaxEntryBytes || package_.inflated_ > zipxml::kMaxTotalBytes)
            refuse(QStringLiteral("Tiedosto purkautuu yli %1 megatavuksi: sitä ei avata.")
                       .arg(zipxml::kMaxTotalBytes >> 20));
        if (inflated_ > zipxml::kRatioFloor && inflated_ > zipxml::kMaxRatio * compressed_)
            refuse(QStringLiteral("Tiedosto purkautuu yli %1-kertaiseksi: sitä ei avata.")
                       .arg(zipxml::kMaxRatio));
        finished_ = atEnd_;
        if (XML_ParseBuffer(parser_, int(n), atEnd_ ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
            if (!refusal_.isEmpty())
                refuse(refusal_);
            refuse(QStringLiteral("Tiedoston osa %1 on vaurioitunut (rivi %2): %3")
                       .arg(name_)
                       .arg(XML_GetCurrentLineNumber(parser_))
                       .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser_)))));
        }
    }
    return true;
}

PackageXml::Token PackageXml::next() {
    if (at_ == events_.size() && !refill()) {
        current_ = nullptr;
        return EndDocument;
    }
    current_ = &events_[at_++];
    if (current_->token == StartElement)
        ++depth_;
    else if (current_->token == EndElement)
        --depth_;
    return current_->token;
}

std::string_view PackageXml::name() const {
    return current_ != nullptr && current_->token != Characters ? view(current_->piece)
                                                                : std::string_view();
}

std::string_view PackageXml::namespaceUri() const {
    return current_ != nullptr ? std::string_view(namespaces_[current_->ns]) : std::string_view();
}

std::optional<std::string_view> PackageXml::attribute(std::string_view ns,
                                                      std::string_view local) const {
    if (current_ == nullptr || current_->token != StartElement)
        return std::nullopt;
    for (uint32_t i = current_->attrBegin; i < current_->attrEnd; ++i) {
        const Attr& a = attrs_[i];
        if (view(a.local) == local && namespaces_[a.ns] == ns)
            return view(a.value);
    }
    return std::nullopt;
}

std::string_view PackageXml::text() const {
    return current_ != nullptr && current_->token == Characters ? view(current_->piece)
                                                                : std::string_view();
}

void PackageXml::skipTo(int depth) {
    while (depth_ > depth && next() != EndDocument) {
    }
}

void PackageXml::skipElement() {
    skipTo(depth_ - 1);
}

void PackageXml::appendElementText(std::string& out) {
    const int outside = depth_ - 1;
    while (depth_ > outside) {
        const Token t = next();
        if (t == EndDocument)
            return;
        if (t == Characters)
            out += text();
    }
}

std::string PackageXml::elementText() {
    std::string text;
    appendElementText(text);
    return text;
}
