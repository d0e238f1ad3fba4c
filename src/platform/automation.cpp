#include "platform/automation.h"

#include "platform/convert.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QVersionNumber>
#include <algorithm>
#include <cmath>
#include <dlfcn.h>
#include <limits>
#include <map>

namespace {

struct OfficeSettings {
    QString pluginPath;    // empty: beside the executable
    QString programFolder; // empty: looked for
    // A cold start takes a second or two; a busy machine may take many times that.
    int startTimeoutMs = 60000;
    // Loading a large workbook is one call; only an office that has stopped answering
    // takes this long.
    int callTimeoutMs = 300000;
};

OfficeSettings& officeSettings() {
    static OfficeSettings settings;
    return settings;
}

// Loads the UNO runtime of the office in `folder` before the plugin, so that the plugin's
// references to the runtime's libraries (by their sonames) are answered by that office's
// own, whichever office the plugin was built against; its unorc and service registries
// are found beside them. A library missing there is left to the plugin's own search,
// which then reports what it cannot find.
void loadOfficeRuntime(const QString& folder) {
    for (const char* name : {"libuno_sal.so.3", "libuno_salhelpergcc3.so.3", "libuno_cppu.so.3",
                             "libuno_cppuhelpergcc3.so.3"}) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(name));
        if (QFileInfo::exists(path))
            dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_GLOBAL);
    }
}

// The plugin's entry point by plugin path. A plugin once loaded stays loaded: the
// office's libraries do not survive being unloaded. The runtime is that of the office
// found when the first plugin was loaded.
UnoServiceManagerEntry unoEntry(const QString& path) {
    static std::map<QString, UnoServiceManagerEntry> loaded;
    auto it = loaded.find(path);
    if (it != loaded.end())
        return it->second;
    if (loaded.empty() && QFileInfo::exists(path))
        loadOfficeRuntime(automation::officeProgramFolder());
    QLibrary plugin(path);
    if (!plugin.load())
        throw AutomationError(AutomationError::Cause::NoServer,
                              QStringLiteral("The office automation plugin could not be loaded: ") +
                                  plugin.errorString());
    auto entry = reinterpret_cast<UnoServiceManagerEntry>(plugin.resolve(kUnoEntryPoint));
    if (!entry)
        throw AutomationError(AutomationError::Cause::NoServer,
                              QStringLiteral("The office automation plugin has no entry point: ") +
                                  plugin.errorString());
    loaded[path] = entry;
    return entry;
}

AutomationObjectPtr createUnoServiceManager() {
    UnoServiceManagerEntry entry = unoEntry(automation::unoPluginPath());
    const OfficeSettings& s = officeSettings();
    UnoOfficeOptions options{automation::officeProgramFolder(), s.startTimeoutMs, s.callTimeoutMs};
    QString error;
    bool noAnswer = false;
    AutomationObject* manager = entry(&options, &error, &noAnswer);
    if (!manager)
        throw AutomationError(
            noAnswer ? AutomationError::Cause::NoAnswer : AutomationError::Cause::NoServer, error);
    return AutomationObjectPtr(manager);
}

// Program identifiers are not case-sensitive.
std::map<QString, automation::Factory>& backends() {
    static std::map<QString, automation::Factory> registry{
        {QStringLiteral("com.sun.star.servicemanager"), createUnoServiceManager}};
    return registry;
}

AutomationObject& objectOf(const AutomationValue& target, const QString& name) {
    if (target.kind() != AutomationValue::Kind::Object)
        throw PlatformError(
            QStringLiteral("Variant does not reference an automation object (member %1)")
                .arg(name));
    return *target.object();
}

