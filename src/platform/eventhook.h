#pragma once
// A handler for one kind of event of one object, run before the object handles the
// event, which then reaches it as before: a focus leaving a field, a double-click on a
// view's viewport. The hook lives as long as the object.

#include <QEvent>
#include <functional>

class QObject;

void onEvent(QObject* target, QEvent::Type type, std::function<void(QEvent*)> handler);
