// The office import's rule and the automation layer against the real LibreOffice, where
// it and the office plugin are built and installed. Every test checks that no office
// process is left behind.

#include "common/privatemounts.h"
#include "common/qstringprint.h"
#include "import/officeimport.h"
#include "platform/automation.h"
#include "platform/gridmodel.h"
#include "platform/handler.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <signal.h>
#include <thread>

#if defined(KOKOELMO_UNO_PLUGIN) && defined(KOKOELMO_OFFICE_PROGRAM)

namespace {

using namespace std::chrono_literals;

QString dataFile(const QString& name) {
    return QStringLiteral(KOKOELMO_TEST_DATA "/") + name;
}

// The processes whose command line mentions `marker`.
QList<int> processesWith(const QString& marker) {
    QList<int> pids;
    QByteArray wanted = marker.toUtf8();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        int pid = entry.toInt(&number);
        if (!number || pid == QCoreApplication::applicationPid())
            continue;
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(wanted))
            pids << pid;
    }
    return pids;
}

// The name of process `pid` (what /proc/<pid>/comm holds).
QString processName(int pid) {
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll()).trimmed();
}

// The state letter of each thread of process `pid` (the field after the name in
// /proc/<pid>/task/<tid>/stat; the name is in parentheses and may hold blanks).
QList<QChar> threadStates(int pid) {
    QList<QChar> states;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    const QStringList entries = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& tid : entries) {
        QFile f(tasks + '/' + tid + QStringLiteral("/stat"));
        if (!f.open(QIODevice::ReadOnly))
            continue; // the thread has ended
        const QByteArray stat = f.readAll();
        const qsizetype close = stat.lastIndexOf(')');
        if (close >= 0 && close + 2 < stat.size())
            states << QChar::fromLatin1(stat[close + 2]);
    }
    return states;
}

// Waits until every thread of process `pid` is stopped ('T'); false when that does not
// happen within `limit`.
bool waitUntilEveryThreadIsStopped(int pid, std::chrono::milliseconds limit) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const QList<QChar> states = threadStates(pid);
        if (!states.isEmpty() &&
            std::all_of(states.begin(), states.end(), [](QChar s) { return s == 'T'; }))
            return true;
        if (timer.elapsed() > limit.count())
            return false;
        QThread::msleep(1);
    }
}

// A flat OpenDocument spreadsheet with these cells ((column, row) from 0: text).
QByteArray flatSheet(const std::map<std::pair<int, int>, QString>& cells) {
    int lastRow = 0;
    for (const auto& [at, text] : cells)
        lastRow = std::max(lastRow, at.second);
    QByteArray rows;
    for (int r = 0; r <= lastRow; ++r) {
        rows += "<table:table-row>";
        int col = 0;
        for (const auto& [at, text] : cells) {
            if (at.second != r)
                continue;
            for (; col < at.first; ++col)
                rows += "<table:table-cell/>";
            rows += "<table:table-cell office:value-type=\"string\"><text:p>" +
                    text.toHtmlEscaped().toUtf8() + "</text:p></table:table-cell>";
            ++col;
        }
        rows += "</table:table-row>\n";
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body><office:spreadsheet><table:table table:name="Taulukko">
)" + rows + "</table:table></office:spreadsheet></office:body></office:document>\n";
}

// A flat OpenDocument spreadsheet of typed cells: each row's cells as the XML of their
// table:table-cell elements, with the number styles "ce1".."ce6" below to refer to.
QByteArray typedSheet(const QList<QByteArray>& rows) {
    QByteArray body;
    for (const QByteArray& row : rows)
        body += "<table:table-row>" + row + "</table:table-row>\n";
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <number:number-style style:name="N2"><number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:number-style>
  <number:date-style style:name="D1"><number:day/><number:text>.</number:text><number:month/><number:text>.</number:text><number:year number:style="long"/></number:date-style>
  <number:time-style style:name="T1"><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:time-style>
  <number:percentage-style style:name="P1"><number:number number:decimal-places="1" number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>
  <number:currency-style style:name="C1"><number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/><number:text> </number:text><number:currency-symbol>€</number:currency-symbol></number:currency-style>
  <number:boolean-style style:name="B1"><number:boolean/></number:boolean-style>
  <style:style style:name="ce1" style:family="table-cell" style:data-style-name="N2"/>
  <style:style style:name="ce2" style:family="table-cell" style:data-style-name="D1"/>
  <style:style style:name="ce3" style:family="table-cell" style:data-style-name="T1"/>
  <style:style style:name="ce4" style:family="table-cell" style:data-style-name="P1"/>
  <style:style style:name="ce5" style:family="table-cell" style:data-style-name="C1"/>
  <style:style style:name="ce6" style:family="table-cell" style:data-style-name="B1"/>
 </office:automatic-styles>
 <office:body><office:spreadsheet><table:table table:name="Taulukko">
)" + body + "</table:table></office:spreadsheet></office:body></office:document>\n";
}

QByteArray textCell(const QByteArray& xml) {
    return "<table:table-cell office:value-type=\"string\">" + xml + "</table:table-cell>";
}
QByteArray numberCell(const char* value, const char* style = nullptr) {
    return QByteArray("<table:table-cell office:value-type=\"float\" office:value=\"") + value +
           "\"" + (style ? QByteArray(" table:style-name=\"") + style + "\"" : QByteArray()) + "/>";
}

