/*
 * Runs a callback ahead of an object's own event handling, through an event filter that is also
 * the object's child.
 */
#include "platform/eventhook.h"

#include <QObject>
#include <utility>

namespace {

class EventHook : public QObject {
public:
    EventHook(QObject* target, QEvent::Type type, std::function<void(QEvent*)> handler)
        : QObject(target)
        , type_(type)
        , handler_(std::move(handler)) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == type_)
            handler_(event);
        // False passes the event on to the target; true would stop it here.
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void(QEvent*)> handler_;
};

} // namespace

void onEvent(QObject* target, QEvent::Type type, std::function<void(QEvent*)> handler) {
    // The target owns the hook and deletes it.
    new EventHook(target, type, std::move(handler));
}
