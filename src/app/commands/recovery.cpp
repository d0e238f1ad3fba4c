// Recovery after a crash: the document keeps a copy of unsaved changes in the state
// folder; at start, copies that a program left behind when it ended without saving are
// offered back, and a copy that cannot be written is shown in the title bar.

#include "settings/recovery.h"
#include "app/trahat.h"
#include "document/cataloguedocument.h"
#include "files/readcontrol.h"

#include <QDateTime>
#include <QDir>

void TRahat::connectRecovery() {
    connect(doc_, &CatalogueDocument::recoveryCopyFailed, this, [this](const QString& reason) {
        recoveryProblem_ = reason;
        showWindowTitle();
    });
    connect(doc_, &CatalogueDocument::recoveryCopyWritten, this, [this] {
        recoveryProblem_.clear();
        showWindowTitle();
    });
}

void TRahat::offerRecoveryCopies() {
    removeCrashLeftovers();
    std::vector<LeftCopy> copies = findLeftCopies();
    for (LeftCopy& copy : copies) {
        const RecoveryInfo& info = copy.info();
        const QString name = info.title.isEmpty() ? QStringLiteral("nimetön") : info.title;
        const QString when = info.time.toString(QStringLiteral("d.M.yyyy 'klo' H.mm"));
        QString question = QStringLiteral("Kokoelmo päättyi tallentamatta. Palautetaanko luettelon "
                                          "%1 tallentamattomat muutokset (%2)?")
                               .arg(name, when);
        if (!info.fileName.isEmpty())
            question +=
                QStringLiteral("\n\nTiedosto: %1").arg(QDir::toNativeSeparators(info.fileName));
        MsgButton answer = dialogs_.message(question, MsgType::Confirmation,
                                            MsgButton::Yes | MsgButton::No | MsgButton::Cancel);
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
        // The catalogue is back as it was: unsaved, under its own name, so that
        // "Tallenna" writes to where it came from.
        try {
            doc_->restore(copy);
        } catch (const ReadCancelled&) {
            continue; // the user stopped the reading: kept for the next start
        }
        CellsLoaded = true;
        vaihdakoko();
        // One catalogue at a time: the other copies wait for the next start.
        return;
    }
}
