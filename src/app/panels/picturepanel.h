#pragma once
// The picture panel of the main window: the pictures of the selected row, one at a time
// in panel1 (JPGImage1 fitted into its box), stepped through with Button2 (next) and
// Button1 (previous), with the counter Label3 ("2/3") while the row has several. The
// window runs the buttons' steps and, on viewRequested (a double-click on the
// picture), the viewer, each as a command of its own.

#include "pictures/picturenames.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <string_view>

class QLabel;
class QToolButton;
class TXiPanel;
class PictureView;

class PicturePanel : public QWidget {
    Q_OBJECT
public:
    // Placed in the bottom panel: its left edge is the step buttons', panel1 beside them.
    explicit PicturePanel(QWidget* parent);

    QToolButton* Button2 = nullptr; // next picture
    QToolButton* Button1 = nullptr; // previous picture
    QLabel* Label3 = nullptr;
    TXiPanel* panel1 = nullptr;
    PictureView* JPGImage1 = nullptr;

    const QStringList& PictureFiles() const { return pictureFiles_; }
    int PictureIndex() const { return pictureIndex_; }
    const QString& CurrentPicture() const { return currentPicture_; }

    // The pictures of a row whose last cell holds `names`, looked up in `folder`: the
    // first one is shown, or the panel hides when there is none or its file is missing.
    // A file that is no readable picture raises; the previous picture then stays.
    void showRow(const QString& folder, std::string_view names);
    // Steps `step` pictures on, round the list; a missing file is skipped silently and
    // the next step goes on from it.
    void stepPictures(int step);
    // Shows the picture at index of the row's list (the first of those just added to
    // it); a missing file is skipped silently.
    void showPictureAt(int index);
    // Fits JPGImage1 into its box by the picture's size.
    void fitPictureBox();

signals:
    void viewRequested();

private:
    void hidePictures();
    void showCounter();
    void showPicture(const QString& path);

    PictureFinder finder_;
    QStringList pictureFiles_;
    int pictureIndex_ = 0;
    QString currentPicture_;
};
