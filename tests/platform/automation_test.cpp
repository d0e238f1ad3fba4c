// The late-bound automation layer: the registry of program identifiers, calls on
// values, and the conversions of returned values.

#include "common/officedoubles.h"
#include "platform/automation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// An object that answers every member with its name and arguments.
class Echo : public AutomationObject {
public:
    AutomationValue call(const QString& name, const automation::Args& args) override {
        QString text = name;
        for (const AutomationValue& a : args)
            text += ' ' + automation::toText(a);
        return text;
    }
    void setProperty(const QString& name, const AutomationValue& value) override {
        set = name + '=' + automation::toText(value);
    }
    QString set;
};

TEST(AutomationTest, ExcelHasNoBackendSoCreatingItFails) {
    EXPECT_THROW(automation::createObject(QStringLiteral("Excel.Application")), PlatformError);
    EXPECT_THROW(automation::createObject(QStringLiteral("No.Such.Thing")), PlatformError);
}

TEST(AutomationTest, ARegisteredBackendServesItsIdentifierWhateverTheCase) {
    auto echo = std::make_shared<Echo>();
    BackendScope scope(QStringLiteral("Kokeilu.Application"), [echo] { return echo; });
    EXPECT_EQ(automation::createObject(QStringLiteral("kokeilu.application")), echo);
    AutomationValue object = automation::createObject(QStringLiteral("KOKEILU.Application"));
    EXPECT_EQ(
        automation::call(object, QStringLiteral("Cells"), {2, QStringLiteral("x"), true}).text(),
        "Cells 2 x True");
    automation::setProperty(object, QStringLiteral("Visible"), true);
    EXPECT_EQ(echo->set, "Visible=True");
}

TEST(AutomationTest, RegisteringReturnsTheFactoryReplacedAndEmptyRemoves) {
    auto first = std::make_shared<Echo>();
    auto second = std::make_shared<Echo>();
    const QString id = QStringLiteral("Kokeilu.Kaksi");
    EXPECT_FALSE(automation::registerBackend(id, [first] { return first; }));
    automation::Factory previous = automation::registerBackend(id, [second] { return second; });
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous(), first);
    EXPECT_EQ(automation::createObject(id), second);
    EXPECT_TRUE(automation::registerBackend(id, {}));
    EXPECT_THROW(automation::createObject(id), PlatformError);
}

TEST(AutomationTest, ABackendThatFailsToCreateFailsTheCreation) {
    BackendScope scope(QStringLiteral("Kokeilu.Tyhja"), [] { return AutomationObjectPtr(); });
    EXPECT_THROW(automation::createObject(QStringLiteral("Kokeilu.Tyhja")), PlatformError);
}

TEST(AutomationTest, CallingAMemberOfAValueThatIsNoObjectFails) {
    for (const AutomationValue& v :
         {AutomationValue(), AutomationValue(3), AutomationValue(QStringLiteral("x")),
          AutomationValue(AutomationObjectPtr())}) {
        EXPECT_THROW(automation::call(v, QStringLiteral("getSheets")), PlatformError);
        EXPECT_THROW(automation::setProperty(v, QStringLiteral("Name"), 1), PlatformError);
    }
}

TEST(AutomationTest, AOneElementArrayHoldsTheValue) {
    auto echo = std::make_shared<Echo>();
    AutomationValue array = automation::oneElementArray(AutomationObjectPtr(echo));
    ASSERT_EQ(array.kind(), AutomationValue::Kind::Array);
    ASSERT_EQ(array.array().size(), 1u);
    EXPECT_EQ(array.array()[0].object(), echo);
}

TEST(AutomationTest, AValueOfOneKindIsNotReadAsAnother) {
    EXPECT_THROW(AutomationValue(1).text(), PlatformError);
    EXPECT_THROW(AutomationValue(QStringLiteral("1")).integer(), PlatformError);
    EXPECT_THROW(AutomationValue().object(), PlatformError);
}