// Every kind of cell a collector's workbook holds, row after row: texts (with a TAB, a
// quote, line breaks, blanks at the ends, a long one), integers, decimals, dates,
// times, percentages, currencies, truth values, formulas and their errors, and empty
// cells, in the middle of rows and at their ends.
QList<QByteArray> everyKindOfCell(int copies) {
    const QByteArray longText = "Pitkä kuvaus äöå ÄÖÅ € " + QByteArray("x").repeated(3000);
    QList<QByteArray> rows;
    rows << textCell("<text:p>Nimi</text:p>") + textCell("<text:p>Luku</text:p>") +
                textCell("<text:p>Desimaali</text:p>") + textCell("<text:p>Päivä</text:p>") +
                textCell("<text:p>Aika</text:p>") + textCell("<text:p>Osuus</text:p>") +
                textCell("<text:p>Hinta</text:p>") + textCell("<text:p>Totuus</text:p>") +
                textCell("<text:p>Kaava</text:p>") + textCell("<text:p>Virhe</text:p>");
    for (int i = 0; i < copies; ++i) {
        const QByteArray n = QByteArray::number(i + 2);
        rows
            << textCell("<text:p>Äänilevy " + n + "</text:p>") + numberCell("1999") +
                   numberCell("3.5") +
                   "<table:table-cell office:value-type=\"date\" "
                   "office:date-value=\"2024-01-31\" table:style-name=\"ce2\"/>" +
                   "<table:table-cell office:value-type=\"time\" office:time-value=\"PT13H45M30S\" "
                   "table:style-name=\"ce3\"/>" +
                   "<table:table-cell office:value-type=\"percentage\" office:value=\"0.125\" "
                   "table:style-name=\"ce4\"/>" +
                   "<table:table-cell office:value-type=\"currency\" office:currency=\"EUR\" "
                   "office:value=\"1234.5\" table:style-name=\"ce5\"/>" +
                   "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\" "
                   "table:style-name=\"ce6\"/>" +
                   "<table:table-cell table:formula=\"of:=[.B" + n +
                   "]*2\" office:value-type=\"float\" office:value=\"3998\"/>" +
                   "<table:table-cell table:formula=\"of:=1/0\"/>";
        rows << "<table:table-cell table:formula=\"of:=&quot;sarkain&quot;&amp;CHAR(9)&amp;&quot;"
                "välissä&quot;\" office:value-type=\"string\"/>" +
                    numberCell("-42") + numberCell("0.333333333333333") +
                    numberCell("1234567.891", "ce1") + numberCell("1E+20") +
                    numberCell("-0.5", "ce4") + "<table:table-cell/>" +
                    "<table:table-cell office:value-type=\"boolean\" "
                    "office:boolean-value=\"false\" table:style-name=\"ce6\"/>" +
                    "<table:table-cell table:formula=\"of:=&quot;kaava &quot;&amp;[.A" + n +
                    "]\" office:value-type=\"string\"/>" +
                    "<table:table-cell table:formula=\"of:=SQRT(-1)\"/>";
        rows << textCell("<text:p>\"lainaus\" ja \"\"kaksi\"\"</text:p>") +
                    textCell("<text:p>rivi 1</text:p><text:p>rivi 2</text:p>") +
                    textCell("<text:p><text:s/>välit päissä<text:s/></text:p>") +
                    textCell("<text:p>" + longText + "</text:p>") + numberCell("0.1", "ce1") +
                    "<table:table-cell table:number-columns-repeated=\"3\"/>" +
                    textCell("<text:p>=ei kaava</text:p>");
        rows << "<table:table-cell/>";
    }
    return rows;
}

