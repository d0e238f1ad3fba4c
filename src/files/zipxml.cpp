#include "files/zipxml.h"

#include <algorithm>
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
// What one chunk's events may take of the pool.
constexpr size_t kMaxPool = size_t(1) << 31;

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

QString damagedPart(const QString& part, XML_Size line, const XML_LChar* why) {
    return QStringLiteral("Tiedoston osa %1 on vaurioitunut (rivi %2): %3")
        .arg(part)
        .arg(line)
        .arg(QString::fromUtf8(why));
}

// Whether a name's first character may start a name after a prefix: a letter or "_"
// (expat has taken the name whole already, so only the start after the colon is left to
// ask). A character outside ASCII is asked of expat in namespace mode itself, which
// knows the tables of name characters.
bool startsName(std::string_view local) {
    const auto first = static_cast<unsigned char>(local.front());
    if (first < 0x80)
        return (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_';
    XML_Parser parser = XML_ParserCreateNS("UTF-8", '\x01');
    if (parser == nullptr)
        throw std::bad_alloc();
    const std::string doc = "<p:" + std::string(local) + " xmlns:p=\"u\"/>";
    const bool ok = XML_Parse(parser, doc.data(), int(doc.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

// The parser's error as namespace mode would name it: there a reference "&p:x;" is no
// name at all, where without it the entity is only unknown.
XML_Error errorOf(XML_Parser parser) {
    const XML_Error error = XML_GetErrorCode(parser);
    int offset = 0;
    int size = 0;
    const char* context = XML_GetInputContext(parser, &offset, &size);
    if (error != XML_ERROR_UNDEFINED_ENTITY || context == nullptr || offset >= size)
        return error;
    const std::string_view rest(context + offset, size_t(size - offset));
    const std::string_view reference = rest.substr(0, rest.find(';'));
    return reference.find(':') != std::string_view::npos ? XML_ERROR_INVALID_TOKEN : error;
}

// Whether an attribute declares a namespace: "xmlns" or "xmlns:prefix".
bool isDeclaration(const char* name) {
    return name[0] == 'x' && std::strncmp(name, "xmlns", 5) == 0 &&
           (name[5] == '\0' || name[5] == ':');
}

// Whether a name holds at most one colon, with a name on either side of it.
bool qualifiedName(std::string_view name) {
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos)
        return true;
    const std::string_view local = name.substr(colon + 1);
    return colon > 0 && !local.empty() && local.find(':') == std::string_view::npos &&
           startsName(local);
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
        refuseWith(damaged());
}

ZipPackage::ZipPackage(std::string_view bytes, ZipPackage& first)
    : ZipPackage(bytes) {
    inflated_ = first.inflated_;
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
    parser_ = XML_ParserCreate(nullptr);
    if (parser_ == nullptr) {
        zip_fclose(file_);
        throw std::bad_alloc();
    }
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &PackageXml::onStart, &PackageXml::onEnd);
    XML_SetCharacterDataHandler(parser_, &PackageXml::onText);
    XML_SetStartDoctypeDeclHandler(parser_, &PackageXml::onDoctype);
    XML_SetProcessingInstructionHandler(parser_, &PackageXml::onInstruction);
    open_.resize(size_t(zipxml::kMaxDepth) + 1);
    // "xml" is bound by the rules themselves, declared or not.
    bindings_.push_back({"xml", std::string(kXmlNamespace), 0});
}

PackageXml::~PackageXml() {
    XML_ParserFree(parser_);
    zip_fclose(file_);
}

void PackageXml::refuse(const QString& why) {
    refuseWith(why);
}

PackageXml::Piece PackageXml::keep(const char* data, size_t size) {
    const size_t at = poolSize_;
    if (size > poolCapacity_ - at) {
        // A chunk's events take about as many bytes as the chunk: this bound is never near.
        if (at + size > kMaxPool)
            refuse(damaged());
        const size_t capacity =
            std::min(std::max({poolCapacity_ * 2, at + size, size_t(kChunk)}), kMaxPool);
        auto grown = std::make_unique<char[]>(capacity);
        if (at > 0)
            std::memcpy(grown.get(), pool_.get(), at);
        pool_ = std::move(grown);
        poolCapacity_ = capacity;
    }
    char* out = pool_.get() + at;
    // Most pieces are a name or a short text: a loop costs less than a call.
    if (size <= 32) {
        for (size_t i = 0; i < size; ++i)
            out[i] = data[i];
    } else {
        std::memcpy(out, data, size);
    }
    poolSize_ = at + size;
    return {uint32_t(at), uint32_t(size)};
}

PackageXml::Piece PackageXml::keepString(const char* text, size_t* colon) {
    const size_t at = poolSize_;
    char* out = pool_.get() + at;
    const size_t room = poolCapacity_ - at;
    size_t found = std::string_view::npos;
    size_t n = 0;
    for (; n < room && text[n] != '\0'; ++n) {
        out[n] = text[n];
        if (text[n] == ':' && found == std::string_view::npos)
            found = n;
    }
    if (n == room) {
        // The pool is full before the string ends: measured, then kept as any piece.
        const std::string_view whole(text);
        if (colon != nullptr)
            *colon = whole.find(':');
        return keep(whole.data(), whole.size());
    }
    poolSize_ = at + n;
    if (colon != nullptr)
        *colon = found;
    return {uint32_t(at), uint32_t(n)};
}

void PackageXml::stopWith(const QString& why) {
    if (refusal_.isEmpty())
        refusal_ = why;
    XML_StopParser(parser_, XML_FALSE);
}

void PackageXml::stopDamaged(int error) {
    stopWith(damagedPart(name_, XML_GetCurrentLineNumber(parser_),
                         XML_ErrorString(static_cast<XML_Error>(error))));
}

// The number of a binding's namespace, given at the first name that uses it: the bound
// counts the namespaces the names of an entry use.
uint32_t PackageXml::numberOf(Binding& binding) {
    if (binding.ns != kNotNumbered)
        return binding.ns;
    size_t i = 0;
    while (i < namespaces_.size() && namespaces_[i] != binding.uri)
        ++i;
    if (i == namespaces_.size()) {
        if (i == zipxml::kMaxNamespaces) {
            stopWith(QStringLiteral("Tiedoston osassa %1 on yli %2 nimiavaruutta: sitä ei "
                                    "avata.")
                         .arg(name_)
                         .arg(zipxml::kMaxNamespaces));
            return kNotNumbered;
        }
        namespaces_.push_back(binding.uri);
    }
    binding.ns = uint32_t(i);
    return binding.ns;
}

// A declaration xmlns:prefix="uri" (prefix empty: xmlns="uri") of the element at
// parseDepth_, by the rules expat keeps in its namespace mode.
bool PackageXml::declare(std::string_view prefix, const char* uri) {
    const std::string_view value(uri);
    const bool xmlUri = value == kXmlNamespace;
    if (value.empty() && !prefix.empty()) {
        stopDamaged(XML_ERROR_UNDECLARING_PREFIX);
        return false;
    }
    if (prefix == "xmlns") {
        stopDamaged(XML_ERROR_RESERVED_PREFIX_XMLNS);
        return false;
    }
    if ((prefix == "xml") != xmlUri) {
        stopDamaged(prefix == "xml" ? XML_ERROR_RESERVED_PREFIX_XML
                                    : XML_ERROR_RESERVED_NAMESPACE_URI);
        return false;
    }
    if (prefix != "xml" && value == kXmlnsNamespace) {
        stopDamaged(XML_ERROR_RESERVED_NAMESPACE_URI);
        return false;
    }
    bindings_.push_back({std::string(prefix), std::string(value), parseDepth_});
    prefixCache_.fill({});
    defaultBinding_ = kUnknownBinding;
    return true;
}

// The declarations of the element at `depth` go out of scope.
void PackageXml::undeclare(int depth) {
    if (bindings_.empty() || bindings_.back().depth != depth)
        return;
    while (!bindings_.empty() && bindings_.back().depth == depth)
        bindings_.pop_back();
    prefixCache_.fill({});
    defaultBinding_ = kUnknownBinding;
}

// An element's or attribute's name: its namespace and local part. Nothing when the name
// breaks the namespace rules (the parser is stopped).
std::optional<PackageXml::Resolved> PackageXml::resolve(std::string_view name, size_t colon,
                                                        bool element) {
    if (colon == std::string_view::npos) {
        // An attribute without a prefix has no namespace; an element has the default one.
        if (!element)
            return Resolved{};
        if (defaultBinding_ == kUnknownBinding) {
            defaultBinding_ = SIZE_MAX;
            for (size_t i = bindings_.size(); i-- > 0 && defaultBinding_ == SIZE_MAX;)
                if (bindings_[i].prefix.empty())
                    defaultBinding_ = i;
        }
        if (defaultBinding_ == SIZE_MAX)
            return Resolved{};
        const uint32_t ns = numberOf(bindings_[defaultBinding_]);
        if (ns == kNotNumbered)
            return std::nullopt;
        return Resolved{ns, 0};
    }
    const std::string_view prefix = name.substr(0, colon);
    const std::string_view local = name.substr(colon + 1);
    if (colon == 0 || local.empty() || local.find(':') != std::string_view::npos ||
        !startsName(local)) {
        stopDamaged(XML_ERROR_INVALID_TOKEN);
        return std::nullopt;
    }
    CachedPrefix& cached =
        prefixCache_[(prefix.size() * 7 + static_cast<unsigned char>(prefix.front()) * 3 +
                      static_cast<unsigned char>(prefix.back())) %
                     prefixCache_.size()];
    size_t binding = cached.binding;
    if (binding == SIZE_MAX || cached.prefix != prefix) {
        binding = SIZE_MAX;
        for (size_t i = bindings_.size(); i-- > 0;)
            if (bindings_[i].prefix == prefix) {
                binding = i;
                break;
            }
        if (binding == SIZE_MAX) {
            stopDamaged(XML_ERROR_UNBOUND_PREFIX);
            return std::nullopt;
        }
        cached.prefix.assign(prefix);
        cached.binding = binding;
    }
    const uint32_t ns = numberOf(bindings_[binding]);
    if (ns == kNotNumbered)
        return std::nullopt;
    return Resolved{ns, uint32_t(colon + 1)};
}

void PackageXml::onStart(void* data, const char* name, const char** attrs) {
    auto* self = static_cast<PackageXml*>(data);
    if (!self->refusal_.isEmpty())
        return;
    if (++self->parseDepth_ > zipxml::kMaxDepth) {
        self->stopWith(QStringLiteral("Tiedoston osan %1 elementit ovat sisäkkäin yli %2 "
                                      "tasoa: sitä ei avata.")
                           .arg(self->name_)
                           .arg(zipxml::kMaxDepth));
        return;
    }
    // The element's declarations first: they are in scope for its own names.
    for (const char** a = attrs; a[0] != nullptr; a += 2) {
        if (!isDeclaration(a[0]))
            continue;
        const std::string_view attr(a[0]);
        if (attr.size() > 5 && !qualifiedName(attr)) {
            self->stopDamaged(XML_ERROR_INVALID_TOKEN);
            return;
        }
        if (!self->declare(attr.size() > 5 ? attr.substr(6) : std::string_view(), a[1]))
            return;
    }
    size_t colon = 0;
    const Piece qname = self->keepString(name, &colon);
    const auto element = self->resolve(self->view(qname), colon, true);
    if (!element)
        return;
    Event event{StartElement};
    event.ns = element->ns;
    event.piece = {qname.at + element->localAt, qname.size - element->localAt};
    self->open_[size_t(self->parseDepth_)] = *element;
    event.attrBegin = uint32_t(self->attrs_.size());
    bool prefixed = false;
    for (const char** a = attrs; a[0] != nullptr; a += 2) {
        if (isDeclaration(a[0]))
            continue;
        const Piece attr = self->keepString(a[0], &colon);
        const auto resolved = self->resolve(self->view(attr), colon, false);
        if (!resolved)
            return;
        prefixed = prefixed || resolved->localAt > 0;
        self->attrs_.push_back({resolved->ns,
                                {attr.at + resolved->localAt, attr.size - resolved->localAt},
                                self->keep(a[1], std::strlen(a[1]))});
    }
    event.attrEnd = uint32_t(self->attrs_.size());
    if (prefixed && !self->distinctAttributes(event.attrBegin, event.attrEnd)) {
        self->stopDamaged(XML_ERROR_DUPLICATE_ATTRIBUTE);
        return;
    }
    self->events_.push_back(event);
}

// Two attributes of one element may not share their namespace and local name, whatever
// their prefixes (expat sees the same raw name twice itself).
bool PackageXml::distinctAttributes(uint32_t begin, uint32_t end) {
    qualified_.clear();
    for (uint32_t i = begin; i < end; ++i)
        if (attrs_[i].ns != 0)
            qualified_.emplace_back(attrs_[i].ns, view(attrs_[i].local));
    std::sort(qualified_.begin(), qualified_.end());
    return std::adjacent_find(qualified_.begin(), qualified_.end()) == qualified_.end();
}

void PackageXml::onEnd(void* data, const char* name) {
    auto* self = static_cast<PackageXml*>(data);
    if (!self->refusal_.isEmpty())
        return;
    // The end tag names its start tag exactly (expat checks): its start's namespace holds.
    const Resolved element = self->open_[size_t(self->parseDepth_)];
    self->undeclare(self->parseDepth_);
    --self->parseDepth_;
    Event event{EndElement};
    event.ns = element.ns;
    event.piece = self->keepString(name + element.localAt, nullptr);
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

// A processing instruction's target is a name without a colon in namespace mode.
void PackageXml::onInstruction(void* data, const char* target, const char*) {
    auto* self = static_cast<PackageXml*>(data);
    if (self->refusal_.isEmpty() && std::strchr(target, ':') != nullptr)
        self->stopDamaged(XML_ERROR_INVALID_TOKEN);
}

bool PackageXml::refill() {
    events_.clear();
    attrs_.clear();
    poolSize_ = 0;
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
        const int64_t all = *package_.inflated_ += n;
        if (inflated_ > zipxml::kMaxEntryBytes || all > zipxml::kMaxTotalBytes)
            refuse(QStringLiteral("Tiedosto purkautuu yli %1 megatavuksi: sitä ei avata.")
                       .arg(zipxml::kMaxTotalBytes >> 20));
        if (inflated_ > zipxml::kRatioFloor && inflated_ > zipxml::kMaxRatio * compressed_)
            refuse(QStringLiteral("Tiedosto purkautuu yli %1-kertaiseksi: sitä ei avata.")
                       .arg(zipxml::kMaxRatio));
        finished_ = atEnd_;
        if (XML_ParseBuffer(parser_, int(n), atEnd_ ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
            if (!refusal_.isEmpty())
                refuse(refusal_);
            refuse(damagedPart(name_, XML_GetCurrentLineNumber(parser_),
                               XML_ErrorString(errorOf(parser_))));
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
        // Namespace 0 is the only one without a name.
        if (view(a.local) == local && (ns.empty() ? a.ns == 0 : namespaces_[a.ns] == ns))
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
