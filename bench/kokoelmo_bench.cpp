// kokoelmo-bench: the program's side of the comparisons in bench/compare.sh, built from
// the same library as the program. Every timing is printed as "name value" lines, in
// milliseconds, so that a script can take them apart.
//
//   kokoelmo-bench generate largest|largest8|largest2000|finnish|empty FILE
//       writes a catalogue as a worksheet: the largest (16,381 rows x 254 columns of
//       8-character texts), its first 8 columns or its first 2,000 rows, a realistic one
//       (2,000 x 12 Finnish texts), or an empty one
//   kokoelmo-bench tsv FILE OUT
//       the catalogue's data rows (1..) as TAB-separated lines, LF ends (for grep); the
//       file is read as Open reads it, by its name's extension
//   kokoelmo-bench dump xlsx|ods FILE...
//       each file as the .xlsx or .ods reader reads it: the refusal, or the font size,
//       notes, counts, widths and cells (to compare what two builds read)
//   kokoelmo-bench open FILE [N]
//       reads the worksheet into a grid N times (default 1) in this process: open_ms for
//       each, the first one in a fresh process; then cells, rows, cols and peak_rss_kib
//   kokoelmo-bench save FILE OUT [N]
//       reads FILE, then writes it to OUT N times as Save does (save_ms each)
//   kokoelmo-bench search FILE NEEDLE [N]
//       reads FILE, then the all-at-once search N times (search_ms each, rows found)
//   kokoelmo-bench filter FILE WORD [N]
//       the real main window with FILE open: filter_ms for the filter bar's work once
//       the pause after WORD is over (the rows decided, the others hidden, the count),
//       and shown_ms for the window's events then, which draw the grid once (paints,
//       how often the grid was drawn), N each from every row shown; then rows_shown,
//       the data rows the filter let through
//   kokoelmo-bench paint [N]
//       the real main window (offscreen, 1024 x 768) with the largest catalogue of
//       numbers, at its end: paint_plain_ms without sums, paint_sums_ms with a "#sum#"
//       row at the bottom, paint_edit_ms with sums after an edit above them (one
//       column's sum computed again), N each
//   kokoelmo-bench undo [N]
//       the real main window with the largest catalogue: delete_ms for deleting row
//       8,000 with F5's command, undo_ms for undoing it, N each (both with the events
//       they cause handled)
//   kokoelmo-bench append FILE.xlsx [N]
//       the real main window with a catalogue of the workbook's first 6,000 data rows:
//       open_ms for reading the workbook alone, then N times read_ms (the workbook read
//       beside the catalogue), plan_ms (the columns matched and the duplicates found on
//       the first two columns, as the dialog does before it is confirmed) and apply_ms
//       (the plan applied as one step and the grid drawn: from the confirmation on);
//       each run from the catalogue as it was (undone between the runs, untimed)
//   kokoelmo-bench duplicates [N]
//       the largest catalogue: duplicates_ms for finding the rows whose two first
//       columns occur more than once, N times; then duplicate_rows
//   kokoelmo-bench recovery [N]
//       the real main window with the largest catalogue, unsaved: recovery_ms for
//       writing its recovery copy (the pause the user feels), N times
//   kokoelmo-bench sort [N]
//       the real main window with the largest catalogue: sort_ms for sorting it by
//       column 2 ("Lajittele nousevasti", events handled), N times, each from the
//       unsorted catalogue (undone between the runs, untimed)
//   kokoelmo-bench widths [N]
//       the real main window with the largest catalogue: widths_ms for "Optimi leveys"
//       until the window is idle again, N times; then every_text_ms, one run of
//       measuring every different text of every column with QFontMetrics, and
//       widths_match 1 when both gave the same widths
//   kokoelmo-bench jpeg [N]
//       a 6000 x 4000 photo: panel_ms (decoded for the 400 x 200 picture box) against
//       full_ms (the whole picture straight through libjpeg), N each; then as the
//       picture panel loads it with the desktop's thumbnails (a cache of its own):
//       first_view_ms (no thumbnail yet: decoded, the thumbnail written) and
//       again_ms (its thumbnail taken), N each
//   kokoelmo-bench picture FILE
//       decodes the JPEG for the picture panel's box once: picture_ms, the size decoded
//       and peak_rss_kib; ends with 1 when nothing could be decoded
//   kokoelmo-bench report FILE OUT [N]
//       the worksheet's Luettelo of its first 8 columns as a PDF at OUT, N times
//       (report_ms each, through the temporary file and its renaming); then pages and
//       peak_rss_kib
//   kokoelmo-bench picturereport ROWS OUT [KIND]
//       a catalogue of ROWS rows, each naming one of eight 24-megapixel photos (6000 x
//       4000, made first, untimed) as a PDF at OUT: report_ms, pages, peak_rss_kib. The
//       thumbnails start from an empty cache: each photo is decoded once, and its
//       thumbnail serves the rows after it.
//   kokoelmo-bench replace [N]
//       "Korvaa kaikki" through the bar on the largest catalogue, N times each: column_ms
//       and tenth_ms (the screen update included), their _undo_ms, _record_bytes (what
//       the undo step keeps) and _replaced_bytes (the cells it replaced); count_ms and
//       count_text, the bar's live count of a one-letter word
//       KIND: kuvaluettelo (default), tarrat or tuotesivut
//
// Medians are the script's business: each run prints every sample.

