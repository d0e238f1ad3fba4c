// Under a dark desktop palette (light text on dark windows), every text that the program
// writes on its own light colours must still read: the grid's cells of every kind, the
// in-place editor, the panels with their labels, fields, list and buttons, the results
// window and the program's own dialogs. "Reads" is a WCAG contrast of at least 4.5:1
// between the text's strongest pixels and the fill around them.

#include "app/panels/settingspanel.h"
#include "common/legibility.h"
#include "common/mainwindow.h"
#include "platform/contrast.h"
#include "platform/qtdialogs.h"
#include "search/thakulomake.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <map>

namespace {

// The text of `widget` (all of it, or `area` in its coordinates) reads on its fill.
void expectLegible(QWidget* widget, const char* what, QRect area = {}) {
    SCOPED_TRACE(what);
    QApplication::processEvents();
    const QImage image = widget->grab().toImage();
    const Legibility l = legibility(image, area.isNull() ? image.rect() : area);
    EXPECT_GT(l.textPixels, 0) << "no text was painted";
    EXPECT_GE(l.contrast, kLegibleContrast);
}

class DarkPalette : public MainWindowTest {
protected:
    void SetUp() override {
        saved = QApplication::palette();
        QApplication::setPalette(darkPalette());
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        QApplication::setPalette(saved);
        QtDialogs::setShowHook({});
    }
    QPalette saved;
};

TEST_F(DarkPalette, GridCellsOfEveryKindRead) {
    cells().setCell(3, 0, "Maa");    // header
    cells().setCell(3, 1, "Suomi");  // odd band
    cells().setCell(3, 4, "Ruotsi"); // even band
    cells().setCell(4, 1, "1.25");   // numbers for the sums
    cells().setCell(4, 2, "2");
    cells().setCell(4, 3, "#sum#");  // a sum on a band
    cells().setCell(1, 5, "#line#"); // a separator row ...
    cells().setCell(4, 5, "#sum#");  // ... with a sum on its grey
    const QImage image = renderGrid();
    struct Case {
        const char* what;
        int c, r;
    };
    for (const Case& k : {Case{"header", 3, 0}, Case{"odd band", 3, 1}, Case{"even band", 3, 4},
                          Case{"sum", 4, 3}, Case{"sum in a separator row", 4, 5}}) {
        SCOPED_TRACE(k.what);
        const Legibility l = legibility(image, cellRect(k.c, k.r));
        EXPECT_GT(l.textPixels, 0);
        EXPECT_GE(l.contrast, kLegibleContrast);
    }
    // The separator row and the fixed column carry no text: grey through.
    EXPECT_EQ(legibility(image, cellRect(3, 5).adjusted(0, 0, -1, -1)).textPixels, 0);
    EXPECT_EQ(cellColour(image, 3, 5), QColor(128, 128, 128));
    EXPECT_EQ(cellColour(image, 0, 3), QColor(128, 128, 128));
}

// The cursor's colours are the user's (Asetukset): they are the same under any palette.
TEST_F(DarkPalette, TheCursorKeepsTheUsersColours) {
    applySettings(QString(), {{SettingKey::CursorColor1, 0x000000}, // black on yellow
                              {SettingKey::CursorColor2, 0x00FFFF}});
    cells().setCell(2, 2, "Kursori");
    const QImage image = renderGrid();
    const QRect cursor = cellRect(2, 2);
    const Legibility l = legibility(image, cursor);
    EXPECT_GT(l.textPixels, 0);
    EXPECT_DOUBLE_EQ(l.contrast, contrastRatio(Qt::black, Qt::yellow));
}

TEST_F(DarkPalette, TheInPlaceEditorReads) {
    grid().setFocus();
    grid().setCol(3);
    grid().setRow(3);
    QTest::keyClick(&grid(), Qt::Key_K);
    QLineEdit* editor = grid().viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("Kirjoitettu");
    expectLegible(editor, "editor");
    QTest::keyClick(editor, Qt::Key_Escape);
}

TEST_F(DarkPalette, PanelsTheirLabelsFieldsListAndButtonsRead) {
    window->document().setTitle("Kolikot");
    window->ui().hae->setText("markka");
    applyFileList({"/data/kolikot.xls"});
    auto inPanel = [&](QWidget* w) {
        return QRect(w->mapTo(window->ui().XiPanel3, QPoint()), w->size());
    };
    expectLegible(window->ui().XiPanel3, "title", inPanel(window->ui().Label10));
    expectLegible(window->ui().XiPanel3, "Kaikki kerralla",
                  inPanel(window->ui().XiPanel3->findChild<QLabel*>("Label2")));
    expectLegible(window->ui().XiPanel3,
                  "Fontti:", inPanel(window->ui().XiPanel3->findChild<QLabel*>("Label1")));
    expectLegible(window->ui().hae, "search box", window->ui().hae->rect().adjusted(3, 3, -3, -3));
    expectLegible(window->ui().fontti, "font box",
                  window->ui().fontti->rect().adjusted(3, 3, -3, -3));
    expectLegible(window->ui().XiButton1, "Etsi",
                  window->ui().XiButton1->rect().adjusted(3, 3, -3, -3));
    expectLegible(window->ui().fileList->XiButton2, "Lisää listaan",
                  window->ui().fileList->XiButton2->rect().adjusted(3, 3, -3, -3));
    expectLegible(
        window->ui().fileList->lista->viewport(), "file list",
        window->ui().fileList->lista->visualRect(window->ui().fileList->listModel().index(0, 0)));

    window->ui().settingsAction->trigger();
    SettingsPanel* panel = window->ui().asetukset;
    panel->Edit1->setText("/home/kuvat/");
    expectLegible(panel->Edit1, "picture folder", panel->Edit1->rect().adjusted(3, 3, -3, -3));
    for (QLabel* label : panel->findChildren<QLabel*>())
        expectLegible(panel, qPrintable(label->text()), QRect(label->pos(), label->size()));
    expectLegible(panel->XiButton6, "Palauta oletukset",
                  panel->XiButton6->rect().adjusted(3, 3, -3, -3));
}

TEST_F(DarkPalette, APanelsCaptionReads) {
    TXiPanel panel(XiScheme::Sky);
    panel.resize(200, 100);
    panel.setCaption("Kuva");
    expectLegible(&panel, "caption");
}

TEST_F(DarkPalette, TheResultsWindowsCellsRead) {
    GridModel& found = *window->ui().hakulomake->hakulista->model();
    window->ui().hakulomake->showResults(10);
    found.setCell(1, 0, "Maa");
    found.setCell(1, 1, "Suomi");
    StringGrid& g = *window->ui().hakulomake->hakulista;
    QApplication::processEvents();
    const QImage image = g.grab().toImage();
    const QRect header(g.horizontalHeader()->mapTo(
                           &g, QPoint(g.horizontalHeader()->sectionViewportPosition(1), 0)),
                       QSize(g.colWidth(1), g.defaultRowHeight()));
    const QRect cell(g.viewport()->mapTo(&g, g.visualRect(found.index(1, 1)).topLeft()),
                     QSize(g.colWidth(1), g.defaultRowHeight()));
    for (const auto& [what, area] : {std::pair{"title", header}, std::pair{"cell", cell}}) {
        SCOPED_TRACE(what);
        const Legibility l = legibility(image, area);
        EXPECT_GT(l.textPixels, 0);
        EXPECT_GE(l.contrast, kLegibleContrast);
    }
    window->ui().hakulomake->hide();
}

TEST_F(DarkPalette, TheProgramsDialogsRead) {
    QtDialogs real;
    int seen = 0;
    QtDialogs::setShowHook([&](QDialog* d) {
        ++seen;
        QWidget* text = d->findChild<QWidget*>("messageText");
        if (text)
            expectLegible(text, "message");
        if (auto* edit = d->findChild<QLineEdit*>("inputEdit"))
            expectLegible(edit, "input", edit->rect().adjusted(3, 3, -3, -3));
        for (TXiButton* b : d->findChildren<TXiButton*>())
            expectLegible(b, qPrintable(b->text()), b->rect().adjusted(3, 3, -3, -3));
        d->reject();
    });
    real.message("Tiedostoa kolikot muokattu, tallennetaanko? ", MsgType::Confirmation,
                 MsgButton::Yes | MsgButton::No | MsgButton::Cancel);
    QString value = "Maa";
    real.input("Lisää sarake", "Anna sarakkeen otsikko?", value);
    EXPECT_EQ(seen, 2);
}

// Switching to a dark palette and back gives the light look back exactly.
TEST_F(MainWindowTest, ADarkPaletteAndBackLeavesTheLookAsItWas) {
    cells().setCell(3, 0, "Maa");
    cells().setCell(3, 1, "Suomi");
    applyFileList({"/data/kolikot.xls"});
    window->ui().hae->setText("markka");
    QApplication::processEvents();
    const QImage before = window->grab().toImage();
    const QPalette saved = QApplication::palette();
    QApplication::setPalette(darkPalette());
    QApplication::processEvents();
    const QImage dark = window->grab().toImage();
    QApplication::setPalette(saved);
    QApplication::processEvents();
    EXPECT_NE(dark, before) << "the dark palette reached the window";
    EXPECT_EQ(window->grab().toImage(), before);
}

} // namespace
