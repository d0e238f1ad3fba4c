// Printing through the main window: the two menu items, the dialog with its preview,
// Return taking the output the menu item named, the choices remembered, and the errors.

#include "app/panels/filterbar.h"
#include "app/panels/printdialog.h"
#include "common/mainwindow.h"
#include "common/smalldisk.h"
#include "reports/pdftools.h"
#include "reports/printchoices.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEngine>
#include <QPrintEngine>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Fills the catalogue with twelve known rows and lets a test act inside the modal print dialog.
// The menu command does not return while the dialog is open, so the action is handed to a timer
// beforehand and runs from the dialog's own event loop.
class PrintTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        window->document().setTitle(QStringLiteral("Kolikot"));
        GridModel& g = cells();
        g.setCols(5);
        // Row 0 holds the titles and rows 13 to 29 stay empty; the page counts expected below come
        // from the twelve filled rows alone.
        g.setRows(30);
        // The first entry only fills the place of column 0, so that titles[c] belongs to column c.
        const char* titles[] = {"", "Nimi", "Maa", "Vuosi", "Kuvat"};
        for (int c = 1; c < 5; ++c)
            g.setCell(c, 0, titles[c]);
        for (int r = 1; r <= 12; ++r) {
            g.setCell(1, r, "Markka" + std::to_string(r));
            g.setCell(2, r, "Suomi");
            // The years run from 1901 to 1912, which the filter test relies on.
            g.setCell(3, r, std::to_string(1900 + r));
            g.setCell(4, r, "kuva" + std::to_string(r));
        }
    }

    // Runs `act` on the print dialog once it is open and modal, then lets the command
    // go on. Fails the test when no dialog comes. The watch is the fixture's own, so
    // nothing is left waiting once the test is over.
    void whenDialogOpens(std::function<void(PrintDialog&)> act) {
        // Cleared for each use, or a second dialog that never came would pass on the strength of
        // the first.
        opened_ = false;
        act_ = std::move(act);
        // The first look comes at once and the rest 20 ms apart, so the watch gives up after about
        // 5 seconds.
        triesLeft_ = 250;
        // A second connection would run lookForDialog twice on each tick when a test waits for two
        // dialogs.
        if (!watchConnected_) {
            QObject::connect(&dialogWatch_, &QTimer::timeout, [this] { lookForDialog(); });
            watchConnected_ = true;
        }
        dialogWatch_.start(0);
    }
    void expectDialogOpened() { EXPECT_TRUE(opened_) << "the print dialog did not open"; }

    QTemporaryDir out;
    bool opened_ = false;

private:
    // One tick of the watch. Nothing modal, or a modal widget of another kind, counts as a failed
    // try; when the tries run out opened_ stays false and expectDialogOpened reports it.
    void lookForDialog() {
        dialogWatch_.setInterval(20);
        if (auto* d = qobject_cast<PrintDialog*>(QApplication::activeModalWidget())) {
            // Stopped before the action runs, because the action may open further dialogs with
            // event loops of their own, where another tick would start it again.
            dialogWatch_.stop();
            opened_ = true;
            // A copy, so the function being run stays alive even if act_ is given a new one
            // meanwhile.
            const std::function<void(PrintDialog&)> act = act_;
            act(*d);
            return;
        }
        if (--triesLeft_ <= 0)
            dialogWatch_.stop();
    }

    QTimer dialogWatch_;
    bool watchConnected_ = false;
    std::function<void(PrintDialog&)> act_;
    int triesLeft_ = 0;
};