// General format of 15 significant digits: plain where the number has at most 15 digits
// before the point and is not below 0.00001, else mantissa and exponent ("1E20",
// "1.5E-7").
QString generalFormat(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");
    // "-d.dddddddddddddde+XX": the 15 significant digits after rounding, and the exponent.
    QString e = QString::number(std::fabs(value), 'e', 14);
    int at = e.indexOf('e');
    QString digits = e.left(1) + e.mid(2, at - 2);
    int exponent = e.mid(at + 1).toInt();
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    QString out = value < 0 ? QStringLiteral("-") : QString();
    if (exponent >= 15 || exponent < -5) {
        out += digits.left(1);
        if (digits.size() > 1)
            out += '.' + digits.mid(1);
        return out + 'E' + QString::number(exponent);
    }
    if (exponent < 0)
        return out + QStringLiteral("0.") + QString(-exponent - 1, '0') + digits;
    if (digits.size() <= exponent + 1)
        return out + digits + QString(exponent + 1 - digits.size(), '0');
    return out + digits.left(exponent + 1) + '.' + digits.mid(exponent + 1);
}

} // namespace

namespace automation {

AutomationObjectPtr createObject(const QString& progId) {
    auto& registry = backends();
    auto it = registry.find(progId.toLower());
    if (it == registry.end())
        throw AutomationError(AutomationError::Cause::NoServer,
                              QStringLiteral("Invalid class string (%1)").arg(progId));
    automation::Factory factory = it->second; // the factory may register others
    AutomationObjectPtr object = factory();
    if (!object)
        throw AutomationError(AutomationError::Cause::NoServer,
                              QStringLiteral("Cannot create %1").arg(progId));
    return object;
}

AutomationValue call(const AutomationValue& target, const QString& name, const Args& args) {
    return objectOf(target, name).call(name, args);
}

void setProperty(const AutomationValue& target, const QString& name, const AutomationValue& value) {
    objectOf(target, name).setProperty(name, value);
}

AutomationValue oneElementArray(const AutomationValue& element) {
    return AutomationValue(AutomationValue::Array{element});
}

QString toText(const AutomationValue& value) {
    switch (value.kind()) {
    case AutomationValue::Kind::Empty:
        return QString();
    case AutomationValue::Kind::Bool:
        return value.boolean() ? QStringLiteral("True") : QStringLiteral("False");
    case AutomationValue::Kind::Int:
        return QString::number(value.integer());
    case AutomationValue::Kind::Real:
        return generalFormat(value.real());
    case AutomationValue::Kind::Text:
        return value.text();
    case AutomationValue::Kind::Object:
    case AutomationValue::Kind::Array:
        break;
    }
    throw PlatformError(QStringLiteral("Could not convert variant of type (%1) into type (String)")
                            .arg(value.kind() == AutomationValue::Kind::Object
                                     ? QStringLiteral("Dispatch")
                                     : QStringLiteral("Array")));
}

int toInt(const AutomationValue& value) {
    switch (value.kind()) {
    case AutomationValue::Kind::Empty:
        return 0;
    case AutomationValue::Kind::Bool:
        return value.boolean() ? -1 : 0;
    case AutomationValue::Kind::Int:
        return value.integer();
    case AutomationValue::Kind::Real:
    case AutomationValue::Kind::Text: {
        if (value.kind() == AutomationValue::Kind::Text) {
            if (std::optional<int> n = strToInt(value.text()))
                return *n;
        }
        double real = toReal(value);
        if (!(std::fabs(real) < 2147483648.0))
            throw PlatformError(QStringLiteral("Invalid variant operation: %1 is out of range")
                                    .arg(generalFormat(real)));
        return roundHalfEven(real);
    }
    case AutomationValue::Kind::Object:
    case AutomationValue::Kind::Array:
        break;
    }
    throw PlatformError(QStringLiteral("Could not convert variant into type (Integer)"));
}

double toReal(const AutomationValue& value) {
    switch (value.kind()) {
    case AutomationValue::Kind::Empty:
        return 0;
    case AutomationValue::Kind::Bool:
        return value.boolean() ? -1 : 0;
    case AutomationValue::Kind::Int:
        return value.integer();
    case AutomationValue::Kind::Real:
        return value.real();
    case AutomationValue::Kind::Text: {
        bool ok = false;
        double real = value.text().trimmed().toDouble(&ok);
        if (!ok)
            throw PlatformError(
                QStringLiteral("'%1' is not a valid floating point value").arg(value.text()));
        return real;
    }
    case AutomationValue::Kind::Object:
    case AutomationValue::Kind::Array:
        break;
    }
    throw PlatformError(QStringLiteral("Could not convert variant into type (Double)"));
}

Factory registerBackend(const QString& progId, Factory factory) {
    auto& registry = backends();
    QString key = progId.toLower();
    Factory previous;
    auto it = registry.find(key);
    if (it != registry.end()) {
        previous = std::move(it->second);
        registry.erase(it);
    }
    if (factory)
        registry.emplace(key, std::move(factory));
    return previous;
}

void setUnoPluginPath(const QString& path) {
    officeSettings().pluginPath = path;
}

QString unoPluginPath() {
    const QString& path = officeSettings().pluginPath;
    if (!path.isEmpty())
        return path;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libkokoelmo_uno.so");
}

void setOfficeProgramFolder(const QString& folder) {
    officeSettings().programFolder = folder;
}

QString officeProgramFolder() {
    if (!officeSettings().programFolder.isEmpty())
        return officeSettings().programFolder;
    QString found = findOfficeProgramFolder(systemOfficePlaces());
    return found.isEmpty() ? QString::fromLatin1(kDefaultOfficeProgramFolder) : found;
}

OfficePlaces systemOfficePlaces() {
    return {qEnvironmentVariable("PATH"),
            {QString::fromLatin1(kDefaultOfficeProgramFolder),
             QStringLiteral("/usr/lib64/libreoffice/program")},
            QStringLiteral("/opt")};
}

namespace {

bool holdsOffice(const QString& folder) {
    const QDir dir(folder);
    const QFileInfo soffice(dir.filePath(QStringLiteral("soffice")));
    return soffice.isFile() && soffice.isExecutable() &&
           QFileInfo(dir.filePath(QStringLiteral("types.rdb"))).isFile();
}

// The office whose program a name on the search path runs: the folder of the file the
// name leads to once every link is followed.
QString officeOnSearchPath(const QString& searchPath) {
    const QStringList entries = searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        for (const QString& name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
            const QFileInfo command(QDir(entry).filePath(name));
            if (!command.isFile() || !command.isExecutable())
                continue;
            const QString folder = QFileInfo(command.canonicalFilePath()).absolutePath();
            if (holdsOffice(folder))
                return folder;
        }
    }
    return {};
}

// The versions installed side by side in /opt, newest first: libreoffice24.8,
// libreoffice7.6, then any without a version in its name.
QStringList optOffices(const QString& optFolder) {
    const QString prefix = QStringLiteral("libreoffice");
    QStringList names =
        QDir(optFolder).entryList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
    auto version = [&](const QString& name) {
        return QVersionNumber::fromString(name.mid(prefix.size()));
    };
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const QVersionNumber va = version(a);
        const QVersionNumber vb = version(b);
        return va != vb ? va > vb : a > b;
    });
    QStringList folders;
    for (const QString& name : names)
        folders << QDir(optFolder).filePath(name + QStringLiteral("/program"));
    return folders;
}

} // namespace

QString findOfficeProgramFolder(const OfficePlaces& places) {
    QString found = officeOnSearchPath(places.searchPath);
    if (!found.isEmpty())
        return found;
    for (const QString& folder : places.folders + optOffices(places.optFolder)) {
        if (holdsOffice(folder))
            return folder;
    }
    return {};
}

void setOfficeTimeouts(std::chrono::milliseconds start, std::chrono::milliseconds call) {
    officeSettings().startTimeoutMs = static_cast<int>(start.count());
    officeSettings().callTimeoutMs = static_cast<int>(call.count());
}

} // namespace automation
