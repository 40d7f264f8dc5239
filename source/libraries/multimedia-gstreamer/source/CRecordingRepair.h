#pragma once

#include <QString>

#include <atomic>
#include <functional>

typedef struct _GstElement GstElement;

namespace Ulx {
namespace GStreamer {

// Makes a recording whole that did not end normally (the program killed, the power gone, the
// drive full). A recording is a fragmented MP4: a header without samples, fragments of half a
// second, and at a normal stop the fragments' index (mfra) closing the file. Without that index
// players read only the header's length and cannot seek, so the fragments are copied, picture
// by picture, into one ordinary MP4 beside the file, which takes the file's name only once it
// holds the same pictures up to the same last one, the header's creation time, the tags and the
// file's date.
// Only a file the recorder marked as its own (RecordingMark) whose writer is gone and which
// stays unchanged is touched; any other file is left as it is, whatever its shape. The caller
// makes sure the project is this program's (its lock), so that no other copy writes into it.
// Blocking: run it on a worker thread, never the GUI thread. Every wait is bounded by progress,
// every walk of the file by its bytes, and the cancel flag, when given, ends a repair within a
// fraction of a second.
class CRecordingRepair
{
public:
    enum Verdict
    {
        Whole,        // stopped normally, or already repaired: left as it is
        Cut,          // a recording of ours without its closing index
        NotARecording // not a recording this program writes (or cut inside its header)
    };
    enum Outcome
    {
        LeftAsItIs,
        Repaired,
        Failed,
        NoSpace // the drive would keep less than the reserve free: left as it is for now
    };

    explicit CRecordingRepair(const std::atomic<bool>* cancelled = nullptr);

    // Reads only the file's header boxes and its last bytes.
    static Verdict inspect(const QString& fileName);

    // The pictures whose bytes a Cut file holds, from its fragments' tables; -1 when unknown or
    // when the tables claim more than the file's bytes can hold. Stops at cancelled.
    static qint64 writtenPictures(const QString& fileName, const std::atomic<bool>* cancelled = nullptr);

    // Repairs fileName when it carries the recorder's mark, no recording writes it and it is
    // Cut; logs what it did and why.
    Outcome run(const QString& fileName);

    // Time without a single picture copied or read after which a repair gives up.
    static constexpr int StallTimeoutMs = 20000;
    void setStallTime(int ms) { m_stallMs = ms; }
    // The milliseconds the stall time is measured in; the monotonic clock unless a test sets
    // its own.
    void setStallClock(std::function<qint64()> now) { m_now = std::move(now); }
    // How long a file must stay unchanged before it is copied.
    static constexpr int DefaultQuietMs = 2000;
    void setQuietTime(int ms) { m_quietMs = ms; }
    // Free space a repair leaves on the drive, for a recording that runs beside it: 10 minutes
    // of a 1080p stream at 8 Mbit/s.
    static constexpr qint64 DefaultSpaceReserve = 600LL * 1024 * 1024;
    void setSpaceReserve(qint64 bytes) { m_spaceReserve = bytes; }

private:
    struct PictureCount
    {
        quint64 pictures = 0;
        qint64 lastPts = -1;
        qint64 lastDuration = 0;
    };
    // Runs the pipeline description with its "source" reading fileName and, where it has one,
    // its "sink" writing target; counts the buffers that reach counted's sink pad.
    bool copyPictures(const char* description, const char* counted, const QString& fileName,
                      const QString& target, PictureCount& count, QString* error);
    bool runToEnd(GstElement* pipeline, const std::atomic<quint64>& progress, QString* error);
    bool isCancelled() const { return m_cancelled && m_cancelled->load(); }
    // Whether the file keeps stamp for the quiet time (false also when cancelled).
    bool staysUnchanged(const QString& fileName, const QString& stamp);

    const std::atomic<bool>* m_cancelled = nullptr;
    int m_quietMs = DefaultQuietMs;
    int m_stallMs = StallTimeoutMs;
    std::function<qint64()> m_now;
    qint64 m_spaceReserve = DefaultSpaceReserve;
};

} // namespace GStreamer
} // namespace Ulx