TEST_F(PrintTest, TheTwoItemsStandBetweenSaveAsAndExitWithCtrlP) {
    QMenu* tiedosto = window->menuBar()->actions().at(0)->menu();
    ASSERT_NE(tiedosto, nullptr);
    QStringList texts;
    for (QAction* a : tiedosto->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts,
              (QStringList{"Uusi", "Avaa..", "Tallenna", "Tallenna nimellä..", "Viimeisimmät", "-",
                           "Tulosta…", "Vie PDF-tiedostoksi…", "-", "Lopeta"}));
    EXPECT_EQ(window->ui().printAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    EXPECT_TRUE(window->ui().printAction->isEnabled());
    EXPECT_TRUE(window->ui().pdfAction->isEnabled());
}

TEST_F(PrintTest, ExportingAPdfGoesThroughTheDialogWithItsPreviewAndReturn) {
    const QString pdf = out.filePath("kolikot.pdf");
    FileDialogSetup setup;
    setup.filter = QStringLiteral("PDF-tiedosto [*.pdf]|*.pdf");
    setup.fileName = QStringLiteral("Kolikot.pdf");
    setup.defaultSuffix = QStringLiteral("pdf");
    dialogs.expectSave(pdf, setup);
    int previewPages = 0;
    whenDialogOpens([&](PrintDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Tulosta luettelo");
        EXPECT_EQ(d.title->text(), "Kolikot");
        ASSERT_EQ(d.columns->count(), 4);
        // The last column names the pictures and is left out unless asked for.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(d.columns->item(i)->checkState(), i < 3 ? Qt::Checked : Qt::Unchecked);
        EXPECT_TRUE(d.pdfButton->isDefault());
        EXPECT_FALSE(d.printButton->isDefault());
        d.orientation->setCurrentIndex(1); // Vaaka
        d.columns->item(2)->setCheckState(Qt::Unchecked);
        d.refreshPreview();
        previewPages = d.preview->pageCount();
        QTest::keyClick(&d, Qt::Key_Return);
    });
    window->ui().pdfAction->trigger();
    QApplication::processEvents();
    expectDialogOpened();
    EXPECT_EQ(previewPages, 1);

    const pdftools::Info info = pdftools::info(pdf);
    EXPECT_EQ(info.pages, 1);
    EXPECT_GT(info.width, info.height) << "landscape";
    EXPECT_EQ(window->statusBar()->currentMessage(), "PDF valmis: kolikot.pdf, 1 sivu");
    const QString text = pdftools::pageTexts(pdf).join('\n');
    EXPECT_TRUE(text.contains("Kolikot"));
    for (int r = 1; r <= 12; ++r)
        EXPECT_EQ(pdftools::occurrences(text, QStringLiteral("Markka%1").arg(r)), 1);
    EXPECT_FALSE(text.contains("Vuosi"));
    EXPECT_FALSE(text.contains("kuva1"));

    // The choices are there the next time, in their own file; the settings file is not
    // written for them.
    EXPECT_EQ(loadPrintChoices().orientation, QPageLayout::Landscape);
    EXPECT_FALSE(QFile::exists(settingsDir.filePath("asetukset.txt")));
    whenDialogOpens([&](PrintDialog& d) {
        EXPECT_EQ(d.orientation->currentIndex(), 1);
        EXPECT_TRUE(d.printButton->isDefault());
        d.reject();
    });
    // The key reaches the window again once the dialogs before it have gone.
    window->activateWindow();
    QApplication::processEvents();
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    QApplication::processEvents();
    expectDialogOpened();
}

TEST_F(PrintTest, ThePreviewFollowsTheKindAndShowsOnlyTheFirstPagesOfALongReport) {
    whenDialogOpens([&](PrintDialog& d) {
        d.kind->setCurrentIndex(d.kind->findText("Tuotesivut"));
        d.refreshPreview();
        // Twelve filled rows give twelve pages. The report's full count is kept apart from the
        // number of pages the preview widget draws.
        EXPECT_EQ(d.previewPageCount(), 12);
        EXPECT_EQ(d.preview->pageCount(), PrintDialog::kPreviewPages);
        d.kind->setCurrentIndex(d.kind->findText("Tarrat"));
        d.labelColumns->setValue(4);
        d.labelRows->setValue(2);
        d.refreshPreview();
        // 4 x 2 is 8 labels a page, so 12 labels need 2 pages.
        EXPECT_EQ(d.previewPageCount(), 2);
        d.reject();
    });
    window->ui().printAction->trigger();
    QApplication::processEvents();
    expectDialogOpened();
}

TEST_F(PrintTest, ThePreviewHasThePdfsPagesForEveryKindBothWays) {
    // Enough rows of wrapping texts that a line's height anywhere would move a break.
    GridModel& g = cells();
    g.setRows(401);
    for (int r = 1; r <= 400; ++r) {
        g.setCell(1, r, "Markka" + std::to_string(r));
        g.setText(2, r, QStringLiteral("Suomi ja Ruotsi yhdessä vuosina ").repeated(1 + r % 3));
        g.setCell(3, r, std::to_string(1900 + r % 100));
        g.setCell(4, r, r % 2 ? "kuva1?kuva2?kuva3?kuva4?kuva5" : "");
    }
    whenDialogOpens([&](PrintDialog& d) {
        for (ReportKind kind : kReportKinds)
            for (int turn : {0, 1}) {
                SCOPED_TRACE(reportKindName(kind).toStdString() + (turn ? " vaaka" : " pysty"));
                d.kind->setCurrentIndex(d.kind->findData(int(kind)));
                d.orientation->setCurrentIndex(turn);
                d.refreshPreview();
                const QString pdf = out.filePath("vertailu.pdf");
                saveReportPdf(pdf, d.input(), d.options());
                EXPECT_EQ(d.previewPageCount(), pdftools::info(pdf).pages);
                EXPECT_GT(d.previewPageCount(), 1);
            }
        d.reject();
    });
    window->ui().printAction->trigger();
    QApplication::processEvents();
    expectDialogOpened();
}

TEST_F(PrintTest, TheDialogTellsThePagesTheLabelSizeAndWhatToTryWhenColumnsDoNotFit) {
    // Eight columns of long words cannot stand side by side on a portrait A4.
    GridModel& g = cells();
    g.setCols(10);
    for (int c = 1; c <= 9; ++c) {
        g.setCell(c, 0, "Sarake" + std::to_string(c));
        for (int r = 1; r <= 12; ++r)
            g.setCell(c, r, "Kokoelmaesineluettelo" + std::to_string(r));
    }
    window->document().setTitle(QString());
    whenDialogOpens([&](PrintDialog& d) {
        // A catalogue without a title prints as "Luettelo".
        EXPECT_EQ(d.title->text(), "Luettelo");
        d.orientation->setCurrentIndex(0);
        d.fontSize->setValue(8);
        d.refreshPreview();
        EXPECT_GT(d.previewFit().across, 1);
        EXPECT_TRUE(
            d.pages->text().contains(QStringLiteral("%1 sivua leveä").arg(d.previewFit().across)))
            << d.pages->text().toStdString();
        ASSERT_FALSE(d.fitButton->isHidden());
        EXPECT_TRUE(d.fitButton->text().contains("vaakaan"));
        const int portraitAcross = d.previewFit().across;
        d.fitButton->click();
        EXPECT_EQ(d.options().orientation, QPageLayout::Landscape);
        EXPECT_LT(d.previewFit().across, portraitAcross);
        if (d.previewFit().advice == FitAdvice::SmallerFont) {
            EXPECT_TRUE(d.fitButton->text().contains("7 pt"));
            d.fitButton->click();
            EXPECT_EQ(d.options().fontPoints, 7);
        }
        // The label's size as the page divides it: A4 at 15 mm margins, 3 x 8.
        d.orientation->setCurrentIndex(0);
        d.labelColumns->setValue(3);
        d.labelRows->setValue(8);
        EXPECT_EQ(d.labelSummary->text(), QString::fromUtf8("3 × 8 tarraa, 60 × 33,4 mm"));
        d.labelWidth->setValue(70);
        d.labelHeight->setValue(37);
        EXPECT_EQ(d.labelSummary->text(), QString::fromUtf8("3 × 8 tarraa, 70 × 37 mm"));
        d.reject();
    });
    window->ui().printAction->trigger();
    QApplication::processEvents();
    expectDialogOpened();
}

TEST_F(PrintTest, UnderAFilterOnlyTheRowsShownArePrintedAndThePageSaysSo) {
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClicks(window->ui().filterBar->edit, "Vuosi>1909");
    // The filter takes effect after a pause in typing, so the test waits a little longer than that
    // pause.
    QTest::qWait(FilterBar::kPauseMs + 100);
    ASSERT_TRUE(window->filterOn());
    const QString pdf = out.filePath("suodatettu.pdf");
    dialogs.expectSave(pdf);
    whenDialogOpens([](PrintDialog& d) { d.pdfButton->click(); });
    window->ui().pdfAction->trigger();
    QApplication::processEvents();
    expectDialogOpened();
    const QString text = pdftools::pageTexts(pdf).join('\n');
    EXPECT_TRUE(text.contains("Vain suodattimen näyttämät rivit.")) << text.toStdString();
    // The word boundaries keep "Markka1" from matching in Markka10. Years above 1909 are those of
    // rows 10, 11 and 12.
    for (int r = 1; r <= 12; ++r)
        EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("\\bMarkka%1\\b").arg(r))),
                  r >= 10 ? 1 : 0)
            << r;
}

