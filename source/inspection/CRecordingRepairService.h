#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>

// Finds the local recordings that did not end normally (the program killed, the power gone, the
// drive full) and makes them whole (Ulx::GStreamer::CRecordingRepair), one file at a time on a
// thread of its own: at start for every project under the projects folder, and for a project
// when it opens. Created and deleted by the application on the GUI thread; its destructor ends a
// repair in progress (the file stays as it was) and waits for the thread.
class CRecordingRepairService : public QObject
{
    Q_OBJECT

public:
    explicit CRecordingRepairService(QObject* parent = nullptr);
    ~CRecordingRepairService() override;

    // The recordings of every project folder right below projectsFolder.
    void repairProjectsUnder(const QString& projectsFolder);
    // The recordings of the project in projectPath.
    void repairProject(const QString& projectPath);

signals:
    // From the repair thread, after each file made whole.
    void recordingRepaired(QString fileName);
    // From the repair thread, once a request has been worked through.
    void projectsChecked(QString folder);

private:
    void repairVideosOf(const QStringList& projectPaths, const QString& requested);

    std::atomic<bool> m_cancelled { false };
    QThreadPool m_worker;
};
