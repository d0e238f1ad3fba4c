#pragma once
// The XML parts of a zip package (.xlsx, .ods), read with bounds that no file can
// talk its way past:
//   - an entry inflates to at most kMaxEntryBytes, all entries together to at most
//     kMaxTotalBytes, counted on the bytes actually inflated, not on the sizes the
//     headers state;
//   - past kRatioFloor bytes, an entry may inflate to at most kMaxRatio times its
//     compressed size (a zip bomb compresses a thousandfold);
//   - XML is read as a stream, a chunk at a time, never built whole in memory; a
//     document type declaration is refused, and with it every entity it could declare;
//     elements nest at most kMaxDepth deep.
// Each refusal throws PackageError with a Finnish sentence for the user.
//
// The XML is parsed by expat (a sheet of millions of cells is read several times faster
// than through QXmlStreamReader): each chunk's events are kept in a small buffer of
// this reader's own and handed out one at a time, so the readers pull tokens as from a
// stream reader. Texts, names and values are UTF-8.
//
// Namespaces are resolved here, not by expat: expat's namespace mode spells every name
// out as its namespace and local name, some sixty bytes to build and take apart for each
// element of a sheet, where the prefixes of a package are few and declared once. What
// that mode refuses is refused here the same way: a prefix not declared, a declaration
// of "xml" or "xmlns" against the rules, "xmlns:p" undeclared, two attributes of one
// name and namespace, and a name of more colons than a qualified name has.

#include "platform/handler.h"

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_file;
struct XML_ParserStruct;

namespace zipxml {
inline constexpr int64_t kMaxEntryBytes = int64_t(512) << 20;
inline constexpr int64_t kMaxTotalBytes = int64_t(512) << 20;
inline constexpr int64_t kRatioFloor = int64_t(4) << 20;
inline constexpr int64_t kMaxRatio = 400;
inline constexpr int kMaxDepth = 256;
// Distinct namespaces in one entry (real files use a few dozen).
inline constexpr size_t kMaxNamespaces = 256;
} // namespace zipxml

// A file that is not the package it claims to be, or that breaks a bound above.
class PackageError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

// A zip package held in memory (the bytes must outlive it).
class ZipPackage {
public:
    // Throws PackageError when the bytes are no readable zip (a truncated file).
    explicit ZipPackage(std::string_view bytes);
    // The same package opened again, for a second thread to read other entries: the
    // bound on all entries together counts what both inflate. `first` must outlive it.
    ZipPackage(std::string_view bytes, ZipPackage& first);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    bool contains(const QString& name);

private:
    friend class PackageXml;
    zip* zip_ = nullptr;
    std::atomic<int64_t> ownInflated_{0};
    std::atomic<int64_t>* inflated_ = &ownInflated_; // all entries read so far
};

// One XML entry of a package, read token by token.
class PackageXml {
public:
    enum Token { StartElement, EndElement, Characters, EndDocument };

    // Throws PackageError when the entry is missing or cannot be opened.
    PackageXml(ZipPackage& package, const QString& name);
    ~PackageXml();
    PackageXml(const PackageXml&) = delete;
    PackageXml& operator=(const PackageXml&) = delete;

    // The next token; EndDocument at the end (and from then on). Throws PackageError on
    // malformed XML, a document type declaration, or a bound broken. The views below stay
    // valid until the next call.
    Token next();
    // Of a start or end element: its local name and its namespace ("" for none).
    std::string_view name() const;
    std::string_view namespaceUri() const;
    // Of a start element: an attribute by namespace ("" for none) and local name.
    std::optional<std::string_view> attribute(std::string_view ns, std::string_view local) const;
    std::string_view attributeOr(std::string_view ns, std::string_view local) const {
        return attribute(ns, local).value_or(std::string_view());
    }
    // Of Characters: the text (adjacent runs joined, as far as one chunk of the entry).
    std::string_view text() const;
    // The elements open: 1 on the document element's start, 0 after its end.
    int depth() const { return depth_; }

