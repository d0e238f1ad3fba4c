// The test double must fail a test whenever the program's dialogs differ from what the
// test scripted, and give the scripted answers when they do not.
#include "common/scripteddialogs.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

const FileDialogSetup openSetup{"Excel 4.0 Worksheet [*.xls]|*.xls|Tiedosto [*.num]|*.num", ".", "",
                                ""};

} // namespace

// The calls below follow the order of the script, since each dialog is compared with the next
// expectation and uses it up.
TEST(ScriptedDialogs, FullyConsumedScriptGivesTheScriptedAnswers) {
    ScriptedDialogs d;
    // Each expect call returns the script, so the chain's order is the order of the dialogs. The
    // last argument is the answer; for an input or file dialog, nullopt stands for cancelling.
    d.expectMessage("Tallennetaanko muutokset?", MsgType::Confirmation,
                    MsgButton::Yes | MsgButton::No | MsgButton::Cancel, MsgButton::No)
        .expectInformation("Tiedostoa ei voinut avata!")
        .expectInput("Sarakkeen otsikko", "Sarake 2:", "Hinta", QString("Arvo"))
        .expectInput("Lisää sarake", "Anna sarakkeen otsikko?", "", std::nullopt)
        .expectError("File access denied")
        .expectPlatformQuestion("Tiedosto on jo olemassa, korvataanko /tmp/a.num", MsgButton::Yes)
        .expectOpen(QString("/tmp/a.xls"), openSetup)
        .expectSave(std::nullopt)
        .expectColour(QColor(Qt::red), QColor(Qt::black));

    EXPECT_EQ(d.message("Tallennetaanko muutokset?", MsgType::Confirmation,
                        MsgButton::Yes | MsgButton::No | MsgButton::Cancel),
              MsgButton::No);
    d.information("Tiedostoa ei voinut avata!");
    // The variable goes both ways: "Hinta" is compared with the scripted initial text, then
    // replaced by the answer "Arvo". A cancelled input returns false and leaves it alone, as the
    // next one shows.
    QString title = "Hinta";
    EXPECT_TRUE(d.input("Sarakkeen otsikko", "Sarake 2:", title));
    EXPECT_EQ(title, "Arvo");
    QString kept;
    EXPECT_FALSE(d.input("Lisää sarake", "Anna sarakkeen otsikko?", kept));
    EXPECT_EQ(kept, "");
    d.error("File access denied");
    EXPECT_EQ(d.platformQuestion("Tiedosto on jo olemassa, korvataanko /tmp/a.num"),
              MsgButton::Yes);
    EXPECT_EQ(d.openFile(openSetup), std::optional<QString>("/tmp/a.xls"));
    // The save was scripted without a setup, so the one passed here is not compared.
    EXPECT_EQ(d.saveFile({"Excel 4.0 Worksheet [*.xls]|*.xls", ".", "*.xls", "*.xls"}),
              std::nullopt);
    // The argument is the initial colour, which must be the scripted black; the red returned is
    // the answer.
    EXPECT_EQ(d.pickColour(Qt::black), std::optional<QColor>(Qt::red));

    EXPECT_TRUE(d.allConsumed());
    // The record follows the order shown, counted from 0: 4 is the error "File access denied" and
    // 7 is the save dialog.
    ASSERT_EQ(d.shown().size(), 9u);
    EXPECT_EQ(d.shown()[0].kind, ScriptedDialogs::Kind::Message);
    EXPECT_EQ(d.shown()[0].text, "Tallennetaanko muutokset?");
    EXPECT_EQ(d.shown()[1].type, MsgType::Information);
    EXPECT_EQ(d.shown()[2].title, "Sarakkeen otsikko");
    EXPECT_EQ(d.shown()[2].text, "Sarake 2:");
    EXPECT_EQ(d.shown()[4].kind, ScriptedDialogs::Kind::Error);
    EXPECT_EQ(d.shown()[7].text, "*.xls");
}

