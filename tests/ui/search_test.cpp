/*
 * Tests the search box of the main window in its two modes, and the results window with its
 * saving. Find-next moves the catalogue's cursor from match to match and asks before going on;
 * all-at-once copies the matching rows to a separate grid and leaves the cursor alone. The fixture
 * builds the window on a dialog object that can look at the grid at the moment a question is
 * asked, and collects what it sees in prompts. Answers are scripted before the search starts,
 * since the whole search runs within one key press or click. The saving tests search first, then
 * compare the written file byte for byte.
 */
#include "app/editing.h"
#include "common/filebytes.h"
#include "common/mainwindow.h"
#include "platform/convert.h"
#include "search/thakulomake.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

const MsgButtons kOkCancel = MsgButton::OK | MsgButton::Cancel;
// Also the mark by which the fixture tells this question from other messages.
const char* const kNext = "Etsi seuraava?";

// The scripted dialogs, and a look at the main window each time a message is shown:
// that is the moment the user sees the match.
class WatchedDialogs : public ScriptedDialogs {
public:
    // May be left empty. It runs before the scripted answer is given, while the highlight is still
    // on.
    std::function<void(const QString&)> onMessage;
    MsgButton message(const QString& text, MsgType type, MsgButtons buttons) override {
        if (onMessage)
            onMessage(text);
        return ScriptedDialogs::message(text, type, buttons);
    }
};

// What the main window showed while "Etsi seuraava?" was asked.
struct Prompt {
    int col, row;
    int selectedRow;
    bool highlight;
    QColor otherCell; // a cell of the row that is not the cursor's
    // Lets whole lists of prompts be compared in one expectation.
    bool operator==(const Prompt&) const = default;
};

// Found by the test library through its name, so a failed comparison prints the fields instead of
// raw bytes.
void PrintTo(const Prompt& p, std::ostream* os) {
    *os << "(" << p.col << ", " << p.row << ") selected row " << p.selectedRow << " highlight "
        << p.highlight << " colour " << p.otherCell.name().toStdString();
}

class Search : public MainWindowTest {
protected:
    // Does not call the base SetUp, because the window has to be built on watch. The settings
    // folder is set before the window is constructed, so that it already applies while the window
    // starts.
    void SetUp() override {
        setSettingsFolderOverride(settingsDir.path() + "/");
        window = std::make_unique<TRahat>(watch);
        window->show();
        QApplication::processEvents();
        watch.onMessage = [this](const QString& text) {
            // Other messages, such as the closing one, are not recorded, nor is anything once a
            // test has turned recording off.
            if (!recording || text != kNext)
                return;
            // The colour is read from column 5, because find-next puts the cursor in column 1 and
            // the cursor's own cell would not show that the whole row is coloured.
            prompts.push_back({grid().col(), grid().row(), window->ui().look.SelectedRow,
                               window->ui().look.HighlightRow,
                               cellColour(renderGrid(), 5, grid().row())});
        };
    }

    // A search as the user starts it: the text typed into the box, then Enter.
    void searchWithEnter(const QString& text) {
        // Typed keys are added to what the box holds, so an earlier search text must go first.
        window->ui().hae->clear();
        QTest::keyClicks(window->ui().hae, text);
        QTest::keyClick(window->ui().hae, Qt::Key_Return);
    }
    // ... or the text put into the box and "Etsi" clicked.
    void searchWithButton(const QString& text) {
        window->ui().hae->setText(text);
        QTest::mouseClick(window->ui().XiButton1, Qt::LeftButton);
    }
    // Leaves the box checked, so later searches of the same test stay in this mode.
    void allAtOnce(const QString& text) {
        window->ui().yk->setChecked(true);
        searchWithButton(text);
    }

    // The prompt expected for a match in the given row. The column is 1 wherever in the row the
    // text was found.
    Prompt highlighted(int row) {
        return {1, row, row, true, colourFromRef(window->ui().look.CursorColor2)};
    }

    Thakulomake& results() { return *window->ui().hakulomake; }
    StringGrid& hakulista() { return *window->ui().hakulomake->hakulista; }
    // The results as data: titles in row 0, matches from row 1, column 0 left empty.
    GridModel& found() { return *window->ui().hakulomake->hakulista->model(); }

    WatchedDialogs watch;
    bool recording = true;
    std::vector<Prompt> prompts;
};

