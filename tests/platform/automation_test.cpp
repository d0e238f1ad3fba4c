// The late-bound automation layer: the registry of program identifiers, calls on
// values, and the conversions of returned values.

#include "common/officedoubles.h"
#include "platform/automation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// An object that answers every member with its name and arguments.
class Echo : public AutomationObject {
public:
    AutomationValue call(const QString& name, const automation::Args& args) override {
        // The answer is the name and each argument's text, parted by blanks. An argument without a
        // text form, such as an object, makes toText throw.
        QString text = name;
        for (const AutomationValue& a : args)
            text += ' ' + automation::toText(a);
        return text;
    }
    void setProperty(const QString& name, const AutomationValue& value) override {
        // Only the latest assignment is kept.
        set = name + '=' + automation::toText(value);
    }
    QString set;
};

TEST(AutomationTest, ExcelHasNoBackendSoCreatingItFails) {
    // An identifier without a backend raises PlatformError, whether it names a real program or
    // not; the caller gets no empty object to test for.
    EXPECT_THROW(automation::createObject(QStringLiteral("Excel.Application")), PlatformError);
    EXPECT_THROW(automation::createObject(QStringLiteral("No.Such.Thing")), PlatformError);
}

TEST(AutomationTest, ARegisteredBackendServesItsIdentifierWhateverTheCase) {
    auto echo = std::make_shared<Echo>();
    BackendScope scope(QStringLiteral("Kokeilu.Application"), [echo] { return echo; });
    // The identifier was registered with capitals and is asked for here in small letters and below
    // in mixed case. The factory hands out the same object each time, so echo can be inspected
    // afterwards.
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
    // Nothing was registered under this identifier, so the returned factory is empty and tests
    // false.
    EXPECT_FALSE(automation::registerBackend(id, [first] { return first; }));
    automation::Factory previous = automation::registerBackend(id, [second] { return second; });
    ASSERT_TRUE(previous);
    // The returned factory still works after being replaced, which lets a caller put it back
    // later.
    EXPECT_EQ(previous(), first);
    EXPECT_EQ(automation::createObject(id), second);
    // Registering an empty factory removes the entry but still returns the one it held, here the
    // second. After that the identifier is unknown again.
    EXPECT_TRUE(automation::registerBackend(id, {}));
    EXPECT_THROW(automation::createObject(id), PlatformError);
}

TEST(AutomationTest, ABackendThatFailsToCreateFailsTheCreation) {
    // The factory runs but returns a null pointer. That has to surface as PlatformError at
    // creation, not later as a call on nothing.
    BackendScope scope(QStringLiteral("Kokeilu.Tyhja"), [] { return AutomationObjectPtr(); });
    EXPECT_THROW(automation::createObject(QStringLiteral("Kokeilu.Tyhja")), PlatformError);
}

TEST(AutomationTest, CallingAMemberOfAValueThatIsNoObjectFails) {
    // The last value is of the object kind but holds a null pointer; it must fail as the empty
    // value, the number and the text do.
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
    // These two are assertions because the line after them indexes the array, which must not
    // happen on another kind or an empty array.
    ASSERT_EQ(array.kind(), AutomationValue::Kind::Array);
    ASSERT_EQ(array.array().size(), 1u);
    EXPECT_EQ(array.array()[0].object(), echo);
}

TEST(AutomationTest, AValueOfOneKindIsNotReadAsAnother) {
    // The accessors do not convert: integer() refuses the text "1", although toInt turns a text
    // such as "11" into its number.
    EXPECT_THROW(AutomationValue(1).text(), PlatformError);
    EXPECT_THROW(AutomationValue(QStringLiteral("1")).integer(), PlatformError);
    EXPECT_THROW(AutomationValue().object(), PlatformError);
}

TEST(AutomationTest, TextForms) {
    struct Case {
        AutomationValue value;
        QString text;
    };
    // Reals are written with at most 15 significant digits and no trailing zeros, so 0.1 + 0.2
    // gives 0.3. A whole number of 15 digits stays plain, while one of 16 is rounded and gets an
    // exponent without a plus sign: 1234567890123456 becomes 1.23456789012346E15. Small numbers
    // change form between 0.00001 and 0.0000015, which becomes 1.5E-6.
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
    // Neither an object nor an array has a text, and an array of one element is not unwrapped to
    // reach the value inside.
    EXPECT_THROW(automation::toText(AutomationValue(std::make_shared<Echo>())), PlatformError);
    EXPECT_THROW(automation::toText(automation::oneElementArray(1)), PlatformError);
}

TEST(AutomationTest, WholeNumbers) {
    struct Case {
        AutomationValue value;
        int number;
    };
    // Halves go to the even neighbour: 48.5 gives 48, 49.5 gives 50 and -2.5 gives -2. The text
    // "10.5" is rounded the same way to 10, and a leading $ marks hexadecimal, so $1F is 16 + 15 =
    // 31. True counts as -1, not 1, and an empty value as 0.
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
    // 1e10 is beyond the largest 32-bit int, 2147483647, and has to fail instead of wrapping
    // round. NaN has no whole number at all.
    EXPECT_THROW(automation::toInt(1e10), PlatformError);
    EXPECT_THROW(automation::toInt(std::nan("")), PlatformError);
    EXPECT_THROW(automation::toInt(AutomationValue(std::make_shared<Echo>())), PlatformError);
}

