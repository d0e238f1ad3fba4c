// "Muuta" > "Liitä toisesta luettelosta…" and "Muokkaa" > "Etsi kaksoiskappaleet…"
// through the main window: lists written by Python's csv module and by openpyxl appended
// with the matching the dialog proposes, Enter and Esc in the dialog, one undo step, and
// the duplicates shown through the filter bar until Esc.

#include "app/panels/appenddialog.h"
#include "app/panels/filterbar.h"
#include "catalogue/history.h"
#include "common/grids.h"
#include "common/mainwindow.h"
#include "common/officedoubles.h"
#include "common/qstringprint.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// A fixed path, so the tests that call python() fail where this interpreter is missing, and the
// workbook test also needs the openpyxl module.
const QString kPython = QStringLiteral("/usr/bin/python3");

// Runs a Python script with its arguments; false (and a failure) when it does not end well.
bool python(const char* script, const QStringList& args) {
    QProcess p;
    // With "-c" the script sees "-c" as sys.argv[0], so the first argument given here is
    // sys.argv[1].
    p.start(kPython, QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
    // The wait is up to two minutes and also fails when the process could not start. The exit
    // status is looked at before the exit code, because the code means something only after a
    // normal exit.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 failed: " << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// Gives each test a small catalogue in the main window: a title row, two entries and a sum row. A
// test scripts the file choice with expectOpen, sets the answer to the matching dialog with
// answerWith, and only then triggers the action, since the dialogs come up while trigger() runs.
class AppendJourney : public MainWindowTest {
protected:
    void SetUp() override {
        // The base class sets up first, because the lines after it already work on cells().
        MainWindowTest::SetUp();
        shape(cells(), 3, 4);
        // The texts go into columns 1 to 3 and column 0 is left alone. The cells hold Windows-1252
        // bytes, hence the conversion from the UTF-8 of the source.
        const char* texts[4][3] = {{"Nimike", "Vuosi", "Kuvat"},
                                   {"Markka", "1952", "m1"},
                                   {"Penni", "", ""},
                                   {"Yhteensä", "#sum#", ""}};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                cells().setCell(c + 1, r, toCp1252(QString::fromUtf8(texts[r][c])));
    }
    // Joins the cells from column 1 on; an empty cell shows as nothing between two bars, so
    // "Penni||" is a name with two empty cells.
    QString rowText(int r) {
        QStringList texts;
        for (int c = 1; c < cells().cols(); ++c)
            texts << cells().text(c, r);
        return texts.join('|');
    }
    // The dialog answered by `answer`, which returns how the user leaves it.
    void answerWith(std::function<bool(AppendDialog&)> answer) {
        // The answer is captured by value because the handler runs later, after this function has
        // returned.
        window->runOwnDialog = [answer](QDialog& dialog) {
            auto* append = qobject_cast<AppendDialog*>(&dialog);
            EXPECT_NE(append, nullptr);
            // Another kind of dialog counts as cancelled, besides the failure recorded above, so
            // the test does not go on through a null pointer.
            return append != nullptr && answer(*append);
        };
    }
    // Shows the dialog and presses a key in it, as the user would.
    static bool press(QDialog& dialog, Qt::Key key) {
        dialog.show();
        // The key goes to the dialog itself, so Enter and Esc act through its default button and
        // its own cancelling.
        QTest::keyClick(&dialog, key);
        return dialog.result() == QDialog::Accepted;
    }

    // An append whose file is not read: no matching dialog, the dialogs scripted come,
    // and the catalogue stays as it was.
    void appendLeavesTheCatalogue() {
        const GridContents before = contentsOf(cells());
        // Replaces an answer set earlier in the same test, so a matching dialog that opens by
        // mistake is caught.
        window->runOwnDialog = [](QDialog&) {
            ADD_FAILURE() << "no matching dialog for a file that was not read";
            return false;
        };
        window->ui().appendAction->trigger();
        EXPECT_TRUE(dialogs.allConsumed());
        EXPECT_EQ(contentsOf(cells()), before);
    }

    QTemporaryDir files;
};

TEST_F(AppendJourney, ACsvFromPythonIsAppendedAboveTheSumAsOneUndoStep) {
    const QString path = files.path() + "/lista.csv";
    ASSERT_TRUE(python(R"(
import csv, sys
with open(sys.argv[1], "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f)
    w.writerow(["nimike", "VUOSI", "Hinta", "Kuva"])
    w.writerow([" markka", "1999", "3", ""])
    w.writerow(["Äyri, pieni", "1930", "5", "a1?a2"])
    w.writerow(["Penni", "1960", "", ""])
    w.writerow(["Kruunu", "", "7", ""])
)",
                       {path}));
    // Taken before the action, as the state that one undo has to restore in full, including the
    // column that the append adds.
    const GridContents before = contentsOf(cells());
    dialogs.expectOpen(path);
    answerWith([](AppendDialog& d) {
        // The boxes are numbered from 1 like the columns of the file, while the preview counts
        // from 0. Titles match without regard to case, and "Hinta", which the catalogue lacks,
        // becomes a new column.
        EXPECT_EQ(d.targetBox(1)->currentText(), "Nimike");
        EXPECT_EQ(d.targetBox(2)->currentText(), "Vuosi");
        EXPECT_EQ(d.targetBox(3)->currentText(), "Uusi sarake");
        EXPECT_EQ(d.targetBox(4)->currentText(), "Kuvat") << "the picture columns meet";
        // " markka" and "Penni" are already in the catalogue, blanks and case aside, which leaves
        // "Äyri, pieni" and "Kruunu" as the two new rows.
        EXPECT_EQ(d.summary->text(), "2 uutta riviä, 2 on jo luettelossa");
        EXPECT_EQ(d.preview->rowCount(), 2);
        EXPECT_EQ(d.preview->horizontalHeaderItem(2)->text(), "Hinta");
        EXPECT_EQ(d.preview->item(0, 0)->text(), QString::fromUtf8("Äyri, pieni"));
        return press(d, Qt::Key_Return);
    });
    window->ui().appendAction->trigger();
    EXPECT_TRUE(dialogs.allConsumed());
    EXPECT_EQ(rowText(0), "Nimike|Vuosi|Hinta|Kuvat");
    EXPECT_EQ(rowText(1), "Markka|1952||m1") << "a duplicate is skipped by default";
    EXPECT_EQ(rowText(3), QString::fromUtf8("Äyri, pieni|1930|5|a1?a2"));
    EXPECT_EQ(rowText(4), "Kruunu||7|");
    EXPECT_EQ(rowText(5), QString::fromUtf8("Yhteensä|#sum#||"));
    // Four rows and two new ones make six; the sum row moves from row 3 to row 5 and stays last.
    EXPECT_EQ(cells().rows(), 6);
    EXPECT_EQ(window->ui().undoAction->text(), QString::fromUtf8("Kumoa: Liitä luettelosta"));
    window->ui().undoAction->trigger();
    EXPECT_EQ(contentsOf(cells()), before) << "one step gives the catalogue back";
}

TEST_F(AppendJourney, AnXlsxFromOpenpyxlFillsEmptyCellsAndEscChangesNothing) {
    const QString path = files.path() + "/lista.xlsx";
    ASSERT_TRUE(python(R"(
import sys, openpyxl
book = openpyxl.Workbook()
sheet = book.active
for row in [["Nimike", "Vuosi", "Maa"], ["PENNI ", 1960, "Suomi"], ["Öre", 1920, "Ruotsi"]]:
    sheet.append(row)
book.save(sys.argv[1])
)",
                       {path}));
    const GridContents before = contentsOf(cells());
    dialogs.expectOpen(path);
    answerWith([](AppendDialog& d) { return press(d, Qt::Key_Escape); });
    window->ui().appendAction->trigger();
    EXPECT_EQ(contentsOf(cells()), before) << "Esc changes nothing";
    // Undo may be enabled for some other step; what must not be there is a step named after the
    // append.
    EXPECT_FALSE(window->ui().undoAction->isEnabled() &&
                 window->ui().undoAction->text().contains(QString::fromUtf8("Liitä")));

    dialogs.expectOpen(path);
    answerWith([](AppendDialog& d) {
        // The last column is taken for the pictures until the user says otherwise.
        EXPECT_EQ(d.targetBox(3)->currentText(), "Kuvat");
        d.targetBox(3)->setCurrentIndex(d.targetBox(3)->findText("Uusi sarake"));
        d.duplicates->setCurrentIndex(d.duplicates->findText(QString::fromUtf8("Täydennä tyhjät")));
        // Of the two rows "Öre" is new, and "PENNI " is found as "Penni" with its blank and case
        // ignored. That row counts both as already in the list and as one to be filled.
        EXPECT_EQ(d.summary->text(),
                  QString::fromUtf8("1 uutta riviä, 1 on jo luettelossa, 1 täydennetään"));
        d.appendButton->click();
        return d.result() == QDialog::Accepted;
    });
    window->ui().appendAction->trigger();
    EXPECT_TRUE(dialogs.allConsumed());
    EXPECT_EQ(rowText(0), "Nimike|Vuosi|Maa|Kuvat");
    // Filling touches only empty cells: the year and the country come in, while the name keeps the
    // catalogue's spelling. The number 1960 of the workbook arrives as text.
    EXPECT_EQ(rowText(2), "Penni|1960|Suomi|");
    EXPECT_EQ(rowText(3), QString::fromUtf8("Öre|1920|Ruotsi|"));
    EXPECT_EQ(rowText(4), QString::fromUtf8("Yhteensä|#sum#||"));
}

TEST_F(AppendJourney, TextsOutsideWindows1252BecomeQuestionMarksAndTheCountIsTold) {
    const QString path = files.path() + "/merkit.csv";
    ASSERT_TRUE(python(R"(
import csv, sys
with open(sys.argv[1], "w", newline="", encoding="utf-8") as f:
    csv.writer(f).writerows([["Nimike"], ["Ωmega"], ["漢字"], ["Kruunu"]])
)",
                       {path}));
    // The count is of cells, not characters: one letter in the first text and two in the second
    // are three characters, but two cells.
    dialogs.expectOpen(path).expectInformation(
        ExpectedText::containing(QString::fromUtf8("2 solussa oli merkkejä")));
    answerWith([](AppendDialog& d) { return press(d, Qt::Key_Return); });
    window->ui().appendAction->trigger();
    EXPECT_TRUE(dialogs.allConsumed());
    // Each character that has no place in Windows-1252 turns into one question mark, and the rest
    // of the text is kept.
    EXPECT_EQ(cells().text(1, 3), "?mega");
    EXPECT_EQ(cells().text(1, 4), "??");
    EXPECT_EQ(cells().text(1, 5), "Kruunu");
}