// A small catalogue for the results: 3 data columns, 5 data rows, 3 of them of 1952.
void coins(GridModel& g) {
    g.setCols(4);
    g.setRows(6);
    const char* rows[][3] = {{"Nimi", "Vuosi", "Kuva"},  {"Markka", "1952", "auto"},
                             {"Penni", "1963", ""},      {"Kruunu", "1952", ""},
                             {"\xC4yri", "1952", "a?b"}, {"Taala", "1970", ""}};
    // The table has no entry for the fixed column, hence c - 1: rows[r][0] goes to column 1.
    for (int r = 0; r < 6; ++r)
        for (int c = 1; c <= 3; ++c)
            g.setCell(c, r, rows[r][c - 1]);
    g.setColWidth(1, 50);
    g.setColWidth(2, 60);
    g.setColWidth(3, 120);
}

// The file for a search of "1952" in that catalogue: a line of widths, the titles, three matches
// and six empty rows, as the results grid has at least ten rows. The fixed column is left out, so
// three cells give two tabs a line.
const QByteArray kCoinResults = "50\t60\t120\r\n"
                                "Nimi\tVuosi\tKuva\r\n"
                                "Markka\t1952\tauto\r\n"
                                "Kruunu\t1952\t\r\n"
                                "\xC4yri\t1952\ta?b\r\n"
                                "\t\t\r\n\t\t\r\n\t\t\r\n\t\t\r\n\t\t\r\n\t\t\r\n";

} // namespace

// ---- find-next ----------------------------------------------------------------------

TEST_F(Search, EmptyTextDoesNothingInEitherMode) {
    cells().setCell(3, 4, "x");
    grid().setCol(4);
    grid().setRow(9);
    // Both modes, and in each the button as well as Enter.
    for (bool all : {false, true}) {
        window->ui().yk->setChecked(all);
        searchWithButton("");
        QTest::keyClick(window->ui().hae, Qt::Key_Return);
    }
    EXPECT_TRUE(watch.shown().empty()) << "no dialog";
    EXPECT_FALSE(results().isVisible());
    // 14 rows is the size the window starts with; a search that ran and found nothing would have
    // left 10.
    EXPECT_EQ(found().rows(), 14) << "the results grid is not touched";
    EXPECT_EQ(found().cols(), 8);
    EXPECT_EQ(grid().col(), 4);
    EXPECT_EQ(grid().row(), 9);
}

// While a match is asked about, its whole row is in the cursor's colours, its fixed cell
// too; the row under it keeps its own.
TEST_F(Search, TheRowAskedAboutIsAllInCursorColours) {
    cells().setCell(3, 2, "markka");
    QImage shown;
    // Takes the place of the fixture's recorder, so prompts stays empty in this test.
    watch.onMessage = [&](const QString& text) {
        if (text == kNext)
            shown = renderGrid();
    };
    watch.expectMessage(kNext, MsgType::Confirmation, kOkCancel, MsgButton::Cancel);
    searchWithEnter("markka");
    ASSERT_FALSE(shown.isNull());
    const QColor cursor = colourFromRef(window->ui().look.CursorColor2);
    // The match is in column 3; these are other cells of the row, column 1 being the cursor's.
    for (int c : {1, 5, 7})
        EXPECT_EQ(cellColour(shown, c, 2), cursor) << "column " << c;
    EXPECT_EQ(shown.pixelColor(cellRect(0, 2).center()), cursor) << "fixed column";
    EXPECT_EQ(cellColour(shown, 5, 3), colourFromRef(16774380)) << "the next row";
}

TEST_F(Search, HeaderOnlyCatalogueFindsNothing) {
    // Only the title row remains, so there is no data row to scan.
    grid().setRowCount(1);
    cells().setCell(2, 0, "abc"); // titles are never searched
    watch.expectInformation("Ei löytynyt!");
    searchWithEnter("abc");
    EXPECT_TRUE(prompts.empty());
    EXPECT_FALSE(window->ui().look.HighlightRow);
}

