#pragma once
// Calls handed to the window's thread from any other: a job's steps and its
// end, the analysis worker's pieces. Each call waits in a queue under a
// std::mutex and a bare queued signal wakes the receiving thread, which runs
// one call per signal, so the calls run in the order they were handed over.
//
// Why not QMetaObject::invokeMethod with the call as a functor: the functor
// would be made on the worker and run and freed on the window's thread,
// handed over through Qt's event queue, whose locks are in a library
// ThreadSanitizer does not see; every such hand-off would read as a race.
// Under this mutex the hand-off is one TSan can follow.

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace qs::ui {

class Inbox : public QObject {
    Q_OBJECT
public:
    explicit Inbox(QObject* parent = nullptr);
    // Any thread. The call runs on the thread this inbox lives on; calls
    // still waiting when the inbox is destroyed never run.
    void deliver(std::function<void()> call);

signals:
    void delivered(QPrivateSignal);

private:
    void runOne();

    std::mutex lock_;
    std::deque<std::function<void()>> calls_;
};

} // namespace qs::ui
