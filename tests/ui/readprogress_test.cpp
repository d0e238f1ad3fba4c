// Reading a catalogue runs beside the window: the window keeps answering, a read that
// lasts shows its progress with "Peruuta", and a stopped read leaves the catalogue that
// was open as it was.

#include "catalogue/history.h"
#include "common/filebytes.h"
#include "common/mainwindow.h"
#include "files/readcontrol.h"
#include "files/worksheet.h"

#include <QDeadlineTimer>
#include <QLineEdit>
#include <QList>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kLargeRows = 16000;
constexpr int kLargeCols = 120;

class ReadProgressTest : public MainWindowTest {
protected:
    // One large catalogue of our own for every test: a few seconds to read.
    static void SetUpTestSuite() {
        folder = std::make_unique<QTemporaryDir>();
        GridModel m;
        {
            GridModel::BulkUpdate bulk(m);
            m.setCols(kLargeCols + 1);
            m.setRows(kLargeRows + 1);
            for (int c = 1; c <= kLargeCols; ++c)
                m.setCell(c, 0, "Sarake " + std::to_string(c));
            for (int r = 1; r <= kLargeRows; ++r)
                for (int c = 1; c <= kLargeCols; ++c)
                    m.setCell(c, r, std::to_string(r * 1000 + c));
        }
        large = folder->filePath("suuri.xls");
        saveWorksheetFile(m, 10, large);
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override {
        MainWindowTest::SetUp();
        window->readProgressDelayMs = 0;
        ASSERT_TRUE(dir.isValid());
    }

    // A small catalogue of our own, opened as the user opens one.
    void openSmall() {
        GridModel m;
        m.setCols(4);
        m.setRows(6);
        m.setCell(1, 0, "Nimi");
        m.setCell(1, 1, "Markka");
        m.setColWidth(1, 150);
        const QString path = dir.filePath("oma.xls");
        saveWorksheetFile(m, 12, path);
        dialogs.expectOpen(path);
        window->ui().openAction->trigger();
        ASSERT_EQ(window->document().title(), "oma");
    }

    // The read's progress dialog while it is open.
    QProgressDialog* progressDialog() {
        for (QProgressDialog* d : window->findChildren<QProgressDialog*>())
            if (d->isVisible())
                return d;
        return nullptr;
    }

    static std::unique_ptr<QTemporaryDir> folder;
    static QString large;
    QTemporaryDir dir;
};

std::unique_ptr<QTemporaryDir> ReadProgressTest::folder;
QString ReadProgressTest::large;

// A worksheet of another program that the positional reading does not know: after the
// warning the whole file is searched, here 2 MB of bytes that only look like the start of
// text records, and a text record at the very end.
QString foreignWorksheet(const QString& path) {
    QByteArray bytes;
    for (int i = 0; i < (1 << 20); ++i)
        bytes.append("\x04\x00", 2);
    bytes.append("\x04\x02\x0d\x00\x03\x00\x00\x00\x15\x00\x05\x00LOPPU", 17);
    writeBytes(path, bytes);
    return path;
}

const char kSearchWarning[] = "aikaisemmalla versiolla";

// The user opens another program's worksheet over a catalogue with unsaved changes,
// gives the changes up at the prompt, then thinks better of it and presses "Peruuta"
// while the file is searched: the catalogue that was open stays as it was, unsaved
// changes, history and recovery copy included, and nothing more is said.
TEST_F(ReadProgressTest, PeruutaStopsTheReadAndKeepsTheCatalogueThatWasOpen) {
    openSmall();
    const QString small = window->FileName();
    window->document().editCell(2, 3, "muutos", QStringLiteral("Muokkaa"));
    ASSERT_TRUE(window->Modified());

    QString caption, label;
    dialogs.expectOpen(foreignWorksheet(dir.filePath("vieras.xls")));
    dialogs.expectMessage("Tiedostoa oma muokattu, tallennetaanko? ", MsgType::Confirmation,
                          MsgButton::Yes | MsgButton::No | MsgButton::Cancel, MsgButton::No);
    // The reading waits for the warning's answer; the progress dialog is there behind it.
    dialogs.expectInformation(ExpectedText::containing(kSearchWarning)).meanwhile([&] {
        const QList<QProgressDialog*> progress = window->findChildren<QProgressDialog*>();
        ASSERT_EQ(progress.size(), 1);
        caption = progress[0]->windowTitle();
        label = progress[0]->labelText();
        progress[0]->findChild<QPushButton*>()->click();
    });
    window->ui().openAction->trigger();

    EXPECT_TRUE(dialogs.allConsumed());
    EXPECT_EQ(caption, "Avaa");
    EXPECT_EQ(label, "Luetaan luetteloa…");
    EXPECT_TRUE(window->findChildren<QProgressDialog*>().isEmpty());
    EXPECT_EQ(grid().rowCount(), 6);
    EXPECT_EQ(grid().colCount(), 4);
    EXPECT_EQ(grid().colWidth(1), 150);
    EXPECT_EQ(cells().cell(1, 1), "Markka");
    EXPECT_EQ(cells().cell(2, 3), "muutos");
    EXPECT_EQ(cells().cell(1, 3), "") << "nothing of the file came in";
    EXPECT_EQ(window->document().title(), "oma");
    EXPECT_EQ(window->FileName(), small);
    EXPECT_TRUE(window->Modified());
    EXPECT_TRUE(window->document().history().canUndo()) << "the history stays";
    EXPECT_TRUE(window->document().hasRecoveryCopy())
        << "the changes given up at the prompt are on screen again and kept";

    // The catalogue goes on as before: Save writes it to its own file.
    window->ui().saveAction->trigger();
    EXPECT_FALSE(window->Modified());
    EXPECT_NE(fileBytes(small).indexOf("muutos"), -1);

    // Unstopped, the same file opens with the text found at its end.
    dialogs.expectOpen(dir.filePath("vieras.xls"));
    dialogs.expectInformation(ExpectedText::containing(kSearchWarning));
    window->ui().openAction->trigger();
    EXPECT_EQ(cells().cell(1, 3), "LOPPU");
    EXPECT_EQ(window->document().title(), "vieras");
}

} // namespace