TEST_F(Search, EveryMatchIsShownHighlightedAndPassingAllEndsInNoMore) {
    cells().setCell(3, 2, "xABCx");
    cells().setCell(1, 5, "abcabc"); // twice in one row
    cells().setCell(10, 9, "abc");   // the picture names are searched too
    cells().setCell(4, 0, "abc");    // titles are not
    cells().setCell(6, 11, "ab");
    cells().setCell(7, 11, "c"); // not across cells: they are joined by a blank
    // The scan starts at the first data row whatever cell is current.
    grid().setCol(4);
    grid().setRow(20);
    // One question for each match: row 2, row 5 twice and row 9. OK at the last one leads to the
    // closing message.
    for (int i = 0; i < 4; ++i)
        watch.expectMessage(kNext, MsgType::Confirmation, kOkCancel, MsgButton::OK);
    watch.expectInformation("Ei löytynyt enempää!");
    searchWithEnter("abc");

    recording = false;
    // Row 5 appears twice because matches are counted within a row, not by row. Rows 0 and 11 are
    // missing.
    EXPECT_EQ(prompts, (std::vector<Prompt>{highlighted(2), highlighted(5), highlighted(5),
                                            highlighted(9)}));
    EXPECT_FALSE(window->ui().look.HighlightRow);
    EXPECT_EQ(grid().col(), 1) << "the cursor stays on the last match";
    EXPECT_EQ(grid().row(), 9);
    EXPECT_EQ(window->ui().look.SelectedRow, 9);
    EXPECT_NE(cellColour(renderGrid(), 5, 9), colourFromRef(window->ui().look.CursorColor2))
        << "the row is painted plain again";
    EXPECT_FALSE(window->Modified());
    EXPECT_EQ(cells().cell(1, 5), "abcabc");
}

TEST_F(Search, CancelAtTheFirstMatchEndsSilently) {
    cells().setCell(2, 3, "abc");
    cells().setCell(2, 6, "abc");
    grid().setCol(1);
    grid().setRow(3); // already on the first match: nothing moves, the prompt comes all the same
    // No closing message is scripted: Cancel ends the search without one.
    watch.expectMessage(kNext, MsgType::Confirmation, kOkCancel, MsgButton::Cancel);
    searchWithButton("abc");
    recording = false;
    EXPECT_EQ(prompts, std::vector<Prompt>{highlighted(3)});
    EXPECT_FALSE(window->ui().look.HighlightRow);
    EXPECT_EQ(grid().row(), 3);
    EXPECT_NE(cellColour(renderGrid(), 5, 3), colourFromRef(window->ui().look.CursorColor2));
}

TEST_F(Search, CancelAfterSomeMatchesEndsWithoutAMessage) {
    cells().setCell(2, 3, "abc");
    cells().setCell(2, 6, "abc");
    cells().setCell(2, 8, "abc");
    watch.expectMessage(kNext, MsgType::Confirmation, kOkCancel, MsgButton::OK);
    watch.expectMessage(kNext, MsgType::Confirmation, kOkCancel, MsgButton::Cancel);
    searchWithEnter("abc");
    // The third match, in row 8, is never asked about, and the cursor stays on the second.
    EXPECT_EQ(prompts.size(), 2u);
    EXPECT_EQ(grid().row(), 6);
    EXPECT_FALSE(window->ui().look.HighlightRow);
}

TEST_F(Search, SearchTextIsTakenAsTheCataloguesBytes) {
    cells().setCell(2, 4, "k\xE4si");   // käsi
    cells().setCell(2, 6, "K\xC4SI");   // KÄSI: only ASCII letters ignore case
    cells().setCell(2, 8, "xK\xE4SIx"); // K and S do
    // Two questions, for rows 4 and 8. In row 6 the byte of the capital Ä differs from that of ä,
    // so it is no match.
    for (int i = 0; i < 2; ++i)
        watch.expectMessage(kNext, MsgType::Confirmation, kOkCancel, MsgButton::OK);
    watch.expectInformation("Ei löytynyt enempää!");
    searchWithButton(QStringLiteral("käsi"));
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].row, 4);
    EXPECT_EQ(prompts[1].row, 8);
}

