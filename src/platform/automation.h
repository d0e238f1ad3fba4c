#pragma once
// Automation by late binding: an object is created from a program identifier
// ("Excel.Application", "com.sun.star.ServiceManager"), and its members are found by
// name when they are called. Values passed and returned are AutomationValues.
//
// Each program identifier is served by a backend registered under it. On Linux there
// is no backend for "Excel.Application", so creating it fails. The office suite's
// service manager is served by a plugin (libkokoelmo_uno.so), built where the office's
// SDK is installed and loaded on first use, so that the program starts and runs where
// no office is installed. The plugin starts a private, invisible office for the object
// it creates and ends it when the last object obtained through it is released.
//
// Every failure (no backend, no office, a member that does not exist, an error inside
// the office, an office that died or stopped answering) is a PlatformError; the two a
// caller tells the user apart, no server to create and one that did not answer in time,
// are AutomationErrors.
//
// The value class and the object interface are defined wholly in this header: the
// plugin implements AutomationObject without linking the program's library.

#include "platform/handler.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

// A failure that says why the server could not be used.
class AutomationError : public PlatformError {
public:
    enum class Cause {
        NoServer, // nothing serves the identifier, or it could not be started
        NoAnswer, // the server did not answer in time and was ended
    };
    AutomationError(Cause cause, const QString& message)
        : PlatformError(message)
        , cause_(cause) {}
    Cause cause() const { return cause_; }

private:
    Cause cause_;
};

class AutomationObject;
using AutomationObjectPtr = std::shared_ptr<AutomationObject>;

// A value passed to or returned by a member: nothing, a truth value, a whole number, a
// real number, a text, an object or an array of values.
class AutomationValue {
public:
    using Array = std::vector<AutomationValue>;
    // In the order of the alternatives of the storage below.
    enum class Kind { Empty, Bool, Int, Real, Text, Object, Array };

    AutomationValue() = default;
    AutomationValue(bool value)
        : v_(value) {}
    AutomationValue(int value)
        : v_(value) {}
    AutomationValue(double value)
        : v_(value) {}
    AutomationValue(QString value)
        : v_(std::move(value)) {}
    AutomationValue(const char* text)
        : v_(QString::fromUtf8(text)) {}
    // A null object is an empty value.
    AutomationValue(AutomationObjectPtr object) {
        if (object)
            v_ = std::move(object);
    }
    AutomationValue(Array values)
        : v_(std::move(values)) {}

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }

    // The value as the kind it is; asking for another kind is a PlatformError.
    bool boolean() const { return get<bool>("truth value"); }
    int integer() const { return get<int>("whole number"); }
    double real() const { return get<double>("real number"); }
    const QString& text() const { return get<QString>("text"); }
    const AutomationObjectPtr& object() const { return get<AutomationObjectPtr>("object"); }
    const Array& array() const { return get<Array>("array"); }

private:
    template <class T> const T& get(const char* what) const {
        if (const T* p = std::get_if<T>(&v_))
            return *p;
        throw PlatformError(QStringLiteral("Automation value is not a %1").arg(what));
    }

    std::variant<std::monostate, bool, int, double, QString, AutomationObjectPtr, Array> v_;
};

// An object of an automation server.
class AutomationObject {
public:
    virtual ~AutomationObject() = default;
    // Calls member `name`: a method with these positional arguments, or a property read
    // (with arguments when the property is indexed, as Excel's Cells(row, column)).
    virtual AutomationValue call(const QString& name, const std::vector<AutomationValue>& args) = 0;
    // Sets property `name`.
    virtual void setProperty(const QString& name, const AutomationValue& value) = 0;
};

namespace automation {

using Args = std::vector<AutomationValue>;
// Makes the object that a program identifier names.
using Factory = std::function<AutomationObjectPtr()>;

// Creates the object that `progId` names.
AutomationObjectPtr createObject(const QString& progId);
// Calls member `name` of `target` as a method or property read; `target` must be an
// object.
AutomationValue call(const AutomationValue& target, const QString& name, const Args& args = {});
// Sets property `name` of `target` to `value`.
void setProperty(const AutomationValue& target, const QString& name, const AutomationValue& value);
// An array of one element, with bounds 0 to 0.
AutomationValue oneElementArray(const AutomationValue& element);

// Conversions of returned values.
// Text: empty for nothing, a text unchanged, a whole number in decimal, a real number
// in general format (at most 15 significant digits, "." as the decimal separator, an
// exponent only where the plain form would need more digits), a truth value as "True"
// or "False". Objects and arrays have no text form.
QString toText(const AutomationValue& value);
// Whole number: nothing is 0, a real number is rounded (halves to even), a text must be
// an integer (strToInt), a truth value is -1 or 0.
int toInt(const AutomationValue& value);
// Real number: nothing is 0, a text must be a number with "." as the decimal separator,
// a truth value is -1 or 0.
double toReal(const AutomationValue& value);

// Puts `factory` in charge of `progId` and returns the factory it replaces (empty when
// there was none). An empty factory removes the registration. Tests register doubles
// here in place of the real servers.
Factory registerBackend(const QString& progId, Factory factory);

// The office backend plugin: libkokoelmo_uno.so beside the executable, unless another
// path is set (an empty path sets the default back).
void setUnoPluginPath(const QString& path);
QString unoPluginPath();
// The folder of the office's programs, where "soffice" is. Until a folder is set (an
// empty folder sets the search back), the office is looked for where the system has it
// (findOfficeProgramFolder); where there is none, the folder named is Debian's
// /usr/lib/libreoffice/program, so that the failure says where it was looked for.
void setOfficeProgramFolder(const QString& folder);
QString officeProgramFolder();

// The places an office is looked for, in this order:
//  1. the folder of "soffice" or "libreoffice" found on the search path, with links
//     resolved (on Debian /usr/bin/soffice links into the office's program folder);
//  2. each of `folders` (/usr/lib/libreoffice/program, /usr/lib64/libreoffice/program);
//  3. the "program" folder of each libreoffice* folder in `optFolder` (/opt), the newest
//     version first (libreoffice24.8 before libreoffice7.6).
struct OfficePlaces {
    QString searchPath; // folders separated by ':', as PATH holds them
    QStringList folders;
    QString optFolder;
};
OfficePlaces systemOfficePlaces();
// The first of the places that holds an office: an executable "soffice" and the office's
// type library "types.rdb" beside it (a wrapper script named soffice is no office).
// Empty when there is none.
QString findOfficeProgramFolder(const OfficePlaces& places);
// How long the office may take to start, and how long one call may go unanswered
// before the office is ended and the call fails.
void setOfficeTimeouts(std::chrono::milliseconds start, std::chrono::milliseconds call);

} // namespace automation

// ---- the office backend plugin's entry point -----------------------------------------

struct UnoOfficeOptions {
    QString programFolder;
    int startTimeoutMs = 0;
    int callTimeoutMs = 0;
};

// Starts a private office and returns its service manager (owned by the caller), or
// null with the reason in `error` and `noAnswer` set when the office did not start in
// time.
extern "C" {
using UnoServiceManagerEntry = AutomationObject* (*)(const UnoOfficeOptions* options,
                                                     QString* error, bool* noAnswer);
}
inline constexpr char kUnoEntryPoint[] = "kokoelmoUnoServiceManager";
inline constexpr char kDefaultOfficeProgramFolder[] = "/usr/lib/libreoffice/program";