class RealOfficeTest : public testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo(QStringLiteral(KOKOELMO_OFFICE_PROGRAM "/soffice")).isExecutable())
            GTEST_SKIP() << "LibreOffice is not installed";
        ASSERT_TRUE(folder.isValid());
        // The office's profile goes into the temporary folder: in this test's own, the
        // processes of its office can be told from any other office on the machine.
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", folder.path().toUtf8());
        // The profiles kept between offices go to the test's own cache folder.
        oldCache = qgetenv("XDG_CACHE_HOME");
        ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("cache"))));
        QFile::setPermissions(folder.filePath(QStringLiteral("cache")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        qputenv("XDG_CACHE_HOME", folder.filePath(QStringLiteral("cache")).toUtf8());
        // Cells show numbers and dates the way the locale says.
        oldLcAll = qgetenv("LC_ALL");
        qputenv("LC_ALL", "C.UTF-8");
        automation::setUnoPluginPath(QStringLiteral(KOKOELMO_UNO_PLUGIN));
        automation::setOfficeProgramFolder(QStringLiteral(KOKOELMO_OFFICE_PROGRAM));
    }

    void TearDown() override {
        if (folder.isValid()) {
            EXPECT_EQ(processesWith(folder.path()), QList<int>()) << "an office was left running";
        }
        automation::setUnoPluginPath(QString());
        automation::setOfficeProgramFolder(QString());
        automation::setOfficeTimeouts(60s, 300s);
        restore("TMPDIR", oldTmp);
        restore("XDG_CACHE_HOME", oldCache);
        restore("LC_ALL", oldLcAll);
    }

    static void restore(const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    // The import as the window runs it here, where there is no Excel.
    void import(const QString& path) {
        EXPECT_FALSE(openInExcel(path).has_value()) << "there is no Excel here";
        copyThroughOffice(grid, path, [this](int percent) { told.push_back(percent); });
    }

    // The last line of the message a failed import shows: its reason.
    QString failureOf(const QString& path) {
        try {
            import(path);
        } catch (const std::exception& e) {
            const QString message = officeFailureMessage(e);
            EXPECT_TRUE(message.startsWith(officeMissingMessage() + '\n')) << e.what();
            return message.section('\n', -1);
        }
        return QStringLiteral("imported");
    }

    QStringList row(int r) const {
        QStringList texts;
        for (int c = 0; c < grid.cols(); ++c)
            texts << grid.text(c, r);
        return texts;
    }

    // Converts a flat OpenDocument sheet to an Excel 97 workbook with the office's own
    // converter, in a profile of its own.
    QString workbookOf(const QByteArray& flat, const QString& name) {
        QString source = folder.filePath(name + QStringLiteral(".fods"));
        QFile f(source);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(flat);
        f.close();
        // The same profile seeding as the program's own office start: without it every
        // conversion takes seconds longer.
        QString profile = folder.filePath(QStringLiteral("convert"));
        QDir().mkpath(profile + QStringLiteral("/user"));
        QSettings bootstrap(QStringLiteral(KOKOELMO_OFFICE_PROGRAM "/bootstraprc"),
                            QSettings::IniFormat);
        QString version =
            bootstrap.value(QStringLiteral("Bootstrap/ProductKey")).toString().section(' ', -1);
        QFile seed(profile + QStringLiteral("/user/registrymodifications.xcu"));
        EXPECT_TRUE(seed.open(QIODevice::WriteOnly));
        seed.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\">\n"
                   "<item oor:path=\"/org.openoffice.Setup/Product\"><prop "
                   "oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>" +
                   version.toUtf8() + "</value></prop></item>\n</oor:items>\n");
        seed.close();
        QProcess soffice;
        soffice.start(QStringLiteral(KOKOELMO_OFFICE_PROGRAM "/soffice"),
                      {QStringLiteral("-env:UserInstallation=") +
                           QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
                       QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                       QStringLiteral("xls:MS Excel 97"), QStringLiteral("--outdir"), folder.path(),
                       source});
        EXPECT_TRUE(soffice.waitForFinished(120000));
        QString out = folder.filePath(name + QStringLiteral(".xls"));
        EXPECT_TRUE(QFileInfo::exists(out)) << soffice.readAllStandardError().toStdString();
        return out;
    }

    // A workbook (.ods, made with Python's zipfile) holding one text cell and a Basic
    // module whose macro writes the file `marker`, bound to the document's opening and to
    // its title's change (what a headless office signals as it opens a document in a
    // window).
    QString macroWorkbook(const QString& name, const QString& marker) {
        static const char* const script = R"(
import sys, zipfile
path, marker = sys.argv[1], sys.argv[2]
macro = "vnd.sun.star.script:Standard.Module1.Kirjoita?language=Basic&amp;location=document"
content = """<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:script="urn:oasis:names:tc:opendocument:xmlns:script:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:dom="http://www.w3.org/2001/xml-events"
 xmlns:ooo="http://openoffice.org/2004/office" office:version="1.2">
 <office:scripts><office:event-listeners>
  <script:event-listener script:language="ooo:script" script:event-name="dom:load" xlink:href="%s"/>
  <script:event-listener script:language="ooo:script" script:event-name="office:title-changed" xlink:href="%s"/>
 </office:event-listeners></office:scripts>
 <office:body><office:spreadsheet><table:table table:name="Taulukko"><table:table-row>
  <table:table-cell office:value-type="string"><text:p>Makrokirja</text:p></table:table-cell>
 </table:table-row></table:table></office:spreadsheet></office:body></office:document-content>
""" % (macro, macro)
libraries = """<?xml version="1.0" encoding="UTF-8"?>
<library:libraries xmlns:library="http://openoffice.org/2000/library">
 <library:library library:name="Standard" library:link="false"/></library:libraries>
"""
library = """<?xml version="1.0" encoding="UTF-8"?>
<library:library xmlns:library="http://openoffice.org/2000/library" library:name="Standard"
 library:readonly="false" library:passwordprotected="false">
 <library:element library:name="Module1"/></library:library>
"""
module = """<?xml version="1.0" encoding="UTF-8"?>
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1"
 script:language="StarBasic">Sub Kirjoita
  Open "%s" For Output As #1
  Print #1, "makro ajettiin"
  Close #1
End Sub
</script:module>
""" % marker.replace("&", "&amp;").replace("<", "&lt;")
parts = ["content.xml", "Basic/script-lc.xml", "Basic/Standard/script-lb.xml",
         "Basic/Standard/Module1.xml"]
manifest = ('<?xml version="1.0" encoding="UTF-8"?>\n<manifest:manifest '
            'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">\n'
            '<manifest:file-entry manifest:full-path="/" '
            'manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>\n'
            + "".join('<manifest:file-entry manifest:full-path="%s" manifest:media-type="text/xml"/>\n'
                      % part for part in parts)
            + "</manifest:manifest>\n")
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet",
               compress_type=zipfile.ZIP_STORED)
    for part, text in zip(parts, [content, libraries, library, module]):
        z.writestr(part, text)
    z.writestr("META-INF/manifest.xml", manifest)
)";
        const QString path = folder.filePath(name);
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"), QString::fromUtf8(script), path, marker});
        EXPECT_TRUE(python.waitForFinished(60000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        return path;
    }

    // The offices started from now on run every macro that their configuration decides
    // on, without asking: an office is started and ended once, and the macro security of
    // the profile it leaves for the next is set to its lowest level.
    void lowMacroSecurity() {
        { automation::createObject(QStringLiteral("com.sun.star.ServiceManager")); }
        const QString ours = folder.filePath(QStringLiteral("cache/kokoelmo"));
        const QStringList kept =
            QDir(ours).entryList({QStringLiteral("office-profile-*")}, QDir::Dirs);
        ASSERT_EQ(kept.size(), 1) << "the completed profile is kept";
        QFile settings(ours + '/' + kept.front() +
                       QStringLiteral("/user/registrymodifications.xcu"));
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        QByteArray xml = settings.readAll();
        settings.close();
        ASSERT_TRUE(xml.contains("</oor:items>"));
        xml.replace("</oor:items>",
                    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
                    "<prop oor:name=\"MacroSecurityLevel\" oor:op=\"fuse\"><value>0</value>"
                    "</prop></item>\n</oor:items>");
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(xml);
    }

    QTemporaryDir folder;
    QByteArray oldTmp;
    QByteArray oldCache;
    QByteArray oldLcAll;
    GridModel grid;
    std::vector<int> told; // the progress, as the rule told it
};

