#pragma once
// The filter bar above the catalogue grid: "Suodata:", the filter text, a clear button,
// a line for what the filter could not use, and the count of rows shown. It waits for
// the typing to pause before it tells the window the text changed, so that a long
// catalogue is filtered once per pause, not once per key.

#include <QWidget>

class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

class FilterBar : public QWidget {
    Q_OBJECT
public:
    // How long after the last key the text is told.
    static constexpr int kPauseMs = 150;

    explicit FilterBar(QWidget* parent);

    QLineEdit* edit = nullptr;
    QToolButton* clearButton = nullptr;
    QToolButton* valuesButton = nullptr; // the value list of the current column
    QLabel* message = nullptr;           // why a term filters nothing
    QLabel* count = nullptr;             // "N / M riviä"
    QLabel* values = nullptr;            // what the value lists keep: "Maa: 3 arvoa"

    QString text() const;
    // Tells textChanged now instead of after the pause (a pause pending is dropped).
    void flush();

signals:
    // The text after a pause in the typing, or at once when cleared.
    void textChanged(const QString& text);
    // Esc in the bar, or the clear button: the filter is to go, and the bar with it.
    void closeRequested();
    // Down in the bar: the focus to the first row shown.
    void downRequested();
    // The value list of the current column, asked from the bar.
    void valuesRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer* pause_ = nullptr;
};