// A workbook the program's own reading finds no texts in comes in through the office
// suite, as "Tuo Excel dokumentti.." reads it; an office that fails is told and changes
// nothing.
TEST_F(AppendJourney, AnotherProgramsWorkbookComesInThroughTheOffice) {
    // The ends are the last indexes counted from 0, so this sheet has two columns and three rows.
    // The texts are keyed by column and then row: {1, 0} is the second title.
    OfficeDouble office;
    office.endCol = 1;
    office.endRow = 2;
    office.shown = {{{0, 0}, "Nimike"}, {{1, 0}, "Vuosi"},  {{0, 1}, "Kruunu"},
                    {{1, 1}, "1960"},   {{0, 2}, "markka"}, {{1, 2}, "1999"}};
    // Puts the double behind this name for as long as the scope lives, so both appends below go
    // through it.
    BackendScope scope(QStringLiteral("com.sun.star.ServiceManager"), office.factory());
    const QString path = files.path() + "/muu.xls";
    // These bytes hold no texts for the program's own reading, which is what sends the file on to
    // the office.
    writeWholeFile(path, QByteArray(2048, '\0'));
    dialogs.expectOpen(path);
    answerWith([](AppendDialog& d) {
        EXPECT_EQ(d.summary->text(), "1 uutta riviä, 1 on jo luettelossa");
        return press(d, Qt::Key_Return);
    });
    window->ui().appendAction->trigger();
    EXPECT_TRUE(dialogs.allConsumed());
    EXPECT_EQ(office.created, 1);
    EXPECT_EQ(rowText(3), "Kruunu|1960|");
    EXPECT_EQ(rowText(4), QString::fromUtf8("Yhteensä|#sum#|"));
    EXPECT_FALSE(window->ui().progress->isVisible());

    // The same file again, now with an office that cannot be started. The catalogue already holds
    // the first append, so the helper compares with a snapshot of its own.
    office.failCreate = true;
    dialogs.expectOpen(path).expectInformation(ExpectedText::matching(QRegularExpression(".+")));
    appendLeavesTheCatalogue();
}

