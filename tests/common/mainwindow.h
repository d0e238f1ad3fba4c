#pragma once
// The real main window on the offscreen 1024 x 768 screen, answered by scripted dialogs:
// the fixture of every journey through the program.

#include "app/panels/filelistpanel.h"
#include "app/panels/newpanel.h"
#include "app/panels/picturepanel.h"
#include "app/panels/settingspanel.h"
#include "app/trahat.h"
#include "common/scripteddialogs.h"
#include "files/textfile.h"
#include "platform/gridrules.h"
#include "platform/xiwidgets.h"
#include "settings/appfolder.h"
#include "settings/filelist.h"
#include "settings/recovery.h"
#include "settings/settingsfile.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <utility>

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        // Every test starts without settings files, in a folder of its own.
        setSettingsFolderOverride(settingsDir.path() + "/");
        setRecoveryFolderOverride(settingsDir.path() + "/tila/");
        // The recent files and the window's place, of this test alone.
        qputenv("XDG_STATE_HOME", QFile::encodeName(settingsDir.path() + "/state"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsDir.path() + "/config"));
        window = std::make_unique<TRahat>(dialogs);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        window.reset();
        QApplication::processEvents();
    }

    StringGrid& grid() { return *window->ui().st; }

    // Settings as the program takes them: written to the settings file and read back by
    // the show sequence, as at a start (which also puts the cursor on (2, 2)). Colours not
    // named keep their start-up values; a folder that does not exist gives way to the
    // fallback, as at a start.
    void applySettings(const QString& pictureFolder,
                       std::initializer_list<std::pair<SettingKey, int>> colours = {}) {
        SettingsTexts texts{pictureFolder, colourText(defaultColour(SettingKey::BackColor1)),
                            colourText(defaultColour(SettingKey::BackColor2)),
                            colourText(defaultColour(SettingKey::CursorColor1)),
                            colourText(defaultColour(SettingKey::CursorColor2))};
        QString* fields[] = {&texts.backColor1, &texts.backColor2, &texts.cursorColor1,
                             &texts.cursorColor2};
        for (const auto& [key, colour] : colours)
            *fields[colourIndex(key)] = colourText(colour);
        writeWholeFile(settingsFilePath(), settingsFileBytes(texts));
        window->lataa();
    }

    // The file list as its file gives it, read by the show sequence as at a start.
    void applyFileList(const QStringList& paths) {
        writeWholeFile(fileListPath(), (paths.join("\r\n") + "\r\n").toUtf8());
        window->lataa();
    }
    GridModel& cells() { return *window->ui().st->model(); }

    // The rectangle of grid cell (c, r) in the grid's widget coordinates, fixed cells
    // included.
    QRect cellRect(int c, int r) {
        StringGrid& g = grid();
        QHeaderView* h = g.horizontalHeader();
        QHeaderView* v = g.verticalHeader();
        int x =
            c == 0 ? g.frameWidth() : h->mapTo(&g, QPoint(h->sectionViewportPosition(c), 0)).x();
        int w = c == 0 ? g.colWidth(0) : g.colWidth(c);
        int y =
            r == 0 ? g.frameWidth() : v->mapTo(&g, QPoint(0, v->sectionViewportPosition(r))).y();
        int hgt = g.defaultRowHeight();
        return QRect(x, y, w, hgt);
    }

    // The colour of a pixel near the bottom-right corner of a cell, away from its text
    // and its edges.
    QColor cellColour(const QImage& image, int c, int r) {
        QRect rc = cellRect(c, r);
        return image.pixelColor(rc.right() - 3, rc.bottom() - 2);
    }

    QImage renderGrid() {
        QApplication::processEvents();
        return grid().grab().toImage();
    }

    QTemporaryDir settingsDir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TRahat> window;
};
