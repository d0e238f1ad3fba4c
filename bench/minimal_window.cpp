// The start-up baseline of bench/compare.sh: the least a Qt Widgets program does to show
// one window. Like the program under KOKOELMO_QUIT_AFTER_SHOW, it ends as soon as its
// window has been exposed (drawn for the first time).
#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

class QuitOnExpose : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(824, 568);
    window.show();
    QuitOnExpose quit;
    window.windowHandle()->installEventFilter(&quit);
    return app.exec();
}
