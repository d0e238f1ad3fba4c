// The shared folders are used only when they are the user's own, their files read only
// when regular and small enough, and written without following what stands at the name.

#include "platform/safefiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The returned bytes live until the end of the full expression, so passing them straight into a
// system call is fine, while a pointer kept from them past that statement would dangle.
QByteArray name(const QString& path) {
    return QFile::encodeName(path);
}

// lstat looks at the entry itself, so a link reports its own mode and not its target's. The mask
// keeps the setuid, setgid and sticky bits along with the permissions. A path that cannot be
// looked at gives 0, the same as an entry with no bits set.
unsigned mode(const QString& path) {
    struct stat st {};
    return ::lstat(name(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Creates the file or empties an existing one, following a link if one is there. A short write
// counts as failure; the destructor closes the file, so a caller can read it back at once.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The marker tells a file that cannot be opened from an empty one, which gives empty bytes.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

// The umask of a test, put back after it.
class Umask {
public:
    // umask() sets the new mask and returns the previous one in a single call, so there is no
    // separate read. The mask belongs to the whole process, hence the restoring destructor.
    explicit Umask(mode_t mask)
        : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

} // namespace

// Each case builds one entry with `make`, then compares the verdict with `isPrivate`.
TEST(PrivateFolder, OnlyARealFolderOfTheUsersOwnThatNoOneElseCanWriteIs) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        std::function<bool(const QString&)> make;
        bool isPrivate;
    };
    const Case cases[] = {
        {"a folder 0700", [](const QString& p) { return ::mkdir(name(p), 0700) == 0; }, true},
        {"a folder 0755", [](const QString& p) { return ::mkdir(name(p), 0755) == 0; }, true},
        {"writable by its group",
         [](const QString& p) {
             // The mode mkdir is given is cut by the umask: under 022, 0770 would become 0750 and
             // the folder would not be group-writable at all. chmod is not cut, so the bit under
             // test is really there.
             return ::mkdir(name(p), 0700) == 0 && ::chmod(name(p), 0770) == 0;
         },
         false},
        {"writable by others",
         [](const QString& p) {
             // 0703 leaves the group without rights, so only the write bit of others can cause the
             // refusal.
             return ::mkdir(name(p), 0700) == 0 && ::chmod(name(p), 0703) == 0;
         },
         false},
        {"open to all, sticky like /tmp",
         [](const QString& p) {
             return ::mkdir(name(p), 0700) == 0 && ::chmod(name(p), 01777) == 0;
         },
         false},
        {"a link to a folder of the user's own",
         [&](const QString& p) {
             // The target is a 0700 folder that would pass by itself, which leaves the link as the
             // only reason to refuse.
             return ::mkdir(name(p + "-target"), 0700) == 0 &&
                    ::symlink(name(p + "-target"), name(p)) == 0;
         },
         false},
        {"a file", [](const QString& p) { return writeFile(p, "x"); }, false},
        {"a FIFO", [](const QString& p) { return ::mkfifo(name(p), 0600) == 0; }, false},
        {"missing", [](const QString&) { return true; }, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh number for each case keeps one case's entry out of the next one's way; the link
        // case, sixth in the table, uses "5" and "5-target".
        const QString path = dir.filePath(QString::number(i++));
        ASSERT_TRUE(c.make(path));
        EXPECT_EQ(isPrivateFolder(path), c.isPrivate);
    }
    // Giving a folder to another user takes root's rights, so other users skip this part. The mode
    // is 0700, so ownership alone decides.
    if (::geteuid() == 0) {
        const QString path = dir.filePath("nobody's");
        ASSERT_EQ(::mkdir(name(path), 0700), 0);
        ASSERT_EQ(::chown(name(path), 65534, 65534), 0);
        EXPECT_FALSE(isPrivateFolder(path)) << "another user's";
    }
}

TEST(PrivateFolder, AMissingFolderIsMadeForTheUserAloneAndANonPrivateOneIsNotTakenOver) {
    QTemporaryDir dir;
    // With no mask, the modes checked below are exactly those asked for at creation. It also lets
    // the plain mkdir of 0777 further down give 0777 without a chmod.
    const Umask open(0);
    // None of the three levels exists yet, and the parents must come out as closed as the last
    // folder.
    const QString made = dir.filePath("a/b/c");
    EXPECT_TRUE(makePrivateFolder(made));
    for (const QString& folder : {dir.filePath("a"), dir.filePath("a/b"), made})
        EXPECT_EQ(mode(folder), 0700u) << folder.toStdString();

    const QString shared = dir.filePath("jaettu");
    ASSERT_EQ(::mkdir(name(shared), 0777), 0);
    EXPECT_FALSE(makePrivateFolder(shared));
    EXPECT_EQ(mode(shared), 0777u) << "left as it was";
    const QString link = dir.filePath("linkki");
    // The link points to the folder just accepted, so its target gives no cause for refusal.
    ASSERT_EQ(::symlink(name(made), name(link)), 0);
    EXPECT_FALSE(makePrivateFolder(link));
}

TEST(RegularFile, OnlyARegularFileWithinTheLimitIsRead) {
    QTemporaryDir dir;
    const QString file = dir.filePath("tiedosto");
    ASSERT_TRUE(writeFile(file, "abcd"));
    // The limit is inclusive: four bytes pass a limit of 4 and fail a limit of 3.
    EXPECT_EQ(readRegularFile(file, 4), QByteArray("abcd"));
    EXPECT_EQ(readRegularFile(file, 3), std::nullopt) << "over the limit";
    ASSERT_TRUE(writeFile(dir.filePath("tyhja"), ""));
    // An empty file is a successful read of no bytes, distinct from the nullopt of a refusal.
    EXPECT_EQ(readRegularFile(dir.filePath("tyhja"), 3), QByteArray(""));

    const QString link = dir.filePath("linkki");
    ASSERT_EQ(::symlink(name(file), name(link)), 0);
    EXPECT_EQ(readRegularFile(link, 100), std::nullopt) << "a link is not followed";
    EXPECT_EQ(readRegularFile(dir.path(), 100), std::nullopt) << "a folder";
    EXPECT_EQ(readRegularFile(dir.filePath("puuttuu"), 100), std::nullopt) << "missing";
    // This device reports no size yet yields bytes without end, so a check of the size alone would
    // let it through.
    EXPECT_EQ(readRegularFile("/dev/zero", 100), std::nullopt) << "a device";

    // A FIFO with no writer would hold an ordinary open for ever.
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(name(fifo), 0600), 0);
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(readRegularFile(fifo, 100), std::nullopt);
    EXPECT_LT(took.elapsed(), 5000);
}

// The one open of every read: a regular file, through a link unless links are refused,
// gives a descriptor that blocks as usual; anything else gives the sentence that names
// what stands there, without waiting on it.
TEST(RegularFile, OpeningTellsWhatStandsWhereNoRegularFileIs) {
    QTemporaryDir dir;
    const QString file = dir.filePath("tiedosto");
    ASSERT_TRUE(writeFile(file, "abcd"));
    const QString link = dir.filePath("linkki");
    ASSERT_EQ(::symlink(name(file), name(link)), 0);
    const QString fifo = dir.filePath("putki");
    ASSERT_EQ(::mkfifo(name(fifo), 0600), 0);
    const QString socketPath = dir.filePath("pistoke");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    // Zeroed first, so that copying at most one byte less than the array leaves a terminating
    // null.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, name(socketPath).constData(), sizeof address.sun_path - 1);
    // Binding is what creates the socket's entry in the folder; nothing needs to listen on it.
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    struct Case {
        const char* what;
        QString path;
        Links links;
        QString why; // empty: opened
    } cases[] = {
        {"a regular file", file, Links::Refuse, {}},
        {"a link to one, followed", link, Links::Follow, {}},
        {"a link to one, refused", link, Links::Refuse, "Se on symbolinen linkki."},
        {"a folder", dir.path(), Links::Follow, "Se ei ole tavallinen tiedosto vaan kansio."},
        {"a FIFO", fifo, Links::Follow, "Se ei ole tavallinen tiedosto vaan nimetty putki."},
        {"a device", "/dev/null", Links::Follow, "Se ei ole tavallinen tiedosto vaan laite."},
        {"a socket", socketPath, Links::Follow, "Se ei ole tavallinen tiedosto vaan pistoke."},
        {"nothing", dir.filePath("puuttuu"), Links::Follow, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString why;
        const int fd = openRegularFile(c.path, why, c.links);
        EXPECT_EQ(why, c.why);
        // A descriptor and a reason exclude each other: exactly one of them is given.
        EXPECT_EQ(fd >= 0, c.why.isEmpty());
        if (fd >= 0) {
            // F_GETFL reads the status flags of the open file and F_GETFD those of the descriptor,
            // so the two checks need separate calls.
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "reads as any file does";
            EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "not left to child processes";
            char bytes[4] = {};
            // Getting all four bytes shows that the file is still positioned at its start.
            EXPECT_EQ(::read(fd, bytes, 4), 4);
            ::close(fd);
        }
    }
    ::close(sock);
}

TEST(UserOnlySaveFile, IsMadeForTheUserAloneFromItsFirstByteWhateverTheUmask) {
    QTemporaryDir dir;
    // No mask helps here, so 0600 has to come from how the file is created.
    const Umask open(0);
    const QString path = dir.filePath("kopio");
    UserOnlySaveFile file(path);
    ASSERT_TRUE(file.open());
    struct stat st {};
    // The temporary file's name is not known here, so its mode is read through the open
    // descriptor.
    ASSERT_EQ(::fstat(static_cast<QFileDevice&>(file.device()).handle(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the temporary file, before anything is written";
    ASSERT_EQ(file.device().write("uusi"), 4);
    EXPECT_FALSE(QFileInfo::exists(path)) << "nothing in place before the commit";
    ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
    EXPECT_EQ(contents(path), "uusi");
    EXPECT_EQ(mode(path), 0600u);
    // Hidden and System widen the listing to dot files and special entries, so a leftover under
    // such a name would raise the count above 1.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1)
        << "no temporary file is left";
}

// A link planted where the file is written would have the program write over the link's
// target (another of the user's files): the link itself is replaced.
TEST(UserOnlySaveFile, ReplacesALinkAtItsNameAndNeverWritesThroughIt) {
    QTemporaryDir dir;
    const QString victim = dir.filePath("bashrc");
    ASSERT_TRUE(writeFile(victim, "oma"));
    const QString path = dir.filePath("kopio");
    ASSERT_EQ(::symlink(name(victim), name(path)), 0);
    {
        // The inner scope destroys the save file before the results are examined.
        UserOnlySaveFile file(path);
        ASSERT_TRUE(file.open());
        file.device().write("uusi");
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(contents(victim), "oma");
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(contents(path), "uusi");
}

TEST(UserOnlySaveFile, LeftUncommittedLeavesTheOldFileAndNoTemporaryFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("kopio");
    ASSERT_TRUE(writeFile(path, "vanha"));
    {
        // Leaving this scope without a commit is the step under test: the destructor has to
        // discard what was written.
        UserOnlySaveFile file(path);
        ASSERT_TRUE(file.open());
        file.device().write("uusi");
    }
    EXPECT_EQ(contents(path), "vanha");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);

    // The parent folder does not exist, so the failure must show at open() already, with a text to
    // display.
    UserOnlySaveFile nowhere(dir.filePath("puuttuu/kopio"));
    EXPECT_FALSE(nowhere.open());
    EXPECT_FALSE(nowhere.errorString().isEmpty());
}
