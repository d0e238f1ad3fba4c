// The real dialogs, shown offscreen and answered with keys and clicks through the show
// hook, which hands each dialog over once it is on screen.
#include "platform/convert.h"
#include "platform/qtdialogs.h"
#include "platform/xiwidgets.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The dialog's gradient buttons as they stand on screen, left to right.
QList<TXiButton*> buttonsOf(QDialog* d) {
    // findChildren gives the order of the object tree, which need not be the order on screen. The
    // positions are mapped to the dialog because a button's own x is relative to its parent.
    QList<TXiButton*> buttons = d->findChildren<TXiButton*>();
    std::sort(buttons.begin(), buttons.end(), [d](TXiButton* a, TXiButton* b) {
        return a->mapTo(d, QPoint()).x() < b->mapTo(d, QPoint()).x();
    });
    return buttons;
}

QStringList captionsOf(QDialog* d) {
    QStringList captions;
    for (TXiButton* b : buttonsOf(d))
        captions << b->text();
    return captions;
}

// Gives null when no button has the caption, so a caller that clicks the result must name a button
// the dialog shows.
TXiButton* buttonCaptioned(QDialog* d, const QString& caption) {
    for (TXiButton* b : buttonsOf(d))
        if (b->text() == caption)
            return b;
    return nullptr;
}

// A key as the user presses it: it goes to the widget that has the focus.
void press(QDialog* d, Qt::Key key) {
    // A dialog without a focused child gets the key itself. A key that the focused widget ignores
    // travels up through its parents, which is how Esc can reach the dialog from a button.
    QWidget* target = d->focusWidget() ? d->focusWidget() : d;
    QTest::keyClick(target, key);
}

// Each test first sets an answer with onShow() and then calls the dialog, which returns once the
// answer has closed it. The checks inside an answer run while the dialog and its widgets still
// exist.
class QtDialogsTest : public ::testing::Test {
protected:
    // The hook is static and holds a pointer to this fixture, so it must be gone before the
    // fixture is.
    void TearDown() override { QtDialogs::setShowHook({}); }

    // The next dialog is handed to `answer`, which must close it. A dialog left open
    // fails the test and is closed here, so that a fault cannot hang the run.
    void onShow(std::function<void(QDialog*)> answer) {
        // `answer` is captured by copy, since the hook runs later, inside the dialog call. A new
        // onShow() replaces the previous hook, but a hook left in place answers each further
        // dialog as well.
        QtDialogs::setShowHook([this, answer](QDialog* d) {
            ++shownCount;
            answer(d);
            // This also catches an ASSERT that fails inside an answer: it returns from the lambda
            // only, before the line that would have closed the dialog.
            if (d->isVisible()) {
                ADD_FAILURE() << "the dialog is still open after its answer";
                d->done(QDialog::Rejected);
            }
        });
    }

    QtDialogs dialogs;
    // Expectations inside an answer are not run if no dialog appears; this count lets a test
    // notice that.
    int shownCount = 0;
};

} // namespace

// ---- message dialogs ----

TEST_F(QtDialogsTest, ConfirmationWithOkAndCancelAnswersEnterWithOkAndEscWithCancel) {
    // The answer has to be in place before message() is called, because the call does not return
    // until the dialog is closed.
    onShow([](QDialog* d) { press(d, Qt::Key_Return); });
    EXPECT_EQ(
        dialogs.message("Jatketaanko?", MsgType::Confirmation, MsgButton::OK | MsgButton::Cancel),
        MsgButton::OK);
    onShow([](QDialog* d) { press(d, Qt::Key_Escape); });
    EXPECT_EQ(
        dialogs.message("Jatketaanko?", MsgType::Confirmation, MsgButton::OK | MsgButton::Cancel),
        MsgButton::Cancel);
    EXPECT_EQ(shownCount, 2);
}

