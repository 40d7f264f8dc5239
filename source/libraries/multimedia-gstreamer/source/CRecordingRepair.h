#pragma once

#include <QString>

#include <atomic>

typedef struct _GstElement GstElement;

namespace Ulx {
namespace GStreamer {

// Makes a recording whole that did not end normally (the program killed, the power gone, the
// drive full). A recording is a fragmented MP4: a header without samples, fragments of half a
// second, and at a normal stop the fragments' index (mfra) closing the file. Without that index
// players read only the header's length and cannot seek, so the fragments are copied, picture
// by picture, into one ordinary MP4 beside the file, which takes the file's name only once it
// holds the same pictures up to the same last one.
// Blocking: run it on a worker thread, never the GUI thread. Every wait is bounded by progress,
// and the cancel flag, when given, ends a repair within a fraction of a second.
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
        Failed
    };

    explicit CRecordingRepair(const std::atomic<bool>* cancelled = nullptr);

    // Reads only the file's header boxes and its last bytes.
    static Verdict inspect(const QString& fileName);

    // The pictures whose bytes a Cut file holds, from its fragments' tables; -1 when unknown.
    static qint64 writtenPictures(const QString& fileName);

    // Repairs fileName when it is Cut and no recording holds it; logs what it did and why.
    Outcome run(const QString& fileName);

    // Time without a single picture copied or read after which a repair gives up.
    static constexpr int StallTimeoutMs = 20000;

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

    const std::atomic<bool>* m_cancelled = nullptr;
};

} // namespace GStreamer
} // namespace Ulx
