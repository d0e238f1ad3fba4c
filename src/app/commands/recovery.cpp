// Recovery after a crash: while the catalogue has unsaved changes, a copy of it is kept
// up to date in the state folder; at start, copies that a program left behind when it
// ended without saving are offered back.

#include "settings/recovery.h"
#include "app/trahat.h"
#include "catalogue/history.h"

#include <QDateTime>
#include <QLineEdit>
#include <QTimer>

void TRahat::connectRecovery() {
    recovery_ = std::make_unique<RecoveryCopy>();
    recoveryTimer_ = new QTimer(this);
    recoveryTimer_->setSingleShot(true);
    connect(recoveryTimer_, &QTimer::timeout, this, [this] { writeRecoveryCopy(); });
    GridModel* model = st->model();
    connect(model, &QAbstractItemModel::modelReset, this, [this] { noteChange(); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { noteChange(); });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { noteChange(); });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { noteChange(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { noteChange(); });
    connect(model, &QAbstractItemModel::columnsInserted, this, [this] { noteChange(); });
    connect(model, &QAbstractItemModel::columnsRemoved, this, [this] { noteChange(); });
    connect(model, &GridModel::columnWidthChanged, this, [this] { noteChange(); });
    connect(model, &GridModel::columnWidthsReset, this, [this] { noteChange(); });
    connect(history, &CatalogueHistory::changed, this, [this] { noteChange(); });
}

void TRahat::setRecoveryDelays(int afterLastChangeMs, int atTheLatestMs) {
    recoveryDelay_ = afterLastChangeMs;
    recoveryLatest_ = atTheLatestMs;
}

void TRahat::noteChange() {
    // Writing waits until the user pauses, but never longer than the latest time after
    // the first change it would hold.
    if (!changeSince_.isValid())
        changeSince_.start();
    const qint64 left = recoveryLatest_ - changeSince_.elapsed();
    recoveryTimer_->start(static_cast<int>(std::clamp<qint64>(left, 0, recoveryDelay_)));
}

void TRahat::writeRecoveryCopy() {
    changeSince_.invalidate();
    if (!Modified)
        return;
    const int size = strToInt(fontti->text()).value_or(st->fontSize());
    try {
        recovery_->write(*st->model(), {FileName, title(), size, QDateTime::currentDateTime()});
    } catch (const std::exception&) {
        // The copy is a safety net: a folder that cannot be written must not interrupt
        // the user's work. The next change tries again.
    }
}

void TRahat::discardRecoveryCopy() {
    recoveryTimer_->stop();
    changeSince_.invalidate();
    recovery_->remove();
}

bool TRahat::hasRecoveryCopy() const {
    return recovery_->exists();
}

void TRahat::offerRecoveryCopies() {
    std::vector<LeftCopy> copies = findLeftCopies();
    for (LeftCopy& copy : copies) {
        const RecoveryInfo& info = copy.info();
        const QString name = info.title.isEmpty() ? QStringLiteral("nimetön") : info.title;
        const QString when = info.time.toString(QStringLiteral("d.M.yyyy 'klo' H.mm"));
        MsgButton answer = dialogs_.message(
            QStringLiteral("Kokoelmo päättyi tallentamatta. Palautetaanko luettelon %1 "
                           "tallentamattomat muutokset (%2)?")
                .arg(name, when),
            MsgType::Confirmation, MsgButton::Yes | MsgButton::No | MsgButton::Cancel);
        if (answer == MsgButton::Cancel)
            continue; // kept for the next start
        if (answer == MsgButton::No) {
            copy.discard();
            continue;
        }
        // Checked before the catalogue is touched: a damaged copy must not replace it.
        if (!isWholeCopy(copy.worksheetPath())) {
            const QString aside = copy.moveAside();
            dialogs_.information(
                QStringLiteral("Palautettavaa kopiota ei voinut lukea. Se on tallessa: %1")
                    .arg(aside));
            continue;
        }
        avaaxls(copy.worksheetPath());
        // The catalogue is back as it was: unsaved, under its own name, so that
        // "Tallenna" writes to where it came from.
        FileName = info.fileName;
        setTitle(info.title);
        Modified = true;
        history->clear();
        vaihdakoko();
        copy.discard();
        writeRecoveryCopy();
        // One catalogue at a time: the other copies wait for the next start.
        return;
    }
}
