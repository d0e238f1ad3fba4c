/*
 * Builds a read-only text window once and refills it at each showGuide(), which also brings it to
 * the front.
 */
#include "app/panels/guidewindow.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

GuideWindow::GuideWindow(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("opas"));
    setWindowTitle(QStringLiteral("Lyhyt ohje – Kokoelmo"));
    auto* layout = new QVBoxLayout(this);
    text = new QPlainTextEdit(this);
    text->setReadOnly(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A wrapped line would break the columns of the guide's tables.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setAccessibleName(QStringLiteral("Lyhyt ohje"));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Sulje"), QDialogButtonBox::RejectRole);
    // The reject role sends the button down the same path as Esc.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The guide's lines are at most 80 characters wide.
    const QFontMetrics metrics(text->font());
    // Room for 84 characters, four to spare, and 40 pixels for what surrounds the text: an M of 8
    // pixels gives 712.
    resize(metrics.horizontalAdvance(QLatin1Char('M')) * 84 + 40, 600);
}

void GuideWindow::showGuide(const QByteArray& bytes) {
    text->setPlainText(QString::fromUtf8(bytes));
    show();
    // For a window already open, show() alone would leave it behind the others.
    raise();
    activateWindow();
}
