/*
 * Queues calls under a mutex and wakes the owning thread through a queued signal connected to
 * itself. Each signal runs at most one call, and one signal goes out per delivered call, so the
 * queue drains in the order the calls were handed over.
 */
#include "ui/Inbox.h"

#include <utility>

namespace qs::ui {

Inbox::Inbox(QObject* parent) : QObject(parent)
{
    connect(this, &Inbox::delivered, this, &Inbox::runOne, Qt::QueuedConnection);
}

void Inbox::deliver(std::function<void()> call)
{
    {
        const std::lock_guard lock(lock_);
        calls_.push_back(std::move(call));
    }
    emit delivered(QPrivateSignal{});
}

void Inbox::runOne()
{
    std::function<void()> call;
    {
        const std::lock_guard lock(lock_);
        if (calls_.empty())
            return;
        call = std::move(calls_.front());
        calls_.pop_front();
    }
    call();
}

} // namespace qs::ui
