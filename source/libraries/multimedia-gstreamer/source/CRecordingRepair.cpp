#include "CRecordingRepair.h"

#include "CH264VideoRecordingPipeline.h"

#include <CLogger.h>
#include <FileReplacement.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gst/gst.h>

using Tovrin::Logging::CLogger;

namespace Ulx {
namespace GStreamer {

namespace {

const char LogCategory[] = "RecordingRepair";
const qint64 LargestHeader = 16 * 1024 * 1024;
const int BusPollMs = 100;

struct Box
{
    qint64 offset = 0;
    qint64 size = 0;
    QByteArray type;
};

// The box at offset, or an empty type where none fits in the file.
Box boxAt(QFile& file, qint64 offset)
{
    Box box;
    if (offset < 0 || offset + 8 > file.size() || !file.seek(offset))
        return box;
    const QByteArray head = file.read(16);
    if (head.size() < 8)
        return box;
    box.offset = offset;
    box.size = qFromBigEndian<quint32>(head.constData());
    box.type = head.mid(4, 4);
    if (box.size == 1 && head.size() == 16)
        box.size = qint64(qFromBigEndian<quint64>(head.constData() + 8));
    else if (box.size == 0)
        box.size = file.size() - offset;
    if (box.size < 8 || box.size > file.size() - offset)
        box.type.clear();
    return box;
}

struct Counter
{
    std::atomic<quint64> pictures { 0 };
    qint64 lastPts = -1;
    qint64 lastDuration = 0;
};

GstPadProbeReturn countPicture(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto* counter = static_cast<Counter*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (buffer && GST_BUFFER_PTS_IS_VALID(buffer) && qint64(GST_BUFFER_PTS(buffer)) >= counter->lastPts) {
        counter->lastPts = qint64(GST_BUFFER_PTS(buffer));
        counter->lastDuration = GST_BUFFER_DURATION_IS_VALID(buffer) ? qint64(GST_BUFFER_DURATION(buffer)) : 0;
    }
    ++counter->pictures;
    return GST_PAD_PROBE_OK;
}

bool addCounter(GstElement* pipeline, const char* elementName, const char* padName, Counter* counter)
{
    GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline), elementName);
    GstPad* pad = element ? gst_element_get_static_pad(element, padName) : nullptr;
    if (pad)
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, countPicture, counter, nullptr);
    if (pad)
        gst_object_unref(pad);
    if (element)
        gst_object_unref(element);
    return pad != nullptr;
}

void setLocation(GstElement* pipeline, const char* elementName, const QString& fileName)
{
    GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline), elementName);
    g_object_set(element, "location", QFile::encodeName(fileName).constData(), nullptr);
    gst_object_unref(element);
}

quint32 readU32(const QByteArray& data, qint64 at)
{
    return at >= 0 && at + 4 <= data.size() ? qFromBigEndian<quint32>(data.constData() + at) : 0;
}

// The pictures of one fragment (its moof, read whole) whose bytes are in the file: the sizes its
// trun lists, laid one after another from the start of the mdat's payload, which holds
// `available` bytes. -1 where the fragment is not laid out that way.
qint64 wholePicturesOf(const QByteArray& fragment, qint64 available)
{
    qint64 pictures = 0;
    for (qint64 at = 8; at + 8 <= fragment.size();) {
        const qint64 size = readU32(fragment, at);
        if (size < 8 || at + size > fragment.size())
            return -1;
        if (fragment.mid(int(at) + 4, 4) == "traf") {
            qint64 defaultSize = -1;
            for (qint64 inner = at + 8; inner + 8 <= at + size;) {
                const qint64 innerSize = readU32(fragment, inner);
                if (innerSize < 8 || inner + innerSize > at + size)
                    return -1;
                const QByteArray type = fragment.mid(int(inner) + 4, 4);
                const quint32 flags = readU32(fragment, inner + 8) & 0xFFFFFF;
                // Each optional field is four bytes, the base data offset eight.
                if (type == "tfhd" && (flags & 0x10))
                    defaultSize = readU32(fragment, inner + 16 + ((flags & 0x1) ? 8 : 0) + ((flags & 0x2) ? 4 : 0)
                                                        + ((flags & 0x8) ? 4 : 0));
                if (type == "trun") {
                    const qint64 count = readU32(fragment, inner + 12);
                    if (!(flags & 0x200) && defaultSize < 0)
                        return -1;
                    qint64 field = inner + 16 + ((flags & 0x1) ? 4 : 0) + ((flags & 0x4) ? 4 : 0);
                    const int perSample = 4 * (((flags & 0x100) ? 1 : 0) + ((flags & 0x200) ? 1 : 0)
                                               + ((flags & 0x400) ? 1 : 0) + ((flags & 0x800) ? 1 : 0));
                    const int sizeAt = (flags & 0x100) ? 4 : 0;
                    for (qint64 i = 0; i < count && field + perSample <= inner + innerSize; ++i, field += perSample) {
                        available -= (flags & 0x200) ? readU32(fragment, field + sizeAt) : defaultSize;
                        if (available < 0)
                            return pictures;
                        ++pictures;
                    }
                }
                inner += innerSize;
            }
        }
        at += size;
    }
    return pictures;
}

