#pragma once
// The XML parts of a zip package (.xlsx, .ods), read with bounds that no file can
// talk its way past:
//   - an entry inflates to at most kMaxEntryBytes, all entries together to at most
//     kMaxTotalBytes, counted on the bytes actually inflated, not on the sizes the
//     headers state;
//   - past kRatioFloor bytes, an entry may inflate to at most kMaxRatio times its
//     compressed size (a zip bomb compresses a thousandfold); an entry whose central
//     directory states a size past these bounds is refused before it is inflated;
//   - a package holds at most kMaxEntries entries;
//   - XML is read as a stream, a chunk at a time, never built whole in memory; a
//     document type declaration is refused, and with it every entity it could declare;
//     elements nest at most kMaxDepth deep;
//   - one tag (with its attributes), comment or processing instruction is at most
//     kMaxTokenBytes long. The raw bytes are scanned before expat sees them, so a long
//     one is refused as soon as it passes the bound; and one that spans chunks is handed
//     to expat whole, once, since expat scans a token that is not yet whole again from
//     its start at every chunk.
// The central directory is trusted as Excel and the other readers trust it: local
// headers that differ from it in their times or sizes, and bytes after the end record,
// are no damage.
//
// Entry names are matched as Excel matches them: without regard to the case of ASCII
// letters, and with "\" taken for "/".
//
// Each chunk inflated is reported to the read's control (readcontrol.h), in the
// compressed bytes it stands for, and a stop asked for there ends the read; a part
// reader may also be given a stop flag of its own, which ends it with PackageStopped.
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
#include <unordered_map>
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
// Entries of one package: a workbook holds a few dozen parts, and one with a picture in
// each of thousands of rows a few thousand.
inline constexpr int64_t kMaxEntries = 65536;
// One tag with all its attributes, one comment or processing instruction. The longest
// in the files of spreadsheet programs (a formula, a style's name) are a few kilobytes.
inline constexpr int64_t kMaxTokenBytes = int64_t(1) << 20;
} // namespace zipxml

// A file that is not the package it claims to be, or that breaks a bound above.
class PackageError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

// Thrown by a part reader whose stop flag was raised: the read was given up, not
// refused, and there is nothing to tell the user.
class PackageStopped : public std::exception {
public:
    const char* what() const noexcept override { return "package read stopped"; }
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

    // Whether the package holds an entry of that name (matched as above).
    bool contains(const QString& name);
    // All that the part readers of this package and of the packages opened from it
    // have inflated so far.
    int64_t inflated() const { return inflated_->load(std::memory_order_relaxed); }

private:
    friend class PackageXml;
    // The entry's index, or -1.
    int64_t locate(const QString& name);

    zip* zip_ = nullptr;
    // Entry names folded as they are matched, made at the first name not found as it is.
    std::optional<std::unordered_map<std::string, int64_t>> folded_;
    std::atomic<int64_t> ownInflated_{0};
    std::atomic<int64_t>* inflated_ = &ownInflated_; // all entries read so far
};

// One XML entry of a package, read token by token.
class PackageXml {
public:
    enum Token { StartElement, EndElement, Characters, EndDocument };

    // Throws PackageError when the entry is missing or cannot be opened. stop: when it
    // is set, the next chunk throws PackageStopped instead of being read.
    PackageXml(ZipPackage& package, const QString& name, const std::atomic<bool>* stop = nullptr);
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
    // The bytes of the entry inflated so far.
    int64_t inflated() const { return inflated_; }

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
    // Refuses an entry inflating to `entry` bytes, the package's entries to `all`.
    void checkInflated(int64_t entry, int64_t all) const;
    // Reads the next chunk of the entry into chunk_, checking the bounds; 0 at its end.
    size_t inflateChunk();
    // Follows the markup through a chunk's raw bytes; refuses a token past its bound.
    void scanChunk(const char* data, size_t size);
    void scanMarkup(const char* data, size_t size);
    // Whether the chunk read last ends inside a bounded token that began a chunk or more
    // before: expat is better handed the rest of it whole.
    bool insideLongToken() const;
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
    const std::atomic<bool>* stop_;
    zip_file* file_ = nullptr;
    XML_ParserStruct* parser_ = nullptr;
    int64_t compressed_ = 0;
    int64_t statedSize_ = -1; // as the central directory has it (-1: not stated)
    int64_t inflated_ = 0;
    int64_t reported_ = 0; // of compressed_, told to the read's control
    std::unique_ptr<char[]> chunk_;
    std::string held_; // chunks not yet handed to expat: a long token's
    // Where the raw bytes stand in their markup, kept from chunk to chunk.
    enum class Markup : uint8_t {
        Text,
        Open,
        Bang,
        BangDash,
        Tag,
        Quote,
        Comment,
        Instruction,
        CData,
        Declaration
    };
    Markup markup_ = Markup::Text;
    char quote_ = 0;
    int64_t scanned_ = 0;    // bytes of the entry scanned
    int64_t tokenStart_ = 0; // where the markup being scanned began (its "<")
    char last_[2] = {0, 0};  // the bytes before the chunk being scanned, last one first
    // A part in UTF-16 is scanned a code unit at a time, each as its ASCII character or
    // as a letter: 0 not known yet, 1 UTF-8, 2 UTF-16LE, 3 UTF-16BE.
    int encoding_ = 0;
    std::string narrow_;      // the chunk's code units as scanned
    std::optional<char> odd_; // the first byte of a code unit split between chunks
    bool atEnd_ = false;      // the entry is read whole
    bool finished_ = false;   // and parsed whole
    QString refusal_;         // why a handler stopped the parser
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