TEST(AutomationTest, TextForms) {
    struct Case {
        AutomationValue value;
        QString text;
    };
    const Case cases[] = {
        {AutomationValue(), ""},
        {AutomationValue(QStringLiteral("Äänilevy €")), "Äänilevy €"},
        {AutomationValue(1999), "1999"},
        {AutomationValue(-7), "-7"},
        {AutomationValue(12.5), "12.5"},
        {AutomationValue(-0.25), "-0.25"},
        {AutomationValue(3.0), "3"},
        {AutomationValue(0.0), "0"},
        {AutomationValue(0.1 + 0.2), "0.3"},
        {AutomationValue(1.0 / 3), "0.333333333333333"},
        {AutomationValue(123456789012345.0), "123456789012345"},
        {AutomationValue(1234567890123456.0), "1.23456789012346E15"},
        {AutomationValue(1e20), "1E20"},
        {AutomationValue(0.00001), "0.00001"},
        {AutomationValue(0.0000015), "1.5E-6"},
        {AutomationValue(45322.0), "45322"},
        {AutomationValue(true), "True"},
        {AutomationValue(false), "False"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(automation::toText(c.value), c.text) << c.text.toStdString();
    EXPECT_THROW(automation::toText(AutomationValue(std::make_shared<Echo>())), PlatformError);
    EXPECT_THROW(automation::toText(automation::oneElementArray(1)), PlatformError);
}

TEST(AutomationTest, WholeNumbers) {
    struct Case {
        AutomationValue value;
        int number;
    };
    const Case cases[] = {
        {AutomationValue(), 0},
        {AutomationValue(48), 48},
        {AutomationValue(48.0), 48},
        {AutomationValue(48.5), 48},
        {AutomationValue(49.5), 50},
        {AutomationValue(-2.5), -2},
        {AutomationValue(QStringLiteral("11")), 11},
        {AutomationValue(QStringLiteral("$1F")), 31},
        {AutomationValue(QStringLiteral("10.5")), 10},
        {AutomationValue(true), -1},
        {AutomationValue(false), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(automation::toInt(c.value), c.number)
            << automation::toText(c.value).toStdString();
    EXPECT_THROW(automation::toInt(QStringLiteral("kymmenen")), PlatformError);
    EXPECT_THROW(automation::toInt(1e10), PlatformError);
    EXPECT_THROW(automation::toInt(std::nan("")), PlatformError);
    EXPECT_THROW(automation::toInt(AutomationValue(std::make_shared<Echo>())), PlatformError);
}

TEST(AutomationTest, RealNumbers) {
    EXPECT_EQ(automation::toReal(AutomationValue()), 0);
    EXPECT_EQ(automation::toReal(2540), 2540);
    EXPECT_EQ(automation::toReal(10.75), 10.75);
    EXPECT_EQ(automation::toReal(QStringLiteral(" 12.5 ")), 12.5);
    EXPECT_EQ(automation::toReal(true), -1);
    EXPECT_THROW(automation::toReal(QStringLiteral("12,5")), PlatformError);
    EXPECT_THROW(automation::toReal(automation::oneElementArray(1)), PlatformError);
}

// The office's backend is a plugin loaded at first use; where it is missing, creating
// the service manager fails at once instead of the program failing to start.
TEST(AutomationTest, AMissingOfficePluginFailsTheCreationAtOnce) {
    QTemporaryDir empty;
    automation::setUnoPluginPath(empty.filePath(QStringLiteral("libkokoelmo_uno.so")));
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(automation::createObject(QStringLiteral("com.sun.star.ServiceManager")),
                 PlatformError);
    EXPECT_LT(timer.elapsed(), 1000);
    automation::setUnoPluginPath(QString());
}

TEST(AutomationTest, ThePluginIsLookedForBesideTheExecutableByDefault) {
    EXPECT_EQ(automation::unoPluginPath(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/libkokoelmo_uno.so"));
}

} // namespace
