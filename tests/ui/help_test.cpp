#include "app/panels/guidewindow.h"
#include "common/mainwindow.h"
#include "help/about.h"
#include "platform/shell.h"
#include "settings/appfolder.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Records what the program asks the desktop to open.
class RecordingShell : public Shell {
public:
    bool open(const QString& path) override {
        opened.push_back(path);
        return takes;
    }
    bool takes = true; // whether the desktop has a program for the file
    std::vector<QString> opened;
};

// The quick guide beside the program, there or not for one test, with the program
// started in a folder of its own; the file and the current folder are put back as they
// were afterwards.
class GuideBesideProgram {
public:
    explicit GuideBesideProgram(bool present)
        : folderBefore_(QDir::currentPath())
        , guide_((setProgramFolderOverride(program_.path() + "/"), programFolder()) +
                 "lueminut.txt")
        , aside_(guide_ + ".aside") {
        existed_ = QFileInfo::exists(guide_);
        if (present && !existed_) {
            QFile f(guide_);
            created_ = f.open(QIODevice::WriteOnly);
        } else if (!present && existed_) {
            movedAside_ = QFile::rename(guide_, aside_);
        }
        QDir::setCurrent(started_.path());
    }
    ~GuideBesideProgram() {
        if (created_)
            QFile::remove(guide_);
        if (movedAside_)
            QFile::rename(aside_, guide_);
        QDir::setCurrent(folderBefore_);
        setProgramFolderOverride(QString());
    }
    QString path() const { return guide_; }
    QString startedIn() const { return QDir(started_.path()).absolutePath(); }

private:
    QTemporaryDir program_; // the program's folder, of this test alone
    QTemporaryDir started_; // the folder the program was started in
    QString folderBefore_, guide_, aside_;
    bool existed_ = false, created_ = false, movedAside_ = false;
};

class Help : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        window->setShell(&shell);
    }
    RecordingShell shell;
};

} // namespace

TEST_F(Help, MenuHoldsTheTwoItems) {
    EXPECT_EQ(window->ui().guideAction->text(), "Lyhyesti");
    EXPECT_EQ(window->ui().aboutAction->text(), "Tiedot..");
    EXPECT_TRUE(window->ui().guideAction->isEnabled());
    EXPECT_TRUE(window->ui().aboutAction->isEnabled());
    window->setShell(nullptr);
    EXPECT_NE(dynamic_cast<QtShell*>(&window->shell()), nullptr) << "the window's own again";
}

TEST_F(Help, QuickGuideBesideTheProgramIsHandedToTheShell) {
    GuideBesideProgram guide(true);
    window->ui().guideAction->trigger();
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(QFileInfo(shell.opened[0]).absoluteFilePath(),
              QFileInfo(guide.path()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(shell.opened[0]).isAbsolute());
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(QDir::currentPath(), guide.startedIn()) << "the current folder stays";
}

// A desktop with no program for text files: the program shows the guide itself, as
// it stands in the file, and the window closes with Esc.
TEST_F(Help, WithoutAProgramForTextTheGuideOpensInAWindowOfItsOwn) {
    GuideBesideProgram guide(true);
    {
        QFile f(guide.path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("KOKOELMO - LYHYT OHJE\n\nTaulukon käyttö\n");
    }
    shell.takes = false;
    window->ui().guideAction->trigger();
    ASSERT_EQ(shell.opened.size(), 1u) << "the desktop is asked first";
    GuideWindow* shown = window->ui().guideWindow;
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->text->toPlainText(),
              QStringLiteral(u"KOKOELMO - LYHYT OHJE\n\nTaulukon käyttö\n"));
    EXPECT_TRUE(shown->text->isReadOnly());
    EXPECT_TRUE(dialogs.shown().empty());
    QTest::keyClick(shown, Qt::Key_Escape);
    EXPECT_FALSE(shown->isVisible());
}

// The open and import dialogs begin in "." : after the guide that is still the folder
// the program was started in, not the program's own folder.
TEST_F(Help, DialogsStillBeginWhereTheProgramWasStartedAfterTheGuide) {
    for (bool present : {true, false}) {
        SCOPED_TRACE(present ? "guide present" : "guide missing");
        GuideBesideProgram guide(present);
        if (!present)
            dialogs.expectInformation("Lueminut.txt tiedostoa ei voinut avata!");
        window->ui().guideAction->trigger();
        EXPECT_EQ(QDir::currentPath(), guide.startedIn());
        const FileDialogSetup open = window->openDialogSetup();
        EXPECT_EQ(QDir(open.initialFolder).absolutePath(), guide.startedIn());
        dialogs.expectOpen(std::nullopt, open);
        window->ui().openAction->trigger();
        EXPECT_TRUE(dialogs.allConsumed());
    }
}

TEST_F(Help, MissingQuickGuideIsReported) {
    GuideBesideProgram guide(false);
    dialogs.expectInformation("Lueminut.txt tiedostoa ei voinut avata!");
    window->ui().guideAction->trigger();
    EXPECT_TRUE(shell.opened.empty());
}

TEST_F(Help, AboutShowsTheVersionInAMessageOfNoTypeWithOk) {
    dialogs.expectMessage("Versio 2.2\n\nEmail: kokoelmo@example.org", MsgType::None, MsgButton::OK,
                          MsgButton::OK);
    window->ui().aboutAction->trigger();
    EXPECT_TRUE(shell.opened.empty());
}
