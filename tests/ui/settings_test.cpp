/*
 * Drives the settings panel and the two files beside it, from the text typed in a field to the
 * bytes on disk, the colours in use and the painted grid. The panel is filled from the window's
 * state when it is opened, and picking or typing changes only its fields until "Tallenna" writes
 * the file and applies the values. Tests of the start write the files first and then show a second
 * window with its own scripted dialogs, because the files are read when a window is shown. Colours
 * are numbers with blue in the highest byte and red in the lowest, so "$FFF4EC", 16774380 and
 * QColor(0xEC, 0xF4, 0xFF) are the same colour.
 */
#include "common/filebytes.h"
#include "common/mainwindow.h"
#include "common/nonregular.h"
#include "platform/convert.h"
#include "settings/filelist.h"
#include "settings/settingsfile.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <sys/stat.h>

namespace {

// A field shows its colour as its background, which is the palette's Base role; the text is
// checked apart from it, since the two can differ.
QColor base(const QLineEdit* field) {
    return field->palette().color(QPalette::Base);
}

// The three sampled colours are compared as one value, so a single failed check reports them
// together through PrintTo.
struct Painted {
    QColor even, odd, cursor;
    bool operator==(const Painted&) const = default;
};

class Settings : public MainWindowTest {
protected:
    QString settingsFile() { return settingsDir.filePath("asetukset.txt"); }
    QString listFile() { return settingsDir.filePath("asetukset2.txt"); }
    // The folder used when the chosen one is empty, missing or no folder. It ends in a slash, and
    // the comparisons depend on that.
    QString fallback() { return settingsDir.path() + "/kuvat/"; }

    void openPanel() { window->ui().settingsAction->trigger(); }
    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // Saves through a real mouse click on the button, so the button's own wiring is tested too.
    void tallenna() { click(window->ui().asetukset->XiButton5); }