TEST_F(Search, FindNextMatchesAcrossNeighbouringCellsButAllAtOnceDoesNot) {
    cells().setCell(4, 7, "Helsinki");
    cells().setCell(5, 7, "1952");
    watch.expectMessage(kNext, MsgType::Confirmation, kOkCancel, MsgButton::OK);
    watch.expectInformation("Ei löytynyt enempää!");
    searchWithEnter("helsinki 1952");
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].row, 7);

    // This mode joins the cells of a row with a tab, so the same text with a blank finds nothing.
    // The 10 x 8 grid is the size of an empty result.
    allAtOnce("helsinki 1952");
    EXPECT_EQ(found().rows(), 10);
    EXPECT_EQ(found().cols(), 8);
    EXPECT_EQ(found().cell(4, 1), "");
    allAtOnce("helsinki\t1952"); // the tab that joins them there
    EXPECT_EQ(found().cell(4, 1), "Helsinki");
}

// ---- all at once --------------------------------------------------------------------

TEST_F(Search, AllAtOnceFillsTheResultsWindowInCatalogueOrder) {
    for (int c = 0; c < 11; ++c) {
        // Each column gets its own title and width, so a column copied to the wrong place would be
        // noticed.
        cells().setCell(c, 0, "T" + std::to_string(c));
        grid().setColWidth(c, 40 + c);
    }
    // Rows 1, 3, ..., 23 match: twelve of them.
    for (int r = 1; r < 30; ++r) {
        // Text in the fixed column, to show below that it is not carried over to the results.
        cells().setCell(0, r, "fixed");
        cells().setCell(3, r, r % 2 == 1 && r <= 23 ? "osuma" : "muu");
        cells().setCell(10, r, "r" + std::to_string(r));
    }
    // Row 5 now matches in column 3 and twice in column 5, yet it must give a single result, the
    // third.
    cells().setCell(5, 5, "OSUMA toinen osuma"); // listed once
    grid().setCol(6);
    grid().setRow(12);
    allAtOnce("osuma");

    EXPECT_TRUE(watch.shown().empty()) << "no message closes this mode";
    EXPECT_TRUE(results().isVisible());
    EXPECT_EQ(results().windowTitle(), "Haku");
    // Centred on a 1024 x 768 screen: (1024 - 763) / 2 is 130 rounded down, and (768 - 368) / 2 is
    // 200.
    EXPECT_EQ(results().frameGeometry(), QRect(130, 200, 763, 368)) << "centred on the screen";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "not modal";

    // A title row and twelve matches. With fewer than nine matches the grid keeps ten rows, as the
    // searches below show.
    ASSERT_EQ(found().rows(), 13);
    ASSERT_EQ(found().cols(), 11);
    for (int c = 0; c < 11; ++c) {
        EXPECT_EQ(found().cell(c, 0), "T" + std::to_string(c));
        EXPECT_EQ(found().colWidth(c), 40 + c);
        EXPECT_EQ(hakulista().colWidth(c), 40 + c);
    }
    for (int k = 1; k <= 12; ++k) {
        // Result k comes from catalogue row 2k - 1: the first from row 1, the twelfth from row 23.
        EXPECT_EQ(found().cell(10, k), "r" + std::to_string(2 * k - 1)) << "result " << k;
        EXPECT_EQ(found().cell(0, k), "") << "column 0 stays empty";
    }
    EXPECT_EQ(found().cell(5, 3), "OSUMA toinen osuma");

    EXPECT_EQ(grid().col(), 6) << "the catalogue's cursor is not touched";
    EXPECT_EQ(grid().row(), 12);
    EXPECT_FALSE(window->ui().look.HighlightRow);
    EXPECT_FALSE(window->Modified());

    // A second search empties what the first left.
    allAtOnce("r5");
    // Only row 5 holds "r5"; "r15" and "r25" do not contain it. The grid shrinks from 13 rows to
    // 10, and the rows after the one match must have lost their old text.
    ASSERT_EQ(found().rows(), 10);
    EXPECT_EQ(found().cell(10, 1), "r5");
    EXPECT_EQ(found().cell(3, 1), "osuma");
    for (int r = 2; r < 10; ++r)
        for (int c = 0; c < 11; ++c)
            ASSERT_EQ(found().cell(c, r), "") << c << ", " << r;

    allAtOnce("ei ole");
    ASSERT_EQ(found().rows(), 10);
    // Without a match the grid returns to 8 columns instead of taking the catalogue's 11.
    ASSERT_EQ(found().cols(), 8);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 8; ++c)
            ASSERT_EQ(found().cell(c, r), "") << "titles emptied too: " << c << ", " << r;
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(found().colWidth(c), 40 + c) << "widths stay what they were";
}

