// The search of the main window: "Etsi" (or Enter in the search box) runs it, match by
// match with the row highlighted, or all at once into the results window.

#include "app/trahat.h"
#include "document/cataloguedocument.h"
#include "platform/convert.h"
#include "platform/xiwidgets.h"
#include "search/matcher.h"
#include "search/thakulomake.h"

#include <QCheckBox>
#include <QLineEdit>

void TRahat::connectSearch() {
    connect(XiButton1, &QAbstractButton::clicked, this,
            [this] { command([this] { aloitahaku(); }); });
    // Enter is not taken from the box: it still reaches the box as it would without
    // the search.
    connect(hae, &QLineEdit::returnPressed, this, [this] { command([this] { onkoenter(); }); });
}

void TRahat::onkoenter() {
    aloitahaku();
}

void TRahat::aloitahaku() {
    st->commitEditing();
    const std::string needle = toCp1252(hae->text());
    if (needle.empty())
        return;
    if (yk->isChecked())
        findAllAtOnce(needle);
    else
        findNext(needle);
}

void TRahat::findNext(const std::string& needle) {
    bool passed = false; // a match was shown and the user went on from it
    for (int r = 1; r < st->rowCount(); ++r) {
        const std::vector<int> matches =
            matchPositions(*st->model(), r, needle, kFindNextSeparator);
        // A row that holds the text several times is presented once for each.
        // A match in a row the filter hides shows every row again first.
        if (!matches.empty())
            revealRow(r);
        for (size_t i = 0; i < matches.size(); ++i) {
            look.HighlightRow = true;
            st->setCol(1);
            st->setRow(r);
            repaintGrid();
            MsgButton answer =
                dialogs_.message(QStringLiteral("Etsi seuraava?"), MsgType::Confirmation,
                                 MsgButton::OK | MsgButton::Cancel);
            if (answer != MsgButton::OK) {
                look.HighlightRow = false;
                repaintGrid();
                return;
            }
            passed = true;
        }
    }
    dialogs_.information(passed ? QStringLiteral("Ei löytynyt enempää!")
                                : QStringLiteral("Ei löytynyt!"));
    look.HighlightRow = false;
    repaintGrid();
}

void TRahat::findAllAtOnce(const std::string& needle) {
    hakulomake->showResults(doc_->fontSize());
    collectAllAtOnce(*st->model(), needle, *hakulomake->hakulista->model());
}
