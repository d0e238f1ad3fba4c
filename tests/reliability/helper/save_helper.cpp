// The process that the save-crash test kills: makes a catalogue and saves it as the
// program's Save does.
//   save_helper FILE VERSION ROWS COLS
// Writes "ready\n" to stdout once the catalogue is made and the save begins, and
// "saved\n" when the file is in place.
#include "catalogue.h"
#include "files/worksheet.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: save_helper FILE VERSION ROWS COLS\n", stderr);
        return 2;
    }
    GridModel grid;
    reliability::fillCatalogue(grid, static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)),
                               std::atoi(argv[3]), std::atoi(argv[4]));
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    try {
        saveWorksheetFile(grid, 10, QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "save_helper: %s\n", e.what());
        return 1;
    }
    std::fputs("saved\n", stdout);
    return 0;
}
