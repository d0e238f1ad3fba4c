// What a screen reader finds in the main window, through Qt's accessibility interfaces:
// the cells of the catalogue with their column titles, sums and separators as the screen
// shows them, and Finnish names for the controls that have no visible text of their own.

#include "app/panels/newpanel.h"
#include "app/panels/picturepanel.h"
#include "app/panels/settingspanel.h"
#include "common/mainwindow.h"
#include "common/qstringprint.h"
#include "pictures/testjpeg.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Each test writes texts into the grid or the controls, asks Qt for the accessible interface of
// the widget and compares its names, roles or values with literal strings. The fixture turns a
// (column, row) pair into a cell interface, and the nameOf overloads reduce an interface to its
// name. A missing interface becomes a marker text in angle brackets, so that a name check fails
// with a readable message instead of dereferencing null. The fixture's helpers query afresh on
// every call, so a changed title or sum is read as it stands at that moment.
QString nameOf(QAccessibleInterface* iface) {
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// Qt may find no interface for an object and return null, which the overload above turns into its
// marker. Qt keeps ownership of the interface, so nothing is deleted here.
QString nameOf(QObject* object) {
    return nameOf(QAccessible::queryAccessibleInterface(object));
}

class Accessibility : public MainWindowTest {
protected:
    // The cell (c, r) of the catalogue as the grid's table interface gives it.
    QAccessibleInterface* cell(int c, int r) {
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(window->ui().st);
        if (!table || !table->tableInterface())
            return nullptr;
        // The order turns round here: the helpers take the column first, cellAt the row.
        // Unswapped, (3, 4) would read the cell in column 4 of row 3.
        return table->tableInterface()->cellAt(r, c);
    }
    QString cellName(int c, int r) { return nameOf(cell(c, r)); }
    QString columnHeaderName(int c, int r) {
        QAccessibleInterface* iface = cell(c, r);
        // Both checks are needed before the call below: the grid may give no interface for the
        // cell, or one without the table cell part.
        if (!iface || !iface->tableCellInterface())
            return QStringLiteral("<no cell>");
        const QList<QAccessibleInterface*> headers =
            iface->tableCellInterface()->columnHeaderCells();
        return headers.isEmpty() ? QStringLiteral("<no header>") : nameOf(headers.first());
    }
};

TEST_F(Accessibility, ACellIsReadWithItsColumnTitle) {
    cells().setCell(3, 0, "Maa");
    cells().setCell(3, 4, "Suomi");
    cells().setCell(4, 4, "1952");
    EXPECT_EQ(cellName(3, 4), "Maa: Suomi");
    EXPECT_EQ(cellName(4, 4), "1952") << "a column without a title: the text alone";
    // Nothing was written to row 5, so the title is followed by the word for an empty cell instead
    // of ending at the colon.
    EXPECT_EQ(cellName(3, 5), "Maa: tyhjä");
    EXPECT_EQ(columnHeaderName(3, 4), "Maa");

    // A new title is read at once.
    window->ui().st->model()->setText(3, 0, "Valtio");
    // No events are processed between the change and this check, so the name may not depend on a
    // queued update.
    EXPECT_EQ(cellName(3, 4), "Valtio: Suomi");
    EXPECT_EQ(columnHeaderName(3, 4), "Valtio");
}

TEST_F(Accessibility, SumsAndSeparatorsAreReadAsTheScreenShowsThem) {
    cells().setCell(3, 0, "Hinta");
    cells().setCell(3, 1, "1.25");
    cells().setCell(3, 2, "2");
    cells().setCell(3, 3, "3.25");
    // The sum adds the rows above it and leaves out the title in row 0: 1.25 + 2 + 3.25 = 6.50,
    // read with two decimals.
    cells().setCell(3, 4, "#sum#");
    // The mark stands in column 1 but makes the whole of row 5 a separator, so the text put in
    // column 3 below must not be read out.
    cells().setCell(1, 5, "#line#");
    cells().setCell(3, 5, "ei näy");
    EXPECT_EQ(cellName(3, 4), "Hinta: summa 6.50");
    EXPECT_EQ(cellName(1, 5), "Erotinrivi");
    EXPECT_EQ(cellName(3, 5), "Erotinrivi");
    // The sum follows the cells above it.
    window->ui().st->model()->setText(3, 2, "10");
    // With 2 replaced by 10 the sum is 1.25 + 10 + 3.25 = 14.50.
    EXPECT_EQ(cellName(3, 4), "Hinta: summa 14.50");
}

// The file list's first row is an entry like the others, not a title row.
TEST_F(Accessibility, FileListEntriesAreReadAsTheyAre) {
    applyFileList({"/data/kolikot.xls", "/data/mitalit.xls"});
    QAccessibleInterface* list =
        QAccessible::queryAccessibleInterface(window->ui().fileList->lista);
    // Must be an ASSERT: the lines below dereference both pointers, and the test has to stop here
    // if either is null.
    ASSERT_TRUE(list && list->tableInterface());
    EXPECT_EQ(nameOf(list), "Tiedostolista");
    // The name is the bare file name, without the folder and the extension.
    EXPECT_EQ(nameOf(list->tableInterface()->cellAt(0, 0)), "kolikot");
    EXPECT_EQ(nameOf(list->tableInterface()->cellAt(1, 0)), "mitalit");
}

TEST_F(Accessibility, ControlsHaveFinnishNames) {
    TRahat& w = *window;
    struct Case {
        QWidget* widget;
        const char* name;
        QAccessible::Role role;
    };
    const Case cases[] = {
        {w.ui().st, "Luettelo", QAccessible::Table},
        {w.ui().hae, "Hakusana", QAccessible::EditableText},
        {w.ui().XiButton1, "Etsi", QAccessible::Button},
        {w.ui().yk, "Kaikki kerralla", QAccessible::CheckBox},
        {w.ui().fontti, "Fontin koko", QAccessible::EditableText},
        {w.ui().fileList->lista, "Tiedostolista", QAccessible::Table},
        {w.ui().fileList->XiButton2, "Lisää listaan", QAccessible::Button},
        {w.ui().fileList->XiButton3, "Poista listasta", QAccessible::Button},
        {w.ui().picturePanel->Button2, "Seuraava kuva", QAccessible::Button},
        {w.ui().picturePanel->Button1, "Edellinen kuva", QAccessible::Button},
        {w.ui().asetukset->Edit1, "Kuvien kansio", QAccessible::EditableText},
        {w.ui().asetukset->vari1, "Tausta1, parillisten rivien väri", QAccessible::EditableText},
        {w.ui().asetukset->vari2, "Tausta2, parittomien rivien väri", QAccessible::EditableText},
        {w.ui().asetukset->kursori1, "Kursori1, valitun solun tekstin väri",
         QAccessible::EditableText},
        {w.ui().asetukset->Kursori2, "Kursori2, valitun solun taustaväri",
         QAccessible::EditableText},
        {w.ui().uusi->le1, "Rivejä", QAccessible::EditableText},
        {w.ui().uusi->le2, "Sarakkeita", QAccessible::EditableText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(c.widget);
        // A missing interface ends the whole test, not just this case, because the next lines use
        // the pointer. The trace above tells which control it was.
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(c.name));
        EXPECT_EQ(iface->role(), c.role);
    }
}

TEST_F(Accessibility, FieldsAreReadWithTheirValues) {
    window->ui().hae->setText("markka");
    window->ui().yk->setChecked(true);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window->ui().hae)->text(QAccessible::Value),
              "markka");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window->ui().fontti)->text(QAccessible::Value),
              "10");
    // A check box tells whether it is ticked through its state, not through the value text used
    // for the two fields above.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(window->ui().yk)->state().checked);
}