TEST_F(QtDialogsTest, EnterAndEscPressTheDefaultAndCancelButtons) {
    // The table holds the order of preference. Enter takes OK before Yes; Esc takes Cancel, then
    // No, then OK. With Yes, No and OK together that makes Enter OK and Esc No.
    struct Case {
        const char* name;
        MsgButtons buttons;
        MsgButton enter;
        MsgButton esc;
    };
    const Case cases[] = {
        {"Yes/No/Cancel", MsgButton::Yes | MsgButton::No | MsgButton::Cancel, MsgButton::Yes,
         MsgButton::Cancel},
        {"Yes/No", MsgButton::Yes | MsgButton::No, MsgButton::Yes, MsgButton::No},
        {"OK only", MsgButton::OK, MsgButton::OK, MsgButton::OK},
        {"Yes/No/OK: OK is the default", MsgButton::Yes | MsgButton::No | MsgButton::OK,
         MsgButton::OK, MsgButton::No},
        // Without OK or Yes there is no default: Enter presses the focused first button.
        {"Retry/Cancel", MsgButton::Retry | MsgButton::Cancel, MsgButton::Cancel,
         MsgButton::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One dialog takes one answer, so each case shows its dialog twice, once for each key.
        onShow([](QDialog* d) { press(d, Qt::Key_Return); });
        EXPECT_EQ(dialogs.message("Teksti", MsgType::Confirmation, c.buttons), c.enter);
        onShow([](QDialog* d) { press(d, Qt::Key_Escape); });
        EXPECT_EQ(dialogs.message("Teksti", MsgType::Confirmation, c.buttons), c.esc);
    }
}

TEST_F(QtDialogsTest, EscDoesNothingWithoutACancelButton) {
    // Abort, Retry and Ignore include none of the buttons that Esc can stand for, so the key must
    // leave the dialog open.
    onShow([](QDialog* d) {
        press(d, Qt::Key_Escape);
        EXPECT_TRUE(d->isVisible());
        // A plain QDialog is rejected by close(). Here the request has to be refused, or message()
        // would return without any button having been chosen.
        d->close(); // a request to close is no answer either
        EXPECT_TRUE(d->isVisible());
        // "Uudelleen" is the caption of Retry, the answer expected below.
        buttonCaptioned(d, "Uudelleen")->click();
    });
    EXPECT_EQ(dialogs.message("Levy ei vastaa", MsgType::Error,
                              MsgButton::Abort | MsgButton::Retry | MsgButton::Ignore),
              MsgButton::Retry);
}

TEST_F(QtDialogsTest, EnterAndSpacePressTheFocusedButton) {
    // Tab moves from the default "Kyllä" to "Ei"; Enter then presses "Ei".
    onShow([](QDialog* d) {
        EXPECT_EQ(d->focusWidget(), buttonCaptioned(d, "Kyllä"));
        press(d, Qt::Key_Tab);
        EXPECT_EQ(d->focusWidget(), buttonCaptioned(d, "Ei"));
        // The focused "Ei" wins over the default "Kyllä", although the same key pressed at the
        // start would have answered Yes.
        press(d, Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.message("Tallennetaanko?", MsgType::Confirmation,
                              MsgButton::Yes | MsgButton::No | MsgButton::Cancel),
              MsgButton::No);
    onShow([](QDialog* d) {
        // Two steps from "Kyllä" go past "Ei" to "Peruuta", which Space then presses.
        press(d, Qt::Key_Tab);
        press(d, Qt::Key_Tab);
        press(d, Qt::Key_Space);
    });
    EXPECT_EQ(dialogs.message("Tallennetaanko?", MsgType::Confirmation,
                              MsgButton::Yes | MsgButton::No | MsgButton::Cancel),
              MsgButton::Cancel);
}

TEST_F(QtDialogsTest, ButtonsShowFinnishCaptionsInTheirFixedOrder) {
    struct Case {
        MsgButtons buttons;
        QStringList captions;
    };
    // The flags are combined in another order than the captions are expected in. A set of flags
    // has no order of its own, so the order on screen must come from the dialog.
    const Case cases[] = {
        {MsgButton::Cancel | MsgButton::No | MsgButton::Yes, {"Kyllä", "Ei", "Peruuta"}},
        {MsgButton::Cancel | MsgButton::OK, {"OK", "Peruuta"}},
        {MsgButton::Help | MsgButton::YesToAll | MsgButton::NoToAll | MsgButton::All |
             MsgButton::Ignore | MsgButton::Retry | MsgButton::Abort,
         {"Luovu", "Uudelleen", "Ohita", "Kaikki", "Ei kaikkiin", "Kyllä kaikkiin", "Ohjeet"}},
    };
    for (const Case& c : cases) {
        QStringList seen;
        // `seen` can be captured by reference because message() returns, with the answer done,
        // before it goes out of scope.
        onShow([&seen](QDialog* d) {
            seen = captionsOf(d);
            // Which button is clicked does not matter here; the click is needed to close the
            // dialog.
            buttonsOf(d).first()->click();
        });
        dialogs.message("Teksti", MsgType::Confirmation, c.buttons);
        EXPECT_EQ(seen, c.captions);
    }
}

TEST_F(QtDialogsTest, EachButtonAnswersItself) {
    const MsgButtons all = MsgButton::Yes | MsgButton::No | MsgButton::OK | MsgButton::Cancel |
                           MsgButton::Abort | MsgButton::Retry | MsgButton::Ignore |
                           MsgButton::All | MsgButton::NoToAll | MsgButton::YesToAll |
                           MsgButton::Help;
    // All eleven buttons are shown each time and one is clicked by its caption. If two shared a
    // caption, buttonCaptioned() would find the first for both and the second would fail here.
    for (MsgButton b : buttonOrder(all)) {
        onShow([b](QDialog* d) { buttonCaptioned(d, finnishCaption(b))->click(); });
        EXPECT_EQ(dialogs.message("Teksti", MsgType::None, all), b)
            << finnishCaption(b).toStdString();
    }
}

TEST_F(QtDialogsTest, MessageWithoutButtonsShowsOk) {
    // An empty set of buttons must still give the user a way out, so it is shown as a single OK,
    // and that is also what the call returns.
    onShow([](QDialog* d) {
        EXPECT_EQ(captionsOf(d), QStringList{"OK"});
        press(d, Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.message("Teksti", MsgType::Warning, MsgButton::None), MsgButton::OK);
}

TEST_F(QtDialogsTest, DialogIsFramelessModalAndHasNoCloseBox) {
    onShow([](QDialog* d) {
        // The flags are read while the dialog is shown, so they are those of the window as the
        // user meets it.
        const Qt::WindowFlags flags = d->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowTitleHint));
        EXPECT_TRUE(d->isModal());
        press(d, Qt::Key_Escape);
    });
    dialogs.message("Teksti", MsgType::Confirmation, MsgButton::OK | MsgButton::Cancel);
}

TEST_F(QtDialogsTest, TitleAndIconFollowTheType) {
    struct Case {
        MsgType type;
        QString title;
        bool icon;
    };
    // A message of no type takes the application's display name as its title and has no icon.
    const Case cases[] = {
        {MsgType::Warning, "Varoitus", true},
        {MsgType::Error, "Virhe", true},
        {MsgType::Information, "Tiedote", true},
        {MsgType::Confirmation, "Varmistus", true},
        {MsgType::None, QGuiApplication::applicationDisplayName(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        QString title;
        // Only compared with null after the dialog has closed, when the label itself may be gone.
        // Its pixmap is therefore checked inside the answer.
        QLabel* icon = nullptr;
        onShow([&](QDialog* d) {
            title = d->windowTitle();
            icon = d->findChild<QLabel*>("icon");
            if (icon) {
                EXPECT_FALSE(icon->pixmap().isNull());
            }
            press(d, Qt::Key_Return);
        });
        dialogs.message("Teksti", c.type, MsgButton::OK);
        // The title is set on the window even though a frameless dialog has no title bar to show
        // it.
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(icon != nullptr, c.icon);
    }
}

TEST_F(QtDialogsTest, LookIsTahomaBoldWithDarkBlueTextOnASkyPanel) {
    onShow([](QDialog* d) {
        EXPECT_EQ(d->font().family(), "Tahoma");
        EXPECT_EQ(d->font().pointSize(), 10);
        EXPECT_TRUE(d->font().bold());
        auto* text = d->findChild<QLabel*>("messageText");
        // The lines below use the pointer, so a missing label has to end the answer here; onShow()
        // then closes the dialog and reports it.
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), "Tiedosto tallennettu");
        EXPECT_EQ(colourRef(text->palette().color(QPalette::WindowText)), 11753728);
        auto* panel = d->findChild<TXiPanel*>();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->scheme(), XiScheme::Sky);
        // The panel covers the dialog to its edges, so none of the dialog's own background shows.
        EXPECT_EQ(panel->geometry(), d->rect());
        for (TXiButton* b : buttonsOf(d))
            EXPECT_EQ(b->scheme(), XiScheme::Sky);
        press(d, Qt::Key_Return);
    });
    dialogs.information("Tiedosto tallennettu");
}

TEST_F(QtDialogsTest, DialogIsCentredOnTheScreenWithButtonsCentredBelowTheText) {
    onShow([](QDialog* d) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Centres are whole pixels, so an even and an odd size cannot meet exactly; the two pixels
        // are the sum of both directions.
        EXPECT_LE((d->geometry().center() - screen.center()).manhattanLength(), 2);
        auto* text = d->findChild<QLabel*>("messageText");
        ASSERT_NE(text, nullptr);
        const QList<TXiButton*> buttons = buttonsOf(d);
        ASSERT_EQ(buttons.size(), 2);
        const int left = buttons.first()->mapTo(d, QPoint()).x();
        // The free space right of the last button. In a dialog 300 wide whose buttons span 60 to
        // 240, both margins are 60. The check below allows one pixel, for a free width that is
        // odd.
        const int right =
            d->width() - (buttons.last()->mapTo(d, QPoint()).x() + buttons.last()->width());
        EXPECT_LE(std::abs(left - right), 1);
        // The right side is the last pixel row of the text: a text at y 20 with height 30 ends at
        // row 49, so the buttons may start at 50.
        EXPECT_GT(buttons.first()->mapTo(d, QPoint()).y(),
                  text->mapTo(d, QPoint()).y() + text->height() - 1);
        press(d, Qt::Key_Escape);
    });
    dialogs.message("Poistetaanko rivi?", MsgType::Confirmation, MsgButton::OK | MsgButton::Cancel);
}

TEST_F(QtDialogsTest, LongTextWrapsWithinHalfTheScreenWidth) {
    const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
    struct Case {
        const char* name;
        QString text;
    };
    // The first text, 540 characters, can wrap at its spaces. The second has over 270 characters
    // without a single space, so it must be broken inside a word to stay within the limit.
    const Case cases[] = {
        {"words", QString("Tiedostoa ei voinut avata! ").repeated(20)},
        {"one long path", "/home/" + QString("hakemisto").repeated(30) + "/kokoelma.xls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSize textSize;
        onShow([&](QDialog* d) {
            // The size is copied out because the label does not outlive the dialog.
            textSize = d->findChild<QLabel*>("messageText")->size();
            press(d, Qt::Key_Return);
        });
        dialogs.message(c.text, MsgType::Information, MsgButton::OK);
        EXPECT_LE(textSize.width(), half);
        // The lower bound keeps the text from being wrapped into a needlessly narrow column: the
        // label must take more than a quarter of the screen's width.
        EXPECT_GT(textSize.width(), half / 2);
        // More than two lines high in the dialog's own font, which shows that the text was really
        // wrapped and not cut off.
        EXPECT_GT(textSize.height(), 2 * QFontMetrics(QFont("Tahoma", 10, QFont::Bold)).height());
    }
}

TEST_F(QtDialogsTest, ErrorBoxHasTheErrorIconAndOk) {
    onShow([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Virhe");
        EXPECT_NE(d->findChild<QLabel*>("icon"), nullptr);
        EXPECT_EQ(d->findChild<QLabel*>("messageText")->text(), "File access denied");
        EXPECT_EQ(captionsOf(d), QStringList{"OK"});
        // With OK as the sole button, Esc presses it, so the box can be left with either key.
        press(d, Qt::Key_Escape);
    });
    dialogs.error("File access denied");
    EXPECT_EQ(shownCount, 1);
}

// ---- input dialog ----

TEST_F(QtDialogsTest, InputStartsWithItsTextSelectedInABoxOf255) {
    onShow([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Sarakkeen otsikko");
        EXPECT_TRUE(d->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(d->findChild<QLabel*>("messageText")->text(), "Sarake 3:");
        auto* edit = d->findChild<QLineEdit*>("inputEdit");
        ASSERT_NE(edit, nullptr);
        // Focus in the box and a selected text go together: the first key typed replaces the old
        // value without a click.
        EXPECT_EQ(d->focusWidget(), edit);
        EXPECT_EQ(edit->text(), "Hinta");
        EXPECT_EQ(edit->selectedText(), "Hinta");
        EXPECT_EQ(edit->maxLength(), 255);
        EXPECT_EQ(captionsOf(d), (QStringList{"OK", "Peruuta"}));
        press(d, Qt::Key_Escape);
    });
    // `value` is both the text to start with and the place for the result, so a cancelled dialog
    // must leave it untouched.
    QString value = "Hinta";
    EXPECT_FALSE(dialogs.input("Sarakkeen otsikko", "Sarake 3:", value));
    EXPECT_EQ(value, "Hinta");
}

TEST_F(QtDialogsTest, InputCancelledKeepsTheValue) {
    onShow([](QDialog* d) {
        // The box now holds "Muuta", so this shows that the edit is thrown away on cancel, not
        // just that an unchanged text stays the same.
        QTest::keyClicks(d->findChild<QLineEdit*>("inputEdit"), "Muuta");
        buttonCaptioned(d, "Peruuta")->click();
    });
    QString value = "Hinta";
    EXPECT_FALSE(dialogs.input("Sarakkeen otsikko", "Sarake 3:", value));
    EXPECT_EQ(value, "Hinta");
}

TEST_F(QtDialogsTest, InputAnsweredWithEnterReturnsTheTypedText) {
    // Typing replaces the selected initial text.
    onShow([](QDialog* d) {
        QTest::keyClicks(d->findChild<QLineEdit*>("inputEdit"), "Arvo");
        press(d, Qt::Key_Return);
    });
    QString value = "Hinta";
    EXPECT_TRUE(dialogs.input("Sarakkeen otsikko", "Sarake 3:", value));
    EXPECT_EQ(value, "Arvo");

    // An empty text accepted with OK is an answer like any other. The returned true is what tells
    // it from a cancelled dialog, as the text is empty either way.
    onShow([](QDialog* d) { buttonCaptioned(d, "OK")->click(); });
    QString empty;
    EXPECT_TRUE(dialogs.input("Lisää sarake", "Anna sarakkeen otsikko?", empty));
    EXPECT_EQ(empty, "");
}

TEST_F(QtDialogsTest, InputTakesAtMost255TypedCharactersButKeepsALongerTextWhole) {
    onShow([](QDialog* d) {
        // Sent key by key, as the limit applies to typing: the first 255 are taken and the other
        // 45 are dropped.
        QTest::keyClicks(d->findChild<QLineEdit*>("inputEdit"), QString(300, 'a'));
        press(d, Qt::Key_Return);
    });
    QString value;
    EXPECT_TRUE(dialogs.input("Lisää sarake", "Anna sarakkeen otsikko?", value));
    EXPECT_EQ(value, QString(255, 'a'));

    // A title read from a file may be longer; "OK" without a change must not cut it.
    const QString longTitle = QString("otsikko ").repeated(40);
    // The title has 320 characters. A QLineEdit limited to 255 cuts a longer text given to it, so
    // the dialog has to return the original when nothing was edited.
    onShow([](QDialog* d) { press(d, Qt::Key_Return); });
    value = longTitle;
    EXPECT_TRUE(dialogs.input("Sarakkeen otsikko", "Sarake 1:", value));
    EXPECT_EQ(value, longTitle);
}

// ---- platform question ----

TEST_F(QtDialogsTest, PlatformQuestionIsQtsOwnYesNoCancel) {
    onShow([](QDialog* d) {
        // The cast gives null for the program's own dialogs, so this also proves that the question
        // comes from Qt.
        auto* box = qobject_cast<QMessageBox*>(d);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Tiedosto on jo olemassa, korvataanko /tmp/a.num");
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Qt's own captions, not the Finnish ones.
        EXPECT_EQ(box->button(QMessageBox::Yes)->text().remove('&'), "Yes");
        EXPECT_EQ(d->findChildren<TXiButton*>().size(), 0);
        press(d, Qt::Key_Escape);
    });
    // Esc answers Cancel here through QMessageBox's own rules, not through the program's dialog.
    EXPECT_EQ(dialogs.platformQuestion("Tiedosto on jo olemassa, korvataanko /tmp/a.num"),
              MsgButton::Cancel);
    // Each of Qt's buttons must come back as the program's own value for it.
    for (auto [qt, ours] :
         {std::pair{QMessageBox::Yes, MsgButton::Yes}, std::pair{QMessageBox::No, MsgButton::No}}) {
        onShow([qt](QDialog* d) { qobject_cast<QMessageBox*>(d)->button(qt)->click(); });
        EXPECT_EQ(dialogs.platformQuestion("Korvataanko?"), ours);
    }
}

// ---- file and colour dialogs ----

TEST(QtNameFilters, ProgramFiltersBecomeQtFilters) {
    struct Case {
        const char* name;
        QString filter;
        QString expected;
    };
    // Captions and patterns alternate between the bars, and each pair becomes one "caption
    // (patterns)", with ";;" between the pairs and spaces in place of the semicolons inside one.
    // In "Tyhjä||B|*.b" the first pair has an empty pattern and is dropped, yet the count stays in
    // step and B still gets "*.b".
    const Case cases[] = {
        {"open dialog", "Excel 4.0 Worksheet [*.xls]|*.xls|Tiedosto [*.num]|*.num",
         "Excel 4.0 Worksheet [*.xls] (*.xls);;Tiedosto [*.num] (*.num)"},
        {"import dialog", "Excel [*.xls]|*.xls", "Excel [*.xls] (*.xls)"},
        {"several patterns", "Kuvat|*.jpg;*.jpeg", "Kuvat (*.jpg *.jpeg)"},
        {"empty", "", ""},
        {"caption without a pattern is left out", "A|*.a|Orpo", "A (*.a)"},
        {"empty caption shows the pattern", "|*.txt", "*.txt (*.txt)"},
        {"empty pattern is left out", "Tyhjä||B|*.b", "B (*.b)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qtNameFilters(c.filter), c.expected) << c.name;
}

TEST(QtNameFilters, DefaultExtensionBecomesASuffix) {
    // Qt wants the bare ending, so a leading "*." or "." is taken off, and an ending without
    // either passes unchanged.
    const std::pair<QString, QString> cases[] = {
        {"*.xls", "xls"}, {".xls", "xls"}, {"xls", "xls"}, {"", ""}, {"*.num", "num"}};
    for (const auto& [extension, suffix] : cases)
        EXPECT_EQ(qtDefaultSuffix(extension), suffix) << extension.toStdString();
}

TEST_F(QtDialogsTest, OpenDialogIsSetUpFromTheSpecAndReturnsTheChosenFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("kokoelma.num");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    onShow([&](QDialog* d) {
        auto* fd = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(fd, nullptr);
        EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(fd->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(fd->nameFilters(),
                  (QStringList{"Excel 4.0 Worksheet [*.xls] (*.xls)", "Tiedosto [*.num] (*.num)"}));
        // The captions name their patterns: Qt's own are not added to them on screen.
        auto* types = fd->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        QStringList shown;
        for (int i = 0; i < types->count(); ++i)
            shown << types->itemText(i);
        EXPECT_EQ(shown, (QStringList{"Excel 4.0 Worksheet [*.xls]", "Tiedosto [*.num]"}));
        EXPECT_EQ(QDir(fd->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        fd->selectNameFilter("Tiedosto [*.num] (*.num)");
        fd->selectFile("kokoelma.num");
        d->accept();
    });
    const auto chosen = dialogs.openFile(
        {"Excel 4.0 Worksheet [*.xls]|*.xls|Tiedosto [*.num]|*.num", dir.path(), "", ""});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(QFileInfo(*chosen).canonicalFilePath(), QFileInfo(path).canonicalFilePath());

    onShow([](QDialog* d) { press(d, Qt::Key_Escape); });
    EXPECT_FALSE(dialogs.openFile({"Excel [*.xls]|*.xls", dir.path(), "", ""}).has_value());
}

TEST_F(QtDialogsTest, DotAsInitialFolderIsTheCurrentFolder) {
    QString shownFolder;
    onShow([&](QDialog* d) {
        // Kept as an absolute path, so the comparison below does not depend on what "." means at
        // that point.
        shownFolder = qobject_cast<QFileDialog*>(d)->directory().absolutePath();
        d->reject();
    });
    EXPECT_FALSE(dialogs.openFile({"Excel [*.xls]|*.xls", ".", "", ""}).has_value());
    EXPECT_EQ(QDir(shownFolder).canonicalPath(), QDir::current().canonicalPath());
}

TEST_F(QtDialogsTest, SaveDialogProposesThePatternAddsTheSuffixAndAsksNoOverwrite) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const FileDialogSetup setup{"Excel 4.0 Worksheet [*.xls]|*.xls", dir.path(), "*.xls", "*.xls"};
    onShow([](QDialog* d) {
        auto* fd = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(fd, nullptr);
        EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_TRUE(fd->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(fd->defaultSuffix(), "xls");
        auto* nameBox = fd->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(nameBox, nullptr);
        EXPECT_EQ(nameBox->text(), "*.xls");
        // Accepting a pattern only shows what it matches; the dialog stays open.
        // (QFileDialog::accept is protected; QDialog's public one reaches it.)
        d->accept();
        EXPECT_TRUE(fd->isVisible());
        // The filters as the dialog shows them: the captions alone.
        EXPECT_EQ(fd->selectedNameFilter(), "Excel 4.0 Worksheet [*.xls]");
        nameBox->setText("*.num");
        d->accept();
        EXPECT_TRUE(fd->isVisible());
        EXPECT_EQ(fd->selectedNameFilter(), "*.num");
        fd->selectNameFilter("Excel 4.0 Worksheet [*.xls] (*.xls)");
        nameBox->setText("luettelo");
        d->accept();
    });
    const auto chosen = dialogs.saveFile(setup);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, QDir(dir.path()).absoluteFilePath("luettelo.xls"));

    // An existing file is returned without a question of the dialog's own.
    const QString existing = dir.filePath("vanha.xls");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    onShow([](QDialog* d) {
        auto* fd = qobject_cast<QFileDialog*>(d);
        fd->findChild<QLineEdit*>("fileNameEdit")->setText("vanha.xls");
        d->accept();
    });
    EXPECT_EQ(dialogs.saveFile(setup), std::optional<QString>(existing));

    onShow([](QDialog* d) { press(d, Qt::Key_Escape); });
    EXPECT_FALSE(dialogs.saveFile(setup).has_value());
}

TEST_F(QtDialogsTest, SaveDialogProposesAGivenName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    onShow([](QDialog* d) {
        auto* fd = qobject_cast<QFileDialog*>(d);
        EXPECT_EQ(fd->findChild<QLineEdit*>("fileNameEdit")->text(), "kokoelma.xls");
        // Accepted as proposed: a name that already ends in the default extension does not get it
        // a second time.
        d->accept();
    });
    EXPECT_EQ(dialogs.saveFile(
                  {"Excel 4.0 Worksheet [*.xls]|*.xls", dir.path(), "kokoelma.xls", "*.xls"}),
              std::optional<QString>(QDir(dir.path()).absoluteFilePath("kokoelma.xls")));
}

TEST_F(QtDialogsTest, ColourDialogOpensWithTheInitialColourAndReturnsTheChoice) {
    const QColor initial = colourFromRef(16774380);
    // Differs from the initial colour, so a dialog that merely returned what it was given would
    // fail.
    const QColor other = colourFromRef(255);
    onShow([&](QDialog* d) {
        auto* cd = qobject_cast<QColorDialog*>(d);
        ASSERT_NE(cd, nullptr);
        EXPECT_EQ(cd->currentColor(), initial);
        cd->setCurrentColor(other);
        cd->accept();
    });
    EXPECT_EQ(dialogs.pickColour(initial), std::optional<QColor>(other));

    onShow([](QDialog* d) { press(d, Qt::Key_Escape); });
    // A cancelled choice comes back empty and not as the initial colour, so the caller can tell it
    // from choosing the same colour again.
    EXPECT_FALSE(dialogs.pickColour(initial).has_value());
}

// ---- Qt's own texts in Finnish ----

// Every run of the dialogs' Finnish texts, whatever the session's language says: this
// executable again with only the test below, in each environment.
TEST(QtFinnish, QtsOwnDialogsSpeakFinnishWhateverTheSystemsLanguage) {
    struct Case {
        const char* what;
        QStringList settings; // NAME=value
    };
    const Case cases[] = {
        {"nothing set", {}},
        {"LANG=C", {"LANG=C"}},
        {"LC_ALL=C over a Finnish LANG", {"LANG=fi_FI.UTF-8", "LC_ALL=C"}},
        {"English", {"LANG=en_US.UTF-8", "LANGUAGE=en_US:en"}},
        {"German messages", {"LANG=C.UTF-8", "LC_MESSAGES=de_DE.UTF-8", "LANGUAGE=de"}},
        {"Finnish", {"LANG=fi_FI.UTF-8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            env.remove(QString::fromLatin1(name));
        for (const QString& setting : c.settings)
            env.insert(setting.section('=', 0, 0), setting.section('=', 1));
        env.insert(QStringLiteral("KOKOELMO_TEST_QT_FINNISH"), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=QtFinnishChild.*")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
    }
}

// Run only by the test above, in the environment it sets.
TEST(QtFinnishChild, TheOpenAndColourDialogsShowFinnishTexts) {
    if (qEnvironmentVariable("KOKOELMO_TEST_QT_FINNISH") != QLatin1String("1"))
        GTEST_SKIP() << "run by QtFinnish.QtsOwnDialogsSpeakFinnishWhateverTheSystemsLanguage";
    ASSERT_TRUE(installQtFinnish())
        << "Qt's Finnish translations are missing (Debian package qt6-translations-l10n)";
    QtDialogs dialogs;
    QStringList buttons;
    QString typeLabel;
    auto look = [&](QDialog* d) {
        for (const QPushButton* b : d->findChildren<QPushButton*>())
            buttons << b->text();
        if (const auto* label = d->findChild<QLabel*>(QStringLiteral("fileTypeLabel")))
            typeLabel = label->text();
        d->reject();
    };
    QtDialogs::setShowHook(look);
    EXPECT_FALSE(dialogs.openFile({"Excel [*.xls]|*.xls", ".", "", ""}).has_value());
    EXPECT_TRUE(buttons.contains(QStringLiteral("&Avaa"))) << buttons.join(' ').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Peru"))) << buttons.join(' ').toStdString();
    EXPECT_EQ(typeLabel, "Tiedostotyyppi:");
    buttons.clear();
    EXPECT_FALSE(dialogs.pickColour(Qt::red).has_value());
    QtDialogs::setShowHook({});
    EXPECT_TRUE(buttons.contains(QStringLiteral("&Lisää omiin väreihin")))
        << buttons.join(' ').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Peru"))) << buttons.join(' ').toStdString();
}