    // The band colours of rows 4 (even) and 1 (odd), and the cursor cell at (2, 2).
    Painted painted() {
        // The bands are sampled in column 3, beside the cursor's column 2, so the cursor's colour
        // can't be mistaken for a band's.
        QImage img = renderGrid();
        return {cellColour(img, 3, 4), cellColour(img, 3, 1), cellColour(img, 2, 2)};
    }
    // What the grid should show by the state in use. The cursor cell is painted in CursorColor2;
    // CursorColor1 doesn't enter into the comparison.
    Painted expectedPaint() {
        return {colourFromRef(window->ui().look.BackColor1),
                colourFromRef(window->ui().look.BackColor2),
                colourFromRef(window->ui().look.CursorColor2)};
    }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Painted; elsewhere a failure would print raw bytes in place of colour names.
void PrintTo(const Painted& p, std::ostream* os) {
    *os << p.even.name().toStdString() << " " << p.odd.name().toStdString() << " "
        << p.cursor.name().toStdString();
}

} // namespace

TEST_F(Settings, F3OpensThePanelFilledFromTheState) {
    EXPECT_TRUE(window->ui().settingsAction->isEnabled());
    EXPECT_EQ(window->ui().settingsAction->shortcut(), QKeySequence(Qt::Key_F3));
    const QString folder = settingsDir.path() + "/kuvat/täällä/";
    // The folder must exist before it is applied, or the fallback would take its place. Its name
    // has letters outside ASCII, to show that they survive the way through the file and the panel.
    ASSERT_TRUE(QDir().mkpath(folder));
    applySettings(folder, {{SettingKey::BackColor2, 0x00FF00}});
    openPanel();
    ASSERT_TRUE(window->ui().asetukset->isVisible());
    // Centred in a space of 824 by 600 and then raised by 100. The divisions are whole-number
    // ones: 412 - 192 = 220 across, and 300 - 88 - 100 = 112 down.
    EXPECT_EQ(window->ui().asetukset->pos(), QPoint(824 / 2 - 385 / 2, 600 / 2 - 177 / 2 - 100));
    EXPECT_EQ(window->ui().asetukset->Edit1->text(), folder);
    EXPECT_EQ(window->ui().asetukset->vari1->text(), "$FEFEFE");
    EXPECT_EQ(window->ui().asetukset->vari2->text(), "$00FF00");
    EXPECT_EQ(window->ui().asetukset->kursori1->text(), "$0000FF");
    EXPECT_EQ(window->ui().asetukset->Kursori2->text(), "$FF0000");
    EXPECT_EQ(base(window->ui().asetukset->vari1), QColor(0xFE, 0xFE, 0xFE));
    EXPECT_EQ(base(window->ui().asetukset->vari2), QColor(0x00, 0xFF, 0x00));
    EXPECT_EQ(base(window->ui().asetukset->kursori1), QColor(0xFF, 0x00, 0x00)) << "$0000FF is red";
    EXPECT_EQ(base(window->ui().asetukset->Kursori2), QColor(0x00, 0x00, 0xFF))
        << "$FF0000 is blue";

    // Opening it again discards what was typed and not saved.
    window->ui().asetukset->vari2->setText("$123456");
    window->ui().asetukset->Edit1->setText("muu");
    // The panel is still open here, so triggering the action again has to refill the fields and
    // not merely show them.
    openPanel();
    EXPECT_EQ(window->ui().asetukset->vari2->text(), "$00FF00");
    EXPECT_EQ(window->ui().asetukset->Edit1->text(), folder);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(Settings, PickedColourShowsInItsFieldAndPoistuChangesNothing) {
    openPanel();
    // The first colour is the scripted answer, the second the one the dialog must open on.
    // 16774380 is 0xFFF4EC, the default of the odd rows.
    dialogs.expectColour(QColor(0, 255, 0), colourFromRef(16774380));
    click(window->ui().asetukset->vari2);
    EXPECT_EQ(window->ui().asetukset->vari2->text(), "$00FF00");
    EXPECT_EQ(base(window->ui().asetukset->vari2), QColor(0, 255, 0));
    EXPECT_EQ(window->ui().look.BackColor2, 16774380) << "only Tallenna changes the colour";

    click(window->ui().asetukset->XiButton7);
    EXPECT_FALSE(window->ui().asetukset->isVisible());
    EXPECT_EQ(window->ui().look.BackColor2, 16774380);
    // Neither picking a colour nor leaving the panel creates a settings file.
    EXPECT_FALSE(QFile::exists(settingsFile()));
    openPanel();
    // The green picked earlier is gone, because opening the panel fills the fields from the state,
    // which never took it.
    EXPECT_EQ(window->ui().asetukset->vari2->text(), "$FFF4EC");
    EXPECT_EQ(base(window->ui().asetukset->vari2), colourFromRef(16774380));
}

// The dialog opens on the clicked field's colour: the one its text names, also a typed
// one, or the one the field shows while its text names none.
TEST_F(Settings, ColourDialogOpensOnTheClickedFieldsColour) {
    openPanel();
    SettingsPanel& panel = *window->ui().asetukset;
    // The text $0000FF has only its lowest byte set, which is red, so the dialog must open on red.
    // The answer 12, 34, 56 is written back in reverse order as $563412.
    dialogs.expectColour(QColor(0x12, 0x34, 0x56), QColor(Qt::red)); // $0000FF
    click(panel.kursori1);
    EXPECT_EQ(panel.kursori1->text(), "$563412") << "blue, green, red";
    // Picked, not saved: the field's colour all the same; a cancel changes nothing.
    dialogs.expectColour(std::nullopt, QColor(0x12, 0x34, 0x56));
    // An empty answer is a cancelled dialog. The opening colour shows that the unsaved pick is
    // read back from the field and not from the state.
    click(panel.kursori1);
    EXPECT_EQ(panel.kursori1->text(), "$563412");
    dialogs.expectColour(std::nullopt, QColor(0xFE, 0xFE, 0xFE));
    click(panel.vari1);
    EXPECT_EQ(panel.vari1->text(), "$FEFEFE");
    EXPECT_EQ(base(panel.vari1), QColor(0xFE, 0xFE, 0xFE));

    panel.vari2->setText(QStringLiteral("$00FF00"));
    // The typed green decides the opening colour although it was never saved. The answer 1, 2, 3
    // becomes $030201, with a leading zero in each byte.
    dialogs.expectColour(QColor(1, 2, 3), QColor(0, 255, 0));
    click(panel.vari2);
    EXPECT_EQ(panel.vari2->text(), "$030201");
    // "$00G" is no number, so it names no colour. The field keeps the blue background it got from
    // $FF0000 when the panel was opened, and the dialog falls back on that.
    panel.Kursori2->setText(QStringLiteral("$00G"));
    dialogs.expectColour(std::nullopt, QColor(0, 0, 255)); // the colour the field shows
    click(panel.Kursori2);
    EXPECT_EQ(panel.Kursori2->text(), "$00G");
    EXPECT_EQ(window->ui().look.CursorColor1, 255) << "only Tallenna changes the colours";
}

TEST_F(Settings, ClickMeansPressAndReleaseOnTheField) {
    openPanel();
    QPoint inside = window->ui().asetukset->vari1->rect().center();
    QTest::mousePress(window->ui().asetukset->vari1, Qt::LeftButton, {}, inside);
    // The release lands 40 pixels below the centre, outside the field, so the press doesn't count
    // as a click. The right button and a key press must not open the dialog either; an unscripted
    // one would show up in shown().
    QTest::mouseRelease(window->ui().asetukset->vari1, Qt::LeftButton, {}, inside + QPoint(0, 40));
    QTest::mouseClick(window->ui().asetukset->vari1, Qt::RightButton, {}, inside);
    QTest::keyClicks(window->ui().asetukset->vari1, "x");
    EXPECT_TRUE(dialogs.shown().empty()) << "no colour dialog";
}

TEST_F(Settings, DefaultsThenTallennaWritesThemAndRepaintsTheGrid) {
    // All four colours differ from the defaults, so each field and each state value checked later
    // must really change.
    applySettings(QString(), {{SettingKey::BackColor1, 0x00FF00},
                              {SettingKey::BackColor2, 0x00FFFF},
                              {SettingKey::CursorColor1, 0x000000},
                              {SettingKey::CursorColor2, 0x808000}});
    // The grid has to follow the state before the defaults are tried, or the check of the
    // repainting at the end would prove little.
    ASSERT_EQ(painted(), expectedPaint());
    const QByteArray before = fileBytes(settingsFile());
    openPanel();
    window->ui().asetukset->Edit1->setText("/ei/ole/kuvat/");
    // This button puts the defaults in the four colour fields only: the folder stays as typed, and
    // the state and the file wait for "Tallenna".
    click(window->ui().asetukset->XiButton6);
    EXPECT_EQ(window->ui().asetukset->vari1->text(), "$FEFEFE");
    EXPECT_EQ(window->ui().asetukset->vari2->text(), "$FFF4EC");
    EXPECT_EQ(window->ui().asetukset->kursori1->text(), "$0000FF");
    EXPECT_EQ(window->ui().asetukset->Kursori2->text(), "$FF0000");
    EXPECT_EQ(base(window->ui().asetukset->Kursori2), QColor(0, 0, 255));
    EXPECT_EQ(window->ui().asetukset->Edit1->text(), "/ei/ole/kuvat/")
        << "the folder is not a default";
    EXPECT_EQ(window->ui().look.BackColor1, 0x00FF00) << "nothing changes before Tallenna";
    EXPECT_EQ(fileBytes(settingsFile()), before);

    tallenna();
    // The whole file is compared, which fixes the order of the five keys, the CRLF after each line
    // and the folder text as typed, even though that folder isn't taken into use.
    EXPECT_EQ(fileBytes(settingsFile()), "Kuvienpolku:/ei/ole/kuvat/\r\n"
                                         "Vari1:$FEFEFE\r\n"
                                         "Vari2:$FFF4EC\r\n"
                                         "Kursori1:$0000FF\r\n"
                                         "Kursori2:$FF0000\r\n");
    EXPECT_FALSE(window->ui().asetukset->isVisible());
    EXPECT_EQ(window->ui().look.BackColor1, 16711422);
    EXPECT_EQ(window->ui().look.BackColor2, 16774380);
    EXPECT_EQ(window->ui().look.CursorColor1, 255);
    EXPECT_EQ(window->ui().look.CursorColor2, 16711680);
    // Written out as red, green, blue instead of being taken from expectedPaint(), so that a
    // mistake in the byte order can't cancel itself out: $FFF4EC must be painted as EC, F4, FF.
    EXPECT_EQ(painted(),
              (Painted{QColor(0xFE, 0xFE, 0xFE), QColor(0xEC, 0xF4, 0xFF), QColor(0, 0, 255)}));
    EXPECT_EQ(window->ui().PictureFolder, fallback()) << "the folder does not exist";
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(Settings, TypedColoursTakeEffectThroughTallenna) {
    openPanel();
    window->ui().asetukset->vari1->setText("$00FF00");
    // 65280 is 0x00FF00, so both bands end up the same green by two ways of writing it.
    window->ui().asetukset->vari2->setText("65280"); // decimal is read too
    window->ui().asetukset->kursori1->setText("0x0000ff");
    EXPECT_EQ(window->ui().look.BackColor1, 16711422);
    tallenna();
    EXPECT_EQ(window->ui().look.BackColor1, 0x00FF00);
    EXPECT_EQ(window->ui().look.BackColor2, 0x00FF00);
    EXPECT_EQ(window->ui().look.CursorColor1, 255);
    EXPECT_TRUE(fileBytes(settingsFile()).contains("Vari2:65280\r\nKursori1:0x0000ff\r\n"))
        << "the file keeps the texts as typed";
    EXPECT_EQ(painted(), expectedPaint());
}

// A colour that is no number would be refused at every later start: "Tallenna" refuses
// it with the same message, writes nothing and changes nothing.
TEST_F(Settings, BadColourIsRefusedByTallennaAndNothingIsWritten) {
    // A file that differs from what the panel would write, so that any write shows as a change in
    // its bytes.
    writeBytes(settingsFile(), "Vari1:$00FF00\r\n");
    openPanel();
    const QString folderBefore = window->ui().PictureFolder;
    window->ui().asetukset->Edit1->setText("/ei/ole/");
    // The blank alone makes the text no number; it isn't trimmed, and the message quotes it as it
    // stands.
    window->ui().asetukset->vari1->setText("$FEFEFE "); // a trailing blank
    window->ui().asetukset->vari2->setText("$00FF00");
    dialogs.expectError("Arvo \"$FEFEFE \" ei ole kelvollinen kokonaisluku.");
    tallenna();
    EXPECT_TRUE(dialogs.allConsumed());
    EXPECT_TRUE(window->ui().asetukset->isVisible()) << "the user can mend the field";
    EXPECT_EQ(fileBytes(settingsFile()), "Vari1:$00FF00\r\n") << "nothing is written";
    EXPECT_EQ(window->ui().PictureFolder, folderBefore);
    // The second colour was valid, yet it isn't applied either: one bad field holds back the whole
    // save.
    EXPECT_EQ(window->ui().look.BackColor2, 16774380);

    // Mended, it saves.
    window->ui().asetukset->vari1->setText("$FEFEFE");
    tallenna();
    EXPECT_FALSE(window->ui().asetukset->isVisible());
    EXPECT_EQ(window->ui().look.BackColor2, 0x00FF00);
    EXPECT_TRUE(fileBytes(settingsFile()).contains("Vari1:$FEFEFE\r\n"));
}

// A settings file damaged before (by hand, or by an older version) skips only the bad
// value: the later lines, the file list and the folder fallback still load, and the
// error is shown.
TEST_F(Settings, BadColourAtStartUpSkipsOnlyThatValue) {
    // Two values are bad, the empty Vari1 and the "x" of Kursori1, with a good one between them.
    // Both bad ones leave their defaults in place, but only the first is told.
    writeBytes(settingsFile(), "Kuvienpolku:/ei/ole/\r\nVari1:\r\nVari2:$00FF00\r\nKursori1:x\r\n");
    writeBytes(listFile(), "/data/kirjat.xls\r\n");
    ScriptedDialogs d;
    d.expectError("Arvo \"\" ei ole kelvollinen kokonaisluku."); // the first bad value only
    // A second window with its own dialogs, because the settings are read as a window is shown and
    // the error must reach this script.
    TRahat w(d);
    w.show();
    QApplication::processEvents();
    EXPECT_TRUE(d.allConsumed());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.ui().look.BackColor1, 16711422) << "the bad value is skipped";
    EXPECT_EQ(w.ui().look.BackColor2, 0x00FF00) << "the lines after it are applied";
    EXPECT_EQ(w.ui().look.CursorColor1, 255);
    EXPECT_EQ(listPath(w.ui().fileList->listModel(), 0), "/data/kirjat.xls");
    EXPECT_EQ(w.ui().PictureFolder, fallback()) << "the folder fallback";
    // The cursor still lands on column 2, row 2, so the start runs to its end after the error.
    EXPECT_EQ(w.ui().look.SelectedCol, 2);
    EXPECT_EQ(w.ui().look.SelectedRow, 2);
}

// A settings file or file list that is no file of the program's (a FIFO that no one
// writes to, which would hold the start for ever; a file of a huge line; a value longer
// than a path) is told at the start, and the window opens with everything else loaded.
TEST_F(Settings, ASettingsFileThatCannotBeReadAtStartUpIsToldAndTheRestLoads) {
    const QString settings = settingsFile();
    const QString list = listFile();
    // Each case makes its own pair of files and names the single error to expect. The two flags
    // tell which file still gets through, as trouble with one must not keep the other from
    // loading.
    struct Case {
        const char* what;
        std::function<void()> make;
        QString error;
        bool settingsApplied, listLoaded;
    } cases[] = {
        {"the settings file is a FIFO",
         [&] {
             ASSERT_EQ(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
             writeBytes(list, "/data/kirjat.xls\r\n");
         },
         QStringLiteral("Tiedostoa \"%1\" ei voinut avata. Se ei ole tavallinen tiedosto vaan "
                        "nimetty putki.")
             .arg(settings),
         false, true},
        {"the file list is a FIFO",
         [&] {
             writeBytes(settings, "Vari2:$00FF00\r\n");
             ASSERT_EQ(::mkfifo(QFile::encodeName(list).constData(), 0600), 0);
         },
         QStringLiteral("Tiedostoa \"%1\" ei voinut avata. Se ei ole tavallinen tiedosto vaan "
                        "nimetty putki.")
             .arg(list),
         true, false},
        {"the settings file holds one huge line",
         [&] {
             // The colour line comes before the huge one and is valid, but a file over the limit
             // is refused as a whole, so settingsApplied is false here.
             writeBytes(settings, "Vari2:$00FF00\r\nKuvienpolku:" + QByteArray(1 << 20, 'k'));
             writeBytes(list, "/data/kirjat.xls\r\n");
         },
         QStringLiteral("Tiedostoa \"%1\" ei voinut lukea. Se on suurempi kuin 64 kt, eikä se "
                        "siksi voi olla ohjelman oma tiedosto.")
             .arg(settings),
         false, true},
        {"a value is longer than a path",
         [&] {
             // At some 5000 bytes this file is well within the 64 kt limit and is read. Only the
             // long value is dropped, so the colour on the line after it is applied.
             writeBytes(settings, "Kuvienpolku:" + QByteArray(5000, 'k') + "\r\nVari2:$00FF00\r\n");
             writeBytes(list, "/data/kirjat.xls\r\n");
         },
         tooLongSettingText(SettingKey::PictureFolder), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The files of the case before must go first: mkfifo fails on a name that exists, and
        // writing to a FIFO left behind would not make an ordinary file.
        QFile::remove(settings);
        QFile::remove(list);
        c.make();
        // Only a guard: should the start wait on a FIFO after all, it goes on after a
        // minute, and the test fails on what it shows.
        const FifoGuard guard({settings, list});
        // Declared outside the inner block so that it outlives the window that uses it.
        ScriptedDialogs d;
        d.expectError(c.error);
        {
            TRahat w(d);
            w.show();
            QApplication::processEvents();
            EXPECT_TRUE(d.allConsumed());
            EXPECT_TRUE(w.isVisible());
            // 16774380 is the default, which stays when the settings file wasn't read. An unloaded
            // list likewise gives an empty first path.
            EXPECT_EQ(w.ui().look.BackColor2, c.settingsApplied ? 0x00FF00 : 16774380);
            EXPECT_EQ(listPath(w.ui().fileList->listModel(), 0),
                      c.listLoaded ? "/data/kirjat.xls" : "");
            EXPECT_EQ(w.ui().PictureFolder, fallback()) << "the folder fallback";
        }
    }
}

TEST_F(Settings, SettingsFileIsReadWhenTheWindowIsShown) {
    QDir(settingsDir.path()).mkdir("omat");
    const QString folder = settingsDir.path() + "/omat"; // exists, no trailing slash
    // Keys are matched exactly from the start of the line, so "vari1" and " Kursori1" leave the
    // defaults, and a line without a key is passed over. Kursori2 comes twice, first in decimal
    // and then as $00FFFF, which wins.
    writeBytes(settingsFile(), "Kuvienpolku:" + folder.toUtf8() +
                                   "\r\n"
                                   "Vari2:$00FF00\r\n"
                                   "vari1:$000000\r\n"     // other letter case: no key
                                   " Kursori1:$000000\r\n" // leading blank: no key
                                   "muuta\r\n"
                                   "Kursori2:16711422\r\n"
                                   "Kursori2:$00FFFF\r\n"); // the later line wins
    ScriptedDialogs d;
    TRahat w(d);
    w.show();
    QApplication::processEvents();
    // An existing folder is used just as written; no slash is added at the end.
    EXPECT_EQ(w.ui().PictureFolder, folder);
    EXPECT_EQ(w.ui().look.BackColor1, 16711422);
    EXPECT_EQ(w.ui().look.BackColor2, 0x00FF00);
    EXPECT_EQ(w.ui().look.CursorColor1, 255);
    EXPECT_EQ(w.ui().look.CursorColor2, 0x00FFFF);
}

TEST_F(Settings, PictureFolderFallsBackWhenItIsNoFolder) {
    QDir(settingsDir.path()).mkdir("omat");
    // A name that exists but is an ordinary file, to show that existing isn't enough: the path has
    // to be a folder.
    writeBytes(settingsDir.filePath("tiedosto"), "x");
    struct Case {
        QString typed;
        QString expected;
    };
    const QString own = settingsDir.path() + "/omat";
    // The existing folder is kept with or without its last slash. The empty text, the missing
    // folder and the ordinary file all lead to the fallback.
    const Case cases[] = {{own, own},
                          {own + "/", own + "/"},
                          {"", fallback()},
                          {settingsDir.path() + "/puuttuu/", fallback()},
                          {settingsDir.filePath("tiedosto"), fallback()}};
    for (const Case& c : cases) {
        openPanel();
        window->ui().asetukset->Edit1->setText(c.typed);
        tallenna();
        EXPECT_EQ(window->ui().PictureFolder, c.expected) << c.typed.toStdString();
        // The file holds what was typed, not the folder in use, so in the last three cases the two
        // differ.
        EXPECT_TRUE(
            fileBytes(settingsFile()).startsWith("Kuvienpolku:" + c.typed.toUtf8() + "\r\n"))
            << "the file keeps the text as typed";
    }
}

TEST_F(Settings, SavingWithTwoColumnsSkipsTheMoveToColumnTwo) {
    // Two columns and two rows leave only index 1 beside the headings, so the usual move to column
    // 2, row 2 has nowhere to go.
    grid().setColCount(2);
    grid().setRowCount(2);
    ASSERT_EQ(grid().col(), 1);
    ASSERT_EQ(grid().row(), 1);
    // Written after the fixture's window was opened, so finding the path in the list later shows
    // that saving loads the file list again.
    writeBytes(listFile(), "/data/kirjat.xls\r\n");
    openPanel();
    window->ui().asetukset->vari2->setText("$00FF00");
    tallenna();
    EXPECT_EQ(grid().col(), 1);
    EXPECT_EQ(grid().row(), 1);
    EXPECT_EQ(window->ui().look.BackColor2, 0x00FF00);
    EXPECT_EQ(listPath(window->ui().fileList->listModel(), 0), "/data/kirjat.xls");
    EXPECT_EQ(window->ui().PictureFolder, fallback());
    EXPECT_EQ(cellColour(renderGrid(), 1, 1), QColor(0, 0, 255)) << "the cursor cell";

    // With rows to spare the row still moves, the column cannot.
    grid().setRowCount(5);
    openPanel();
    tallenna();
    EXPECT_EQ(grid().col(), 1);
    EXPECT_EQ(grid().row(), 2);
    EXPECT_EQ(window->ui().look.SelectedRow, 2);
}

TEST_F(Settings, FileThatCannotBeWrittenKeepsThePanelOpen) {
    // A folder of the same name can't be opened for writing, which makes the save fail without
    // depending on file permissions.
    QDir(settingsDir.path()).mkdir("asetukset.txt"); // a folder where the file should go
    openPanel();
    window->ui().asetukset->Edit1->setText("/uusi/");
    window->ui().asetukset->vari1->setText("$00FF00");
    // Any text will do, because the reason comes from outside the test; what matters is that an
    // error is told.
    dialogs.expectError(ExpectedText::matching(QRegularExpression(".+")));
    tallenna();
    EXPECT_TRUE(window->ui().asetukset->isVisible());
    EXPECT_EQ(window->ui().PictureFolder, "/uusi/") << "taken before the write";
    // The folder is taken before the write and the colours only after it succeeds, so a failed
    // save leaves the colours as they were. The folder isn't replaced by the fallback on this path
    // either.
    EXPECT_EQ(window->ui().look.BackColor1, 16711422);
}

// The picture folder's hint shows a folder of this system: in the user's home folder,
// with forward slashes and the slash at the end that the folder needs.
TEST(SettingsHint, PictureFolderExampleIsInTheUsersHomeFolder) {
    QTemporaryDir home;
    // Only a text for the hint, so the folder is never created. The blank and the "ä" show that
    // the path is neither cut nor garbled.
    const QString homePath = home.path() + "/Mäkinen koti";
    const QByteArray before = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(homePath));
    QWidget parent;
    SettingsPanel panel(&parent);
    // The hint is made while the panel is constructed, so HOME is changed only around that and put
    // back before the checks, where a failed assertion could leave the test early.
    qputenv("HOME", before);

    const QString expected = "Esim. " + homePath + "/kokoelmo/kuvat/";
    EXPECT_EQ(panel.Edit1->toolTip(), expected);
    QLabel* label = nullptr;
    // The label is looked up by its text among the panel's children. It must carry the same hint
    // as the field, so that pointing at either shows the example.
    for (QLabel* l : panel.findChildren<QLabel*>())
        if (l->text() == "Kuvien kansio:")
            label = l;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->toolTip(), expected);
    EXPECT_FALSE(expected.contains('\\'));
}