TEST(ScriptedDialogs, UnexpectedDialogFailsAndIsCancelled) {
    ScriptedDialogs d;
    MsgButton answer = MsgButton::None;
    // The macro passes only if its statement raises exactly one non-fatal failure containing the
    // given text. The answer is assigned inside it so that it can be checked afterwards.
    EXPECT_NONFATAL_FAILURE(answer = d.message("Poistetaanko?", MsgType::Confirmation,
                                               MsgButton::Yes | MsgButton::No | MsgButton::Cancel),
                            "Unexpected dialog: message \"Poistetaanko?\"");
    EXPECT_EQ(answer, MsgButton::Cancel);

    QString value = "vanha";
    // Starts as true, so the false checked below must come from the call. The path further down
    // starts filled for the same reason.
    bool accepted = true;
    EXPECT_NONFATAL_FAILURE(accepted = d.input("Otsikko", "Kysymys", value), "Unexpected dialog");
    EXPECT_FALSE(accepted);
    EXPECT_EQ(value, "vanha");

    std::optional<QString> path = QString("x");
    EXPECT_NONFATAL_FAILURE(path = d.openFile(openSetup), "open dialog");
    EXPECT_FALSE(path.has_value());
    EXPECT_NONFATAL_FAILURE(d.error("Disk full"), "error box \"Disk full\"");
    // Unexpected dialogs are recorded too: the message, the input, the open dialog and the error.
    EXPECT_EQ(d.shown().size(), 4u);
}

// The answer is picked from the buttons offered: OK when it stands alone, No for Yes and No, and
// Cancel where there is one, as in the test above.
TEST(ScriptedDialogs, SafeAnswerIsWhatEscWouldGive) {
    ScriptedDialogs d;
    MsgButton answer = MsgButton::None;
    EXPECT_NONFATAL_FAILURE(answer = d.message("Valmis", MsgType::Information, MsgButton::OK),
                            "Unexpected dialog");
    EXPECT_EQ(answer, MsgButton::OK);
    EXPECT_NONFATAL_FAILURE(
        answer = d.message("?", MsgType::Confirmation, MsgButton::Yes | MsgButton::No),
        "Unexpected dialog");
    EXPECT_EQ(answer, MsgButton::No);
}

TEST(ScriptedDialogs, DialogThatDiffersFromTheScriptFails) {
    // Each case departs from the script in one respect, and the reported word must name that one.
    // The first text lacks only the question mark.
    struct Case {
        const char* name;
        MsgType type;
        MsgButtons buttons;
        QString text;
        const char* reported;
    };
    const MsgButtons ync = MsgButton::Yes | MsgButton::No | MsgButton::Cancel;
    const Case cases[] = {
        {"other text", MsgType::Confirmation, ync, "Tallennetaanko muutokset", "(text)"},
        {"other type", MsgType::Warning, ync, "Tallennetaanko muutokset?", "(type)"},
        {"other buttons", MsgType::Confirmation, MsgButton::OK | MsgButton::Cancel,
         "Tallennetaanko muutokset?", "(buttons)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs d;
        d.expectMessage("Tallennetaanko muutokset?", MsgType::Confirmation, ync, MsgButton::Yes);
        MsgButton answer = MsgButton::None;
        EXPECT_NONFATAL_FAILURE(answer = d.message(c.text, c.type, c.buttons), c.reported);
        // The scripted "Yes" is not given for a dialog that differs.
        EXPECT_NE(answer, MsgButton::Yes);
        // A dialog of the right kind uses up its expectation even when its details differ, so the
        // script's destructor reports nothing more.
        EXPECT_TRUE(d.allConsumed());
    }
}

TEST(ScriptedDialogs, DifferingInputAndFileDialogsFail) {
    {
        ScriptedDialogs d;
        d.expectInput("Sarakkeen otsikko", "Sarake 2:", "Hinta", QString("Arvo"));
        // "Hinnat" differs from the scripted "Hinta", so the input counts as cancelled and the
        // text stays as it was.
        QString value = "Hinnat";
        bool accepted = true;
        EXPECT_NONFATAL_FAILURE(accepted = d.input("Sarakkeen otsikko", "Sarake 2:", value),
                                "initial text");
        EXPECT_FALSE(accepted);
        EXPECT_EQ(value, "Hinnat");
    }
    {
        ScriptedDialogs d;
        d.expectSave(QString("/tmp/b.xls"),
                     FileDialogSetup{"Excel 4.0 Worksheet [*.xls]|*.xls", ".", "*.xls", "*.xls"});
        std::optional<QString> path;
        // Only the file name differs, "kokoelma.xls" against the scripted "*.xls", and the failure
        // quotes the expected one.
        EXPECT_NONFATAL_FAILURE(
            path = d.saveFile({"Excel 4.0 Worksheet [*.xls]|*.xls", ".", "kokoelma.xls", "*.xls"}),
            "file name \"*.xls\"");
        EXPECT_FALSE(path.has_value());
    }
    {
        ScriptedDialogs d;
        d.expectColour(QColor(Qt::red), QColor(Qt::black));
        // The inner check must hold: if a colour came back, it would add a second failure and the
        // outer macro, which wants exactly one, would fail.
        EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(d.pickColour(Qt::white).has_value()),
                                "initial colour");
    }
}

