// The office suite's service manager for the automation layer: each object created
// starts a private LibreOffice and connects to it over a pipe; its members, and those
// of every object obtained from it, are called by name through the office's Invocation
// service. The office ends when the last of these objects is released.

#include "platform/automation.h"
#include "uno/officeprocess.h"

#include <com/sun/star/beans/XMaterialHolder.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/XDesktop.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XSingleServiceFactory.hpp>
#include <com/sun/star/reflection/InvocationTargetException.hpp>
#include <com/sun/star/reflection/XIdlClass.hpp>
#include <com/sun/star/reflection/theCoreReflection.hpp>
#include <com/sun/star/script/Converter.hpp>
#include <com/sun/star/script/XInvocation2.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using namespace std::chrono_literals;

namespace {

QString toQt(const rtl::OUString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getStr()), s.getLength());
}

rtl::OUString toUno(const QString& s) {
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()),
                         static_cast<sal_Int32>(s.size()));
}

// What a failed call says.
QString messageOf(const css::uno::Exception& e) {
    QString message = toQt(e.Message);
    return message.isEmpty() ? QStringLiteral("error in the office") : message;
}

// What a member that failed inside the office says: the error it raised.
QString messageOf(const css::reflection::InvocationTargetException& e) {
    css::uno::Exception inner;
    if (e.TargetException >>= inner)
        return toQt(e.TargetException.getValueTypeName()) + QStringLiteral(": ") + messageOf(inner);
    return messageOf(static_cast<const css::uno::Exception&>(e));
}

// This process's own UNO runtime: the bridge to the office, reflection and invocation
// of structs. Made once and kept to the end: the office's libraries do not take being
// torn down and set up again.
Reference<css::uno::XComponentContext> localContext(const QString& program) {
    static Reference<css::uno::XComponentContext>* context = nullptr;
    if (!context) {
        // The office's own API types (frame, sheet, table), not only the runtime's: a
        // bridge proxy of a type it does not know here would lack the type's methods.
        // They are the types of the office that is started, whose runtime the program
        // has loaded.
        QString types;
        for (const QString& file :
             {QStringLiteral("/types.rdb"), QStringLiteral("/types/offapi.rdb")})
            types += QUrl::fromLocalFile(program + file).toString(QUrl::FullyEncoded) + ' ';
        rtl::Bootstrap::set("UNO_TYPES", toUno(types.trimmed()));
        try {
            context = new Reference<css::uno::XComponentContext>(
                cppu::defaultBootstrap_InitialComponentContext());
        } catch (const cppu::BootstrapException& e) {
            throw PlatformError(QStringLiteral("UNO runtime: ") + toQt(e.getMessage()));
        } catch (const css::uno::Exception& e) {
            throw PlatformError(QStringLiteral("UNO runtime: ") + messageOf(e));
        }
    }
    return *context;
}

// One private office and the connection to it, shared by every object obtained from
// it. A watchdog thread ends the office when a call goes unanswered too long: the call
// then fails instead of waiting forever.
class Session {
public:
    explicit Session(const UnoOfficeOptions& options)
        : options_(options)
        , office_(options.programFolder) {
        watchdog_ = std::thread([this] { watch(); });
    }

