// Video files for the recording repair's tests: recordings of the program's own recorder
// (stopped, or cut as a kill leaves them with their mark), other recorders' files, and what a
// file is byte for byte. Header only; the test initialises GStreamer first.
#pragma once

#include "CH264VideoRecordingPipeline.h"
#include "CRecordingRepair.h"
#include "EncodedStream.h"
#include "RecordingMark.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QtTest>

#include <gst/gst.h>

#include <sys/stat.h>

namespace RecordingFiles {

using Ulx::GStreamer::CH264VideoRecordingPipeline;
using Ulx::GStreamer::CRecordingRepair;
namespace RecordingMark = Ulx::GStreamer::RecordingMark;

const int Wait = 120000;
const int Fps = 30;

inline quint64 inodeOf(const QString& path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Bytes this process has read through read(2) and its kin so far (not the folders it listed).
inline qint64 bytesRead()
{
    for (const QByteArray& line : readAll(QStringLiteral("/proc/self/io")).split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// What a file is, byte for byte, with its date and inode: a replacement changes the inode.
inline QString fileState(const QString& path)
{
    const QFileInfo info(path);
    return QString::fromLatin1(QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha1).toHex())
           + QStringLiteral(" %1 %2").arg(info.lastModified().toMSecsSinceEpoch()).arg(info.size())
           + QStringLiteral(" %1").arg(inodeOf(path));
}

// Runs a GStreamer pipeline description to its end, in this process.
inline bool runPipeline(const QString& description)
{
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!pipeline || error) {
        qWarning() << (error ? error->message : "no pipeline");
        g_clear_error(&error);
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                                     GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ended = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ended;
}

// A fragmented MP4 as other recorders make it (tags, location, a 90 degree matrix), cut short
// as a kill leaves it (without its closing index) unless whole is asked for.
inline bool otherRecordersFile(const QString& fileName, bool whole)
{
    if (!runPipeline(QStringLiteral(
            "videotestsrc num-buffers=60 ! video/x-raw,width=160,height=120,framerate=30/1 ! x264enc key-int-max=15 "
            "! h264parse ! taginject tags=\"title=Pipe7,comment=imported,geo-location-latitude=52.1,"
            "geo-location-longitude=5.1,image-orientation=rotate-90\" ! mp4mux fragment-duration=500 "
            "! filesink location=\"%1\"").arg(fileName)))
        return false;
    if (whole)
        return true;
    const QByteArray bytes = readAll(fileName);
    const int index = bytes.lastIndexOf("mfra");
    return index > 4 && writeAll(fileName, bytes.left(index - 4));
}

// A stream as many cameras send it over RTSP: no frame rate in its caps nor in its own
// parameters (a variable frame rate), so that no element can tell a picture's length.
inline bool encodeWithoutRate(EncodedStream& stream, int frames)
{
    GstElement* pipeline = gst_parse_launch(
        QStringLiteral("videotestsrc num-buffers=%1 pattern=ball ! video/x-raw,format=I420,width=160,height=120,"
                       "framerate=%2/1 ! x264enc tune=zerolatency speed-preset=ultrafast bframes=0 key-int-max=%2 "
                       "insert-vui=false ! h264parse config-interval=-1 ! video/x-h264,stream-format=byte-stream,"
                       "alignment=au ! appsink name=sink sync=false").arg(frames).arg(Fps).toUtf8().constData(),
        nullptr);
    GstElement* sink = pipeline ? gst_bin_get_by_name(GST_BIN(pipeline), "sink") : nullptr;
    if (!sink)
        return false;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 30 * GST_SECOND)) {
        if (stream.caps.isEmpty()) {
            GstCaps* caps = gst_caps_copy(gst_sample_get_caps(sample));
            gst_structure_remove_field(gst_caps_get_structure(caps, 0), "framerate");
            gchar* text = gst_caps_to_string(caps);
            stream.caps = QByteArray(text, int(qstrlen(text)) + 1);
            g_free(text);
            gst_caps_unref(caps);
        }
        stream.buffers.append(gst_buffer_ref(gst_sample_get_buffer(sample)));
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return stream.buffers.size() == frames && !stream.caps.contains("framerate");
}

// A recording stopped normally, from frames encoded here.
inline bool recordStopped(const QString& fileName)
{
    EncodedStream stream;
    if (!stream.encode(45, 160, 120, Fps))
        return false;
    CH264VideoRecordingPipeline recording;
    recording.setStreamCaps(stream.caps);
    if (!recording.start(fileName))
        return false;
    for (int i = 0; i < stream.buffers.size(); ++i)
        recording.processBuffer(stream.copy(i));
    return recording.finishBlocking(30000);
}

// A cut recording of this process's recorder, its mark left: abort() ends it as a kill does.
// When repeatAt > 0, the stream has no frame rate and picture repeatAt comes a nanosecond
// after the one before it: apart for the recorder, one time stamp in the file's time scale.
inline bool recordCut(const QString& fileName, int frames, int repeatAt = -1)
{
    EncodedStream stream;
    if (!(repeatAt > 0 ? encodeWithoutRate(stream, frames) : stream.encode(frames, 160, 120, Fps)))
        return false;
    CH264VideoRecordingPipeline recording;
    recording.setStreamCaps(stream.caps);
    if (!recording.start(fileName))
        return false;
    for (int i = 0; i < stream.buffers.size(); ++i) {
        GstBuffer* buffer = stream.copy(i);
        if (i == repeatAt) {
            GST_BUFFER_PTS(buffer) = GST_BUFFER_PTS(stream.buffers.at(i - 1)) + 1;
            GST_BUFFER_DTS(buffer) = GST_BUFFER_DTS(stream.buffers.at(i - 1)) + 1;
        }
        recording.processBuffer(buffer);
    }
    // All but the fragment being gathered (half a second's pictures) are in the file.
    QDeadlineTimer deadline(Wait);
    while (CRecordingRepair::writtenPictures(fileName) < frames - Fps / 2 && !deadline.hasExpired())
        QTest::qWait(10);
    recording.abort();
    while (recording.isChangingState() && !deadline.hasExpired())
        QTest::qWait(10);
    return CRecordingRepair::inspect(fileName) == CRecordingRepair::Cut && RecordingMark::read(fileName).valid;
}

} // namespace RecordingFiles