// While a large catalogue is read the window's events are handled (a timer fires, the
// progress dialog shows) and the grid still shows the catalogue that was open; once the
// reading has ended the new catalogue is there, named, with its font size. The reading
// is held back until the window has shown that it answers, however fast the machine.
TEST_F(ReadProgressTest, TheWindowKeepsAnsweringWhileALargeCatalogueIsRead) {
    openSmall();
    std::atomic<bool> answered{false};
    const ReadRunner windows = window->document().readRunner();
    ASSERT_TRUE(windows);
    window->document().setReadRunner([&](ReadControl& control, const std::function<void()>& work) {
        windows(control, [&] {
            // Bounded, so that a window that never answers fails the test instead of
            // hanging it.
            QDeadlineTimer guard(20000);
            while (!answered.load() && !guard.hasExpired())
                QThread::msleep(1);
            work();
        });
    });
    int ticksWithDialog = 0;
    int rowsMeanwhile = -1;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (progressDialog() != nullptr) {
            ++ticksWithDialog;
            rowsMeanwhile = grid().rowCount();
            answered.store(true);
        }
    });
    tick.start(1);
    dialogs.expectOpen(large);
    window->ui().openAction->trigger();
    tick.stop();

    EXPECT_TRUE(dialogs.allConsumed());
    EXPECT_TRUE(answered.load()) << "no timer fired while the progress dialog showed";
    EXPECT_GT(ticksWithDialog, 0);
    EXPECT_EQ(rowsMeanwhile, 6) << "the open catalogue stays until the reading has ended";
    EXPECT_EQ(progressDialog(), nullptr);
    EXPECT_EQ(grid().rowCount(), kLargeRows + 1);
    EXPECT_EQ(grid().colCount(), kLargeCols + 1);
    EXPECT_EQ(cells().cell(kLargeCols, kLargeRows), std::to_string(kLargeRows * 1000 + kLargeCols));
    EXPECT_EQ(window->document().title(), "suuri");
    EXPECT_EQ(window->FileName(), large);
    EXPECT_FALSE(window->Modified());
    EXPECT_EQ(window->ui().fontti->text(), "10");
}
