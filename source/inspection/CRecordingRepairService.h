#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>

// Makes whole the recordings of this program that did not end normally (the program killed, the
// power gone, the drive full), one file at a time on a thread of its own, when a project opens:
// only in a project this program holds, and only the files the recorder marked as its own
// (Ulx::GStreamer::CRecordingRepair). A project's finished recordings and every other file are
// not opened. Created and deleted by the application on the GUI thread; its destructor ends a
// repair in progress (the file stays as it was) and waits for the thread.
class CRecordingRepairService : public QObject
{
    Q_OBJECT

public:
    explicit CRecordingRepairService(QObject* parent = nullptr);
    ~CRecordingRepairService() override;

    // The marked recordings of the project in projectPath, which this program holds.
    void repairProject(const QString& projectPath);

    // For tests: how long a file must stay unchanged, and the free space a repair leaves.
    void setQuietTime(int ms) { m_quietMs = ms; }
    void setSpaceReserve(qint64 bytes) { m_spaceReserve = bytes; }

signals:
    // From the repair thread, after each file made whole.
    void recordingRepaired(QString fileName);
    // From the repair thread, once for a recording that cannot be repaired until the drive has
    // more free space; it is tried again only once it has.
    void repairNeedsSpace(QString fileName);
    // From the repair thread, once a request has been worked through.
    void projectsChecked(QString folder);

private:
    void repairVideosOf(const QString& projectPath);

    std::atomic<bool> m_cancelled { false };
    std::atomic<int> m_quietMs;
    std::atomic<qint64> m_spaceReserve;
    // The repair thread's own: per recording put off for space, the free bytes it needs.
    QHash<QString, qint64> m_waitingForSpace;
    QThreadPool m_worker;
};