TEST(ScriptedDialogs, ExtraDialogLeavesTheScriptInPlace) {
    // A dialog of another kind than the next expected is reported as unexpected; the
    // scripted one still answers when it comes.
    ScriptedDialogs d;
    d.expectInformation("Valmis");
    // An error box is another kind than the message expected, so the expectation is kept. A
    // mismatch within one kind would have used it up.
    EXPECT_NONFATAL_FAILURE(d.error("Disk full"), "the next expected dialog is a message");
    d.information("Valmis");
    EXPECT_TRUE(d.allConsumed());
}

TEST(ScriptedDialogs, TextsCanBeMatchedByPartOrPattern) {
    ScriptedDialogs d;
    // The pattern is anchored at its start only, so the " value" that ends the error text below
    // doesn't prevent a match.
    d.expectPlatformQuestion(ExpectedText::containing("korvataanko"), MsgButton::No)
        .expectError(ExpectedText::matching(QRegularExpression("^'.*' is not a valid integer")));
    EXPECT_EQ(d.platformQuestion("Tiedosto on jo olemassa, korvataanko /x/y.num"), MsgButton::No);
    d.error("'$12G' is not a valid integer value");
    EXPECT_TRUE(d.allConsumed());

    // A script that has been used up can be extended; the new expectation is simply the next.
    d.expectError(ExpectedText::containing("denied"));
    EXPECT_NONFATAL_FAILURE(d.error("Disk full"), "text containing \"denied\"");
}

TEST(ScriptedDialogs, ExpectedDialogThatNeverCameFailsAtTheEnd) {
    // The inner braces end the script's life inside the macro, because the failure for a dialog
    // never shown is raised by the destructor.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs d;
            d.expectInformation("Haku valmis");
        },
        "An expected message \"Haku valmis\" was never shown");
    // allConsumed only returns false and raises no failure, so the destructor's remains the single
    // one the macro wants.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs d;
            d.expectInput("Lisää sarake", "Anna sarakkeen otsikko?", "", QString("A"));
            EXPECT_FALSE(d.allConsumed());
        },
        "input dialog titled \"Lisää sarake\"");
}

TEST(ScriptedDialogs, AnswerOutsideTheButtonsIsAScriptError) {
    ScriptedDialogs d;
    // The answer is checked when it is scripted, before any dialog is shown: Yes is not in OK and
    // Cancel. The expectation joins the script all the same.
    EXPECT_NONFATAL_FAILURE(d.expectMessage("Jatketaanko?", MsgType::Confirmation,
                                            MsgButton::OK | MsgButton::Cancel, MsgButton::Yes),
                            "is not among the buttons");
    EXPECT_NONFATAL_FAILURE(d.expectPlatformQuestion("Korvataanko?", MsgButton::OK),
                            "only Yes, No and Cancel");
    // Consume the two scripted dialogs so the end-of-test check stays quiet.
    d.message("Jatketaanko?", MsgType::Confirmation, MsgButton::OK | MsgButton::Cancel);
    d.platformQuestion("Korvataanko?");
}