TEST_F(Accessibility, ThePicturePanelSaysWhichPictureItShows) {
    QTemporaryDir dir;
    // The slash at the end matters, since the file paths below are made by plain concatenation of
    // folder and name.
    const QString folder = dir.path() + "/";
    applySettings(folder);
    for (const char* name : {"a", "b", "c", "yksin"})
        testjpeg::writeRgb(folder + name + ".jpg", testjpeg::quadrants(64, 32));
    const int last = grid().colCount() - 1;
    // The last column holds the picture names of a row, without extension and separated by
    // question marks, so this row has three pictures and the next one has one.
    cells().setCell(last, 2, "a?b?c");
    cells().setCell(last, 3, "yksin");
    grid().setCol(3);
    grid().setRow(2);
    TXiPanel* panel = window->ui().picturePanel->panel1;
    EXPECT_EQ(nameOf(panel), "Kuva 1/3");
    window->ui().picturePanel->Button2->click();
    EXPECT_EQ(nameOf(panel), "Kuva 2/3");
    // Two steps back from 2/3: the first shows 1/3, the second goes round from the first picture
    // to the last, 3/3.
    window->ui().picturePanel->Button1->click();
    window->ui().picturePanel->Button1->click();
    EXPECT_EQ(nameOf(panel), "Kuva 3/3");
    // A new row starts again from its first picture, although the row before was left at its
    // third.
    grid().setRow(3);
    EXPECT_EQ(nameOf(panel), "Kuva 1/1");
}

} // namespace
