// The filter bar in the real main window: live filtering and its count, the markers and
// the sums of what is shown, and editing, sorting, the clipboard, search and Save under
// a filter.

#include "app/panels/filterbar.h"
#include "app/panels/valuelist.h"
#include "catalogue/history.h"
#include "common/mainwindow.h"
#include "common/qstringprint.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

namespace {

class Filtering : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        QApplication::clipboard()->clear();
        const std::vector<std::vector<std::string>> rows = {
            {"Maa", "Vuosi", "Arvo"}, // 0
            {"Suomi", "1952", "10"},  // 1
            {"Ruotsi", "1955", "5"},  // 2
            {"Suomi", "1964", "2.5"}, // 3
            {"#line#"},               // 4
            {"Norja", "1950", "1"},   // 5
            {"Suomi", "1951", "4"},   // 6
            {"", "", "#sum#"},        // 7
        };
        cells().setRows(static_cast<int>(rows.size()) + 2); // rows 8 and 9 empty
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                cells().setCell(static_cast<int>(c) + 1, static_cast<int>(r), rows[r][c]);
        dir.setAutoRemove(true);
    }

    // Types a filter into the bar as a user does, and waits out the pause.
    void typeFilter(const QString& text) {
        QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(window->ui().filterBar->isVisible());
        EXPECT_TRUE(window->ui().filterBar->edit->hasFocus());
        QTest::keyClicks(window->ui().filterBar->edit, text);
        QTest::qWait(FilterBar::kPauseMs + 100);
    }
    std::vector<int> shownRows() {
        std::vector<int> rows;
        for (int r = 1; r < cells().rows(); ++r)
            if (!grid().isRowHidden(r))
                rows.push_back(r);
        return rows;
    }
    QString count() { return window->ui().filterBar->count->text(); }
    QString spoken(int c, int r) {
        return cells().index(r, c).data(Qt::AccessibleTextRole).toString();
    }
    void moveTo(int c, int r) {
        grid().setCol(c);
        grid().setRow(r);
    }
    QByteArray save(const QString& name) {
        window->document().setFileName(dir.path() + "/" + name);
        dialogs.expectSave(window->FileName());
        window->ui().saveAction->trigger();
        QFile file(window->FileName());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(Filtering, TypingFiltersLiveShowsTheCountAndEscShowsEveryRowAgain) {
    EXPECT_FALSE(window->ui().filterBar->isVisible());
    typeFilter("suomi");
    // Row 4 heads rows 5.. where row 6 is Finnish; the sum row always shows.
    EXPECT_EQ(shownRows(), (std::vector<int>{1, 3, 4, 6, 7}));
    EXPECT_EQ(count(), "3 / 7 riviä");
    EXPECT_EQ(window->ui().filterBar->message->text(), "");
    QTest::keyClick(window->ui().filterBar->edit, Qt::Key_Escape);
    EXPECT_FALSE(window->ui().filterBar->isVisible());
    EXPECT_EQ(window->ui().filterBar->edit->text(), "");
    EXPECT_EQ(shownRows().size(), 9u);
    EXPECT_FALSE(window->filterOn());
}

TEST_F(Filtering, ColumnTermsAndNumbersAndAnUnknownColumnIsTold) {
    typeFilter("Vuosi>=1952 Vuosi<1960");
    EXPECT_EQ(shownRows(), (std::vector<int>{1, 2, 7}));
    EXPECT_EQ(count(), "2 / 7 riviä");
    window->ui().filterBar->edit->clear();
    typeFilter("Hinta=5 ruotsi");
    EXPECT_EQ(window->ui().filterBar->message->text(), "Ei saraketta \"Hinta\"");
    EXPECT_EQ(shownRows(), (std::vector<int>{2, 7}));
}

TEST_F(Filtering, SumsAddUpTheShownRowsInItalicsAndSaySo) {
    EXPECT_EQ(spoken(3, 7), "Arvo: summa 22.50");
    typeFilter("suomi");
    EXPECT_EQ(spoken(3, 7), "Arvo: summa 16.50, näkyvien rivien summa");
    QTest::keyClick(window->ui().filterBar->edit, Qt::Key_Escape);
    EXPECT_EQ(spoken(3, 7), "Arvo: summa 22.50");
}

TEST_F(Filtering, DownFromTheBarAndArrowsStepOverHiddenRows) {
    typeFilter("suomi");
    QTest::keyClick(window->ui().filterBar->edit, Qt::Key_Down);
    EXPECT_TRUE(grid().hasFocus());
    EXPECT_EQ(grid().col(), 1);
    EXPECT_EQ(grid().row(), 1);
    QTest::keyClick(&grid(), Qt::Key_Down);
    EXPECT_EQ(grid().row(), 3);
    QTest::keyClick(&grid(), Qt::Key_Down);
    EXPECT_EQ(grid().row(), 4);
    QTest::keyClick(&grid(), Qt::Key_Down);
    EXPECT_EQ(grid().row(), 6);
    QTest::keyClick(&grid(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(grid().row(), 4);
}

TEST_F(Filtering, FilterEditUndoSaveKeepsEveryRowInTheFile) {
    const QByteArray unfiltered = save("ilman.xls");
    typeFilter("suomi");
    // An edited row stays shown though it no longer matches.
    window->ui().st->commitCell(1, 3, "Tanska");
    EXPECT_EQ(cells().cell(1, 3), "Tanska");
    EXPECT_FALSE(grid().isRowHidden(3));
    window->ui().undoAction->trigger();
    EXPECT_EQ(cells().cell(1, 3), "Suomi");
    EXPECT_FALSE(grid().isRowHidden(3));
    EXPECT_EQ(save("suodatettu.xls"), unfiltered);
    EXPECT_TRUE(window->filterOn()); // Save leaves the filter as it was
}

TEST_F(Filtering, InsertAndDeleteUnderAFilterKeepTheHiddenRowsInStep) {
    typeFilter("suomi");
    moveTo(1, 3);
    window->ui().insertRowAction->trigger();
    // The new row 4 is shown; the rows below moved down with their states.
    EXPECT_EQ(cells().cell(1, 5), "#line#");
    EXPECT_EQ(shownRows(), (std::vector<int>{1, 3, 4, 5, 7, 8}));
    moveTo(1, 1);
    window->ui().deleteRowAction->trigger();
    EXPECT_EQ(cells().cell(1, 1), "Ruotsi");
    EXPECT_EQ(shownRows(), (std::vector<int>{2, 3, 4, 6, 7}));
    EXPECT_TRUE(grid().isRowHidden(1)); // Ruotsi stays hidden
    EXPECT_EQ(count(), "3 / 7 riviä");  // the new row is empty, still a row of the catalogue
}

TEST_F(Filtering, SortMovesHiddenRowsWithinTheirSections) {
    typeFilter("Vuosi<1960");
    EXPECT_EQ(shownRows(), (std::vector<int>{1, 2, 4, 5, 6, 7}));
    moveTo(2, 1);
    window->ui().sortDescendingAction->trigger();
    // 1964 (hidden) goes first in its section and stays hidden; the separator stays.
    EXPECT_EQ(cells().cell(2, 1), "1964");
    EXPECT_TRUE(grid().isRowHidden(1));
    EXPECT_EQ(cells().cell(1, 4), "#line#");
    EXPECT_EQ(cells().cell(2, 5), "1951");
    EXPECT_EQ(shownRows(), (std::vector<int>{2, 3, 4, 5, 6, 7}));
}

TEST_F(Filtering, CopyAndCutTakeOnlyTheShownRows) {
    typeFilter("suomi");
    grid().setFocus();
    moveTo(2, 6);
    grid().selectionModel()->select(QItemSelection(cells().index(1, 1), cells().index(6, 2)),
                                    QItemSelectionModel::ClearAndSelect);
    window->ui().copyAction->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Suomi\t1952\nSuomi\t1964\n#line#\t\nSuomi\t1951\n");
    window->ui().cutAction->trigger();
    EXPECT_EQ(cells().cell(1, 1), "");
    EXPECT_EQ(cells().cell(1, 2), "Ruotsi"); // hidden, kept
    EXPECT_EQ(cells().cell(1, 5), "Norja");
    EXPECT_EQ(cells().cell(1, 6), "");
    window->ui().undoAction->trigger(); // the cut is one step
    EXPECT_EQ(cells().cell(1, 1), "Suomi");
    EXPECT_EQ(cells().cell(1, 6), "Suomi");
}

TEST_F(Filtering, FindNextClearsTheFilterWhenTheMatchIsHidden) {
    typeFilter("suomi");
    window->ui().hae->setText("norja");
    dialogs.expectInformation("Löytynyt rivi ei näkynyt: suodatin poistettiin.");
    dialogs.expectMessage("Etsi seuraava?", MsgType::Confirmation,
                          MsgButton::OK | MsgButton::Cancel, MsgButton::Cancel);
    QTest::mouseClick(window->ui().XiButton1, Qt::LeftButton);
    EXPECT_FALSE(window->filterOn());
    EXPECT_FALSE(grid().isRowHidden(5));
    EXPECT_EQ(grid().row(), 5);
}

TEST_F(Filtering, OpeningAnotherCatalogueEndsTheFilter) {
    typeFilter("suomi");
    const QString other = dir.path() + "/toinen.xls";
    save("toinen.xls");
    window->document().markUnmodified();
    window->openPath(other);
    EXPECT_FALSE(window->filterOn());
    EXPECT_FALSE(window->ui().filterBar->isVisible());
    EXPECT_EQ(shownRows().size(), 9u);
}

TEST_F(Filtering, TheValueListOfAColumnCombinesWithTheBarAndMarksItsTitle) {
    window->ui().filterAction->trigger();
    QHeaderView* header = grid().horizontalHeader();
    auto markPixels = [&] {
        const QImage image = header->grab().toImage();
        const QRect mark = window->valueMarkRect(1).translated(-grid().fixedWidth(), 0);
        return image.copy(mark);
    };
    const QImage unfiltered = markPixels();
    // A press on the title's mark opens the list.
    const QPoint mark(header->sectionViewportPosition(1) + grid().colWidth(1) - 6, 8);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, mark);
    ValueList& list = *window->ui().valueList;
    ASSERT_TRUE(list.isVisible());
    QStringList items;
    for (int i = 0; i < list.list->count(); ++i)
        items << list.list->item(i)->text();
    EXPECT_EQ(items,
              QStringList({"(Kaikki)", "Norja (1)", "Ruotsi (1)", "Suomi (3)", "(Tyhjät) (2)"}));
    // "(Kaikki)" clears what the search leaves in sight: Suomi and Ruotsi.
    QTest::keyClicks(list.search, "uo");
    EXPECT_TRUE(list.list->item(1)->isHidden());
    list.list->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(list.checkedValues(), (std::set<std::string>{"", "Norja"}));
    list.okButton->click();
    EXPECT_FALSE(list.isVisible());
    EXPECT_EQ(shownRows(), (std::vector<int>{4, 5, 7, 8, 9}));
    EXPECT_EQ(count(), "3 / 7 riviä");
    EXPECT_NE(markPixels(), unfiltered) << "a filtered column's title shows it";
    EXPECT_EQ(window->ui().filterBar->values->text(), "Maa: 2 arvoa")
        << "the bar says in words what the list keeps";

    // The bar narrows further: both must let a row through.
    QTest::keyClicks(window->ui().filterBar->edit, "norja");
    QTest::qWait(FilterBar::kPauseMs + 100);
    EXPECT_EQ(shownRows(), (std::vector<int>{4, 5, 7}));

    // Opened again, the list counts the rows the bar lets through, as a spreadsheet's
    // AutoFilter does; all checked is no filter.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, mark);
    items.clear();
    for (int i = 0; i < list.list->count(); ++i)
        items << list.list->item(i)->text();
    EXPECT_EQ(items, QStringList({"(Kaikki)", "Norja (1)"}));
    EXPECT_EQ(list.list->item(1)->checkState(), Qt::Checked);
    list.list->item(0)->setCheckState(Qt::Checked);
    list.okButton->click();
    EXPECT_EQ(shownRows(), (std::vector<int>{4, 5, 7}));
    QTest::keyClick(window->ui().filterBar->edit, Qt::Key_Escape);
    EXPECT_EQ(markPixels().size(), unfiltered.size());
    EXPECT_EQ(shownRows().size(), 9u);
}

// The values in the catalogue's own order, numbers by value; the counts follow the other
// filters; a typed column term marks its title as a list does; the list stays on the
// screen beside its edge.
TEST_F(Filtering, ValueListsSortNaturallyCountWhatTheOtherFiltersLeaveAndStayOnScreen) {
    const char* names[] = {"Nimi",
                           "Juhlaraha 10",
                           "Juhlaraha 2",
                           "Juhlaraha 1",
                           "#line#",
                           "juhlaraha 11",
                           "Juhlaraha 2",
                           "",
                           "",
                           ""};
    for (int r = 0; r < 10; ++r)
        cells().setCell(4, r, names[r]);
    typeFilter("Maa=Suomi");
    QHeaderView* header = grid().horizontalHeader();
    const auto markOf = [&](int c) {
        return header->grab().toImage().copy(
            window->valueMarkRect(c).translated(-grid().fixedWidth(), 0));
    };
    EXPECT_NE(markOf(1), markOf(2)) << "the typed term marks Maa and only Maa";
    EXPECT_EQ(window->ui().filterBar->values->text(), "");

    grid().setCol(4);
    window->ui().filterBar->valuesButton->click();
    ValueList& list = *window->ui().valueList;
    ASSERT_TRUE(list.isVisible());
    QStringList items;
    for (int i = 0; i < list.list->count(); ++i)
        items << list.list->item(i)->text();
    // Rows 1, 3 and 6 are Finnish; the Swedish and Norwegian rows are not counted.
    EXPECT_EQ(items,
              QStringList({"(Kaikki)", "Juhlaraha 1 (1)", "Juhlaraha 2 (1)", "Juhlaraha 10 (1)"}));
    list.cancelButton->click();

    // The first column's list opens at the screen's left edge, never past it.
    grid().setColWidth(1, 20);
    window->move(0, 0);
    QApplication::processEvents();
    grid().setCol(1);
    window->ui().filterBar->valuesButton->click();
    ASSERT_TRUE(list.isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(list.frameGeometry())) << list.frameGeometry().x();
    list.cancelButton->click();
}

TEST_F(Filtering, AKeyWhileALongCatalogueIsFilteredEndsThatRunForTheNewerText) {
    // Events are handled between slices of a few thousand rows, here at every one.
    window->filterAnswerEveryMs = 0;
    cells().setRows(10000);
    for (int r = 10; r < 10000; ++r)
        cells().setCell(1, r, r % 2 ? "Suomi" : "Ruotsi");
    window->ui().filterAction->trigger();
    window->ui().filterBar->edit->setText("suomi");
    // The user types on while the first run goes through the rows.
    QApplication::postEvent(window->ui().filterBar->edit,
                            new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
    // The pause in the typing has come.
    emit window->ui().filterBar->textChanged(window->ui().filterBar->edit->text());
    EXPECT_FALSE(window->filterOn()) << "the run for the older text was ended";
    EXPECT_EQ(window->ui().filterBar->edit->text(), "suomix");
    QTest::qWait(FilterBar::kPauseMs + 100);
    EXPECT_TRUE(window->filterOn());
    EXPECT_EQ(count(), QString::fromUtf8("0 / 9\u00a0997 riviä"))
        << "digits grouped as Finnish writes them";
}

TEST_F(Filtering, TypingOnAfterAPauseStaysInTheBar) {
    grid().setFocus();
    moveTo(1, 2); // Ruotsi: hidden by the first pause's filter
    typeFilter("suo");
    EXPECT_TRUE(grid().isRowHidden(2));
    EXPECT_EQ(grid().row(), 1) << "the cursor left the hidden row";
    EXPECT_TRUE(window->ui().filterBar->edit->hasFocus());
    QTest::keyClicks(window->ui().filterBar->edit, "mi");
    QTest::qWait(FilterBar::kPauseMs + 100);
    EXPECT_EQ(window->ui().filterBar->edit->text(), "suomi");
    EXPECT_EQ(cells().cell(1, 1), "Suomi");
    EXPECT_EQ(count(), "3 / 7 riviä");
}

TEST_F(Filtering, PasteFillsTheShownRowsOneByOneAndNeverAHiddenRow) {
    cells().setCell(1, 4, "Tanska"); // no separator in the way
    typeFilter("suomi");
    EXPECT_EQ(shownRows(), (std::vector<int>{1, 3, 6, 7}));
    const QByteArray before = save("ennen.xls");
    grid().setFocus();
    moveTo(3, 1);
    QApplication::clipboard()->setText("7\n8\n9\n");
    window->ui().pasteAction->trigger();
    EXPECT_EQ(cells().cell(3, 1), "7");
    EXPECT_EQ(cells().cell(3, 3), "8");
    EXPECT_EQ(cells().cell(3, 6), "9");
    for (const auto& [r, text] :
         std::vector<std::pair<int, std::string>>{{2, "5"}, {4, ""}, {5, "1"}, {7, "#sum#"}})
        EXPECT_EQ(cells().cell(3, r), text) << "row " << r << " is hidden or past the texts";
    EXPECT_EQ(spoken(3, 7), "Arvo: summa 24.00, näkyvien rivien summa");
    // Past the last row shown the texts go into new rows at the end, as without a filter;
    // the empty rows 8 and 9 that the filter hides stay empty.
    moveTo(2, 6);
    QApplication::clipboard()->setText("a\nb\nc\n");
    window->ui().pasteAction->trigger();
    EXPECT_EQ(cells().cell(2, 6), "a");
    EXPECT_EQ(cells().cell(2, 7), "b");
    EXPECT_EQ(cells().cell(2, 8), "");
    EXPECT_EQ(cells().cell(2, 9), "");
    EXPECT_EQ(cells().cell(2, 10), "c");
    EXPECT_EQ(shownRows(), (std::vector<int>{1, 3, 6, 7, 10}));
    const QByteArray pasted = save("liitetty.xls");

    // Each paste is one step.
    window->ui().undoAction->trigger();
    EXPECT_EQ(cells().rows(), 10);
    EXPECT_EQ(cells().cell(2, 6), "1951");
    window->ui().undoAction->trigger();
    EXPECT_EQ(cells().cell(3, 1), "10");
    EXPECT_EQ(cells().cell(3, 3), "2.5");
    EXPECT_EQ(cells().cell(3, 6), "4");
    EXPECT_EQ(shownRows(), (std::vector<int>{1, 3, 6, 7}));
    EXPECT_EQ(save("kumottu.xls"), before);

    // The same texts put straight into those cells, no filter on, save the same bytes.
    emit window->ui().filterBar->closeRequested();
    for (const auto& [c, r, text] : std::vector<std::tuple<int, int, std::string>>{
             {3, 1, "7"}, {3, 3, "8"}, {3, 6, "9"}, {2, 6, "a"}, {2, 7, "b"}, {2, 10, "c"}}) {
        if (r >= cells().rows())
            cells().setRows(r + 1);
        cells().setCell(c, r, text);
    }
    EXPECT_EQ(save("suoraan.xls"), pasted);
}

TEST_F(Filtering, UndoAndRedoShowTheRowsTheyChangeAndNeverRefilter) {
    typeFilter("suomi");
    window->ui().st->commitCell(1, 3, "Tanska");
    // The filter typed again hides the edited row.
    window->ui().filterBar->edit->clear();
    typeFilter("suomi");
    EXPECT_TRUE(grid().isRowHidden(3));
    window->ui().undoAction->trigger();
    EXPECT_EQ(cells().cell(1, 3), "Suomi");
    EXPECT_FALSE(grid().isRowHidden(3)) << "a hidden row does not change unseen";
    EXPECT_EQ(grid().row(), 3);
    window->ui().redoAction->trigger();
    EXPECT_EQ(cells().cell(1, 3), "Tanska");
    EXPECT_FALSE(grid().isRowHidden(3)) << "the row the step changed stays shown";
    EXPECT_EQ(count(), "3 / 7 riviä");

    // A row deleted and brought back by undo is shown; its hidden neighbour stays hidden.
    moveTo(1, 1);
    window->ui().deleteRowAction->trigger();
    EXPECT_EQ(cells().cell(1, 1), "Ruotsi");
    EXPECT_TRUE(grid().isRowHidden(1));
    window->ui().undoAction->trigger();
    EXPECT_EQ(cells().cell(1, 1), "Suomi");
    EXPECT_FALSE(grid().isRowHidden(1));
    EXPECT_TRUE(grid().isRowHidden(2));
    // Redone, the row's place holds hidden Ruotsi: the cursor goes to a row shown.
    window->ui().redoAction->trigger();
    EXPECT_TRUE(grid().isRowHidden(1));
    EXPECT_FALSE(grid().isRowHidden(grid().row()));
}