TEST_F(PrintTest, APdfThatCannotBeWrittenIsToldInFinnishAndLeavesNothing) {
    // The folder "ei/ole" does not exist, so the file cannot be created.
    const QString pdf = out.filePath("ei/ole/kolikot.pdf");
    dialogs.expectSave(pdf);
    dialogs.expectMessage(ExpectedText::containing("ei voitu tallentaa"), MsgType::Error,
                          MsgButton::OK, MsgButton::OK);
    whenDialogOpens([](PrintDialog& d) { d.pdfButton->click(); });
    window->ui().printAction->trigger();
    QApplication::processEvents();
    expectDialogOpened();
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintTest, AFullDiskIsToldInFinnishAndLeavesNothing) {
    // Runs the PrintOnFullDisk tests in a separate run with a small disk as the folder, and takes
    // its outcome as the result here.
    const smalldisk::Run run =
        smalldisk::runWithSmallDisk(out.path(), 64, QStringLiteral("PrintOnFullDisk.*"));
    if (run.outcome == smalldisk::Outcome::NotAllowed)
        GTEST_SKIP() << "this machine does not allow a private mount namespace: " << run.output;
    EXPECT_EQ(run.outcome, smalldisk::Outcome::Passed) << run.output;
}

// Run only by the test above, with its folder a disk of 64 KiB.
class PrintOnFullDisk : public PrintTest {};