// Pictures whose bytes the cut file holds, counted from its fragments' own tables, apart from
// what a demuxer makes of them. -1 where the file is not laid out as the recorder writes.
qint64 picturesInFragments(QFile& file, qint64 fragmentsStart)
{
    qint64 pictures = 0;
    for (qint64 offset = fragmentsStart; offset + 8 <= file.size();) {
        const Box fragment = boxAt(file, offset);
        if (fragment.type != "moof" || fragment.size > LargestHeader)
            return fragment.type.isEmpty() ? pictures : -1;
        file.seek(fragment.offset);
        const QByteArray header = file.read(fragment.size);
        const qint64 dataAt = fragment.offset + fragment.size;
        if (dataAt + 8 > file.size() || !file.seek(dataAt))
            return pictures;
        const QByteArray dataHead = file.read(8);
        if (dataHead.mid(4, 4) != "mdat")
            return -1;
        const qint64 dataSize = readU32(dataHead, 0);
        const qint64 available = qMin(dataSize, file.size() - dataAt) - 8;
        const qint64 whole = wholePicturesOf(header, available);
        if (whole < 0)
            return -1;
        pictures += whole;
        if (dataSize < 8 || dataAt + dataSize > file.size())
            return pictures;
        offset = dataAt + dataSize;
    }
    return pictures;
}

QString fileStamp(const QString& fileName)
{
    const QFileInfo info(fileName);
    return QString::number(info.size()) + QLatin1Char(' ')
           + QString::number(info.lastModified().toMSecsSinceEpoch());
}

} // namespace

CRecordingRepair::CRecordingRepair(const std::atomic<bool>* cancelled)
    : m_cancelled(cancelled)
{
}

// What the recorder writes: ftyp, a moov with one H.264 track and mvex (the announcement of
// fragments), then moof/mdat pairs; at a normal stop an mfra whose closing mfro gives its size.
CRecordingRepair::Verdict CRecordingRepair::inspect(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return NotARecording;
    const Box fileType = boxAt(file, 0);
    if (fileType.type != "ftyp" || fileType.size > 1024)
        return NotARecording;
    // An ordinary MP4 (a repaired recording among them) may put its moov behind its samples.
    Box movie = boxAt(file, fileType.size);
    static const QList<QByteArray> passable = { "free", "skip", "wide", "mdat", "uuid" };
    for (int boxes = 0; boxes < 16 && passable.contains(movie.type); ++boxes)
        movie = boxAt(file, movie.offset + movie.size);
    if (movie.type != "moov" || movie.size > LargestHeader)
        return NotARecording;
    int tracks = 0;
    bool fragmented = false;
    for (qint64 offset = movie.offset + 8; offset < movie.offset + movie.size;) {
        const Box child = boxAt(file, offset);
        if (child.type.isEmpty() || child.offset + child.size > movie.offset + movie.size)
            return NotARecording;
        tracks += child.type == "trak" ? 1 : 0;
        fragmented = fragmented || child.type == "mvex";
        offset += child.size;
    }
    if (!fragmented)
        return Whole;
    file.seek(movie.offset);
    if (movie.offset != fileType.size || tracks != 1 || !file.read(movie.size).contains("avc1"))
        return NotARecording;
    const qint64 fragmentsStart = movie.offset + movie.size;
    const Box first = boxAt(file, fragmentsStart);
    if (!first.type.isEmpty() && first.type != "moof")
        return NotARecording;
    if (file.size() >= fragmentsStart + 16 && file.seek(file.size() - 16)) {
        const QByteArray tail = file.read(16);
        if (tail.size() == 16 && qFromBigEndian<quint32>(tail.constData()) == 16 && tail.mid(4, 4) == "mfro") {
            const qint64 indexSize = qFromBigEndian<quint32>(tail.constData() + 12);
            const Box index = boxAt(file, file.size() - indexSize);
            if (indexSize > 16 && index.offset >= fragmentsStart && index.type == "mfra" && index.size == indexSize)
                return Whole;
        }
    }
    return Cut;
}

qint64 CRecordingRepair::writtenPictures(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const Box fileType = boxAt(file, 0);
    const Box movie = boxAt(file, fileType.size);
    return movie.type == "moov" ? picturesInFragments(file, movie.offset + movie.size) : -1;
}

