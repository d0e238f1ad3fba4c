#pragma once
// What the reports' PDF files hold, as poppler's tools read them: pdfinfo, pdftotext,
// pdfimages and pdftoppm. A report is only as good as a real reader finds it.

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace pdftools {

// The standard output of a poppler tool; fails the test when it does not run cleanly.
inline QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed on " << arguments.join(' ').toStdString()
                      << ": " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct Info {
    int pages = 0;
    double width = 0; // points, of the first page
    double height = 0;
};

inline Info info(const QString& pdf) {
    const QString out = run(QStringLiteral("pdfinfo"), {pdf});
    Info info;
    QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    if (pages.hasMatch())
        info.pages = pages.captured(1).toInt();
    QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out);
    if (size.hasMatch()) {
        info.width = size.captured(1).toDouble();
        info.height = size.captured(2).toDouble();
    }
    return info;
}

// The text of every page, in the layout mode (columns kept apart).
inline QStringList pageTexts(const QString& pdf) {
    QStringList pages =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, "-"}).split(QChar('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The pictures pdfimages lists: size in pixels and resolution as printed.
struct Picture {
    int page = 0;
    int width = 0;
    int height = 0;
    int xppi = 0;
    int yppi = 0;
};

inline std::vector<Picture> pictures(const QString& pdf) {
    std::vector<Picture> found;
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                  .split('\n', Qt::SkipEmptyParts);
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].simplified().split(' ');
        if (f.size() < 14 || f[2] != QLatin1String("image"))
            continue;
        found.push_back({f[0].toInt(), f[3].toInt(), f[4].toInt(), f[12].toInt(), f[13].toInt()});
    }
    return found;
}

// Page `page` (from 1) rendered at dpi, in grey.
inline QImage render(const QString& pdf, int page, int dpi, const QString& prefix) {
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-r"),
         QString::number(dpi), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
         QString::number(page), QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

// How many times `word` stands in text as a word of its own.
inline int occurrences(const QString& text, const QString& word) {
    return int(text.count(QRegularExpression(QStringLiteral("(?<![\\w])") +
                                             QRegularExpression::escape(word) +
                                             QStringLiteral("(?![\\w])"))));
}

} // namespace pdftools
