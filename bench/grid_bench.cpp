// The catalogue grid at its largest: 16,381 rows x 254 columns of 8-character texts in
// the real main window, 1024 x 768 on the offscreen platform.
//   build/bench/grid_bench
// Paint: a screenful at the end of the catalogue with a "#sum#" cell at the bottom of
// every column, against the same screenful without sums. Edit: inserting and deleting
// a row in the middle, inserting a column.

#include "../tests/common/silentdialogs.h"
#include "app/trahat.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kRows = 16381;
constexpr int kCols = 254;

struct Catalogue {
    SilentDialogs dialogs;
    std::unique_ptr<TRahat> window;

    Catalogue() {
        window = std::make_unique<TRahat>(dialogs);
        window->resize(1024, 768);
        window->show();
        QApplication::processEvents();
        GridModel& m = *window->ui().st->model();
        GridModel::BulkUpdate bulk(m);
        m.setCols(kCols);
        m.setRows(kRows);
        char text[9] = "12345.50";
        for (int r = 0; r < kRows; ++r) {
            for (int c = 1; c < kCols; ++c) {
                text[0] = static_cast<char>('1' + (r + c) % 9);
                m.setCell(c, r, text);
            }
        }
    }

    void setSums(bool on) {
        GridModel& m = *window->ui().st->model();
        for (int c = 1; c < kCols; ++c)
            m.setCell(c, kRows - 1, on ? "#sum#" : "12345.50");
    }

    void showEnd() {
        window->ui().st->scrollToBottom();
        QApplication::processEvents();
    }

    void render(QImage& image) {
        QPainter p(&image);
        window->ui().st->render(&p);
    }
};

Catalogue& catalogue() {
    static Catalogue c;
    return c;
}

void BM_PaintEndWithoutSums(benchmark::State& state) {
    Catalogue& c = catalogue();
    c.setSums(false);
    c.showEnd();
    QImage image(c.window->ui().st->size(), QImage::Format_RGB32);
    for (auto _ : state)
        c.render(image);
}
BENCHMARK(BM_PaintEndWithoutSums)->Unit(benchmark::kMillisecond);

void BM_PaintEndWithSums(benchmark::State& state) {
    Catalogue& c = catalogue();
    c.setSums(true);
    c.showEnd();
    QImage image(c.window->ui().st->size(), QImage::Format_RGB32);
    c.render(image); // the first paint computes the sums
    for (auto _ : state)
        c.render(image);
}
BENCHMARK(BM_PaintEndWithSums)->Unit(benchmark::kMillisecond);

// Every paint after a cell above the sums changed: that column's sum is computed again.
void BM_PaintEndWithSumsAfterAnEdit(benchmark::State& state) {
    Catalogue& c = catalogue();
    c.setSums(true);
    c.showEnd();
    QImage image(c.window->ui().st->size(), QImage::Format_RGB32);
    int i = 0;
    for (auto _ : state) {
        c.window->ui().st->model()->setCell(5, 100, (i++ % 2) ? "1" : "2");
        c.render(image);
    }
}
BENCHMARK(BM_PaintEndWithSumsAfterAnEdit)->Unit(benchmark::kMillisecond);

void BM_InsertAndDeleteRowInTheMiddle(benchmark::State& state) {
    Catalogue& c = catalogue();
    c.window->ui().st->setCol(3);
    c.window->ui().st->setRow(8000);
    for (auto _ : state) {
        c.window->ui().insertRowAction->trigger();
        QApplication::processEvents();
        c.window->ui().deleteRowAction->trigger();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_InsertAndDeleteRowInTheMiddle)->Unit(benchmark::kMillisecond);

void BM_InsertAndDeleteColumn(benchmark::State& state) {
    Catalogue& c = catalogue();
    GridModel& m = *c.window->ui().st->model();
    for (auto _ : state) {
        m.insertColumn(100, 50);
        QApplication::processEvents();
        m.removeColumn(100);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_InsertAndDeleteColumn)->Unit(benchmark::kMillisecond);

// "Optimi leveys" measures every text of every column.
void BM_OptimalWidths(benchmark::State& state) {
    Catalogue& c = catalogue();
    for (auto _ : state)
        c.window->ui().optimalWidthAction->trigger();
}
BENCHMARK(BM_OptimalWidths)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