TEST_F(Search, HeaderOnlyCatalogueGivesTenEmptyRowsInAllAtOnce) {
    grid().setRowCount(1);
    cells().setCell(1, 0, "osuma");
    allAtOnce("osuma");
    EXPECT_TRUE(watch.shown().empty());
    EXPECT_TRUE(results().isVisible());
    EXPECT_EQ(found().rows(), 10);
    EXPECT_EQ(found().cols(), 8);
    EXPECT_EQ(found().cell(1, 0), "");
}

TEST_F(Search, ResultsTakeTheCataloguesFontSize) {
    cells().setCell(1, 1, "x");
    allAtOnce("x");
    EXPECT_EQ(hakulista().fontSize(), 10) << "the size a catalogue starts with";
    EXPECT_EQ(hakulista().defaultRowHeight(), 17);

    // The font box takes its value on Return.
    window->ui().fontti->setText("14");
    QTest::keyClick(window->ui().fontti, Qt::Key_Return);
    // The search is repeated after each change of size, since the results are brought in line with
    // the catalogue when a search runs.
    allAtOnce("x");
    EXPECT_EQ(hakulista().fontSize(), 14);
    EXPECT_EQ(hakulista().defaultRowHeight(), rowHeightForFontSize(14));
    // The plain number stands beside the computed one, so a change in the function itself is
    // noticed too.
    EXPECT_EQ(hakulista().defaultRowHeight(), 24);

    // The import's size is not held to the font box's range.
    window->document().setFontSize(20);
    allAtOnce("x");
    EXPECT_EQ(hakulista().fontSize(), 20);
    EXPECT_EQ(grid().fontSize(), 20) << "the catalogue and its results show one size";
}

// ---- the results window -------------------------------------------------------------

TEST_F(Search, ResultsWindowStartsHiddenWithItsDesign) {
    Thakulomake& w = results();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.isWindow());
    EXPECT_EQ(w.windowTitle(), "Haku");
    EXPECT_EQ(w.font().pixelSize(), 11);
    EXPECT_EQ(w.valikko->objectName(), "valikko");
    ASSERT_EQ(w.valikko->actions().size(), 1);
    EXPECT_EQ(w.valikko->actions().at(0)->text(), "Tiedosto");
    EXPECT_EQ(w.saveAction->text(), "Tallenna nimellä..");
    EXPECT_EQ(w.closeAction->text(), "Sulje");
    EXPECT_EQ(found().cols(), 8);
    EXPECT_EQ(found().rows(), 14);
    // The first width is that of the fixed column; the other seven return in the file saved when
    // nothing was found.
    const int widths[] = {8, 78, 76, 53, 296, 71, 57, 67};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(found().colWidth(c), widths[c]);
    EXPECT_EQ(found().defaultColWidth(), 80);
    EXPECT_EQ(hakulista().defaultRowHeight(), 20);
    EXPECT_EQ(hakulista().font().pixelSize(), 16);
    EXPECT_EQ(hakulista().hintText(), "Jpg tiedoston nimi ilman päätettä.");
    EXPECT_FALSE(hakulista().showHint());

    // Plain painting: silver cells and aqua fixed cells, whatever the catalogue's colours.
    w.show();
    // The window must be shown and laid out before the section positions and the grabbed picture
    // mean anything.
    QApplication::processEvents();
    QImage img = hakulista().grab().toImage();
    QHeaderView* h = hakulista().horizontalHeader();
    QHeaderView* v = hakulista().verticalHeader();
    // Each header reports positions in its own coordinates, so x comes from the horizontal and y
    // from the vertical one, both mapped to the grid. The point lies inside column 2, row 3.
    QPoint inCell(h->mapTo(&hakulista(), QPoint(h->sectionViewportPosition(2) + 30, 0)).x(),
                  v->mapTo(&hakulista(), QPoint(0, v->sectionViewportPosition(3) + 15)).y());
    EXPECT_EQ(img.pixelColor(inCell), QColor(0xC0, 0xC0, 0xC0));
    // The same column, but in the title row at the top.
    EXPECT_EQ(img.pixelColor(inCell.x(), hakulista().frameWidth() + 15), QColor(0x00, 0xFF, 0xFF));
}

