// import_bench: the office import as bench/compare.sh times it, from the workbook's name
// to the office ended, through the real LibreOffice and the office plugin built beside
// the program.
//
//   import_bench FILE [sheet|cell] [N]
//       imports the first sheet of FILE N times (default 1), each with an office of its
//       own: import_ms for each; then rows, cols, how ("sheet" when the office wrote
//       the sheet at once, "cell" when it was copied cell by cell) and loaded ("model" when
//       the workbook was loaded without a frame, "frame" otherwise). "cell" asks for the
//       cell-by-cell copy, the way every import went before the sheet was written at once.

#include "import/officeimport.h"
#include "platform/automation.h"
#include "platform/gridmodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: import_bench FILE [sheet|cell] [N]\n");
        return 2;
    }
    const QString path = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const OfficeCopy how = argc > 2 && std::strcmp(argv[2], "cell") == 0 ? OfficeCopy::CellByCell
                                                                         : OfficeCopy::SheetAtOnce;
    const int n = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    // The plugin is built in the build folder, one above this program's.
    const QString plugin = QCoreApplication::applicationDirPath() + "/../libkokoelmo_uno.so";
    if (QFileInfo::exists(plugin))
        automation::setUnoPluginPath(plugin);
    try {
        for (int i = 0; i < n; ++i) {
            GridModel grid;
            QElapsedTimer timer;
            timer.start();
            const OfficeCopied copied = copyThroughOffice(
                grid, path, [](int) {}, how);
            std::printf("import_ms %lld\n", static_cast<long long>(timer.elapsed()));
            if (i == n - 1)
                std::printf("rows %d\ncols %d\nhow %s\nloaded %s\n", grid.rows(), grid.cols(),
                            copied.how == OfficeCopy::SheetAtOnce ? "sheet" : "cell",
                            copied.asModel ? "model" : "frame");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "import failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
