#pragma once
// The XML parts of a zip package (.xlsx, .ods), read with bounds that no file can
// talk its way past:
//   - an entry inflates to at most kMaxEntryBytes, all entries together to at most
//     kMaxTotalBytes, counted on the bytes actually inflated, not on the sizes the
//     headers state;
//   - past kRatioFloor bytes, an entry may inflate to at most kMaxRatio times its
//     compressed size (a zip bomb compresses a thousandfold);
//   - XML is read as a stream, a chunk at a time, never built whole in memory; a
//     document type declaration is refused, and with it every entity it could declare.
// Each refusal throws PackageError with a Finnish sentence for the user.

#include "platform/handler.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <cstdint>
#include <memory>
#include <string_view>

struct zip;
struct zip_file;

namespace zipxml {
inline constexpr int64_t kMaxEntryBytes = int64_t(512) << 20;
inline constexpr int64_t kMaxTotalBytes = int64_t(512) << 20;
inline constexpr int64_t kRatioFloor = int64_t(4) << 20;
inline constexpr int64_t kMaxRatio = 400;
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
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    bool contains(const QString& name);

private:
    friend class PackageXml;
    zip* zip_ = nullptr;
    int64_t inflated_ = 0; // all entries read so far
};

// One XML entry of a package, read token by token.
class PackageXml {
public:
    // Throws PackageError when the entry is missing or cannot be opened.
    PackageXml(ZipPackage& package, const QString& name);
    ~PackageXml();
    PackageXml(const PackageXml&) = delete;
    PackageXml& operator=(const PackageXml&) = delete;

    // The next token; EndDocument at the end. Throws PackageError on malformed XML, a
    // document type declaration, or a bound broken.
    QXmlStreamReader::TokenType next();
    QXmlStreamReader& xml() { return xml_; }
    // The text of the current element up to its end, child elements' texts included
    // (bounded as the entry is).
    QString elementText();

private:
    bool refill();

    ZipPackage& package_;
    QString name_;
    zip_file* file_ = nullptr;
    QXmlStreamReader xml_;
    int64_t compressed_ = 0;
    int64_t inflated_ = 0;
    bool atEnd_ = false;
};