    ~Session() {
        bool terminated = false;
        if (remote_.is() && !killed_) {
            try {
                guarded(QStringLiteral("terminate"), std::min(callLimit(), 10000ms), [&] {
                    Reference<css::frame::XDesktop> desktop(
                        manager_->createInstanceWithContext("com.sun.star.frame.Desktop", remote_),
                        UNO_QUERY);
                    try {
                        if (desktop.is())
                            terminated = desktop->terminate();
                    } catch (const css::lang::DisposedException&) {
                        // It went before it could answer.
                        terminated = true;
                    }
                });
            } catch (...) {
                // Ended below in any case.
            }
        }
        converter_.clear();
        localInvocation_.clear();
        remoteInvocation_.clear();
        manager_.clear();
        remote_.clear();
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        watchdog_.join();
        // An office that agreed to end is given the time to do so; any other is ended
        // at once (its profile is thrown away anyway).
        office_.stop(terminated ? 5000ms : 0ms);
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Waits for the office to accept the connection, then takes its service manager.
    void connect() {
        Reference<css::uno::XComponentContext> local = localContext(options_.programFolder);
        auto limit = std::chrono::milliseconds(options_.startTimeoutMs);
        auto deadline = std::chrono::steady_clock::now() + limit;
        Reference<css::uno::XInterface> context;
        guarded(QStringLiteral("connect"), limit, [&] {
            Reference<css::bridge::XUnoUrlResolver> resolver =
                css::bridge::UnoUrlResolver::create(local);
            const auto tooLate = [&] {
                return AutomationError(AutomationError::Cause::NoAnswer,
                                       QStringLiteral("The office did not start within %1 s")
                                           .arg(limit.count() / 1000.0));
            };
            for (;;) {
                // The watchdog ends an office that takes too long to start.
                if (office_.hasEnded() && killed_)
                    throw tooLate();
                if (office_.hasEnded())
                    throw PlatformError(QStringLiteral("The office ended while starting"));
                try {
                    context = resolver->resolve(toUno(office_.connectUrl()));
                    return;
                } catch (const css::connection::NoConnectException&) {
                    // not listening yet
                }
                if (std::chrono::steady_clock::now() > deadline)
                    throw tooLate();
                // The office listens a few hundred milliseconds after its start: asked
                // every 2 ms, the connection follows within a few milliseconds, and a
                // refused attempt costs far less than that.
                std::this_thread::sleep_for(2ms);
            }
        });
        guarded(QStringLiteral("connect"), callLimit(), [&] {
            remote_.set(context, UNO_QUERY_THROW);
            manager_ = remote_->getServiceManager();
            if (!manager_.is())
                throw PlatformError(QStringLiteral("The office has no service manager"));
            remoteInvocation_.set(
                manager_->createInstanceWithContext("com.sun.star.script.Invocation", remote_),
                UNO_QUERY_THROW);
            localInvocation_.set(local->getServiceManager()->createInstanceWithContext(
                                     "com.sun.star.script.Invocation", local),
                                 UNO_QUERY_THROW);
            converter_ = css::script::Converter::create(local);
        });
    }

    const Reference<css::lang::XMultiComponentFactory>& manager() const { return manager_; }
    std::chrono::milliseconds callLimit() const {
        return std::chrono::milliseconds(options_.callTimeoutMs);
    }

    // Runs `f` as one call to the office, under the watchdog; a UNO error becomes a
    // PlatformError naming the member.
    template <class F>
    std::invoke_result_t<F> guarded(const QString& member, std::chrono::milliseconds limit, F&& f) {
        {
            std::lock_guard lock(mutex_);
            deadline_ = std::chrono::steady_clock::now() + limit;
        }
        struct Done {
            Session& s;
            ~Done() {
                std::lock_guard lock(s.mutex_);
                s.deadline_.reset();
            }
        } done{*this};
        auto fail = [&](const QString& message) {
            if (killed_)
                return std::make_exception_ptr(AutomationError(
                    AutomationError::Cause::NoAnswer,
                    QStringLiteral("%1: the office did not answer within %2 s and was ended")
                        .arg(member)
                        .arg(limit.count() / 1000.0)));
            return std::make_exception_ptr(PlatformError(member + QStringLiteral(": ") + message));
        };
        try {
            return f();
        } catch (const css::reflection::InvocationTargetException& e) {
            std::rethrow_exception(fail(messageOf(e)));
        } catch (const css::uno::Exception& e) {
            std::rethrow_exception(fail(messageOf(e)));
        }
    }

    // A late-binding adapter over an object of the office or a struct. Adapters for the
    // office's objects are made in the office, next to them: a call through one is then
    // a single round trip. Structs are values held here, so theirs are made here.
    Reference<css::script::XInvocation2> adapterFor(const Any& value) {
        bool isStruct = value.getValueTypeClass() == css::uno::TypeClass_STRUCT ||
                        value.getValueTypeClass() == css::uno::TypeClass_EXCEPTION;
        const auto& factory = isStruct ? localInvocation_ : remoteInvocation_;
        // The Invocation service is a factory of adapters, and this is its one way to be
        // asked for one, though the interface is marked as superseded.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        Reference<css::uno::XInterface> adapter =
            factory->createInstanceWithArguments(Sequence<Any>(&value, 1));
#pragma GCC diagnostic pop
        return Reference<css::script::XInvocation2>(adapter, UNO_QUERY_THROW);
    }

    // The member that `name` means, spelled as the office spells it. UNO names are
    // case-sensitive, ours are not. The spelling found for a name on one type holds
    // for every object of that type, which saves a round trip per cell.
    const css::script::InvocationInfo& resolve(css::script::XInvocation2& adapter, const Any& value,
                                               const QString& name) {
        auto key = std::make_pair(toQt(value.getValueTypeName()), name);
        auto it = names_.find(key);
        if (it != names_.end())
            return it->second;
        // Which value of the flag asks for the look-up regardless of case has differed
        // between office versions and their documentation: try both.
        css::script::InvocationInfo info;
        bool found = false;
        for (bool exact : {true, false}) {
            try {
                info = adapter.getInfoForName(toUno(name), exact);
                found = true;
                break;
            } catch (const css::lang::IllegalArgumentException&) {
            }
        }
        if (!found)
            throw PlatformError(QStringLiteral("Unknown name"));
        return names_.emplace(key, info).first->second;
    }

    // An empty struct of the named type ("com.sun.star.beans.PropertyValue").
    Any makeStruct(const QString& typeName) {
        Reference<css::reflection::XIdlClass> type =
            css::reflection::theCoreReflection::get(localContext(options_.programFolder))
                ->forName(toUno(typeName));
        if (!type.is())
            throw PlatformError(QStringLiteral("Unknown type %1").arg(typeName));
        Any value;
        type->createObject(value);
        if (value.getValueTypeClass() != css::uno::TypeClass_STRUCT)
            throw PlatformError(QStringLiteral("%1 is not a struct").arg(typeName));
        return value;
    }

    Sequence<Any> toSequence(const Any& value) {
        Sequence<Any> items;
        converter_->convertTo(value, cppu::UnoType<Sequence<Any>>::get()) >>= items;
        return items;
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            wake_.wait_for(lock, 100ms);
            if (deadline_ && std::chrono::steady_clock::now() > *deadline_ && !killed_) {
                killed_ = true;
                office_.kill();
            }
        }
    }