TEST_F(AppendJourney, AFileThatFailsToReadIsToldAndLeavesTheCatalogue) {
    const QString path = files.path() + "/rikki.xlsx";
    // Starts like a ZIP archive, the container of an .xlsx, but has no archive behind the
    // signature, so the reading itself fails. This is told as an error, where the failing office
    // gives an information message.
    writeWholeFile(path, "PK\x03\x04 rikki");
    dialogs.expectOpen(path).expectError(ExpectedText::matching(QRegularExpression(".+")));
    appendLeavesTheCatalogue();
}

TEST_F(AppendJourney, DuplicatesAreShownThroughTheFilterBarUntilEsc) {
    // Turns the "Penni" row into a second Markka of the same year, with a leading blank and a
    // small letter that the comparison must see past.
    cells().setCell(1, 2, " markka");
    cells().setCell(2, 2, "1952");
    window->runOwnDialog = [](QDialog& dialog) {
        auto* keys = qobject_cast<KeyColumnsDialog*>(&dialog);
        EXPECT_NE(keys, nullptr);
        if (keys == nullptr)
            return false;
        // Adds the year to the key; the name is already chosen, as the text in the filter bar
        // shows with "Nimike + Vuosi".
        keys->setKey(2, true);
        return press(dialog, Qt::Key_Return);
    };
    window->ui().duplicatesAction->trigger();
    FilterBar* bar = window->ui().filterBar;
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->values->text(),
              QString::fromUtf8("Kaksoiskappaleet (Nimike + Vuosi): 1 ryhmää"));
    // The total is 2 because the title row and the sum row are not counted as rows of the list.
    EXPECT_EQ(bar->count->text(), QString::fromUtf8("2 / 2 riviä"));
    EXPECT_FALSE(grid().isRowHidden(1));
    EXPECT_FALSE(grid().isRowHidden(2));
    QTest::keyClick(bar->edit, Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(window->filterOn());

    // Without duplicates nothing is filtered, and the user is told.
    cells().setCell(2, 2, "1953");
    // The dialog answer from above is still in place, so the year is part of the key again, and
    // 1953 against 1952 keeps the two rows apart.
    dialogs.expectInformation(QString::fromUtf8("Kaksoiskappaleita ei löytynyt."));
    window->ui().duplicatesAction->trigger();
    EXPECT_FALSE(window->filterOn());
}

} // namespace