TEST_F(Search, CloseOnlyHidesTheWindow) {
    cells().setCell(2, 2, "abc");
    allAtOnce("abc");
    ASSERT_TRUE(results().isVisible());
    results().closeAction->trigger();
    EXPECT_FALSE(results().isVisible());
    EXPECT_EQ(found().cell(2, 1), "abc") << "the results stay";

    // A new search brings the hidden window back, ready for the second way of closing it.
    allAtOnce("abc");
    ASSERT_TRUE(results().isVisible());
    EXPECT_TRUE(results().close()) << "the close box";
    QApplication::processEvents();
    EXPECT_FALSE(results().isVisible());
    EXPECT_EQ(window->ui().hakulomake, &results());
    // The results can still be read after the close box, so closing neither destroys the window
    // nor empties it.
    EXPECT_EQ(found().cell(2, 1), "abc");
    EXPECT_TRUE(window->isVisible());
}

// ---- saving the results -------------------------------------------------------------

class SaveResults : public Search {
protected:
    QString path(const QString& name) { return dir.filePath(name); }
    // Each save must ask with this same setup. The answer is the path the user is taken to have
    // chosen.
    void expectSaveDialog(const QString& answer) {
        watch.expectSave(answer, FileDialogSetup{"Tiedosto [*.num]|*.num", "", "*.num", ""});
    }
    void save() { results().saveAction->trigger(); }
    QTemporaryDir dir;
};

TEST_F(SaveResults, ThreeResultsWriteElevenLines) {
    coins(cells());
    allAtOnce("1952");
    ASSERT_EQ(found().rows(), 10);
    expectSaveDialog(path("tulos.num"));
    save();
    EXPECT_EQ(fileBytes(path("tulos.num")), kCoinResults);
    // One line of widths and the ten rows of the grid, the title row among them.
    EXPECT_EQ(fileBytes(path("tulos.num")).count("\r\n"), 11);
    EXPECT_TRUE(results().isVisible()) << "the window stays open";
    EXPECT_EQ(found().cell(1, 1), "Markka") << "the results stay";
}

TEST_F(SaveResults, NoResultsWriteTheWidthsAndTenLinesOfTabs) {
    allAtOnce("ei ole");
    expectSaveDialog(path("tyhja.num"));
    save();
    // The starting widths without the fixed column's 8. Seven cells give six tabs in each of the
    // ten lines.
    QByteArray expected = "78\t76\t53\t296\t71\t57\t67\r\n";
    for (int i = 0; i < 10; ++i)
        expected += "\t\t\t\t\t\t\r\n";
    EXPECT_EQ(fileBytes(path("tyhja.num")), expected);
}

// The save dialog's answer is used as it stands; no ".num" is added to it.
TEST_F(SaveResults, NameWithoutExtensionIsKeptExactly) {
    coins(cells());
    allAtOnce("1952");
    expectSaveDialog(path("tulos"));
    save();
    EXPECT_EQ(fileBytes(path("tulos")), kCoinResults);
    EXPECT_FALSE(QFile::exists(path("tulos.num")));
}