CRecordingRepair::Outcome CRecordingRepair::run(const QString& fileName)
{
    const Verdict verdict = inspect(fileName);
    if (verdict == NotARecording)
        CLogger::logMessage(CLogger::LogLevelInfo, LogCategory, "Not a recording of this program, left as it is",
                            { fileName });
    if (verdict != Cut)
        return LeftAsItIs;
    if (CH264VideoRecordingPipeline::recordingsInto(fileName) > 0)
        return LeftAsItIs;
    const qint64 written = writtenPictures(fileName);
    CLogger::logMessage(CLogger::LogLevelWarning, LogCategory, "Recording without its closing index",
                        { fileName, QString::number(written) });
    const QString stamp = fileStamp(fileName);
    PictureCount copied;
    PictureCount inCopy;
    QString reason;
    QString writeError;
    const bool replaced = FileReplacement::writeWholeFile(fileName, [&](QFileDevice& copy) {
        // Not fragmented: one index for the whole file.
        if (!copyPictures("filesrc name=source ! qtdemux ! h264parse name=parser ! mp4mux ! filesink name=sink",
                          "parser", fileName, copy.fileName(), copied, &reason)) {
            reason = QStringLiteral("copying the pictures failed: ") + reason;
            return false;
        }
        if (!copyPictures("filesrc name=source ! qtdemux ! fakesink name=counter sync=false", "counter",
                          copy.fileName(), QString(), inCopy, &reason)) {
            reason = QStringLiteral("reading the copy back failed: ") + reason;
            return false;
        }
        // The same pictures up to the same last one, give or take the two files' time scales.
        const qint64 tolerance = qMax<qint64>(GST_MSECOND, copied.lastDuration / 2);
        if (copied.pictures == 0 || qint64(copied.pictures) != written || inCopy.pictures != copied.pictures
            || qAbs(inCopy.lastPts - copied.lastPts) > tolerance) {
            reason = QStringLiteral("the copy holds %1 pictures up to %2 ns, of %3 read up to %4 ns, of %5 written")
                         .arg(inCopy.pictures).arg(inCopy.lastPts).arg(copied.pictures).arg(copied.lastPts)
                         .arg(written);
            return false;
        }
        if (fileStamp(fileName) != stamp || CH264VideoRecordingPipeline::recordingsInto(fileName) > 0) {
            reason = QStringLiteral("the recording changed meanwhile");
            return false;
        }
        return true;
    }, &writeError);
    if (!replaced) {
        CLogger::logMessage(CLogger::LogLevelError, LogCategory, "Recording not repaired, left as it is",
                            { fileName, reason.isEmpty() ? writeError : reason });
        return Failed;
    }
    CLogger::logMessage(CLogger::LogLevelInfo, LogCategory, "Recording repaired",
                        { fileName, QString::number(copied.pictures), QString::number(copied.lastPts / GST_MSECOND) });
    return Repaired;
}

bool CRecordingRepair::copyPictures(const char* description, const char* counted, const QString& fileName,
                                    const QString& target, PictureCount& count, QString* error)
{
    GError* parseError = nullptr;
    GstElement* pipeline = gst_parse_launch(description, &parseError);
    if (!pipeline || parseError) {
        *error = QString::fromUtf8(parseError ? parseError->message : "no pipeline");
        g_clear_error(&parseError);
        if (pipeline)
            gst_object_unref(pipeline);
        return false;
    }
    setLocation(pipeline, "source", fileName);
    if (!target.isEmpty())
        setLocation(pipeline, "sink", target);
    Counter counter;
    const bool done = addCounter(pipeline, counted, "sink", &counter) && runToEnd(pipeline, counter.pictures, error);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    count.pictures = counter.pictures.load();
    count.lastPts = counter.lastPts;
    count.lastDuration = counter.lastDuration;
    return done;
}

// Runs the pipeline to its end of stream. A pipeline that goes on copying pictures is never cut
// short; one that copies none for StallTimeoutMs is.
bool CRecordingRepair::runToEnd(GstElement* pipeline, const std::atomic<quint64>& progress, QString* error)
{
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return false;
    GstBus* bus = gst_element_get_bus(pipeline);
    bool ended = false;
    quint64 seen = 0;
    QDeadlineTimer stall(StallTimeoutMs);
    while (!isCancelled() && !stall.hasExpired()) {
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus, BusPollMs * GST_MSECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (message) {
            ended = GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
            if (!ended) {
                GError* gerror = nullptr;
                gst_message_parse_error(message, &gerror, nullptr);
                *error = QString::fromUtf8(gerror ? gerror->message : "");
                g_clear_error(&gerror);
            }
            gst_message_unref(message);
            break;
        }
        if (progress.load() != seen) {
            seen = progress.load();
            stall.setRemainingTime(StallTimeoutMs);
        }
    }
    gst_object_unref(bus);
    if (!ended && error->isEmpty())
        *error = isCancelled() ? QStringLiteral("cancelled") : QStringLiteral("no progress");
    return ended;
}

} // namespace GStreamer
} // namespace Ulx
