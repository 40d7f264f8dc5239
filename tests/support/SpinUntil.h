#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

// Runs the event loop until the condition holds or the time is up; returns the condition.
// Sleeps in the event loop between events (a deadline timer wakes it), so that what is timed
// is handled the moment it comes: QTest::qWaitFor sleeps 10 ms between its turns, which a
// transfer driven on this thread would pay for every read.
template <typename Condition> bool spinUntil(Condition condition, int timeoutMs)
{
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    deadline.start(qMax(0, timeoutMs));
    while (!condition()) {
        if (!deadline.isActive())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}
