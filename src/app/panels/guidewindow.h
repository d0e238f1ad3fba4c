#pragma once
// The quick guide in a window of the program's own, for a desktop that has no program
// to open a text file with: the text of lueminut.txt, read-only, in a fixed-width font
// so that its tables keep their columns. Esc or "Sulje" closes it.

#include <QDialog>

class QPlainTextEdit;

class GuideWindow : public QDialog {
    Q_OBJECT
public:
    explicit GuideWindow(QWidget* parent);

    // Shows the guide's text (UTF-8, as the file is written).
    void showGuide(const QByteArray& text);

    QPlainTextEdit* text = nullptr;
};