    // On a start element: reads to its end and appends its text, its children's
    // included, to out.
    void appendElementText(std::string& out);
    std::string elementText();
    // On a start element: reads to its end.
    void skipElement();
    // On a start element: calls f() on the start of each child element; what f leaves
    // unread of the child is skipped. Returns on the element's end (or the document's).
    template <typename F> void forEachChild(F&& f) {
        const int inside = depth_;
        for (;;) {
            const Token t = next();
            if (t == EndDocument || (t == EndElement && depth_ < inside))
                return;
            if (t == StartElement && depth_ == inside + 1) {
                f();
                skipTo(inside);
            }
        }
    }

private:
    struct Piece { // bytes of pool_
        uint32_t at = 0;
        uint32_t size = 0;
    };
    struct Attr {
        uint32_t ns;
        Piece local;
        Piece value;
    };
    struct Event {
        Token token;
        uint32_t ns = 0;
        Piece piece; // the local name, or the text
        uint32_t attrBegin = 0;
        uint32_t attrEnd = 0;
    };
    // A namespace declaration in scope.
    struct Binding {
        std::string prefix; // empty: the default namespace
        std::string uri;
        int depth = 0;              // of the element that declared it
        uint32_t ns = kNotNumbered; // its number in namespaces_, given when a name uses it
    };
    static constexpr uint32_t kNotNumbered = UINT32_MAX;
    // A name's namespace number and where its local part starts.
    struct Resolved {
        uint32_t ns = 0;
        uint32_t localAt = 0;
    };

    bool refill();
    void skipTo(int depth);
    [[noreturn]] void refuse(const QString& why);
    std::string_view view(Piece p) const { return {pool_.get() + p.at, p.size}; }
    Piece keep(const char* data, size_t size);
    // Keeps a string that ends in a NUL, in one pass that also finds its first colon (where
    // colon is asked for; npos for none): names and values are mostly a few bytes, where a
    // pass for the length, another for the colon and a call to copy would cost more.
    Piece keepString(const char* text, size_t* colon);
    // Stops the parser with the message a fault of the XML gets.
    void stopDamaged(int error);
    void stopWith(const QString& why);
    bool declare(std::string_view prefix, const char* uri);
    void undeclare(int depth);
    // colon: of the name's first colon, npos for none.
    std::optional<Resolved> resolve(std::string_view name, size_t colon, bool element);
    bool distinctAttributes(uint32_t begin, uint32_t end);
    uint32_t numberOf(Binding& binding);

    static void onStart(void* self, const char* name, const char** attrs);
    static void onEnd(void* self, const char* name);
    static void onText(void* self, const char* text, int size);
    static void onDoctype(void* self, const char*, const char*, const char*, int);
    static void onInstruction(void* self, const char* target, const char*);

    ZipPackage& package_;
    QString name_;
    zip_file* file_ = nullptr;
    XML_ParserStruct* parser_ = nullptr;
    int64_t compressed_ = 0;
    int64_t inflated_ = 0;
    bool atEnd_ = false;    // the entry is read whole
    bool finished_ = false; // and parsed whole
    QString refusal_;       // why a handler stopped the parser
    int depth_ = 0;
    int parseDepth_ = 0; // the depth the parser has reached, ahead of the events handed out
    std::vector<Event> events_;
    std::vector<Attr> attrs_;
    // The events' names and texts: a buffer of this reader's own, filled without the
    // checks of a growing string for each short name.
    std::unique_ptr<char[]> pool_;
    size_t poolSize_ = 0;
    size_t poolCapacity_ = 0;
    size_t at_ = 0; // the next event to hand out
    const Event* current_ = nullptr;
    std::vector<std::string> namespaces_{std::string()};
    std::vector<Binding> bindings_; // innermost last
    // The binding each prefix met lately resolved to, until the bindings change.
    struct CachedPrefix {
        std::string prefix;
        size_t binding = SIZE_MAX;
    };
    std::array<CachedPrefix, 16> prefixCache_;
    static constexpr size_t kUnknownBinding = SIZE_MAX - 1;
    size_t defaultBinding_ = kUnknownBinding; // SIZE_MAX: none in scope
    std::vector<Resolved> open_;              // of each open element, by depth: for its end
    std::vector<std::pair<uint32_t, std::string_view>> qualified_; // one element's attributes
};
