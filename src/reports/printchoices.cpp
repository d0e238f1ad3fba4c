/*
 * Turns ReportOptions into a small name=value text and back, and keeps that text in the settings
 * folder. Parsing starts from default options and lets each accepted line overwrite one choice, so
 * a rejected line costs nothing but its own choice. Formatting writes the same names and words
 * that applyLine compares against, so a name or word changed in one of them must be changed in the
 * other. Nothing is kept between calls: loading reads and parses afresh, saving formats and
 * writes.
 */
#include "reports/printchoices.h"

#include "files/filebytes.h"
#include "files/textfile.h"
#include "platform/handler.h"
#include "settings/appfolder.h"

#include <QFile>
#include <QList>
#include <QStringList>

namespace {

// "A x B" as two numbers, each within [low, high]; false when the text is not that.
bool parsePair(const QString& text, double low, double high, double& a, double& b) {
    const QStringList parts = text.split(QLatin1Char('x'));
    // Exactly one "x" is accepted: "3x8" gives two parts, while "3" and "3x8x2" are turned down.
    if (parts.size() != 2)
        return false;
    bool okA = false, okB = false;
    const double x = parts[0].trimmed().toDouble(&okA);
    const double y = parts[1].trimmed().toDouble(&okB);
    if (!okA || !okB || x < low || x > high || y < low || y > high)
        return false;
    // The results are written only after both numbers have passed, so a false return leaves the
    // caller's variables as they were.
    a = x;
    b = y;
    return true;
}

void applyLine(ReportOptions& o, const QString& name, const QString& value) {
    if (name == QLatin1String("raportti")) {
        // A value that matches no name falls through the loop and leaves the kind as it was.
        for (ReportKind kind : kReportKinds)
            if (reportKindName(kind) == value)
                o.kind = kind;
    } else if (name == QLatin1String("paperi")) {
        for (const PaperChoice& paper : kPapers)
            if (value == QLatin1String(paper.name))
                o.paper = paper.id;
    } else if (name == QLatin1String("suunta")) {
        if (value == QLatin1String("pysty"))
            o.orientation = QPageLayout::Portrait;
        else if (value == QLatin1String("vaaka"))
            o.orientation = QPageLayout::Landscape;
    } else if (name == QLatin1String("reunat")) {
        const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() != 4)
            return;
        // The four margins are gathered here first, so that a bad fourth number cannot leave the
        // options with three new margins and an old one.
        double m[4];
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            m[i] = parts[i].toDouble(&ok);
            if (!ok || m[i] < 0 || m[i] > kMaxMarginMm)
                return;
        }
        o.marginsMm = QMarginsF(m[0], m[1], m[2], m[3]);
    } else if (name == QLatin1String("tarrat")) {
        double across = 0, down = 0;
        // The counts must be whole numbers: "3x8" is taken, "2.5x8" leaves both counts alone.
        if (parsePair(value, 1, kMaxLabelsAcross, across, down) && across == int(across) &&
            down == int(down)) {
            o.labelColumns = int(across);
            o.labelRows = int(down);
        }
    } else if (name == QLatin1String("kirjasin")) {
        bool ok = false;
        const double points = value.toDouble(&ok);
        // A size outside the limits is dropped, not moved to the nearest limit: 20 leaves the
        // default size.
        if (ok && points >= kLeastFontPoints && points <= kMostFontPoints)
            o.fontPoints = points;
    } else if (name == QLatin1String("kenttanimet")) {
        if (value == QLatin1String("kylla"))
            o.fieldTitles = true;
        else if (value == QLatin1String("ei"))
            o.fieldTitles = false;
    } else if (name == QLatin1String("tarrakoko")) {
        // Zero is allowed here, unlike for the label counts, because 0x0 is how the file says that
        // the page is divided.
        double w = 0, h = 0;
        if (parsePair(value, 0, 1000, w, h)) {
            o.labelWidthMm = w;
            o.labelHeightMm = h;
        }
    }
}

QString number(double v) {
    return QString::number(v, 'g', 6);
}

} // namespace

ReportOptions parsePrintChoices(const QByteArray& text) {
    ReportOptions options;
    for (const QByteArray& raw : text.split('\n')) {
        // Trimming also removes the carriage return of a file saved with Windows line ends.
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips a line without "=" (-1) and one with nothing before it (0).
        if (eq <= 0)
            continue;
        // Lines are applied in order, so of two lines with the same name the later acceptable one
        // wins.
        applyLine(options, line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return options;
}

QByteArray formatPrintChoices(const ReportOptions& o) {
    // Stands when the options hold a paper that is not in kPapers.
    QString paper = QStringLiteral("A4");
    for (const PaperChoice& p : kPapers)
        if (p.id == o.paper)
            paper = QLatin1String(p.name);
    QString text;
    text += QStringLiteral("raportti=%1\n").arg(reportKindName(o.kind));
    text += QStringLiteral("paperi=%1\n").arg(paper);
    text += QStringLiteral("suunta=%1\n")
                .arg(o.orientation == QPageLayout::Landscape ? QStringLiteral("vaaka")
                                                             : QStringLiteral("pysty"));
    text += QStringLiteral("reunat=%1 %2 %3 %4\n")
                .arg(number(o.marginsMm.left()), number(o.marginsMm.top()),
                     number(o.marginsMm.right()), number(o.marginsMm.bottom()));
    text += QStringLiteral("tarrat=%1x%2\n").arg(o.labelColumns).arg(o.labelRows);
    text +=
        QStringLiteral("tarrakoko=%1x%2\n").arg(number(o.labelWidthMm), number(o.labelHeightMm));
    text += QStringLiteral("kirjasin=%1\n").arg(number(o.fontPoints));
    text += QStringLiteral("kenttanimet=%1\n")
                .arg(o.fieldTitles ? QStringLiteral("kylla") : QStringLiteral("ei"));
    return text.toUtf8();
}

QString printChoicesPath() {
    return settingsFolder() + QStringLiteral("tulostus.txt");
}

ReportOptions loadPrintChoices() {
    // A choices file is a few lines; anything much larger is not one. One that cannot be
    // read (a FIFO, a device) leaves the choices at their defaults.
    try {
        if (const std::optional<QByteArray> bytes = readFileIfExists(printChoicesPath(), 64 << 10))
            return parsePrintChoices(*bytes);
    } catch (const PlatformError&) {
    }
    // Reached both when there is no file and when reading it threw.
    return {};
}

void savePrintChoices(const ReportOptions& options) {
    // The text is complete before saveFile is called, so the callback only has to write bytes.
    const QByteArray bytes = formatPrintChoices(options);
    saveFile(printChoicesPath(), [&](QIODevice& out) {
        writeAllOrThrow(out, bytes.constData(), size_t(bytes.size()));
    });
}