    UnoOfficeOptions options_;
    OfficeProcess office_;
    Reference<css::uno::XComponentContext> remote_;
    Reference<css::lang::XMultiComponentFactory> manager_;
    Reference<css::lang::XSingleServiceFactory> remoteInvocation_;
    Reference<css::lang::XSingleServiceFactory> localInvocation_;
    Reference<css::script::XTypeConverter> converter_;
    std::map<std::pair<QString, QString>, css::script::InvocationInfo> names_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    std::atomic<bool> killed_{false};
    std::thread watchdog_;
};

// An object of the office, or a struct value, reached by name.
class UnoObject final : public AutomationObject {
public:
    UnoObject(std::shared_ptr<Session> session, Any value, bool isServiceManager = false)
        : session_(std::move(session))
        , value_(std::move(value))
        , isServiceManager_(isServiceManager) {}

    AutomationValue call(const QString& name, const std::vector<AutomationValue>& args) override {
        // The service manager of the Windows bridge makes empty structs by name.
        if (isServiceManager_ &&
            name.compare(QLatin1String("Bridge_GetStruct"), Qt::CaseInsensitive) == 0) {
            if (args.size() != 1 || args[0].kind() != AutomationValue::Kind::Text)
                throw PlatformError(QStringLiteral("Bridge_GetStruct: one type name expected"));
            Any value = session_->guarded(name, session_->callLimit(),
                                          [&] { return session_->makeStruct(args[0].text()); });
            return AutomationObjectPtr(std::make_shared<UnoObject>(session_, value));
        }
        Any result = session_->guarded(name, session_->callLimit(), [&] {
            css::script::XInvocation2& invocation = adapter();
            const css::script::InvocationInfo& info = session_->resolve(invocation, value_, name);
            if (info.eMemberType == css::script::MemberType_METHOD) {
                Sequence<Any> params(static_cast<sal_Int32>(args.size()));
                Any* p = params.getArray();
                for (size_t i = 0; i < args.size(); ++i)
                    p[i] = toAny(args[i]);
                Sequence<sal_Int16> outIndices;
                Sequence<Any> outParams;
                return invocation.invoke(info.aName, params, outIndices, outParams);
            }
            if (!args.empty())
                throw PlatformError(
                    QStringLiteral("%1 is a property and takes no arguments").arg(name));
            return invocation.getValue(info.aName);
        });
        return session_->guarded(name, session_->callLimit(), [&] { return fromAny(result); });
    }

    void setProperty(const QString& name, const AutomationValue& value) override {
        session_->guarded(name, session_->callLimit(), [&] {
            css::script::XInvocation2& invocation = adapter();
            const css::script::InvocationInfo& info = session_->resolve(invocation, value_, name);
            if (info.eMemberType == css::script::MemberType_METHOD)
                throw PlatformError(QStringLiteral("%1 is a method, not a property").arg(name));
            invocation.setValue(info.aName, toAny(value));
            // A struct's adapter changes its own copy of the struct.
            if (material_.is())
                value_ = material_->getMaterial();
        });
    }

    const Any& value() const { return value_; }

private:
    css::script::XInvocation2& adapter() {
        if (!adapter_.is()) {
            adapter_ = session_->adapterFor(value_);
            if (value_.getValueTypeClass() == css::uno::TypeClass_STRUCT)
                material_.set(adapter_, UNO_QUERY);
        }
        return *adapter_;
    }