TEST_F(RealOfficeTest, ImportsAWorkbookFromAPathWithABlankAnUmlautAndAHash) {
    QString dir = folder.filePath(QStringLiteral("näyte #1 50%"));
    ASSERT_TRUE(QDir().mkpath(dir));
    QString path = dir + QStringLiteral("/kokoelma ä #2.xls");
    ASSERT_TRUE(QFile::copy(dataFile(QStringLiteral("lo_biff8.xls")), path));

    import(path);

    ASSERT_EQ(grid.cols(), 5);
    ASSERT_EQ(grid.rows(), 4);
    EXPECT_EQ(row(0), QStringList({"", "Nimi", "Tekijä", "Vuosi", "Hinta €"}));
    EXPECT_EQ(row(1), QStringList({"", "Äänilevy", "Åsa Öberg", "1999", "12.5"}));
    EXPECT_EQ(row(2), QStringList({"", "Öljyväri", "ä ö å Ä Ö Å €", "01/31/24 12:00 AM", "25"}));
    QString long300 = QStringLiteral("Pitkä kuvaus äöå ÄÖÅ € ").repeated(13) + 'P';
    EXPECT_EQ(row(3), QStringList({"", "Osittain lihava", long300, "x", ""}));
    // The sheet's widths in inches, in 26ths of a hundredth of a millimetre, as far as
    // the workbook's own width unit keeps them.
    const double inches[] = {1.0417, 1.5625, 0.5208, 0.8333};
    for (int c = 1; c <= 4; ++c)
        EXPECT_NEAR(grid.colWidth(c), inches[c - 1] * 2540 / 26, 2) << "column " << c;
    // While the office writes the sheet the bar creeps below 80; then a step a row.
    ASSERT_GE(told.size(), 4u);
    EXPECT_EQ(std::vector<int>(told.end() - 4, told.end()), std::vector<int>({85, 90, 95, 100}));
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
}