TEST_F(SaveResults, CancelledDialogWritesNothing) {
    coins(cells());
    allAtOnce("1952");
    // An empty answer stands for a cancelled dialog.
    watch.expectSave(std::nullopt);
    save();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(SaveResults, ExistingFileIsReplacedOnlyAfterYes) {
    coins(cells());
    allAtOnce("1952");
    for (MsgButton answer : {MsgButton::No, MsgButton::Cancel, MsgButton::Yes}) {
        // The old file is written anew in each round, so every answer meets the same content.
        writeBytes(path("vanha.num"), "old\r\n");
        expectSaveDialog(path("vanha.num"));
        watch.expectPlatformQuestion("Tiedosto on jo olemassa, korvataanko " + path("vanha.num"),
                                     answer);
        save();
        EXPECT_EQ(fileBytes(path("vanha.num")),
                  answer == MsgButton::Yes ? kCoinResults : QByteArray("old\r\n"))
            << describe(MsgButtons(answer));
    }
}

TEST_F(SaveResults, SavingTwiceAsksTheSecondTime) {
    coins(cells());
    allAtOnce("1952");
    expectSaveDialog(path("kaksi.num"));
    save();
    // Makes the second file differ from the first, which proves that the replacement was written.
    // The results are a copy, so the search has to run again to pick up the change.
    cells().setCell(1, 3, "Kruunu2");
    allAtOnce("1952");
    expectSaveDialog(path("kaksi.num"));
    watch.expectPlatformQuestion("Tiedosto on jo olemassa, korvataanko " + path("kaksi.num"),
                                 MsgButton::Yes);
    save();
    EXPECT_TRUE(fileBytes(path("kaksi.num")).contains("Kruunu2\t1952"));
}

TEST_F(SaveResults, EditedResultsAreSavedAndTheCatalogueKeepsItsText) {
    coins(cells());
    allAtOnce("1952");
    results().activateWindow();
    StringGrid& g = hakulista();
    // One edit finished with Enter ...
    g.setCurrentIndex(found().index(1, 1));
    g.edit(g.currentIndex());
    // Looks for the editor afresh on each call, because every edit may bring a new one and a
    // finished one may still exist while hidden.
    auto editor = [&] {
        for (QLineEdit* e : g.viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return static_cast<QLineEdit*>(nullptr);
    };
    ASSERT_NE(editor(), nullptr);
    editor()->setText("Markka2");
    QTest::keyClick(editor(), Qt::Key_Return);
    QApplication::processEvents(); // the editor commits on its way out
    EXPECT_EQ(found().cell(1, 1), "Markka2");
    // ... and one still being typed when the user saves.
    g.setCurrentIndex(found().index(3, 1));
    g.edit(g.currentIndex());
    ASSERT_NE(editor(), nullptr);
    // Left without Enter: saving itself has to take over the text being typed.
    editor()->setText("Äyri?");
    expectSaveDialog(path("muokattu.num"));
    save();
    QByteArray bytes = fileBytes(path("muokattu.num"));
    EXPECT_TRUE(bytes.contains("Markka2\t1952\tauto\r\n"));
    // The typed Ä is written as the single byte C4, like the rest of the catalogue's text.
    EXPECT_TRUE(bytes.contains("Kruunu\t1952\t\r\n\xC4yri?\t1952\ta?b\r\n"));
    // Edits in the results window must not reach the rows they were copied from.
    EXPECT_EQ(cells().cell(1, 1), "Markka");
    EXPECT_EQ(cells().cell(1, 4), "\xC4yri");
    EXPECT_FALSE(window->Modified());
}

TEST_F(SaveResults, DraggedColumnsAreSavedInTheirNewOrder) {
    coins(cells());
    allAtOnce("1952");
    QHeaderView* h = hakulista().horizontalHeader();
    QPoint from(h->sectionViewportPosition(1) + 20, 5);
    // Dropped past the middle of section 3, so that it lands there.
    QPoint to(h->sectionViewportPosition(3) + h->sectionSize(3) * 3 / 4, 5);
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, from);
    // Moved in ten small steps, as a hand would, so that the header takes it for a drag and not a
    // click.
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(h->viewport(), from + (to - from) * i / 10);
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, to);
    // The data itself has moved, not just its display: column 1 is now column 3 and the two others
    // went one place left. Asserted first, since the saved file is meaningless if the drag did not
    // take.
    ASSERT_EQ(found().cell(3, 0), "Nimi");
    expectSaveDialog(path("siirretty.num"));
    save();
    QByteArray bytes = fileBytes(path("siirretty.num"));
    // The widths 50, 60 and 120 travel with their columns and become 60, 120 and 50.
    EXPECT_TRUE(bytes.startsWith("60\t120\t50\r\n"
                                 "Vuosi\tKuva\tNimi\r\n"
                                 "1952\tauto\tMarkka\r\n"))
        << bytes.toStdString();
    EXPECT_EQ(cells().cell(1, 0), "Nimi") << "the catalogue keeps its order";
    EXPECT_FALSE(window->Modified());
}

TEST_F(SaveResults, FileThatCannotBeCreatedIsReportedAndNothingChanges) {
    coins(cells());
    allAtOnce("1952");
    // The folder "puuttuu" does not exist, so the file cannot be opened for writing.
    expectSaveDialog(path("puuttuu/tulos.num"));
    watch.expectError(ExpectedText::containing("puuttuu"));
    save();
    EXPECT_FALSE(QFile::exists(path("puuttuu/tulos.num")));
    // A failed save leaves the results and their window as they were, so the user can try another
    // place.
    EXPECT_EQ(found().rows(), 10);
    EXPECT_TRUE(results().isVisible());
}