TEST(AutomationTest, RealNumbers) {
    EXPECT_EQ(automation::toReal(AutomationValue()), 0);
    EXPECT_EQ(automation::toReal(2540), 2540);
    EXPECT_EQ(automation::toReal(10.75), 10.75);
    // Blanks around the number are ignored, but the decimal mark must be a point: "12,5" is
    // refused below, not read as 12 or 125.
    EXPECT_EQ(automation::toReal(QStringLiteral(" 12.5 ")), 12.5);
    EXPECT_EQ(automation::toReal(true), -1);
    EXPECT_THROW(automation::toReal(QStringLiteral("12,5")), PlatformError);
    EXPECT_THROW(automation::toReal(automation::oneElementArray(1)), PlatformError);
}

// The office's backend is a plugin loaded at first use; where it is missing, creating
// the service manager fails at once instead of the program failing to start.
TEST(AutomationTest, AMissingOfficePluginFailsTheCreationAtOnce) {
    QTemporaryDir empty;
    // The folder exists but is empty, so the load fails because the file is missing.
    automation::setUnoPluginPath(empty.filePath(QStringLiteral("libkokoelmo_uno.so")));
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(automation::createObject(QStringLiteral("com.sun.star.ServiceManager")),
                 PlatformError);
    EXPECT_LT(timer.elapsed(), 1000);
    // The path outlives the test, so it is cleared here; the next test expects the default one.
    // The checks above are not assertions, so this line is reached even when they fail.
    automation::setUnoPluginPath(QString());
}