TEST_F(PrintOnFullDisk, TheMessageSaysTheDiskMayBeFullAndNoFileStays) {
    // Empty in an ordinary run of the test program, where the test has no small disk to fill and
    // skips itself.
    const QString folder = smalldisk::folder();
    if (folder.isEmpty())
        GTEST_SKIP() << "run by PrintTest.AFullDiskIsToldInFinnishAndLeavesNothing";
    GridModel& g = cells();
    g.setRows(3001);
    // Rows 1 to 12 are already filled by SetUp. With 3000 rows the report is meant to outgrow the
    // 64 KiB.
    for (int r = 13; r <= 3000; ++r)
        g.setCell(1, r, "Rivi" + std::to_string(r));
    const QString pdf = folder + QStringLiteral("/kolikot.pdf");
    dialogs.expectSave(pdf);
    dialogs.expectMessage(ExpectedText::containing("levy on täynnä"), MsgType::Error, MsgButton::OK,
                          MsgButton::OK);
    whenDialogOpens([](PrintDialog& d) { d.pdfButton->click(); });
    window->ui().printAction->trigger();
    QApplication::processEvents();
    expectDialogOpened();
    // Hidden files are listed too, so a partly written temporary file would also be noticed.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

TEST_F(PrintTest, ALongReportShowsItsProgressAndPeruutaLeavesNoFile) {
    GridModel& g = cells();
    // A title row and 6000 data rows, enough work for the progress dialog to be caught while the
    // report is being made.
    g.setRows(6001);
    for (int r = 13; r <= 6000; ++r)
        g.setCell(1, r, "Rivi" + std::to_string(r));
    const QString pdf = out.filePath("pitka.pdf");
    dialogs.expectSave(pdf);
    // However fast the machine, the dialog shows while the report is still being made.
    window->reportProgressDelayMs = 0;
    bool progressShown = false;
    // Peruuta is pressed once the progress dialog has shown itself.
    QTimer progressWatch;
    progressWatch.setInterval(20);
    QObject::connect(&progressWatch, &QTimer::timeout, [&] {
        // The progress dialog is searched for among all top-level windows, since the test has no
        // pointer to it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible()) {
                progressShown = true;
                EXPECT_EQ(p->labelText(), "Tehdään raporttia…");
                p->cancel();
                progressWatch.stop();
                return;
            }
    });
    whenDialogOpens([&progressWatch](PrintDialog& d) {
        // Started before the click, because the report is made while the click is still being
        // handled.
        progressWatch.start();
        d.pdfButton->click();
    });
    window->ui().printAction->trigger();
    QApplication::processEvents();
    expectDialogOpened();
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(QFile::exists(pdf));
    // Neither the PDF nor a hidden temporary file may remain after the cancel.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

TEST_F(PrintTest, PrintingWithoutAPrinterSaysSo) {
    // The message can be provoked only where no printer is installed.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    dialogs.expectMessage(ExpectedText::containing("Tulostinta ei löydy"), MsgType::Warning,
                          MsgButton::OK, MsgButton::OK);
    // Ctrl+P makes the print button the default one, so Return asks for the printer.
    whenDialogOpens([](PrintDialog& d) { QTest::keyClick(&d, Qt::Key_Return); });
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    QApplication::processEvents();
    expectDialogOpened();
}