// The import only reads: while the office has the workbook, nothing appears beside it (no
// lock file, which an office that ended badly would leave behind in the user's folder).
TEST_F(RealOfficeTest, NothingAppearsBesideTheWorkbookWhileItIsImported) {
    const QString dir = folder.filePath(QStringLiteral("kirjat"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = dir + QStringLiteral("/kokoelma.xls");
    ASSERT_TRUE(QFile::copy(dataFile(QStringLiteral("lo_biff8.xls")), path));
    std::atomic<bool> done{false};
    QStringList seen;
    std::thread watcher([&] {
        while (!done) {
            for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
                if (name != QLatin1String("kokoelma.xls") && !seen.contains(name))
                    seen << name;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    import(path);
    done = true;
    watcher.join();

    EXPECT_EQ(seen, QStringList());
    EXPECT_EQ(row(0), QStringList({"", "Nimi", "Tekijä", "Vuosi", "Hinta €"}));
}

// An office installed anywhere: the only way to it here is a folder on the search path
// that is a link to the office's program folder. The search follows the link, and the
// import runs on what it found.
TEST_F(RealOfficeTest, AnOfficeFoundOnlyThroughALinkOnThePathImports) {
    const QString link = folder.filePath(QStringLiteral("toimisto"));
    ASSERT_TRUE(QFile::link(QStringLiteral(KOKOELMO_OFFICE_PROGRAM), link));
    QTemporaryDir nowhere;
    const QString found = automation::findOfficeProgramFolder(
        {link + QStringLiteral(":") + nowhere.path(), {nowhere.path()}, nowhere.path()});
    EXPECT_EQ(found, QFileInfo(QStringLiteral(KOKOELMO_OFFICE_PROGRAM)).canonicalFilePath());
    ASSERT_FALSE(found.isEmpty());
    automation::setOfficeProgramFolder(found);
    QString path = folder.filePath(QStringLiteral("kokoelma.xls"));
    ASSERT_TRUE(QFile::copy(dataFile(QStringLiteral("lo_biff8.xls")), path));

    import(path);

    ASSERT_EQ(grid.rows(), 4);
    EXPECT_EQ(row(0), QStringList({"", "Nimi", "Tekijä", "Vuosi", "Hinta €"}));
    // While the office writes the sheet the bar creeps below 80; then a step a row.
    ASSERT_GE(told.size(), 4u);
    EXPECT_EQ(std::vector<int>(told.end() - 4, told.end()), std::vector<int>({85, 90, 95, 100}));
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
}

// The office starts through its launcher, oosplash, with file locking on as the soffice
// script sets it; where the installation has an environment file for the script, through
// the script. Here the program folder is made of links to the office's own files, and
// its soffice and oosplash are scripts that note their start and go on to the real ones.
TEST_F(RealOfficeTest, TheOfficeStartsThroughItsLauncherUnlessAnEnvironmentFileAsksForTheScript) {
    const QDir real(QStringLiteral(KOKOELMO_OFFICE_PROGRAM));
    const QString program = folder.filePath(QStringLiteral("ohjelma"));
    ASSERT_TRUE(QDir().mkpath(program));
    for (const QString& name : real.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (name != QLatin1String("soffice") && name != QLatin1String("oosplash")) {
            ASSERT_TRUE(QFile::link(real.filePath(name), program + '/' + name))
                << name.toStdString();
        }
    }
    const QString log = folder.filePath(QStringLiteral("aloitukset.txt"));
    for (const QString& name : {QStringLiteral("soffice"), QStringLiteral("oosplash")}) {
        QFile script(program + '/' + name);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho \"%1 $SAL_ENABLE_FILE_LOCKING\" >>'%2'\n"
                                    "exec '%3' \"$@\"\n")
                         .arg(name, log, real.filePath(name))
                         .toUtf8());
        script.close();
        ASSERT_TRUE(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    }
    automation::setOfficeProgramFolder(program);
    const QString path = folder.filePath(QStringLiteral("kokoelma.xls"));
    ASSERT_TRUE(QFile::copy(dataFile(QStringLiteral("lo_biff8.xls")), path));
    auto started = [&] {
        QFile f(log);
        const QString text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : "";
        f.remove();
        return text;
    };

    qputenv("SAL_ENABLE_FILE_LOCKING", "0");
    import(path);
    qunsetenv("SAL_ENABLE_FILE_LOCKING");
    EXPECT_EQ(started(), "oosplash 1\n");
    EXPECT_EQ(grid.text(1, 0), "Nimi");

    QFile environment(program + QStringLiteral("/ooenv"));
    ASSERT_TRUE(environment.open(QIODevice::WriteOnly));
    environment.close();
    grid.setRows(1);
    import(path);
    // The script goes on to the office's own launcher, not to this folder's.
    EXPECT_EQ(started(), "soffice \n");
    EXPECT_EQ(grid.text(1, 0), "Nimi");
}

TEST_F(RealOfficeTest, AUsedAreaFromB3IsCopiedFromTheFirstCell) {
    QString path = workbookOf(
        flatSheet({{{1, 2}, QStringLiteral("B3 teksti")}, {{2, 3}, QStringLiteral("C4 ä")}}),
        QStringLiteral("alkaa-b3"));
    ASSERT_EQ(processesWith(folder.path()), QList<int>()) << "the converter has ended";

    import(path);

    ASSERT_EQ(grid.cols(), 4);
    ASSERT_EQ(grid.rows(), 4);
    EXPECT_EQ(row(0), QStringList({"", "", "", ""}));
    EXPECT_EQ(row(1), QStringList({"", "", "", ""}));
    EXPECT_EQ(row(2), QStringList({"", "", "B3 teksti", ""}));
    EXPECT_EQ(row(3), QStringList({"", "", "", "C4 ä"}));
}

TEST_F(RealOfficeTest, WithoutTheOfficeTheImportFailsWithinASecondLeavingTheGrid) {
    QTemporaryDir empty;
    struct Case {
        const char* what;
        std::function<void()> setUp;
    };
    const Case cases[] = {
        {"no office in its folder", [&] { automation::setOfficeProgramFolder(empty.path()); }},
        {"no plugin",
         [&] {
             automation::setUnoPluginPath(empty.filePath(QStringLiteral("libkokoelmo_uno.so")));
         }},
    };
    QString path = folder.filePath(QStringLiteral("kokoelma.xls"));
    ASSERT_TRUE(QFile::copy(dataFile(QStringLiteral("lo_biff8.xls")), path));
    grid.setCols(11);
    grid.setRows(15);
    grid.setText(3, 4, QStringLiteral("vanha"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(failureOf(path), QStringLiteral("Syy: toimisto-ohjelmaa ei löytynyt tai se ei "
                                                  "käynnistynyt."));
        EXPECT_LT(timer.elapsed(), 1000);
        EXPECT_EQ(grid.rows(), 15);
        EXPECT_EQ(grid.cols(), 11);
        EXPECT_EQ(grid.text(3, 4), "vanha");
        EXPECT_TRUE(told.empty());
        automation::setUnoPluginPath(QStringLiteral(KOKOELMO_UNO_PLUGIN));
        automation::setOfficeProgramFolder(QStringLiteral(KOKOELMO_OFFICE_PROGRAM));
    }
}

TEST_F(RealOfficeTest, AnOfficeThatDoesNotStartInTimeIsEndedAndToldAsNotAnswering) {
    automation::setOfficeTimeouts(1ms, 300s);
    try {
        automation::createObject(QStringLiteral("com.sun.star.ServiceManager"));
        ADD_FAILURE() << "the office started";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.cause(), AutomationError::Cause::NoAnswer) << e.what();
    }
    QString path = folder.filePath(QStringLiteral("kokoelma.xls"));
    ASSERT_TRUE(QFile::copy(dataFile(QStringLiteral("lo_biff8.xls")), path));
    EXPECT_EQ(failureOf(path),
              QStringLiteral("Syy: toimisto-ohjelma ei vastannut ajoissa, ja se suljettiin."));
}

// A workbook the office cannot read is told as that, not as a missing office: a workbook
// cut off half way, its zip directory lost.
TEST_F(RealOfficeTest, ADamagedWorkbookIsToldAsUnreadable) {
    QFile whole(dataFile(QStringLiteral("sheets/lo_sheet.ods")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QString path = folder.filePath(QStringLiteral("rikki.xls"));
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(whole.read(whole.size() / 2));
    damaged.close();
    EXPECT_EQ(failureOf(path), QStringLiteral("Syy: toimisto-ohjelma ei voinut lukea työkirjaa."));
}

TEST_F(RealOfficeTest, AnOfficeThatDiesMakesTheNextCallFail) {
    AutomationValue manager =
        automation::createObject(QStringLiteral("com.sun.star.ServiceManager"));
    AutomationValue desktop = automation::call(manager, QStringLiteral("CreateInstance"),
                                               {QStringLiteral("com.sun.star.frame.Desktop")});
    QList<int> office = processesWith(folder.path());
    ASSERT_FALSE(office.isEmpty());
    for (int pid : office)
        ::kill(pid, SIGKILL);
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(automation::call(desktop, QStringLiteral("getComponents")), PlatformError);
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST_F(RealOfficeTest, AnOfficeThatStopsAnsweringIsEndedAndTheCallFails) {
    automation::setOfficeTimeouts(60s, 2s);
    {
        AutomationValue manager =
            automation::createObject(QStringLiteral("com.sun.star.ServiceManager"));
        AutomationValue desktop = automation::call(manager, QStringLiteral("CreateInstance"),
                                                   {QStringLiteral("com.sun.star.frame.Desktop")});
        QList<int> office = processesWith(folder.path());
        ASSERT_FALSE(office.isEmpty());
        for (int pid : office)
            ::kill(pid, SIGSTOP);
        // A stopped process's threads stop one by one, each when it is next scheduled:
        // until the last has, the office's bridge threads can still answer a call.
        QStringList stopped;
        for (int pid : office) {
            ASSERT_TRUE(waitUntilEveryThreadIsStopped(pid, 10s)) << "process " << pid;
            stopped << processName(pid);
        }
        ASSERT_TRUE(stopped.contains(QStringLiteral("soffice.bin")))
            << stopped.join(' ').toStdString();
        QElapsedTimer timer;
        timer.start();
        try {
            automation::call(desktop, QStringLiteral("getComponents"));
            ADD_FAILURE() << "a stopped office answered";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.cause(), AutomationError::Cause::NoAnswer) << e.what();
        }
        EXPECT_GE(timer.elapsed(), 1500);
        EXPECT_LT(timer.elapsed(), 10000);
    }
    // Released: the fixture checks that nothing is left.
}

// The sheet written at once holds exactly what the cells show one by one: the per-cell
// copy is the reference, on the fixtures and on a workbook of every kind of cell, in
// the Finnish locale (decimal comma) and in C.
TEST_F(RealOfficeTest, TheSheetWrittenAtOnceGivesTheSameGridAsCellByCell) {
    QList<QString> workbooks;
    for (const char* fixture : {"lo_biff8.xls", "gn_biff8.xls", "gn_biff5.xls", "gn_dsf.xls"}) {
        const QString path = folder.filePath(QString::fromLatin1(fixture));
        ASSERT_TRUE(QFile::copy(dataFile(QString::fromLatin1(fixture)), path));
        workbooks << path;
    }
    workbooks << workbookOf(typedSheet(everyKindOfCell(3)), QStringLiteral("kaikenlaista"));
    struct Locale {
        const char* name;
        std::map<std::pair<int, int>, QString> expected; // (column, row) of the last workbook
    };
    const Locale locales[] = {
        {"fi_FI.UTF-8",
         {{{2, 1}, "1999"},
          {{3, 1}, "3,5"},
          {{10, 1}, "#DIV/0!"},
          {{1, 2}, "sarkain\tvälissä"},
          {{4, 2}, "1\u00a0234\u00a0567,89"},
          {{9, 2}, "kaava Äänilevy 2"},
          {{1, 3}, "\"lainaus\" ja \"\"kaksi\"\""},
          {{2, 3}, "rivi 1\nrivi 2"},
          {{3, 3}, " välit päissä "}}},
        {"C.UTF-8", {{{3, 1}, "3.5"}, {{10, 1}, "#DIV/0!"}}},
    };
    for (const Locale& locale : locales) {
        qputenv("LC_ALL", locale.name);
        for (const QString& path : workbooks) {
            SCOPED_TRACE(std::string(locale.name) + " " + QFileInfo(path).fileName().toStdString());
            GridModel reference;
            OfficeCopied byCell = copyThroughOffice(
                reference, path, [](int) {}, OfficeCopy::CellByCell);
            EXPECT_EQ(byCell.how, OfficeCopy::CellByCell);
            OfficeCopied atOnce = copyThroughOffice(grid, path, [](int) {});
            EXPECT_EQ(atOnce.how, OfficeCopy::SheetAtOnce) << "the sheet was not written at once";
            EXPECT_TRUE(atOnce.asModel) << "the workbook was loaded in a frame";
            ASSERT_EQ(grid.rows(), reference.rows());
            ASSERT_EQ(grid.cols(), reference.cols());
            int differences = 0;
            for (int r = 0; r < grid.rows(); ++r) {
                for (int c = 0; c < grid.cols(); ++c) {
                    if (grid.cell(c, r) != reference.cell(c, r) && ++differences <= 10)
                        ADD_FAILURE() << "cell (" << c << ", " << r << "): at once \""
                                      << grid.text(c, r).toStdString() << "\", cell by cell \""
                                      << reference.text(c, r).toStdString() << "\"";
                    EXPECT_EQ(grid.colWidth(c), reference.colWidth(c));
                }
            }
            EXPECT_EQ(differences, 0);
        }
        // The workbook holds what it is meant to: the locale shows in its cells.
        for (const auto& [at, text] : locale.expected)
            EXPECT_EQ(grid.text(at.first, at.second), text)
                << locale.name << " cell (" << at.first << ", " << at.second << ")";
    }
}

// The profile an office completes is kept in the cache folder and taken by the next
// office, which so starts without setting up a profile of its own; a kept profile that
// others could have changed is not used.
TEST_F(RealOfficeTest, TheProfileAnOfficeCompletedStartsTheNextOnlyWhereItIsPrivate) {
    const QString ours = folder.filePath(QStringLiteral("cache/kokoelmo"));
    auto startAndEnd = [&] {
        AutomationValue manager =
            automation::createObject(QStringLiteral("com.sun.star.ServiceManager"));
        // The profile of this office: the one kokoelmo-office-* folder, made beside the
        // kept profiles, or in the temporary folder where the cache folder is not private.
        QStringList profiles;
        for (const QString& place : {ours, folder.path()})
            for (const QString& name :
                 QDir(place).entryList({QStringLiteral("kokoelmo-office-*")}, QDir::Dirs))
                profiles << place + '/' + name;
        EXPECT_EQ(profiles.size(), 1) << profiles.join(' ').toStdString();
        return !profiles.isEmpty() &&
               QFileInfo::exists(profiles.front() + QStringLiteral("/user/merkki.txt"));
    };
    EXPECT_FALSE(startAndEnd());
    const QStringList kept = QDir(ours).entryList({QStringLiteral("office-profile-*")}, QDir::Dirs);
    ASSERT_EQ(kept.size(), 1) << "the completed profile is kept";
    const QString profile = ours + '/' + kept.front();
    const QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(profile) & others, QFileDevice::Permissions())
        << "the kept profile is the user's alone";
    EXPECT_TRUE(QFileInfo::exists(profile + QStringLiteral("/user/registrymodifications.xcu")));
    QFile marker(profile + QStringLiteral("/user/merkki.txt"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();

    EXPECT_TRUE(startAndEnd()) << "the next office starts from the kept profile";
    EXPECT_TRUE(QFileInfo::exists(profile + QStringLiteral("/user/merkki.txt")))
        << "the kept profile is kept again once the office has ended";
    EXPECT_EQ(QDir(ours).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{kept.front()})
        << "nothing else is left in the cache folder";

    QFile::setPermissions(profile, ownerOnly | QFileDevice::WriteOther | QFileDevice::ExeOther |
                                       QFileDevice::ReadOther);
    EXPECT_FALSE(startAndEnd()) << "a kept profile that others can write is not used";
    QFile::setPermissions(profile, ownerOnly);

    // Our cache folder a link to a folder that holds such a profile.
    const QString elsewhere = folder.filePath(QStringLiteral("muualla"));
    ASSERT_TRUE(QDir().rename(ours, elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, ours));
    EXPECT_FALSE(startAndEnd()) << "nothing is taken through a link";
}

// An office installed only under /opt: the office's own folder is hidden under an empty
// file system and the same office is bound at /opt/libreoffice7.4, in a private mount
// namespace, where this test executable runs again with only the test below. The
// program finds that office, loads its UNO runtime and imports through it, though the
// plugin was built against the hidden one.
TEST_F(RealOfficeTest, AnOfficeOnlyUnderOptImports) {
    const QString installation =
        QFileInfo(QStringLiteral(KOKOELMO_OFFICE_PROGRAM "/..")).canonicalFilePath();
    // Debian's office names its own folder in its bootstrap file; an office installed
    // under /opt names the folder relative to its programs, and so it is given here.
    QFile fundamental(QStringLiteral(KOKOELMO_OFFICE_PROGRAM "/fundamentalrc"));
    ASSERT_TRUE(fundamental.open(QIODevice::ReadOnly));
    QByteArray relocatable = fundamental.readAll();
    relocatable.replace("BRAND_BASE_DIR=file://" + QFile::encodeName(installation) + '\n',
                        "BRAND_BASE_DIR=${ORIGIN}/..\n");
    QFile relocated(folder.filePath(QStringLiteral("fundamentalrc")));
    ASSERT_TRUE(relocated.open(QIODevice::WriteOnly));
    relocated.write(relocatable);
    relocated.close();
    const QString mounts =
        QStringLiteral("mount -t tmpfs tmpfs /opt && mkdir /opt/libreoffice7.4 &&"
                       " mount --bind \"$1\" /opt/libreoffice7.4 && mount -t tmpfs tmpfs \"$1\" &&"
                       " mount --bind \"$2\" /opt/libreoffice7.4/program/fundamentalrc");
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("KOKOELMO_TEST_OFFICE_UNDER_OPT"), QStringLiteral("1"));
    const privatemounts::Run run = privatemounts::runWithMounts(
        mounts, {installation, relocated.fileName()}, extra, QStringLiteral("OfficeUnderOpt.*"));
    if (run.outcome == privatemounts::Outcome::NotAllowed)
        GTEST_SKIP() << "this machine does not allow a private mount namespace: " << run.output;
    EXPECT_EQ(run.outcome, privatemounts::Outcome::Passed) << run.output;
}

// Run only by the test above, inside its namespace.
TEST(OfficeUnderOpt, TheOfficeInOptIsFoundAndImports) {
    if (qEnvironmentVariable("KOKOELMO_TEST_OFFICE_UNDER_OPT") != QLatin1String("1"))
        GTEST_SKIP() << "run by RealOfficeTest.AnOfficeOnlyUnderOptImports";
    ASSERT_FALSE(QFileInfo::exists(QStringLiteral(KOKOELMO_OFFICE_PROGRAM "/soffice")))
        << "the office's own folder is hidden";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    automation::setUnoPluginPath(QStringLiteral(KOKOELMO_UNO_PLUGIN));
    automation::setOfficeProgramFolder(QString());
    EXPECT_EQ(automation::officeProgramFolder(), "/opt/libreoffice7.4/program");
    const QString path = folder.filePath(QStringLiteral("kokoelma.xls"));
    ASSERT_TRUE(QFile::copy(dataFile(QStringLiteral("lo_biff8.xls")), path));
    GridModel grid;
    EXPECT_FALSE(openInExcel(path).has_value());
    try {
        copyThroughOffice(grid, path, [](int) {});
    } catch (const PlatformError& e) {
        FAIL() << e.what();
    }
    ASSERT_EQ(grid.rows(), 4);
    EXPECT_EQ(grid.text(1, 0), "Nimi");
    EXPECT_EQ(grid.text(2, 1), "Åsa Öberg");
}

TEST_F(RealOfficeTest, MemberNamesAreFoundWhateverTheirCase) {
    AutomationValue manager =
        automation::createObject(QStringLiteral("com.sun.star.ServiceManager"));
    AutomationValue value = automation::call(manager, QStringLiteral("Bridge_GetStruct"),
                                             {QStringLiteral("com.sun.star.beans.PropertyValue")});
    automation::setProperty(value, QStringLiteral("NAME"), QStringLiteral("Hidden"));
    automation::setProperty(value, QStringLiteral("value"), true);
    EXPECT_EQ(automation::toText(automation::call(value, QStringLiteral("name"))), "Hidden");
    EXPECT_EQ(automation::call(value, QStringLiteral("Value")).boolean(), true);
    EXPECT_THROW(automation::call(manager, QStringLiteral("noSuchMember")), PlatformError);
}

// A workbook is outside data: importing it runs none of its macros, on either road,
// though the office's own configuration would run them all without asking.
TEST_F(RealOfficeTest, AnImportedWorkbookRunsNoneOfItsMacros) {
    lowMacroSecurity();
    const QString marker = folder.filePath(QStringLiteral("makro ajettiin.txt"));
    const QString path = macroWorkbook(QStringLiteral("makrot.ods"), marker);
    for (OfficeCopy how : {OfficeCopy::SheetAtOnce, OfficeCopy::CellByCell}) {
        SCOPED_TRACE(how == OfficeCopy::SheetAtOnce ? "at once" : "cell by cell");
        grid.setRows(1);
        const OfficeCopied copied = copyThroughOffice(
            grid, path, [](int) {}, how);
        EXPECT_EQ(copied.asModel, how == OfficeCopy::SheetAtOnce);
        EXPECT_EQ(grid.text(1, 0), "Makrokirja");
        EXPECT_FALSE(QFileInfo::exists(marker)) << "the workbook's macro ran";
    }
}

// What the test above rests on: in that profile, the macro mode a load names through the
// bridge decides whether the office lets the workbook's macros run (a mode sent as the
// wrong integer type would be ignored, and the office's default taken), and the
// configuration, when asked, lets them run.
TEST_F(RealOfficeTest, TheMacroModeALoadNamesDecidesWhetherTheWorkbooksMacrosMayRun) {
    lowMacroSecurity();
    const QString path = macroWorkbook(QStringLiteral("makrot.ods"),
                                       folder.filePath(QStringLiteral("makro ajettiin.txt")));
    struct Case {
        const char* what;
        int mode; // MacroExecMode
        bool allowed;
    };
    const Case cases[] = {
        {"NEVER_EXECUTE", 0, false},
        {"USE_CONFIG (the lowest level)", 3, true},
        {"ALWAYS_EXECUTE_NO_WARN", 4, true},
    };
    AutomationValue manager =
        automation::createObject(QStringLiteral("com.sun.star.ServiceManager"));
    auto option = [&](const QString& name, const AutomationValue& value) {
        AutomationValue o = automation::call(manager, QStringLiteral("Bridge_GetStruct"),
                                             {QStringLiteral("com.sun.star.beans.PropertyValue")});
        automation::setProperty(o, QStringLiteral("Name"), name);
        automation::setProperty(o, QStringLiteral("Value"), value);
        return o;
    };
    AutomationValue desktop = automation::call(manager, QStringLiteral("CreateInstance"),
                                               {QStringLiteral("com.sun.star.frame.Desktop")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AutomationValue model =
            automation::call(manager, QStringLiteral("CreateInstance"),
                             {QStringLiteral("com.sun.star.sheet.SpreadsheetDocument")});
        automation::call(model, QStringLiteral("load"),
                         {AutomationValue(AutomationValue::Array{
                             option(QStringLiteral("URL"), officeFileUrl(path)),
                             option(QStringLiteral("FilterName"), QStringLiteral("calc8")),
                             option(QStringLiteral("MacroExecutionMode"), c.mode)})});
        AutomationValue framed =
            automation::call(desktop, QStringLiteral("LoadComponentFromURL"),
                             {officeFileUrl(path), QStringLiteral("_blank"), 0,
                              AutomationValue(AutomationValue::Array{
                                  option(QStringLiteral("Hidden"), true),
                                  option(QStringLiteral("MacroExecutionMode"), c.mode)})});
        for (const AutomationValue& document : {model, framed}) {
            EXPECT_EQ(automation::call(document, QStringLiteral("AllowMacroExecution")).boolean(),
                      c.allowed);
            automation::call(document, QStringLiteral("close"), {true});
        }
    }
}

// Not run by default: the figures of importing a 1,000 x 10 workbook. Run with
// --gtest_also_run_disabled_tests --gtest_filter='*Timing*'.
TEST_F(RealOfficeTest, DISABLED_TimingOfAThousandRowsByTenColumns) {
    std::map<std::pair<int, int>, QString> sheet;
    for (int r = 0; r < 1000; ++r)
        for (int c = 0; c < 10; ++c)
            sheet[{c, r}] = QStringLiteral("r%1c%2").arg(r + 1).arg(c + 1);
    QString path = workbookOf(flatSheet(sheet), QStringLiteral("tuhat"));

    QElapsedTimer timer;
    timer.start();
    {
        AutomationValue manager =
            automation::createObject(QStringLiteral("com.sun.star.ServiceManager"));
        std::cout << "office start: " << timer.elapsed() << " ms\n";
        timer.restart();
    }
    std::cout << "office stop: " << timer.elapsed() << " ms\n";
    timer.restart();
    import(path);
    std::cout << "whole import: " << timer.elapsed() << " ms\n";
    EXPECT_EQ(grid.rows(), 1000);
    EXPECT_EQ(grid.text(10, 999), "r1000c10");
}

} // namespace

#endif
