#include "files/zipxml.h"

#include "files/readcontrol.h"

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

uint64_t littleEndian(std::string_view bytes, size_t at, int size) {
    uint64_t value = 0;
    for (int i = size; i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[at + size_t(i)]);
    return value;
}

// The entries that the end record (or its zip64 record) says the package holds; nothing
// when there is no end record where libzip would look for one. Asked before libzip reads
// the directory, which costs a few hundred bytes of memory for each entry.
std::optional<uint64_t> statedEntries(std::string_view bytes) {
    constexpr std::string_view kEnd("PK\x05\x06", 4);
    constexpr size_t kEndSize = 22;
    if (bytes.size() < kEndSize)
        return std::nullopt;
    // The record ends the file but for a comment of at most 65,535 bytes (and bytes after
    // it, which the directory's readers let be).
    const size_t from =
        bytes.size() > kEndSize + 65535 + 1024 ? bytes.size() - (kEndSize + 65535 + 1024) : 0;
    const size_t end = bytes.rfind(kEnd);
    if (end == std::string_view::npos || end < from || end + kEndSize > bytes.size())
        return std::nullopt;
    const uint64_t entries = littleEndian(bytes, end + 10, 2);
    constexpr std::string_view kLocator("PK\x06\x07", 4);
    if (entries != 0xFFFF || end < 20 || bytes.substr(end - 20, 4) != kLocator)
        return entries;
    const uint64_t record = littleEndian(bytes, end - 20 + 8, 8);
    if (record > bytes.size() - 40 ||
        bytes.substr(size_t(record), 4) != std::string_view("PK\x06\x06", 4))
        return entries;
    return littleEndian(bytes, size_t(record) + 32, 8);
}

[[noreturn]] void refuseEntries() {
    refuseWith(
        QStringLiteral("Tiedostossa on yli %1 osaa: sitä ei avata.").arg(zipxml::kMaxEntries));
}

} // namespace

ZipPackage::ZipPackage(std::string_view bytes) {
    if (statedEntries(bytes).value_or(0) > uint64_t(zipxml::kMaxEntries))
        refuseEntries();
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source != nullptr) {
        // No ZIP_CHECKCONS: the central directory is what counts (see zipxml.h).
        zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (zip_ == nullptr)
            zip_source_free(source);
    }
    zip_error_fini(&error);
    if (zip_ == nullptr)
        refuseWith(damaged());
    if (zip_get_num_entries(zip_, 0) > zipxml::kMaxEntries) {
        zip_discard(zip_);
        refuseEntries();
    }
}

ZipPackage::ZipPackage(std::string_view bytes, ZipPackage& first)
    : ZipPackage(bytes) {
    inflated_ = first.inflated_;
}

ZipPackage::~ZipPackage() {
    zip_discard(zip_);
}

namespace {

// A name as it is matched: "\\" as "/", ASCII letters in lower case.
std::string foldedName(std::string_view name) {
    std::string folded(name);
    for (char& ch : folded)
        ch = ch == '\\' ? '/' : ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch;
    return folded;
}

} // namespace

int64_t ZipPackage::locate(const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    const zip_int64_t exact = zip_name_locate(zip_, utf8.constData(), 0);
    if (exact >= 0)
        return exact;
    if (!folded_) {
        folded_.emplace();
        const zip_int64_t count = zip_get_num_entries(zip_, 0);
        for (zip_int64_t i = 0; i < count; ++i)
            if (const char* entry = zip_get_name(zip_, zip_uint64_t(i), 0))
                folded_->emplace(foldedName(entry), i); // the first of a name holds
    }
    const auto found =
        folded_->find(foldedName(std::string_view(utf8.constData(), size_t(utf8.size()))));
    return found != folded_->end() ? found->second : -1;
}

bool ZipPackage::contains(const QString& name) {
    return locate(name) >= 0;
}

