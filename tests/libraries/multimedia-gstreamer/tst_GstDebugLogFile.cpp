// The multimedia log (GStreamer's debug output at level 6 into the file GST_DEBUG_FILE names,
// as the program sets it when asked to) under a live stream from the RTSP test peer, until it
// has passed its bound twice: the file and its one former copy each stay within the bound.

#include "RtspPeer.h"

#include "CGstMultimediaLibrary.h"
#include "GstDebugLogFile.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <gst/gst.h>

class tst_GstDebugLogFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_log;

    static QByteArray head(const QString& fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.read(4096) : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_log = m_dir.filePath(QStringLiteral("GStreamer.log"));
        qputenv("GST_DEBUG", "*:6");
        qputenv("GST_DEBUG_FILE", m_log.toUtf8());
        QVERIFY(Ulx::GStreamer::CGstMultimediaLibrary::initialize(nullptr, nullptr));
        // Read by gst_init; the peer's own GStreamer must not write into the file.
        qunsetenv("GST_DEBUG");
        qunsetenv("GST_DEBUG_FILE");
        QVERIFY(QFileInfo::exists(m_log));
    }

    void boundedUnderAStream()
    {
        const qint64 bound = Ulx::GStreamer::GstDebugLogFile::MaximumFileSize;
        const QString old = m_log + QStringLiteral(".old");
        RtspPeer peer({"--width", "320", "--height", "240"});
        QVERIFY(peer.start());
        GError* error = nullptr;
        GstElement* pipeline = gst_parse_launch(
            qPrintable(QStringLiteral("rtspsrc location=%1 latency=50 ! rtph264depay ! h264parse ! avdec_h264 "
                                      "! videoconvert ! fakesink")
                           .arg(peer.url(QStringLiteral("/cam0_0")))),
            &error);
        QVERIFY2(pipeline, error ? error->message : "no pipeline");
        QVERIFY(gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE);
        const auto within = [&] { return QFileInfo(m_log).size() <= bound && QFileInfo(old).size() <= bound; };
        // Past the bound once: the former file is kept; past it again: that one gives way.
        QByteArray firstOld;
        QTRY_VERIFY_WITH_TIMEOUT(!within() || !(firstOld = head(old)).isEmpty(), 300000);
        QVERIFY(within());
        QTRY_VERIFY_WITH_TIMEOUT(!within() || (QFileInfo::exists(old) && head(old) != firstOld), 300000);
        QVERIFY(within());
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        QVERIFY(within());
        // GStreamer's own lines, from the stream's elements.
        QVERIFY(head(m_log).size() > 0);
        QFile log(m_log);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("rtspsrc"));
    }
};

QTEST_GUILESS_MAIN(tst_GstDebugLogFile)
#include "tst_GstDebugLogFile.moc"
