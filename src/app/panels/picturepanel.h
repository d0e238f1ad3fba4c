#pragma once
// The picture panel of the main window: the pictures of the selected row, one at a time
// in panel1 (JPGImage1 fitted into its box), stepped through with Button2 (next) and
// Button1 (previous), with the counter Label3 ("2/3") while the row has several. The
// window runs the buttons' steps and, on viewRequested (a double-click on the
// picture), the viewer, each as a command of its own.
//
// The pictures are decoded beside the window (pictures/pictureloader.h): the panel asks
// for a picture and shows it when it arrives, and a picture that takes a while gives way
// to its name and "ladataan…" meanwhile. A missing picture shows its name and
// "puuttuu" in the panel, one that cannot be read its name and "ei voi näyttää".

#include "pictures/picturenames.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <string_view>

class QLabel;
class QTimer;
class QToolButton;
class TXiPanel;
class PictureLoader;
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
    // first one is shown, its name and "puuttuu" when its file is missing, or the panel
    // hides when the cell names none. A file that is no readable picture is reported by
    // pictureFailed and named in the panel; JPGImage1 keeps the previous picture.
    void showRow(const QString& folder, std::string_view names);
    // Steps `step` pictures on, round the list; a missing file is skipped silently and
    // the next step goes on from it.
    void stepPictures(int step);
    // Shows the picture at index of the row's list (the first of those just added to
    // it); a missing file is skipped silently.
    void showPictureAt(int index);
    // Fits JPGImage1 into its box by the picture's size.
    void fitPictureBox();

    // Whether a picture asked for has not arrived yet.
    bool loading() const;
    // The text shown instead of a picture (a missing one's name and "puuttuu"), or empty.
    QString notice() const;

signals:
    void viewRequested();
    // The picture asked for arrived and is shown.
    void pictureShown();
    // The picture asked for could not be read; message says why.
    void pictureFailed(const QString& message);

private:
    void hidePictures();
    void showCounter();
    void showPicture(const QString& path);
    void showNotice(const QString& path, const QString& state);
    void hideNotice();
    void setStepsVisible(bool several);

    PictureLoader* loader_ = nullptr;
    QLabel* notice_ = nullptr;   // over the box: a name and what became of its picture
    QTimer* slowWait_ = nullptr; // a picture not there by then shows its name meanwhile
    PictureFinder finder_;
    QStringList pictureFiles_;
    int pictureIndex_ = 0;
    QString currentPicture_;
};