    static Any toAny(const AutomationValue& value) {
        switch (value.kind()) {
        case AutomationValue::Kind::Empty:
            return Any();
        case AutomationValue::Kind::Bool:
            return Any(value.boolean());
        case AutomationValue::Kind::Int:
            // A whole number goes as the narrowest of the office's integer types that
            // holds it, as a Basic Integer goes through the Windows bridge. A parameter or
            // a typed property converts it to its own type, and a value the office takes
            // out of an "any" widens, but never narrows: a load option that the office
            // reads as a short (MacroExecutionMode, UpdateDocMode) would be ignored as a
            // long.
            if (value.integer() >= SAL_MIN_INT16 && value.integer() <= SAL_MAX_INT16)
                return Any(static_cast<sal_Int16>(value.integer()));
            return Any(static_cast<sal_Int32>(value.integer()));
        case AutomationValue::Kind::Real:
            return Any(value.real());
        case AutomationValue::Kind::Text:
            return Any(toUno(value.text()));
        case AutomationValue::Kind::Object: {
            auto* object = dynamic_cast<const UnoObject*>(value.object().get());
            if (!object)
                throw PlatformError(QStringLiteral("Not an object of the office"));
            return object->value();
        }
        case AutomationValue::Kind::Array: {
            const AutomationValue::Array& items = value.array();
            Sequence<Any> sequence(static_cast<sal_Int32>(items.size()));
            Any* p = sequence.getArray();
            for (size_t i = 0; i < items.size(); ++i)
                p[i] = toAny(items[i]);
            return Any(sequence);
        }
        }
        return Any();
    }

    AutomationValue fromAny(const Any& value) const {
        switch (value.getValueTypeClass()) {
        case css::uno::TypeClass_VOID:
            return {};
        case css::uno::TypeClass_BOOLEAN:
            return value.get<bool>();
        case css::uno::TypeClass_BYTE:
        case css::uno::TypeClass_SHORT:
        case css::uno::TypeClass_UNSIGNED_SHORT:
        case css::uno::TypeClass_LONG:
            return static_cast<int>(value.get<sal_Int32>());
        case css::uno::TypeClass_UNSIGNED_LONG:
        case css::uno::TypeClass_HYPER: {
            sal_Int64 n = value.get<sal_Int64>();
            if (n >= INT32_MIN && n <= INT32_MAX)
                return static_cast<int>(n);
            return static_cast<double>(n);
        }
        case css::uno::TypeClass_UNSIGNED_HYPER: {
            sal_uInt64 n = value.get<sal_uInt64>();
            if (n <= INT32_MAX)
                return static_cast<int>(n);
            return static_cast<double>(n);
        }
        case css::uno::TypeClass_FLOAT:
        case css::uno::TypeClass_DOUBLE:
            return value.get<double>();
        case css::uno::TypeClass_CHAR:
            return QString(QChar(*static_cast<const sal_Unicode*>(value.getValue())));
        case css::uno::TypeClass_STRING:
            return toQt(value.get<rtl::OUString>());
        case css::uno::TypeClass_TYPE:
            return toQt(value.get<css::uno::Type>().getTypeName());
        case css::uno::TypeClass_ENUM:
            return static_cast<int>(*static_cast<const sal_Int32*>(value.getValue()));
        case css::uno::TypeClass_INTERFACE: {
            Reference<css::uno::XInterface> object(value, UNO_QUERY);
            if (!object.is())
                return {};
            return AutomationObjectPtr(std::make_shared<UnoObject>(session_, value));
        }
        case css::uno::TypeClass_STRUCT:
        case css::uno::TypeClass_EXCEPTION:
            return AutomationObjectPtr(std::make_shared<UnoObject>(session_, value));
        case css::uno::TypeClass_SEQUENCE: {
            AutomationValue::Array items;
            for (const Any& item : session_->toSequence(value))
                items.push_back(fromAny(item));
            return items;
        }
        default:
            break;
        }
        throw PlatformError(QStringLiteral("Values of type %1 are not supported")
                                .arg(toQt(value.getValueTypeName())));
    }

    // Declared first: released last, after this object's references into the office.
    std::shared_ptr<Session> session_;
    Any value_;
    bool isServiceManager_;
    Reference<css::script::XInvocation2> adapter_;
    Reference<css::beans::XMaterialHolder> material_;
};

} // namespace

extern "C" Q_DECL_EXPORT AutomationObject*
kokoelmoUnoServiceManager(const UnoOfficeOptions* options, QString* error, bool* noAnswer) {
    // The bridge writes to the office's pipe without asking to be spared SIGPIPE: an
    // office that has died would otherwise take this program with it.
    struct sigaction current;
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        signal(SIGPIPE, SIG_IGN);
    try {
        auto session = std::make_shared<Session>(*options);
        session->connect();
        return new UnoObject(session, Any(session->manager()), true);
    } catch (const AutomationError& e) {
        *error = e.text();
        *noAnswer = e.cause() == AutomationError::Cause::NoAnswer;
    } catch (const std::exception& e) {
        *error = QString::fromStdString(e.what());
    } catch (const css::uno::Exception& e) {
        *error = messageOf(e);
    } catch (...) {
        *error = QStringLiteral("The office could not be started");
    }
    return nullptr;
}