// A printer whose job is recorded instead of sent: whether it was sent to be printed
// (ended without being aborted first) or aborted, and how many pages were begun.
class RecordingPrintEngine : public QPaintEngine, public QPrintEngine {
public:
    RecordingPrintEngine()
        : QPaintEngine(AllFeatures) {}
    bool sent = false;
    bool aborted = false;
    int pages = 0;

    bool begin(QPaintDevice*) override {
        state_ = QPrinter::Active;
        pages = 1;
        return true;
    }
    bool end() override {
        sent = state_ != QPrinter::Aborted;
        state_ = QPrinter::Idle;
        return true;
    }
    bool abort() override {
        aborted = true;
        state_ = QPrinter::Aborted;
        return true;
    }
    bool newPage() override {
        ++pages;
        return true;
    }
    QPrinter::PrinterState printerState() const override { return state_; }
    int metric(QPaintDevice::PaintDeviceMetric m) const override {
        const QRect page = layout_.paintRectPixels(kDpi);
        switch (m) {
        case QPaintDevice::PdmWidth:
            return page.width();
        case QPaintDevice::PdmHeight:
            return page.height();
        case QPaintDevice::PdmWidthMM:
            return int(page.width() * 25.4 / kDpi);
        case QPaintDevice::PdmHeightMM:
            return int(page.height() * 25.4 / kDpi);
        case QPaintDevice::PdmDpiX:
        case QPaintDevice::PdmDpiY:
        case QPaintDevice::PdmPhysicalDpiX:
        case QPaintDevice::PdmPhysicalDpiY:
            return kDpi;
        case QPaintDevice::PdmNumColors:
            return INT_MAX;
        case QPaintDevice::PdmDepth:
            return 32;
        case QPaintDevice::PdmDevicePixelRatio:
            return 1;
        case QPaintDevice::PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }
    void setProperty(PrintEnginePropertyKey key, const QVariant& value) override {
        if (key == PPK_QPageLayout)
            layout_ = value.value<QPageLayout>();
    }
    QVariant property(PrintEnginePropertyKey key) const override {
        if (key == PPK_QPageLayout)
            return QVariant::fromValue(layout_);
        if (key == PPK_Resolution)
            return kDpi;
        return {};
    }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    }
    Type type() const override { return QPaintEngine::User; }

private:
    static constexpr int kDpi = 300;
    QPrinter::PrinterState state_ = QPrinter::Idle;
    QPageLayout layout_{QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15)};
};

class RecordingPrinter : public QPrinter {
public:
    RecordingPrinter() { setEngines(&engine, &engine); }
    RecordingPrintEngine engine;
};

TEST(PrintJob, PeruutaAbortsThePrintersJobAndAFinishedReportEndsIt) {
    GridModel grid;
    grid.setCols(3);
    grid.setRows(2001);
    grid.setCell(1, 0, "Nimi");
    for (int r = 1; r <= 2000; ++r)
        grid.setCell(1, r, "Rivi" + std::to_string(r));
    ReportInput input;
    input.grid = &grid;
    input.columns = {1};
    input.rows = rowsWithText(grid);
    {
        RecordingPrinter printer;
        int told = 0;
        EXPECT_FALSE(printReport(printer, input, ReportOptions{}, [&](int done, int) {
            ++told;
            return done < 2;
        }));
        EXPECT_EQ(told, 2);
        EXPECT_EQ(printer.engine.pages, 2);
        EXPECT_TRUE(printer.engine.aborted);
        EXPECT_FALSE(printer.engine.sent) << "the pages painted were sent to be printed";
    }
    {
        RecordingPrinter printer;
        int total = 0;
        EXPECT_TRUE(printReport(printer, input, ReportOptions{}, [&](int, int pages) {
            total = pages;
            return true;
        }));
        EXPECT_GT(total, 2);
        EXPECT_EQ(printer.engine.pages, total);
        EXPECT_TRUE(printer.engine.sent);
        EXPECT_FALSE(printer.engine.aborted);
    }
}

} // namespace