TEST(AutomationTest, ThePluginIsLookedForBesideTheExecutableByDefault) {
    EXPECT_EQ(automation::unoPluginPath(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/libkokoelmo_uno.so"));
}

// Offices and other files laid out in a folder of their own, for the office search.
class OfficeTree {
public:
    QString path(const QString& relative) const { return root_.filePath(relative); }

    // A file, executable or not, with its folders.
    void file(const QString& relative, bool executable = false) {
        // The folders are made first, since opening a file for writing does not create them.
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile f(path(relative));
        // A failed assertion returns from this helper only; the calling test is marked as failed
        // but goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFile::ExeOwner);
    }
    // An office's program folder: soffice and the type library.
    void office(const QString& program) {
        // Both files are needed for the folder to count as an office, and soffice must be
        // executable. The cases below leave out one or the other.
        file(program + "/soffice", true);
        file(program + "/types.rdb");
    }
    void link(const QString& target, const QString& relative) {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        // The target is a full path inside the tree, so the link resolves from whatever folder it
        // lies in.
        ASSERT_TRUE(QFile::link(path(target), path(relative)));
    }
    // A program folder as the search reports it: every link resolved.
    QString found(const QString& program) const {
        // The temporary folder may itself be reached through a link, so the expected path is
        // resolved too. The folder must already exist, because canonicalFilePath gives an empty
        // string for a missing one.
        return QFileInfo(path(program)).canonicalFilePath();
    }

private:
    QTemporaryDir root_;
};

TEST(OfficeSearch, LooksOnThePathThenInTheFixedFoldersThenInOptNewestFirst) {
    struct Case {
        const char* what;
        std::function<void(OfficeTree&)> lay;
        QStringList path;    // folders of the search path, in the tree
        QStringList folders; // the fixed folders, in the tree
        QString expected;    // the office's program folder in the tree; empty: none
    };
    const QStringList fixed{"usr/lib/libreoffice/program", "usr/lib64/libreoffice/program"};
    // Most cases lay more than one candidate, so the expected folder shows which place wins and
    // not merely that something was found.
    const Case cases[] = {
        {"soffice on the path links into an office, found before the fixed folders",
         [](OfficeTree& t) {
             // The link's own folder, bin, holds no types.rdb; only following the link to its
             // target leads to the office.
             t.office("home/lo/program");
             t.office("usr/lib/libreoffice/program");
             t.link("home/lo/program/soffice", "bin/soffice");
         },
         {"bin"},
         fixed,
         "home/lo/program"},
        {"libreoffice on the path counts as soffice does",
         [](OfficeTree& t) {
             t.office("home/lo/program");
             t.link("home/lo/program/soffice", "bin/libreoffice");
         },
         {"bin"},
         fixed,
         "home/lo/program"},
        {"a folder on the path that is a link to the office's folder",
         [](OfficeTree& t) {
             // Here the folder is the link and soffice inside it is a plain file, so the folder's
             // path has to be resolved as well.
             t.office("home/lo/program");
             t.link("home/lo/program", "office");
         },
         {"office"},
         fixed,
         "home/lo/program"},
        {"the first folder of the path that leads to an office",
         [](OfficeTree& t) {
             t.office("first/program");
             t.office("second/program");
             // The search path lists b before a, so the second office wins although a sorts first
             // by name. The folder "empty" is never created and must be passed over without
             // stopping the search.
             t.link("first/program/soffice", "a/soffice");
             t.link("second/program/soffice", "b/libreoffice");
         },
         {"empty", "b", "a"},
         fixed,
         "second/program"},
        {"a wrapper script named soffice is no office: the fixed folders come next",
         [](OfficeTree& t) {
             // This soffice can be run, but no types.rdb lies beside it.
             t.file("bin/soffice", true);
             t.office("usr/lib64/libreoffice/program");
         },
         {"bin"},
         fixed,
         "usr/lib64/libreoffice/program"},
        {"the fixed folders in their order",
         [](OfficeTree& t) {
             t.office("usr/lib/libreoffice/program");
             t.office("usr/lib64/libreoffice/program");
         },
         {},
         fixed,
         "usr/lib/libreoffice/program"},
        {"a soffice that may not be run is passed over",
         [](OfficeTree& t) {
             // Both files of an office are here, but soffice lacks the execute permission, so the
             // later fixed folder is taken.
             t.file("usr/lib/libreoffice/program/soffice");
             t.file("usr/lib/libreoffice/program/types.rdb");
             t.office("usr/lib64/libreoffice/program");
         },
         {},
         fixed,
         "usr/lib64/libreoffice/program"},
        {"opt: the newest version first, by number and not by name",
         [](OfficeTree& t) {
             // Compared as text, 7.6 would come after 24.8 because 7 sorts after 2; compared as
             // numbers, 24.8 is the newest. The folder without a version is not preferred to it.
             t.office("opt/libreoffice7.6/program");
             t.office("opt/libreoffice24.8/program");
             t.office("opt/libreoffice24.2/program");
             t.office("opt/libreoffice/program");
         },
         {},
         fixed,
         "opt/libreoffice24.8/program"},
        {"opt: a newest folder without an office is passed over",
         [](OfficeTree& t) {
             // 25.2 is the highest version but holds only a readme, so the search must go on to
             // the next one and not give up.
             t.file("opt/libreoffice25.2/readme.txt");
             t.office("opt/libreoffice7.6/program");
         },
         {},
         fixed,
         "opt/libreoffice7.6/program"},
        {"opt comes after the fixed folders",
         [](OfficeTree& t) {
             t.office("opt/libreoffice24.8/program");
             t.office("usr/lib64/libreoffice/program");
         },
         {},
         fixed,
         "usr/lib64/libreoffice/program"},
        {"no office anywhere", [](OfficeTree& t) { t.file("bin/soffice"); }, {"bin"}, fixed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh tree, so no office is left over from the one before.
        OfficeTree tree;
        c.lay(tree);
        automation::OfficePlaces places;
        QStringList path;
        for (const QString& folder : c.path)
            path << tree.path(folder);
        // The folders are joined with colons, the form that PATH has.
        places.searchPath = path.join(':');
        for (const QString& folder : c.folders)
            places.folders << tree.path(folder);
        places.optFolder = tree.path("opt");
        // An empty expectation is compared as an empty string. Passing it to found would give the
        // tree's root, not nothing.
        const QString& expected = c.expected;
        EXPECT_EQ(automation::findOfficeProgramFolder(places).toStdString(),
                  expected.isEmpty() ? std::string() : tree.found(expected).toStdString());
    }
}

TEST(OfficeSearch, TheSystemsPlacesAreThePathAndTheUsualFolders) {
    const QByteArray before = qgetenv("PATH");
    qputenv("PATH", "/kokeilu/bin:/usr/bin");
    const automation::OfficePlaces places = automation::systemOfficePlaces();
    // PATH belongs to the whole process, so it is put back before any check is made; the places
    // have already been read by then.
    qputenv("PATH", before);
    EXPECT_EQ(places.searchPath, "/kokeilu/bin:/usr/bin");
    EXPECT_EQ(places.folders,
              QStringList({"/usr/lib/libreoffice/program", "/usr/lib64/libreoffice/program"}));
    EXPECT_EQ(places.optFolder, "/opt");
}

// A folder set by hand is used as it is; an empty one sets the search back.
TEST(OfficeSearch, AFolderSetByHandIsUsedAsItIs) {
    QTemporaryDir empty;
    // The folder holds no office, yet it is returned unchanged: a folder set by hand is not tested
    // as the search's candidates are.
    automation::setOfficeProgramFolder(empty.path());
    EXPECT_EQ(automation::officeProgramFolder(), empty.path());
    automation::setOfficeProgramFolder(QString());
    // What the search finds depends on the machine, so the checks ask only that the result is not
    // the folder set before and is not empty.
    EXPECT_NE(automation::officeProgramFolder(), empty.path());
    EXPECT_FALSE(automation::officeProgramFolder().isEmpty());
}

} // namespace