PackageXml::PackageXml(ZipPackage& package, const QString& name, const std::atomic<bool>* stop)
    : package_(package)
    , name_(name)
    , stop_(stop) {
    const int64_t index = package.locate(name);
    if (index < 0)
        refuseWith(
            QStringLiteral("Tiedostosta puuttuu osa %1: se ei ole taulukkotiedosto.").arg(name));
    zip_stat_t stat;
    if (zip_stat_index(package.zip_, zip_uint64_t(index), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_COMP_SIZE) == 0)
        refuseWith(damaged());
    compressed_ = int64_t(std::min<zip_uint64_t>(stat.comp_size, INT64_MAX));
    if ((stat.valid & ZIP_STAT_SIZE) != 0) {
        // A size stated past the bounds is refused before anything is inflated; one stated
        // within them still has to hold as the bytes come (inflateChunk).
        statedSize_ = int64_t(std::min<zip_uint64_t>(stat.size, INT64_MAX));
        checkInflated(statedSize_, 0);
    }
    file_ = zip_fopen_index(package.zip_, zip_uint64_t(index), 0);
    if (file_ == nullptr)
        refuseWith(damaged());
    chunk_ = std::make_unique<char[]>(kChunk);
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

// The bounds on an entry inflating to `entry` bytes with `all` inflated by the whole
// package.
void PackageXml::checkInflated(int64_t entry, int64_t all) const {
    if (entry > zipxml::kMaxEntryBytes || all > zipxml::kMaxTotalBytes)
        refuseWith(QStringLiteral("Tiedosto purkautuu yli %1 megatavuksi: sitä ei avata.")
                       .arg(zipxml::kMaxTotalBytes >> 20));
    if (entry > zipxml::kRatioFloor &&
        entry > zipxml::kMaxRatio * std::min(compressed_, INT64_MAX / zipxml::kMaxRatio))
        refuseWith(QStringLiteral("Tiedosto purkautuu yli %1-kertaiseksi: sitä ei avata.")
                       .arg(zipxml::kMaxRatio));
}

size_t PackageXml::inflateChunk() {
    if (stop_ != nullptr && stop_->load(std::memory_order_relaxed))
        throw PackageStopped();
    readCheckpoint();
    // libzip checks the inflated size and checksum at the entry's end: a mismatch is an
    // error here.
    const zip_int64_t n = zip_fread(file_, chunk_.get(), kChunk);
    if (n < 0)
        refuse(damaged());
    inflated_ += n;
    checkInflated(inflated_, *package_.inflated_ += n);
    // libzip finds out only at the end that an entry is longer than its directory says.
    if (statedSize_ >= 0 && inflated_ > statedSize_)
        refuse(damaged());
    // The progress counts the compressed bytes, as the file's size does: each chunk the
    // share of them it stands for, by the size the directory states.
    const int64_t reached =
        statedSize_ > 0 ? int64_t(double(compressed_) * double(std::min(inflated_, statedSize_)) /
                                  double(statedSize_))
                        : 0;
    if (n == 0 || reached > reported_) {
        const int64_t upTo = n == 0 ? compressed_ : reached;
        readAdvance(upTo - reported_);
        reported_ = upTo;
    }
    return size_t(n);
}

// A state machine over the bytes as XML has them: text, and in it markup from "<" to
// the ">" that ends it, outside quoted values ("<a b='>'>"), comments ("<!-- -->"),
// instructions ("<? ?>") and CDATA sections ("<![CDATA[ ]]>"). A well-formed document is
// followed exactly; a malformed one is expat's to refuse, and this may only lose track
// of it. A tag, comment, instruction or declaration is counted from its "<" and refused
// past kMaxTokenBytes; CDATA is text, which expat hands over in pieces.
void PackageXml::scanMarkup(const char* data, size_t size) {
    const int64_t base = scanned_;
    // The byte `back` places before data[i], from the chunk before where need be.
    const auto before = [&](size_t i, size_t back) {
        return i >= back ? data[i - back] : last_[back - i - 1];
    };
    size_t i = 0;
    while (i < size) {
        switch (markup_) {
        case Markup::Text:
        case Markup::CData: {
            const void* open = std::memchr(data + i, markup_ == Markup::Text ? '<' : '>', size - i);
            if (open == nullptr) {
                i = size;
                break;
            }
            i = size_t(static_cast<const char*>(open) - data);
            if (markup_ == Markup::Text) {
                markup_ = Markup::Open;
                tokenStart_ = base + int64_t(i);
            } else if (base + int64_t(i) - tokenStart_ >= 11 && before(i, 1) == ']' &&
                       before(i, 2) == ']') {
                markup_ = Markup::Text; // "<![CDATA[" and "]]" before the ">"
            }
            ++i;
            break;
        }
        case Markup::Open:
            markup_ = data[i] == '!'   ? Markup::Bang
                      : data[i] == '?' ? Markup::Instruction
                                       : Markup::Tag;
            if (markup_ != Markup::Tag)
                ++i;
            break;
        case Markup::Bang:
            markup_ = data[i] == '-'   ? Markup::BangDash
                      : data[i] == '[' ? Markup::CData
                                       : Markup::Declaration;
            if (markup_ != Markup::Declaration)
                ++i;
            break;
        case Markup::BangDash:
            markup_ = data[i] == '-' ? Markup::Comment : Markup::Declaration;
            if (markup_ == Markup::Comment)
                ++i;
            break;
        case Markup::Tag:
        case Markup::Declaration:
            for (; i < size; ++i) {
                const char ch = data[i];
                if (ch == '>') {
                    markup_ = Markup::Text;
                    ++i;
                    break;
                }
                if (ch == '"' || ch == '\'') {
                    quote_ = ch;
                    markup_ = Markup::Quote;
                    ++i;
                    break;
                }
            }
            break;
        case Markup::Quote: {
            const void* end = std::memchr(data + i, quote_, size - i);
            i = end == nullptr ? size : size_t(static_cast<const char*>(end) - data) + 1;
            if (end != nullptr)
                markup_ = Markup::Tag;
            break;
        }
        case Markup::Comment:
        case Markup::Instruction: {
            const void* end = std::memchr(data + i, '>', size - i);
            if (end == nullptr) {
                i = size;
                break;
            }
            i = size_t(static_cast<const char*>(end) - data);
            const int64_t inside = base + int64_t(i) - tokenStart_; // bytes before the ">"
            if (markup_ == Markup::Comment
                    ? inside >= 6 && before(i, 1) == '-' && before(i, 2) == '-'
                    : inside >= 3 && before(i, 1) == '?')
                markup_ = Markup::Text;
            ++i;
            break;
        }
        }
    }
    scanned_ = base + int64_t(size);
    if (size >= 2) {
        last_[0] = data[size - 1];
        last_[1] = data[size - 2];
    } else if (size == 1) {
        last_[1] = last_[0];
        last_[0] = data[0];
    }
    if (markup_ != Markup::Text && markup_ != Markup::CData &&
        scanned_ - tokenStart_ > zipxml::kMaxTokenBytes)
        refuse(
            QStringLiteral("Tiedoston osassa %1 on elementti, määrite tai kommentti, joka on yli "
                           "%2 megatavun pituinen: sitä ei avata.")
                .arg(name_)
                .arg(zipxml::kMaxTokenBytes >> 20));
}

void PackageXml::scanChunk(const char* data, size_t size) {
    if (encoding_ == 0 && size > 0) {
        // A byte-order mark, or "<" as the first code unit, tells UTF-16 (as expat finds it).
        const std::string_view start(data, std::min<size_t>(size, 2));
        encoding_ = start == "\xFF\xFE" || start == std::string_view("<\0", 2)   ? 2
                    : start == "\xFE\xFF" || start == std::string_view("\0<", 2) ? 3
                                                                                 : 1;
    }
    if (encoding_ <= 1)
        return scanMarkup(data, size);
    narrow_.clear();
    size_t i = 0;
    if (odd_ && size > 0) {
        const char unit[2] = {*odd_, data[0]};
        narrow_ += unit[encoding_ == 2 ? 1 : 0] == 0 ? unit[encoding_ == 2 ? 0 : 1] : 'x';
        odd_.reset();
        i = 1;
    }
    for (; i + 1 < size; i += 2) {
        const char low = data[encoding_ == 2 ? i : i + 1];
        const char high = data[encoding_ == 2 ? i + 1 : i];
        narrow_ += high == 0 && low != 0 ? low : 'x';
    }
    if (i < size)
        odd_ = data[i];
    scanMarkup(narrow_.data(), narrow_.size());
}

bool PackageXml::insideLongToken() const {
    return markup_ != Markup::Text && markup_ != Markup::CData &&
           scanned_ - tokenStart_ > int64_t(kChunk);
}

bool PackageXml::refill() {
    events_.clear();
    attrs_.clear();
    poolSize_ = 0;
    at_ = 0;
    while (events_.empty()) {
        if (finished_)
            return false;
        size_t n = 0;
        if (!atEnd_) {
            n = inflateChunk();
            atEnd_ = n == 0;
            scanChunk(chunk_.get(), n);
        }
        const char* data = chunk_.get();
        if (!held_.empty() || (!atEnd_ && insideLongToken())) {
            // A token that spans chunks goes to expat once it is whole (or the entry ends).
            held_.append(chunk_.get(), n);
            if (!atEnd_ && insideLongToken())
                continue;
            data = held_.data();
            n = held_.size();
        }
        finished_ = atEnd_;
        const XML_Status status = XML_Parse(parser_, data, int(n), atEnd_ ? XML_TRUE : XML_FALSE);
        held_.clear();
        if (status != XML_STATUS_OK) {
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
