#include "CRecordingRepair.h"

#include "CH264VideoRecordingPipeline.h"

#include "RecordingMark.h"

#include <CLogger.h>
#include <FilePermissions.h>
#include <FileReplacement.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QThread>
#include <QtEndian>

#include <functional>

#include <gst/gst.h>
#include <sys/stat.h>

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
// `available` of its `declared` bytes. -1 where the fragment is not laid out that way, or its
// tables claim more pictures than its own bytes hold: the walk never goes past them.
qint64 wholePicturesOf(const QByteArray& fragment, qint64 available, qint64 declared)
{
    qint64 pictures = 0;
    qint64 claimed = 0;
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
                    const qint64 field = inner + 16 + ((flags & 0x1) ? 4 : 0) + ((flags & 0x4) ? 4 : 0);
                    const int perSample = 4 * (((flags & 0x100) ? 1 : 0) + ((flags & 0x200) ? 1 : 0)
                                               + ((flags & 0x400) ? 1 : 0) + ((flags & 0x800) ? 1 : 0));
                    const bool sized = flags & 0x200;
                    if ((!sized && defaultSize <= 0) || field > inner + innerSize)
                        return -1;
                    // Its table, or the data its one size claims, must be in the fragment's bytes.
                    if ((sized && count > (inner + innerSize - field) / perSample)
                        || (!sized && count > declared / defaultSize))
                        return -1;
                    const int sizeAt = (flags & 0x100) ? 4 : 0;
                    for (qint64 i = 0; i < count; ++i) {
                        const qint64 pictureSize = sized ? readU32(fragment, field + i * perSample + sizeAt) : defaultSize;
                        claimed += pictureSize;
                        if (claimed > declared)
                            return -1;
                        if (claimed <= available)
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
qint64 picturesInFragments(QFile& file, qint64 fragmentsStart, const std::atomic<bool>* cancelled)
{
    qint64 pictures = 0;
    for (qint64 offset = fragmentsStart; offset + 8 <= file.size();) {
        if (cancelled && cancelled->load())
            return -1;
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
        if (dataSize < 8)
            return -1;
        const qint64 available = qMin(dataSize, file.size() - dataAt) - 8;
        const qint64 whole = wholePicturesOf(header, available, dataSize - 8);
        if (whole < 0)
            return -1;
        pictures += whole;
        if (dataAt + dataSize > file.size())
            return pictures;
        offset = dataAt + dataSize;
    }
    return pictures;
}

// Two pictures of a stream without a frame rate that came less than a tick of the file's time
// scale apart share one time stamp in the file; the parser gives the second no presentation
// time, and the muxer refuses a picture without one. Such a picture, and one not after the
// picture before it, is shown at the decoding time the parser gave it where that is after the
// one before, else a millisecond after it (more than a tick of any time scale the muxer
// picks), so the copy keeps every picture in its order.
const GstClockTime RepeatedPictureStep = GST_MSECOND;

struct LastTimes
{
    GstClockTime pts = GST_CLOCK_TIME_NONE;
    GstClockTime dts = GST_CLOCK_TIME_NONE;
};

GstPadProbeReturn orderTimestamps(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto* last = static_cast<LastTimes*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer || !GST_CLOCK_TIME_IS_VALID(last->pts)) {
        // The first picture keeps what it has: the muxer tells one without a time.
        if (buffer) {
            last->pts = GST_BUFFER_PTS(buffer);
            last->dts = GST_BUFFER_DTS_OR_PTS(buffer);
        }
        return GST_PAD_PROBE_OK;
    }
    const bool placed = GST_BUFFER_PTS_IS_VALID(buffer) && GST_BUFFER_PTS(buffer) > last->pts;
    const bool decodable = GST_BUFFER_DTS_IS_VALID(buffer) && GST_CLOCK_TIME_IS_VALID(last->dts)
                           && GST_BUFFER_DTS(buffer) > last->dts;
    if (!placed || !decodable) {
        buffer = gst_buffer_make_writable(buffer);
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
        if (!placed)
            GST_BUFFER_PTS(buffer) = GST_BUFFER_DTS_IS_VALID(buffer) && GST_BUFFER_DTS(buffer) > last->pts
                                         ? GST_BUFFER_DTS(buffer)
                                         : last->pts + RepeatedPictureStep;
        if (!decodable)
            GST_BUFFER_DTS(buffer) = qMin(GST_BUFFER_PTS(buffer),
                                          (GST_CLOCK_TIME_IS_VALID(last->dts) ? last->dts : last->pts) + RepeatedPictureStep);
    }
    last->pts = GST_BUFFER_PTS(buffer);
    last->dts = GST_BUFFER_DTS(buffer);
    return GST_PAD_PROBE_OK;
}

// The creation and modification times of a moov's mvhd, tkhd and mdhd boxes: read from the
// original's (times is empty), or written into the copy's.
bool headerTimes(QFile& file, QList<quint64>& times, bool write)
{
    Box movie = boxAt(file, 0);
    for (int boxes = 0; boxes < 64 && !movie.type.isEmpty() && movie.type != "moov"; ++boxes)
        movie = boxAt(file, movie.offset + movie.size);
    if (movie.type != "moov" || movie.size > LargestHeader || !file.seek(movie.offset))
        return false;
    QByteArray moov = file.read(movie.size);
    bool found = false;
    // Containers walked: moov, trak, mdia; boxes set: mvhd, tkhd, mdhd.
    std::function<void(qint64, qint64)> walk = [&](qint64 from, qint64 to) {
        for (qint64 at = from; at + 8 <= to;) {
            const qint64 size = readU32(moov, at);
            if (size < 8 || at + size > to)
                return;
            const QByteArray type = moov.mid(int(at) + 4, 4);
            if (type == "trak" || type == "mdia")
                walk(at + 8, at + size);
            if ((type == "mvhd" || type == "tkhd" || type == "mdhd") && size >= 32) {
                const bool wide = moov.at(int(at) + 8) == 1;
                const qint64 fields = at + 12;
                if (!write && !found) {
                    times = wide ? QList<quint64>{ qFromBigEndian<quint64>(moov.constData() + fields),
                                                   qFromBigEndian<quint64>(moov.constData() + fields + 8) }
                                 : QList<quint64>{ readU32(moov, fields), readU32(moov, fields + 4) };
                } else if (write && times.size() == 2) {
                    for (int i = 0; i < 2; ++i) {
                        if (wide)
                            qToBigEndian<quint64>(times.at(i), moov.data() + fields + 8 * i);
                        else
                            qToBigEndian<quint32>(quint32(qMin<quint64>(times.at(i), 0xFFFFFFFFu)),
                                                  moov.data() + fields + 4 * i);
                    }
                }
                found = true;
            }
            at += size;
        }
    };
    walk(8, moov.size());
    if (!write || !found)
        return found;
    return file.seek(movie.offset) && file.write(moov) == moov.size() && file.flush();
}

bool copyHeaderTimes(const QString& original, const QString& copy)
{
    QFile from(original);
    QFile to(copy);
    QList<quint64> times;
    return from.open(QIODevice::ReadOnly) && headerTimes(from, times, false) && to.open(QIODevice::ReadWrite)
           && headerTimes(to, times, true);
}

// Size, date to the nanosecond and inode: any write or replacement changes one of them.
QString fileStamp(const QString& fileName)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return {};
    return QStringLiteral("%1 %2.%3 %4")
        .arg(qint64(info.st_size))
        .arg(qint64(info.st_mtim.tv_sec))
        .arg(qint64(info.st_mtim.tv_nsec))
        .arg(quint64(info.st_ino));
}

