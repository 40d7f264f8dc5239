/*
 * Qt Test suite that pins the multimedia value types and the error mappings: the image metadata's
 * defaults, coordinate flag, shared copies and QVariant transport; the remote file description;
 * the enumerations' counts and spot values read through their meta-objects; and how GStreamer
 * error domain and code pairs become streaming and recording errors. initTestCase runs before
 * every other slot, so GStreamer is up and the types are registered before any data function or
 * lookup by name uses them.
 */
#include "CImageMetaData.h"
#include "CRemoteFileInfo.h"
#include "GstErrorMapping.h"
#include "MultimediaTypes.h"
#include "RemoteMediaTypes.h"

#include <QMetaEnum>
#include <QtTest>

#include <gst/gst.h>

#include <cmath>

using Ulx::MultimediaTypes;
using Ulx::RemoteMediaTypes;
using Ulx::Multimedia::CImageMetaData;
using Ulx::Multimedia::CRemoteFileInfo;

class tst_MultimediaValueTypes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Null argc and argv pass no command line to GStreamer; the data functions below only
        // build their GST_*_ERROR domains after this.
        gst_init(nullptr, nullptr);
        // enumerationValues looks the enumeration types up by their names, so registration has to
        // come before it.
        MultimediaTypes::registerMetaTypes();
        RemoteMediaTypes::registerMetaTypes();
    }

    // A fresh value stores NaN in all three coordinates, so NaN alone cannot tell set from unset;
    // hasValidCoordinates is checked as a separate fact.
    void imageMetaDataDefaults()
    {
        const CImageMetaData metaData;
        QVERIFY(metaData.comment().isNull());
        QVERIFY(!metaData.timeStamp().isValid());
        QVERIFY(std::isnan(metaData.altitude()));
        QVERIFY(std::isnan(metaData.latitude()));
        QVERIFY(std::isnan(metaData.longitude()));
        QVERIFY(!metaData.hasValidCoordinates());
    }

    // The row picks which setter runs: 0 altitude, 1 latitude, 2 longitude.
    void anyCoordinateSetterMarksCoordinatesValid_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("altitude") << 0;
        QTest::newRow("latitude") << 1;
        QTest::newRow("longitude") << 2;
    }

    void anyCoordinateSetterMarksCoordinatesValid()
    {
        QFETCH(int, which);
        CImageMetaData metaData;
        // NaN is passed on purpose: the flag must follow from calling a setter, not from the
        // stored number being finite.
        const double nan = std::nan("");
        if (which == 0)
            metaData.setAltitude(nan);
        else if (which == 1)
            metaData.setLatitude(nan);
        else
            metaData.setLongitude(nan);
        QVERIFY(metaData.hasValidCoordinates());
        // clear() must reset the flag that any one setter raised.
        metaData.clear();
        QVERIFY(!metaData.hasValidCoordinates());
    }

    // Copies compare equal until one is written; writing to the copy or clearing it leaves the
    // source's comment as it was.
    void imageMetaDataSharesUntilWritten()
    {
        CImageMetaData source;
        source.setComment(QStringLiteral("joint offset"));
        CImageMetaData copy = source;
        QVERIFY(copy == source);
        copy.setComment(QStringLiteral("root intrusion"));
        QCOMPARE(source.comment(), QStringLiteral("joint offset"));
        QCOMPARE(copy.comment(), QStringLiteral("root intrusion"));
        QVERIFY(copy != source);

        CImageMetaData shared = source;
        shared.clear();
        QCOMPARE(source.comment(), QStringLiteral("joint offset"));
        QVERIFY(shared.comment().isNull());

        // Equal contents built apart are not the same value.
        CImageMetaData a;
        CImageMetaData b;
        QVERIFY(a != b);
        // Self-assignment must leave a equal to itself, even though two default values built apart
        // compare unequal.
        a = a;
        QVERIFY(a == a);
    }

    // Since separately built equal values differ, back == metaData shows the variant handed back
    // the same value, not a rebuilt one.
    void imageMetaDataPropertiesAndQueuedTransport()
    {
        CImageMetaData metaData;
        metaData.setTimeStamp(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        metaData.setLatitude(47.25);
        const QVariant variant = QVariant::fromValue(metaData);
        const CImageMetaData back = variant.value<CImageMetaData>();
        QVERIFY(back == metaData);
        QCOMPARE(back.latitude(), 47.25);
        const QMetaObject& meta = CImageMetaData::staticMetaObject;
        // Property 0 being "comment" means no inherited properties come before the five; the order
        // fixes comment first and longitude last.
        QCOMPARE(meta.propertyCount(), 5);
        QCOMPARE(meta.property(0).name(), "comment");
        QCOMPARE(meta.property(4).name(), "longitude");
    }

    void remoteFileInfo()
    {
        // A default description has size 0, unknown type, an empty name and an invalid creation
        // time.
        const CRemoteFileInfo empty;
        QCOMPARE(empty.fileSize(), qint64(0));
        QCOMPARE(empty.fileType(), RemoteMediaTypes::FileTypeUnknown);
        QVERIFY(empty.fileName().isEmpty());
        QVERIFY(!empty.creationTime().isValid());

        const QDateTime created(QDate(2023, 1, 2), QTime(3, 4, 5));
        // 5000000000 bytes is past the 32-bit range, so the size must survive as a qint64.
        const CRemoteFileInfo file(QStringLiteral("V0001.MP4"), QStringLiteral("/DCIM/V0001.MP4"), created,
                                   5000000000LL, RemoteMediaTypes::FileTypeVideo);
        QCOMPARE(file.fileName(), QStringLiteral("V0001.MP4"));
        QCOMPARE(file.fileUrl(), QStringLiteral("/DCIM/V0001.MP4"));
        QCOMPARE(file.creationTime(), created);
        QCOMPARE(file.fileSize(), 5000000000LL);
        QCOMPARE(file.fileType(), RemoteMediaTypes::FileTypeVideo);
        const QVector<CRemoteFileInfo> list { file, empty };
        // The whole vector goes through QVariant and must compare equal element by element, the
        // empty entry included.
        QCOMPARE(QVariant::fromValue(list).value<QVector<CRemoteFileInfo>>(), list);
    }

    // The stored and transmitted values, spot-checked through the meta-object system.
    void enumerationValues()
    {
        const QMetaObject& meta = MultimediaTypes::staticMetaObject;
        // Enumerators are indexed in declaration order, so adding, removing or reordering an
        // enumeration breaks the count or the names at 0 and 10.
        QCOMPARE(meta.enumeratorCount(), 11);
        QCOMPARE(QByteArray(meta.enumerator(0).name()), QByteArray("PlaybackState"));
        QCOMPARE(QByteArray(meta.enumerator(10).name()), QByteArray("StreamConfigError"));
        QCOMPARE(int(MultimediaTypes::StreamingResuming), 5);
        QCOMPARE(int(MultimediaTypes::StreamingErrorImageCaptureInternal), 6);
        QCOMPARE(int(MultimediaTypes::ImageOutputFormatJPEG), 2);
        QCOMPARE(int(MultimediaTypes::VideoConfig1440P30FPS), 13);
        QCOMPARE(int(MultimediaTypes::VideoConfig720P29_97FPS), 5);
        QCOMPARE(int(MultimediaTypes::PhotoResolution8MP), 3);
        QCOMPARE(int(MultimediaTypes::RecordingEnding), 4);
        const QMetaObject& remote = RemoteMediaTypes::staticMetaObject;
        QCOMPARE(remote.enumeratorCount(), 6);
        QCOMPARE(QByteArray(remote.enumerator(3).name()), QByteArray("MediaStorageState"));
        QCOMPARE(int(RemoteMediaTypes::MediaStorageError), 4);
        QCOMPARE(int(RemoteMediaTypes::FileListStateUpdating), 2);
        // RecordingTime must stay four bytes wide.
        QCOMPARE(sizeof(RemoteMediaTypes::RecordingTime), size_t(4));
        QVERIFY(QMetaType::type("Ulx::MultimediaTypes::StreamingError") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("Ulx::RemoteMediaTypes::CaptureError") != QMetaType::UnknownType);
    }

    void streamingErrorMapping_data()
    {
        // The domain is a GStreamer error quark carried as uint; the code is int so the own
        // domain's -1 fits.
        QTest::addColumn<uint>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("expected");
        const uint resource = GST_RESOURCE_ERROR;
        const uint stream = GST_STREAM_ERROR;
        QTest::newRow("open read") << resource << int(GST_RESOURCE_ERROR_OPEN_READ) << int(MultimediaTypes::StreamingErrorConnection);
        QTest::newRow("open write") << resource << int(GST_RESOURCE_ERROR_OPEN_WRITE) << int(MultimediaTypes::StreamingErrorConnection);
        QTest::newRow("open rw") << resource << int(GST_RESOURCE_ERROR_OPEN_READ_WRITE) << int(MultimediaTypes::StreamingErrorConnection);
        // Not found is not a connection error; only the open, read and write codes map to
        // StreamingErrorConnection.
        QTest::newRow("not found") << resource << int(GST_RESOURCE_ERROR_NOT_FOUND) << int(MultimediaTypes::StreamingErrorInternal);
        // A connection that broke off while streaming (the source's read or write failed).
        QTest::newRow("read") << resource << int(GST_RESOURCE_ERROR_READ) << int(MultimediaTypes::StreamingErrorConnection);
        QTest::newRow("write") << resource << int(GST_RESOURCE_ERROR_WRITE) << int(MultimediaTypes::StreamingErrorConnection);
        QTest::newRow("wrong type") << stream << int(GST_STREAM_ERROR_WRONG_TYPE) << int(MultimediaTypes::StreamingErrorInvalidStreamFormat);
        QTest::newRow("format") << stream << int(GST_STREAM_ERROR_FORMAT) << int(MultimediaTypes::StreamingErrorInvalidStreamFormat);
        QTest::newRow("decode") << stream << int(GST_STREAM_ERROR_DECODE) << int(MultimediaTypes::StreamingErrorCorruptedStreamData);
        QTest::newRow("demux") << stream << int(GST_STREAM_ERROR_DEMUX) << int(MultimediaTypes::StreamingErrorCorruptedStreamData);
        QTest::newRow("stream failed") << stream << int(GST_STREAM_ERROR_FAILED) << int(MultimediaTypes::StreamingErrorInternal);
        // A code with no mapping of its own in the core domain falls back to
        // StreamingErrorInternal.
        QTest::newRow("core, open code") << uint(GST_CORE_ERROR) << 5 << int(MultimediaTypes::StreamingErrorInternal);
        // Within the own domain only OversizedMessageErrorCode has its own result; any other code,
        // such as -1, is internal.
        QTest::newRow("own domain") << Ulx::GStreamer::OwnErrorDomain << -1 << int(MultimediaTypes::StreamingErrorInternal);
        QTest::newRow("oversized message") << Ulx::GStreamer::OwnErrorDomain << Ulx::GStreamer::OversizedMessageErrorCode
                                           << int(MultimediaTypes::StreamingErrorOversizedMessage);
    }

    void streamingErrorMapping()
    {
        QFETCH(uint, domain);
        QFETCH(int, code);
        QFETCH(int, expected);
        // The returned enumeration is compared as int, against the data column.
        QCOMPARE(int(Ulx::GStreamer::streamingErrorFromGstError(domain, code)), expected);
    }

    void recordingErrorMapping()
    {
        using Ulx::GStreamer::recordingErrorFromGstError;
        QCOMPARE(recordingErrorFromGstError(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_WRITE),
                 MultimediaTypes::RecordingErrorFileAccess);
        QCOMPARE(recordingErrorFromGstError(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_READ),
                 MultimediaTypes::RecordingErrorFileAccess);
        // A full drive is told as full, a failed write as the file's, neither as an internal fault.
        QCOMPARE(recordingErrorFromGstError(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NO_SPACE_LEFT),
                 MultimediaTypes::RecordingErrorDiskFull);
        QCOMPARE(recordingErrorFromGstError(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_WRITE),
                 MultimediaTypes::RecordingErrorFileAccess);
        // A settings failure is neither a file access nor a full drive, so it is internal.
        QCOMPARE(recordingErrorFromGstError(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_SETTINGS),
                 MultimediaTypes::RecordingErrorInternal);
        // A resource code under the stream domain is internal: the mapping looks at domain and
        // code together, not at the code alone.
        QCOMPARE(recordingErrorFromGstError(GST_STREAM_ERROR, GST_RESOURCE_ERROR_OPEN_WRITE),
                 MultimediaTypes::RecordingErrorInternal);
        // An unknown code in the own domain is internal for recording as well.
        QCOMPARE(recordingErrorFromGstError(Ulx::GStreamer::OwnErrorDomain, -2),
                 MultimediaTypes::RecordingErrorInternal);
    }
};

QTEST_GUILESS_MAIN(tst_MultimediaValueTypes)
#include "tst_MultimediaValueTypes.moc"