#include "../tests/common/silentdialogs.h"
#include "app/panels/filterbar.h"
#include "app/panels/replacebar.h"
#include "app/trahat.h"
#include "document/append.h"
#include "document/filter.h"
#include "files/catalogueio.h"
#include "files/odsfile.h"
#include "files/tsvfile.h"
#include "files/worksheet.h"
#include "files/worksheetreader.h"
#include "files/xlsxfile.h"
#include "pictures/gallery.h"
#include "pictures/galleryview.h"
#include "pictures/jpegimage.h"
#include "pictures/picturebox.h"
#include "pictures/thumbnails.h"
#include "platform/eventhook.h"
#include "platform/gridmodel.h"
#include "platform/textwidths.h"
#include "reports/report.h"
#include "search/matcher.h"
#include "settings/appfolder.h"
#include "settings/recovery.h"

#include "../tests/pictures/testjpeg.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <sys/resource.h>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kLargestRows = 16381;
constexpr int kLargestCols = 254;

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double timeMs(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return msSince(start);
}

long peakRssKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A small xorshift generator: the same catalogue on every run.
class Random {
public:
    uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }

private:
    uint64_t state_ = 88172645463325252ull;
};

// Row r holds "R" and r in seven digits in column 1, "Helsinki" in column 100 of every
// 500th row, and letters and digits everywhere else; the titles are "S" and the column.
void fillLargest(GridModel& g) {
    GridModel::BulkUpdate bulk(g);
    g.setCols(kLargestCols);
    g.setRows(kLargestRows);
    static const char kAlnum[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    Random random;
    char text[9] = {};
    for (int c = 1; c < kLargestCols; ++c) {
        std::snprintf(text, sizeof text, "S%07d", c);
        g.setCell(c, 0, text);
    }
    for (int r = 1; r < kLargestRows; ++r) {
        std::snprintf(text, sizeof text, "R%07d", r);
        g.setCell(1, r, text);
        for (int c = 2; c < kLargestCols; ++c) {
            if (c == 100 && r % 500 == 0) {
                g.setCell(c, r, "Helsinki");
                continue;
            }
            for (char& ch : std::span(text, 8))
                ch = kAlnum[random.below(62)];
            g.setCell(c, r, std::string_view(text, 8));
        }
    }
}

// A coin and stamp collection as a collector keeps it: names, countries, years, values,
// conditions, notes and picture names, in Windows-1252 with the Finnish letters.
void fillFinnish(GridModel& g) {
    static const char* const kTitles[] = {"Nimike", "Maa",      "Vuosi",     "Nimellisarvo",
                                          "Kunto",  "Hankittu", "Hinta",     "Arvio",
                                          "Paino",  "Sijainti", "Huomautus", "Kuvat"};
    static const char* const kNames[] = {"Markka",      "Penni",     "Kruunu", "\xC4yri",
                                         "Postimerkki", "Juhlaraha", "Mitali", "Sormus"};
    static const char* const kCountries[] = {"Suomi", "Ruotsi",       "Norja", "Tanska",
                                             "Viro",  "Ven\xE4j\xE4", "Saksa", "Islanti"};
    static const char* const kConditions[] = {"kiilt\xE4v\xE4",   "erinomainen", "hyv\xE4",
                                              "tyydytt\xE4v\xE4", "heikko",      "#ei tiedossa#"};
    static const char* const kPlaces[] = {"kansio 1", "kansio 2", "laatikko A",
                                          "lipas",    "kehys",    "p\xF6yt\xE4laatikko"};
    static const char* const kNotes[] = {"",
                                         "isois\xE4n kokoelmasta",
                                         "ostettu huutokaupasta Helsingist\xE4",
                                         "pieni naarmu k\xE4\xE4nt\xF6puolella",
                                         "harvinainen ly\xF6nt\xF6vuosi",
                                         "vaihdettu ker\xE4ilij\xE4tapaamisessa"};
    constexpr int kRows = 2000;
    constexpr int kCols = 12;
    GridModel::BulkUpdate bulk(g);
    g.setCols(kCols + 1);
    g.setRows(kRows);
    Random random;
    for (int c = 1; c <= kCols; ++c)
        g.setCell(c, 0, kTitles[c - 1]);
    char buffer[64];
    for (int r = 1; r < kRows; ++r) {
        auto put = [&](int c, const std::string& s) { g.setCell(c, r, s); };
        put(1, std::string(kNames[random.below(8)]) + " " + std::to_string(random.below(100)));
        put(2, kCountries[random.below(8)]);
        put(3, std::to_string(1860 + random.below(160)));
        put(4, std::to_string(1 + random.below(100)) + " mk");
        put(5, kConditions[random.below(6)]);
        std::snprintf(buffer, sizeof buffer, "%d.%d.%d", 1 + random.below(28), 1 + random.below(12),
                      1970 + random.below(50));
        put(6, buffer);
        std::snprintf(buffer, sizeof buffer, "%d.%02d", random.below(500), random.below(100));
        put(7, buffer);
        std::snprintf(buffer, sizeof buffer, "%d.%02d", random.below(2000), random.below(100));
        put(8, buffer);
        std::snprintf(buffer, sizeof buffer, "%d,%d g", 1 + random.below(30), random.below(10));
        put(9, buffer);
        put(10, kPlaces[random.below(6)]);
        put(11, kNotes[random.below(6)]);
        std::snprintf(buffer, sizeof buffer, "kuva%04d?kuva%04db", r, r);
        put(12, buffer);
    }
    for (int c = 1; c <= kCols; ++c)
        g.setColWidth(c, 60 + 10 * (c % 5));
}

int usage() {
    std::fputs("usage: kokoelmo-bench generate largest|largest8|largest2000|finnish|empty FILE\n"
               "       kokoelmo-bench tsv FILE OUT\n"
               "       kokoelmo-bench dump xlsx|ods FILE...\n"
               "       kokoelmo-bench open FILE [N]\n"
               "       kokoelmo-bench save FILE OUT [N]\n"
               "       kokoelmo-bench search FILE NEEDLE [N]\n"
               "       kokoelmo-bench filter FILE WORD [N]\n"
               "       kokoelmo-bench paint [N]\n"
               "       kokoelmo-bench jpeg [N]\n"
               "       kokoelmo-bench sort [N]\n"
               "       kokoelmo-bench widths [N]\n"
               "       kokoelmo-bench report FILE OUT [N]\n"
               "       kokoelmo-bench picturereport ROWS OUT [KIND]\n"
               "       kokoelmo-bench paste TEXTFILE\n"
               "       kokoelmo-bench picture FILE\n"
               "       kokoelmo-bench replace [N]\n"
               "       kokoelmo-bench gallery PHOTOS [FOLDER]\n",
               stderr);
    return 2;
}

int count(int argc, char** argv, int at) {
    return argc > at ? std::max(1, std::atoi(argv[at])) : 1;
}

void readInto(const char* path, GridModel& grid) {
    const QString name = QString::fromLocal8Bit(path);
    const CatalogueFormat format = formatForOpening(name);
    if (format == CatalogueFormat::Num) {
        readNumFile(name, grid);
        return;
    }
    if (format != CatalogueFormat::Worksheet) {
        CsvDialect csv;
        readSpreadsheetFile(format, name, grid, csv);
        return;
    }
    if (format == CatalogueFormat::Num) {
        readNumFile(name, grid);
        return;
    }
    const WorksheetReadResult r = readWorksheetFile(QString::fromLocal8Bit(path), grid);
    if (r.cutShort || r.searched)
        throw std::runtime_error(std::string(path) + " is not a catalogue written by Kokoelmo");
}

int generate(const std::string& kind, const char* path) {
    GridModel grid;
    if (kind == "largest")
        fillLargest(grid);
    else if (kind == "largest8") {
        // The largest catalogue's first 8 columns: what a list report of it prints.
        fillLargest(grid);
        grid.setCols(9);
    } else if (kind == "largest2000") {
        // The largest catalogue's first 2,000 rows: a slice small enough to be read under
        // an instruction counter.
        fillLargest(grid);
        grid.setRows(2000);
    } else if (kind == "finnish")
        fillFinnish(grid);
    else if (kind == "empty") {
        grid.setCols(2); // one empty data column: a catalogue as New leaves it, minus rows
        grid.setRows(2);
    } else {
        return usage();
    }
    saveWorksheetFile(grid, 10, QString::fromLocal8Bit(path));
    std::printf("rows %d\ncols %d\n", grid.rows(), grid.cols());
    return 0;
}

// What a reader makes of each file, for comparing two builds: the refusal, or the font
// size, the notes, the counts, the widths and every cell, escaped so that one file is
// one block of lines.
int dump(const char* kind, int argc, char** argv) {
    const bool xlsx = std::strcmp(kind, "xlsx") == 0;
    if (!xlsx && std::strcmp(kind, "ods") != 0)
        return usage();
    for (int i = 3; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::printf("== %s\n", argv[i]);
        GridModel grid;
        try {
            const SheetReadResult r = xlsx ? readXlsx(bytes, grid) : readOds(bytes, grid);
            std::printf("font %d\n", r.fontSize.value_or(-1));
            for (const QString& note : r.notes)
                std::printf("note %s\n", note.toUtf8().constData());
        } catch (const PlatformError& e) {
            std::printf("refused %s\n", e.what());
        }
        std::printf("rows %d cols %d\n", grid.rows(), grid.cols());
        for (int c = 0; c < grid.cols(); ++c)
            std::printf("%d ", grid.colWidth(c));
        std::printf("\n");
        for (int r = 0; r < grid.rows(); ++r)
            grid.forEachCell(r, [&](int c, std::string_view text) {
                std::printf("%d,%d %s\n", r, c,
                            QByteArray(text.data(), qsizetype(text.size()))
                                .toPercentEncoding()
                                .constData());
            });
    }
    return 0;
}

int exportTsv(const char* path, const char* out) {
    GridModel grid;
    readInto(path, grid);
    std::ofstream file(out, std::ios::binary);
    std::string line;
    for (int r = 1; r < grid.rows(); ++r) {
        line.clear();
        for (int c = 1; c < grid.cols(); ++c) {
            if (c > 1)
                line += '\t';
            line += grid.cell(c, r);
        }
        line += '\n';
        file << line;
    }
    return file ? 0 : 1;
}

int open(const char* path, int n) {
    GridModel grid;
    for (int i = 0; i < n; ++i)
        std::printf("open_ms %.2f\n", timeMs([&] { readInto(path, grid); }));
    int64_t cells = 0;
    for (int r = 0; r < grid.rows(); ++r)
        for (int c = 1; c < grid.cols(); ++c)
            cells += grid.cell(c, r).empty() ? 0 : 1;
    std::printf("cells %lld\nrows %d\ncols %d\nstored_bytes %zu\npeak_rss_kib %ld\n",
                static_cast<long long>(cells), grid.rows(), grid.cols(), grid.storedBytes(),
                peakRssKib());
    return 0;
}

int save(const char* path, const char* out, int n) {
    GridModel grid;
    readInto(path, grid);
    for (int i = 0; i < n; ++i)
        std::printf("save_ms %.2f\n", timeMs([&] {
                        const QString name = QString::fromLocal8Bit(out);
                        saveCatalogueFile(formatForSaving(name), grid, 10, CsvDialect(), name);
                    }));
    return 0;
}

int search(const char* path, const char* needle, int n) {
    GridModel st;
    readInto(path, st);
    GridModel results;
    int found = 0;
    for (int i = 0; i < n; ++i)
        std::printf("search_ms %.2f\n",
                    timeMs([&] { found = collectAllAtOnce(st, needle, results); }));
    std::printf("rows_found %d\n", found);
    return 0;
}

// The largest catalogue of numbers (for the sums).
void fillLargestNumbers(GridModel& m) {
    GridModel::BulkUpdate bulk(m);
    m.setCols(kLargestCols);
    m.setRows(kLargestRows);
    char text[9] = "12345.50";
    for (int r = 1; r < kLargestRows; ++r) {
        for (int c = 1; c < kLargestCols; ++c) {
            text[0] = static_cast<char>('1' + (r + c) % 9);
            m.setCell(c, r, text);
        }
    }
}

// The real main window, shown offscreen, as on a new machine: no settings or file list of
// the user's.
struct BenchWindow {
    QTemporaryDir settings;
    SilentDialogs dialogs;
    std::unique_ptr<TRahat> window;
    BenchWindow() {
        setSettingsFolderOverride(settings.path() + "/");
        setRecoveryFolderOverride(settings.path() + "/tila/");
        window = std::make_unique<TRahat>(dialogs);
        window->resize(1024, 768);
        window->show();
        QApplication::processEvents();
    }
};

int filter(int argc, char** argv, const char* path, const char* word, int n) {
    QApplication app(argc, argv);
    BenchWindow bench;
    const TRahatUi& ui = bench.window->ui();
    StringGrid& st = *ui.st;
    readInto(path, *st.model());
    QApplication::processEvents();
    int paints = 0;
    onEvent(st.viewport(), QEvent::Paint, [&paints](QEvent*) { ++paints; });
    for (int i = 0; i < n; ++i) {
        emit ui.filterBar->closeRequested();
        ui.filterAction->trigger();
        QApplication::processEvents();
        // What the bar does once the pause after the last key is over.
        std::printf("filter_ms %.2f\n", timeMs([&] {
                        ui.filterBar->edit->setText(QString::fromLocal8Bit(word));
                        ui.filterBar->flush();
                    }));
        // The offscreen screen draws the window as a real one does, into its backing
        // store: the grid as the user sees it once the filter is done.
        paints = 0;
        std::printf("shown_ms %.2f\n", timeMs([] { QApplication::processEvents(); }));
        std::printf("paints %d\n", paints);
    }
    int shown = 0;
    for (int r = 1; r < st.rowCount(); ++r)
        shown += st.isRowHidden(r) ? 0 : 1;
    std::printf("rows_shown %d\n", shown);
    return 0;
}

int paint(int argc, char** argv, int n) {
    QApplication app(argc, argv);
    BenchWindow bench;
    TRahat& window = *bench.window;
    GridModel& m = *window.ui().st->model();
    fillLargestNumbers(m);
    const int last = kLargestRows - 1;
    auto setSums = [&](bool on) {
        for (int c = 1; c < kLargestCols; ++c)
            m.setCell(c, last, on ? "#sum#" : "12345.50");
        window.ui().st->scrollToBottom();
        QApplication::processEvents();
    };
    QImage image(window.ui().st->size(), QImage::Format_RGB32);
    auto render = [&] {
        QPainter p(&image);
        window.ui().st->render(&p);
    };

    setSums(false);
    render();
    for (int i = 0; i < n; ++i)
        std::printf("paint_plain_ms %.3f\n", timeMs(render));
    setSums(true);
    render(); // the first paint computes the sums
    for (int i = 0; i < n; ++i)
        std::printf("paint_sums_ms %.3f\n", timeMs(render));
    for (int i = 0; i < n; ++i) {
        m.setCell(5, 100, (i % 2) ? "1" : "2");
        std::printf("paint_edit_ms %.3f\n", timeMs(render));
    }
    return 0;
}

int undo(int argc, char** argv, int n) {
    QApplication app(argc, argv);
    BenchWindow bench;
    TRahat& window = *bench.window;
    fillLargest(*window.ui().st->model());
    window.ui().st->setCol(3);
    window.ui().st->setRow(8000);
    QApplication::processEvents();
    for (int i = 0; i < n; ++i) {
        std::printf("delete_ms %.3f\n", timeMs([&] {
                        window.ui().deleteRowAction->trigger();
                        QApplication::processEvents();
                    }));
        std::printf("undo_ms %.3f\n", timeMs([&] {
                        window.ui().undoAction->trigger();
                        QApplication::processEvents();
                    }));
    }
    return 0;
}

// "Korvaa kaikki" through the bar on the largest catalogue, as the user presses it, the
// screen update included, then its undo; and the bar's live count of a one-letter word.
// Two replacements: "R" of every row's column 1 (scope: the column), and "a" (case
// kept), found in about a tenth of all cells. Prints the bytes the undo record holds
// and the bytes of the cells it replaced.
int replace(int argc, char** argv, int n) {
    QApplication app(argc, argv);
    BenchWindow bench;
    TRahat& window = *bench.window;
    GridModel& grid = *window.ui().st->model();
    fillLargest(grid);
    ReplaceBar& bar = *window.ui().replaceBar;
    window.ui().st->setCol(1);
    window.ui().st->setRow(1);
    window.ui().replaceAction->trigger();
    QApplication::processEvents();
    struct Case {
        const char* name;
        const char* find;
        const char* replacement;
        ReplaceBar::Scope scope;
        bool matchCase;
    };
    const Case cases[] = {{"column", "R", "Q", ReplaceBar::Scope::Column, false},
                          {"tenth", "a", "b", ReplaceBar::Scope::Catalogue, true}};
    for (int i = 0; i < n; ++i) {
        for (const Case& c : cases) {
            // The column scope is the current cell's column: column 1 each time.
            window.ui().st->setCol(1);
            bar.find->setText(QString::fromLatin1(c.find));
            bar.replacement->setText(QString::fromLatin1(c.replacement));
            bar.setScope(c.scope);
            bar.matchCase->setChecked(c.matchCase);
            // The cells the step will replace, as they are now.
            size_t replaced = 0;
            const CellReplacer replacer(bar.options());
            for (int r = 1; r < grid.rows(); ++r)
                grid.forEachCell(r, [&](int col, std::string_view text) {
                    const bool inScope = c.scope != ReplaceBar::Scope::Column || col == 1;
                    replaced += inScope && col >= 1 && replacer.count(text) > 0 ? text.size() : 0;
                });
            std::printf("%s_ms %.2f\n", c.name, timeMs([&] {
                            bar.replaceAllButton->click();
                            QApplication::processEvents();
                        }));
            std::printf("%s_record_bytes %zu\n%s_replaced_bytes %zu\n", c.name,
                        window.document().history().bytes(), c.name, replaced);
            std::printf("%s_undo_ms %.2f\n", c.name, timeMs([&] {
                            window.ui().undoAction->trigger();
                            QApplication::processEvents();
                        }));
            // The undone step goes, so that the next case's record stands alone.
            window.document().history().clear();
        }
        bar.matchCase->setChecked(false);
        bar.setScope(ReplaceBar::Scope::Catalogue);
        std::printf("count_ms %.2f\n", timeMs([&] {
                        bar.find->setText(QStringLiteral("a"));
                        emit bar.searchChanged();
                    }));
        std::printf("count_text %s\n", bar.status->text().toUtf8().constData());
    }
    return 0;
}

int append(int argc, char** argv, const char* file, int n) {
    QApplication app(argc, argv);
    BenchWindow bench;
    TRahat& window = *bench.window;
    const QString path = QString::fromLocal8Bit(file);
    {
        GridModel alone;
        CsvDialect csv;
        std::printf("open_ms %.3f\n",
                    timeMs([&] { readSpreadsheetFile(CatalogueFormat::Xlsx, path, alone, csv); }));
        GridModel& catalogue = *window.ui().st->model();
        GridModel::BulkUpdate bulk(catalogue);
        catalogue.setCols(alone.cols());
        catalogue.setRows(std::min(alone.rows(), 6001));
        for (int r = 0; r < catalogue.rows(); ++r)
            catalogue.copyRow(alone, r, r, 1);
    }
    QApplication::processEvents();
    CatalogueDocument& doc = window.document();
    for (int i = 0; i < n; ++i) {
        GridModel incoming;
        std::printf("read_ms %.3f\n", timeMs([&] { readIncomingFile(path, incoming); }));
        AppendPlan plan;
        std::printf("plan_ms %.3f\n", timeMs([&] {
                        AppendOptions options;
                        options.targets = proposeColumnMatching(doc.model(), incoming);
                        options.keys = {1, 2};
                        plan = planAppend(doc.model(), incoming, options);
                    }));
        std::printf("apply_ms %.3f\n", timeMs([&] {
                        doc.append(plan);
                        QApplication::processEvents();
                    }));
        std::printf("new_rows %d\n", int(plan.rows.size()));
        window.ui().undoAction->trigger();
        QApplication::processEvents();
    }
    return 0;
}

int duplicates(int n) {
    GridModel grid;
    fillLargest(grid);
    DuplicateRows found;
    for (int i = 0; i < n; ++i)
        std::printf("duplicates_ms %.3f\n", timeMs([&] {
                        found = findDuplicateRows(grid, {1, 2});
                    }));
    std::printf("duplicate_rows %d\n", found.rows);
    return 0;
}

int recovery(int argc, char** argv, int n) {
    QApplication app(argc, argv);
    BenchWindow bench;
    TRahat& window = *bench.window;
    fillLargest(*window.ui().st->model());
    window.document().markModified();
    QApplication::processEvents();
    for (int i = 0; i < n; ++i)
        std::printf("recovery_ms %.2f\n", timeMs([&] { window.document().writeRecoveryCopy(); }));
    return window.document().hasRecoveryCopy() ? 0 : 1;
}

// Pastes the text of a file (UTF-8) once at the first cell, as Ctrl+V does; prints the
// bytes of the cells the grid then holds. An empty file measures the window alone.
int paste(int argc, char** argv, const char* file) {
    QApplication app(argc, argv);
    BenchWindow bench;
    TRahat& window = *bench.window;
    {
        QFile in(QString::fromLocal8Bit(file));
        if (!in.open(QIODevice::ReadOnly))
            return 1;
        QGuiApplication::clipboard()->setText(QString::fromUtf8(in.readAll()));
    }
    window.ui().st->setCol(1);
    window.ui().st->setRow(1);
    window.ui().pasteAction->trigger();
    QApplication::processEvents();
    const GridModel& m = *window.ui().st->model();
    qint64 cellBytes = 0;
    for (int r = 1; r < m.rows(); ++r)
        m.forEachCell(r, [&](int c, std::string_view text) {
            if (c >= 1)
                cellBytes += qint64(text.size());
        });
    std::printf("pasted_bytes %lld\n", static_cast<long long>(cellBytes));
    return 0;
}

int sort(int argc, char** argv, int n) {
    QApplication app(argc, argv);
    BenchWindow bench;
    TRahat& window = *bench.window;
    fillLargest(*window.ui().st->model());
    window.ui().st->setCol(2);
    window.ui().st->setRow(8000);
    QApplication::processEvents();
    for (int i = 0; i < n; ++i) {
        std::printf("sort_ms %.2f\n", timeMs([&] {
                        window.ui().sortAscendingAction->trigger();
                        QApplication::processEvents();
                    }));
        window.ui().undoAction->trigger();
        QApplication::processEvents();
    }
    return 0;
}

int widths(int argc, char** argv, int n) {
    QApplication app(argc, argv);
    BenchWindow bench;
    TRahat& window = *bench.window;
    GridModel& grid = *window.ui().st->model();
    fillLargest(grid);
    QApplication::processEvents();
    for (int i = 0; i < n; ++i) {
        std::printf("widths_ms %.2f\n", timeMs([&] {
                        window.ui().optimalWidthAction->trigger();
                        QApplication::processEvents();
                    }));
        window.ui().undoAction->trigger();
        QApplication::processEvents();
    }
    window.ui().optimalWidthAction->trigger();
    // Every different text of every column measured, as the widths were once found.
    std::vector<int> every(static_cast<size_t>(grid.cols()));
    std::printf("every_text_ms %.2f\n", timeMs([&] {
                    const TextWidths measure(window.ui().st->font());
                    for (int c = 1; c < grid.cols(); ++c)
                        every[static_cast<size_t>(c)] = measure.widestMeasuringAll(grid, c) + 5;
                }));
    bool match = true;
    for (int c = 1; c < grid.cols(); ++c)
        match = match && grid.colWidth(c) == every[static_cast<size_t>(c)];
    std::printf("widths_match %d\n", match ? 1 : 0);
    return match ? 0 : 1;
}

// The whole picture through libjpeg's own interface, as any viewer decodes it: the
// baseline that the picture panel's reduced decoding is measured against.
void decodeWithLibjpeg(const QString& path) {
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (file == nullptr)
        throw std::runtime_error("cannot open " + path.toStdString());
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    // Not zeroed first: a viewer's image buffer is not either.
    std::unique_ptr<uint8_t[]> pixels(
        new uint8_t[size_t(cinfo.output_width) * cinfo.output_height * 4]);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.get() + size_t(cinfo.output_scanline) * cinfo.output_width * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
}

int picture(int argc, char** argv, const char* path) {
    QGuiApplication app(argc, argv);
    JpegPicture shown;
    std::printf("picture_ms %.2f\n",
                timeMs([&] { shown = decodeJpeg(QString::fromLocal8Bit(path), kPictureBox); }));
    std::printf("picture_decoded %d x %d\npeak_rss_kib %ld\n", shown.image.width(),
                shown.image.height(), peakRssKib());
    return shown.image.isNull() ? 1 : 0;
}

int jpeg(int argc, char** argv, int n) {
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.jpg");
    testjpeg::writeRgb(path, testjpeg::photoLike(6000, 4000), {90, false});
    std::printf("file_bytes %lld\n", static_cast<long long>(QFileInfo(path).size()));
    JpegPicture shown = decodeJpeg(path, kPictureBox);
    std::printf("panel_decoded %d x %d\n", shown.image.width(), shown.image.height());
    for (int i = 0; i < n; ++i) {
        std::printf("panel_ms %.2f\n", timeMs([&] { shown = decodeJpeg(path, kPictureBox); }));
        std::printf("full_ms %.2f\n", timeMs([&] { decodeWithLibjpeg(path); }));
    }
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const QString thumbnails = cache.path() + QStringLiteral("/thumbnails");
    for (int i = 0; i < n; ++i) {
        QDir(thumbnails).removeRecursively();
        std::printf("first_view_ms %.2f\n",
                    timeMs([&] { shown = loadPictureForBox(path, kPictureBox); }));
        if (i == 0)
            std::printf("first_view_decoded %d x %d\n", shown.image.width(), shown.image.height());
        std::printf("again_ms %.2f\n",
                    timeMs([&] { shown = loadPictureForBox(path, kPictureBox); }));
    }
    std::printf("again_shown %d x %d\n", shown.image.width(), shown.image.height());
    return 0;
}

int report(int argc, char** argv, const char* path, const char* out, int n) {
    QGuiApplication app(argc, argv);
    GridModel grid;
    readInto(path, grid);
    ReportInput input;
    input.grid = &grid;
    for (int c = 1; c <= 8 && c < grid.cols(); ++c)
        input.columns.push_back(c);
    input.rows = rowsWithText(grid);
    ReportOptions options;
    options.title = QStringLiteral("Luettelo");
    for (int i = 0; i < n; ++i)
        std::printf("report_ms %.2f\n",
                    timeMs([&] { saveReportPdf(QString::fromLocal8Bit(out), input, options); }));
    std::printf("rows %zu\npeak_rss_kib %ld\n", input.rows.size(), peakRssKib());
    return 0;
}

int pictureReport(int argc, char** argv, int rows, const char* out, const std::string& kind) {
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    // No thumbnails of the user's: each photo is decoded the first time it is printed.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    for (int i = 0; i < 8; ++i)
        testjpeg::writeRgb(dir.filePath(QStringLiteral("kuva%1.jpg").arg(i)),
                           testjpeg::photoLike(6000, 4000), {90, false});
    GridModel grid;
    grid.setCols(5);
    grid.setRows(rows + 1);
    grid.setCell(1, 0, "Nimi");
    grid.setCell(2, 0, "Maa");
    grid.setCell(3, 0, "Vuosi");
    grid.setCell(4, 0, "Kuvat");
    for (int r = 1; r <= rows; ++r) {
        grid.setCell(1, r, "Kohde " + std::to_string(r));
        grid.setCell(2, r, "Suomi");
        grid.setCell(3, r, std::to_string(1900 + r % 120));
        grid.setCell(4, r, "kuva" + std::to_string(r % 8) + "?kuva" + std::to_string((r + 1) % 8));
    }
    ReportInput input;
    input.grid = &grid;
    input.columns = {1, 2, 3};
    input.rows = rowsWithText(grid);
    input.pictureFolder = dir.path() + "/";
    ReportOptions options;
    options.title = QStringLiteral("Kuvaluettelo");
    options.kind = kind == "tarrat"       ? ReportKind::Labels
                   : kind == "tuotesivut" ? ReportKind::ItemPages
                                          : ReportKind::PictureList;
    std::printf("report_ms %.2f\n",
                timeMs([&] { saveReportPdf(QString::fromLocal8Bit(out), input, options); }));
    std::printf("rows %d\npeak_rss_kib %ld\n", rows, peakRssKib());
    return 0;
}

// The gallery over the largest catalogue, each row naming one of `photos` 24-megapixel
// photos: the thumbnails made with none cached (every core), the first screenful after
// "Kuvagalleria" with them cached, a screenful of scrolling, and the peak memory after
// scrolling through every tile against the table's before the gallery opened.
int gallery(int argc, char** argv, int photos, const char* photoFolder) {
    QApplication app(argc, argv);
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    BenchWindow bench;
    TRahat& window = *bench.window;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(bench.settings.path() + "/config"));
    // The photos are kept in photoFolder when given, for the comparison to decode too.
    const QString kept = QString::fromLocal8Bit(photoFolder);
    QDir().mkpath(kept);
    QFile::link(QFileInfo(kept).absoluteFilePath(), bench.settings.path() + "/kuvat");
    // The photos by the names the window gives them: thumbnails are keyed by the path.
    const QString folder = bench.settings.path() + "/kuvat/";
    testjpeg::writeRgb(folder + "kuva0.jpg", testjpeg::photoLike(6000, 4000), {90, false});
    QStringList paths{folder + "kuva0.jpg"};
    for (int i = 1; i < photos; ++i) {
        paths.append(folder + QStringLiteral("kuva%1.jpg").arg(i));
        QFile::copy(paths[0], paths.back());
    }
    std::printf("photos %d\n", photos);
    {
        GalleryPictures cold;
        const double ms = timeMs([&] {
            for (const QString& path : paths)
                cold.picture(path);
            while (cold.made() < photos)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        });
        std::printf("cold_ms %.1f\nthreads %d\n", ms, QThread::idealThreadCount());
    }
    window.lataa(); // the picture folder, now that it exists
    GridModel& m = *window.ui().st->model();
    fillLargest(m);
    for (int r = 1; r < kLargestRows; ++r)
        m.setCell(kLargestCols - 1, r, "kuva" + std::to_string(r % photos));
    QApplication::processEvents();
    std::printf("table_peak_rss_kib %ld\n", peakRssKib());

    GalleryView& view = *window.ui().gallery;
    GalleryModel& model = *view.galleryModel();
    // Every tile in sight has its picture: the tiles under a grid of points of the view.
    auto screenfulShown = [&] {
        const QRect area = view.viewport()->rect();
        int shown = 0;
        for (int y = area.top(); y <= area.bottom(); y += 24)
            for (int x = area.left(); x <= area.right(); x += 24) {
                const QModelIndex tile = view.indexAt(QPoint(x, y));
                if (!tile.isValid())
                    continue;
                if (tile.data(GalleryModel::PictureRole).value<QImage>().isNull())
                    return false;
                ++shown;
            }
        return shown > 0;
    };
    const double first = timeMs([&] {
        window.ui().galleryViewAction->trigger();
        QApplication::processEvents();
        while (!screenfulShown())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        view.viewport()->repaint();
    });
    std::printf("tiles %d\nfirst_screenful_ms %.1f\n", model.rowCount(), first);

    // Every photo's tile once in the cache, every tile laid out.
    for (const QString& path : paths)
        model.pictures()->picture(path);
    model.pictures()->waitForDone();
    QApplication::processEvents();
    QScrollBar& bar = *view.verticalScrollBar();
    const int page = view.viewport()->height();
    for (int i = 0; i < 20; ++i) {
        std::printf("scroll_ms %.2f\n", timeMs([&] {
                        bar.setValue(bar.value() + page);
                        view.viewport()->repaint();
                    }));
    }
    int pages = 0;
    for (bar.setValue(0); bar.value() < bar.maximum(); ++pages) {
        bar.setValue(bar.value() + page);
        view.viewport()->repaint();
        QApplication::processEvents();
    }
    std::printf("pages_scrolled %d\ncached_kib %lld\ngallery_peak_rss_kib %ld\n", pages,
                model.pictures()->cachedBytes() >> 10, peakRssKib());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    if (command == "paint" || command == "undo" || command == "recovery" || command == "jpeg" ||
        command == "sort" || command == "widths" || command == "report" ||
        command == "picturereport" || command == "paste" || command == "replace" ||
        command == "append" || command == "gallery") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    try {
        if (command == "generate" && argc >= 4)
            return generate(argv[2], argv[3]);
        if (command == "dump" && argc >= 3)
            return dump(argv[2], argc, argv);
        if (command == "tsv" && argc >= 4)
            return exportTsv(argv[2], argv[3]);
        if (command == "open" && argc >= 3)
            return open(argv[2], count(argc, argv, 3));
        if (command == "save" && argc >= 4)
            return save(argv[2], argv[3], count(argc, argv, 4));
        if (command == "search" && argc >= 4)
            return search(argv[2], argv[3], count(argc, argv, 4));
        if (command == "filter" && argc >= 4)
            return filter(argc, argv, argv[2], argv[3], count(argc, argv, 4));
        if (command == "paint")
            return paint(argc, argv, count(argc, argv, 2));
        if (command == "undo")
            return undo(argc, argv, count(argc, argv, 2));
        if (command == "append" && argc >= 3)
            return append(argc, argv, argv[2], count(argc, argv, 3));
        if (command == "duplicates")
            return duplicates(count(argc, argv, 2));
        if (command == "recovery")
            return recovery(argc, argv, count(argc, argv, 2));
        if (command == "replace")
            return replace(argc, argv, count(argc, argv, 2));
        if (command == "picture" && argc >= 3)
            return picture(argc, argv, argv[2]);
        if (command == "jpeg")
            return jpeg(argc, argv, count(argc, argv, 2));
        if (command == "sort")
            return sort(argc, argv, count(argc, argv, 2));
        if (command == "widths")
            return widths(argc, argv, count(argc, argv, 2));
        if (command == "report" && argc >= 4)
            return report(argc, argv, argv[2], argv[3], count(argc, argv, 4));
        if (command == "picturereport" && argc >= 4)
            return pictureReport(argc, argv, count(argc, argv, 2), argv[3],
                                 argc >= 5 ? argv[4] : "kuvaluettelo");
        if (command == "gallery")
            return gallery(argc, argv, count(argc, argv, 2), argc >= 4 ? argv[3] : "kuvat");
        if (command == "paste" && argc >= 3)
            return paste(argc, argv, argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kokoelmo-bench: %s\n", e.what());
        return 1;
    }
    return usage();
}