void logLine(CLogger::LogLevel level, const char* message, const QString& fileName, const QString& detail = QString())
{
    CLogger::logMessage(level, LogCategory, message,
                        detail.isEmpty() ? QVariantList{ fileName } : QVariantList{ fileName, detail });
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

qint64 CRecordingRepair::writtenPictures(const QString& fileName, const std::atomic<bool>* cancelled)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const Box fileType = boxAt(file, 0);
    const Box movie = boxAt(file, fileType.size);
    return movie.type == "moov" ? picturesInFragments(file, movie.offset + movie.size, cancelled) : -1;
}

bool CRecordingRepair::staysUnchanged(const QString& fileName, const QString& stamp)
{
    QDeadlineTimer quiet(m_quietMs);
    while (!quiet.hasExpired() && !isCancelled())
        QThread::msleep(quint32(qBound<qint64>(1, quiet.remainingTime(), BusPollMs)));
    return !isCancelled() && !stamp.isEmpty() && fileStamp(fileName) == stamp;
}

CRecordingRepair::Outcome CRecordingRepair::run(const QString& fileName)
{
    const RecordingMark::Mark mark = RecordingMark::read(fileName);
    if (!mark.valid) {
        logLine(CLogger::LogLevelInfo, "Not marked as a recording of this program, left as it is", fileName);
        return LeftAsItIs;
    }
    if (CH264VideoRecordingPipeline::recordingsInto(fileName) > 0 || RecordingMark::writerRuns(mark)) {
        logLine(CLogger::LogLevelInfo, "Still being recorded, left to its recording", fileName);
        return LeftAsItIs;
    }
    // A copy that a killed repair left: named in the mark, so known as ours on any file system.
    const QString folder = QFileInfo(fileName).path() + QLatin1Char('/');
    if (!mark.copyName.isEmpty() && QFile::remove(folder + mark.copyName))
        logLine(CLogger::LogLevelInfo, "Removed the copy of an interrupted repair", fileName, mark.copyName);
    const QString stamp = fileStamp(fileName);
    const Verdict verdict = inspect(fileName);
    if (verdict == Whole) {
        // Ended normally, and the program went before the mark did.
        RecordingMark::remove(fileName);
        return LeftAsItIs;
    }
    if (verdict == NotARecording) {
        logLine(CLogger::LogLevelWarning, "Recording cut inside its header, cannot be repaired, left as it is", fileName);
        return Failed;
    }
    const qint64 written = writtenPictures(fileName, m_cancelled);
    logLine(CLogger::LogLevelWarning, "Recording without its closing index", fileName, QString::number(written));
    if (written <= 0) {
        logLine(CLogger::LogLevelError, "Recording not repaired, left as it is", fileName,
            isCancelled() ? QStringLiteral("cancelled")
                          : QStringLiteral("its fragments are not laid out as the recorder writes them"));
        return Failed;
    }
    if (!staysUnchanged(fileName, stamp)) {
        logLine(CLogger::LogLevelInfo, "Recording changed or repair cancelled, left as it is", fileName);
        return LeftAsItIs;
    }
    const QStorageInfo drive(QFileInfo(fileName).path());
    const qint64 size = QFileInfo(fileName).size();
    // The copy is about as large as the original; the reserve stays for a recording beside it.
    if (drive.bytesAvailable() - (size + size / 16) < m_spaceReserve) {
        logLine(CLogger::LogLevelWarning, "Recording not repaired for want of space, left as it is", fileName,
            QString::number(drive.bytesAvailable()));
        return NoSpace;
    }

    QString reason;
    std::unique_ptr<QTemporaryFile> copy = FileReplacement::createNewCopy(fileName, &reason);
    const QString copyName = copy ? QFileInfo(copy->fileName()).fileName() : QString();
    const auto fail = [&](const QString& why) {
        logLine(CLogger::LogLevelError, "Recording not repaired, left as it is", fileName, why);
        copy.reset();
        RecordingMark::nameCopy(fileName, mark, QString());
        return Failed;
    };
    if (!copy)
        return fail(reason);
    if (!RecordingMark::nameCopy(fileName, mark, copyName, &reason))
        return fail(QStringLiteral("cannot name the copy in the mark: ") + reason);
    PictureCount copied;
    PictureCount inCopy;
    // Not fragmented: one index for the whole file.
    if (!copyPictures("filesrc name=source ! qtdemux ! h264parse name=parser ! mp4mux ! filesink name=sink",
                      "parser", fileName, copy->fileName(), copied, &reason))
        return fail(QStringLiteral("copying the pictures failed: ") + reason);
    if (!copyPictures("filesrc name=source ! qtdemux ! fakesink name=counter sync=false", "counter",
                      copy->fileName(), QString(), inCopy, &reason))
        return fail(QStringLiteral("reading the copy back failed: ") + reason);
    // The same pictures up to the same last one, give or take the two files' time scales.
    const qint64 tolerance = qMax<qint64>(GST_MSECOND, copied.lastDuration / 2);
    if (copied.pictures == 0 || qint64(copied.pictures) != written || inCopy.pictures != copied.pictures
        || qAbs(inCopy.lastPts - copied.lastPts) > tolerance)
        return fail(QStringLiteral("the copy holds %1 pictures up to %2 ns, of %3 read up to %4 ns, of %5 written")
                        .arg(inCopy.pictures).arg(inCopy.lastPts).arg(copied.pictures).arg(copied.lastPts)
                        .arg(written));
    if (!copyHeaderTimes(fileName, copy->fileName()))
        return fail(QStringLiteral("cannot carry the header's creation time over"));
    const QFileDevice::Permissions mode = FileReplacement::modeToKeep(fileName).value_or(FilePermissions::newFileDefault());
    if (FilePermissions::setFileMode(*copy, mode, &reason) == FilePermissions::ModeResult::Failed)
        return fail(QStringLiteral("cannot set the file's mode: ") + reason);
    if (!FileReplacement::syncToDisk(*copy))
        return fail(QStringLiteral("cannot write the copy to the disk: ") + FileReplacement::writeFailure(*copy).reason);
    const QDateTime modified = QFileInfo(fileName).lastModified();
    // Nothing wrote the file since it was first looked at, and nothing writes it now.
    if (fileStamp(fileName) != stamp || CH264VideoRecordingPipeline::recordingsInto(fileName) > 0
        || RecordingMark::writerRuns(RecordingMark::read(fileName)) || isCancelled())
        return fail(QStringLiteral("the recording changed meanwhile, or the repair was cancelled"));
    if (!copy->setFileTime(modified, QFileDevice::FileModificationTime))
        return fail(QStringLiteral("cannot keep the file's date"));
    if (!FileReplacement::replaceFileWith(copy->fileName(), fileName))
        return fail(QStringLiteral("cannot give the copy the recording's name"));
    FileReplacement::dropCopyMark(*copy);
    copy->setAutoRemove(false);
    copy->close();
    FileReplacement::syncFolder(QFileInfo(fileName).path());
    RecordingMark::remove(fileName);
    logLine(CLogger::LogLevelInfo, "Recording repaired", fileName,
        QStringLiteral("%1 pictures up to %2 ms").arg(copied.pictures).arg(copied.lastPts / GST_MSECOND));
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
    LastTimes lastTimes;
    if (GstElement* parser = gst_bin_get_by_name(GST_BIN(pipeline), "parser")) {
        GstPad* pad = gst_element_get_static_pad(parser, "src");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, orderTimestamps, &lastTimes, nullptr);
        gst_object_unref(pad);
        gst_object_unref(parser);
    }
    const bool done = addCounter(pipeline, counted, "sink", &counter) && runToEnd(pipeline, counter.pictures, error);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    count.pictures = counter.pictures.load();
    count.lastPts = counter.lastPts;
    count.lastDuration = counter.lastDuration;
    return done;
}

// Runs the pipeline to its end of stream. A pipeline that goes on copying pictures is never cut
// short; one that copies none for its stall time is.
bool CRecordingRepair::runToEnd(GstElement* pipeline, const std::atomic<quint64>& progress, QString* error)
{
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return false;
    GstBus* bus = gst_element_get_bus(pipeline);
    bool ended = false;
    quint64 seen = 0;
    const auto now = [this] { return m_now ? m_now() : QDeadlineTimer::current().deadline(); };
    qint64 stallAt = now() + m_stallMs;
    // Looked at many times within a stall time.
    const qint64 pollMs = qBound(1, m_stallMs / 20, BusPollMs);
    while (!isCancelled()) {
        // Progress is looked at before the time, so that a look held up by a busy machine never
        // gives up on pictures copied meanwhile.
        if (progress.load() != seen) {
            seen = progress.load();
            stallAt = now() + m_stallMs;
        } else if (now() >= stallAt) {
            break;
        }
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus, pollMs * GST_MSECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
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
    }
    gst_object_unref(bus);
    if (!ended && error->isEmpty())
        *error = isCancelled() ? QStringLiteral("cancelled") : QStringLiteral("no progress");
    return ended;
}

} // namespace GStreamer
} // namespace Ulx
