#include "CSystemConnectionInfo.h"
#include "flavors/Flavors.h"
#include "flavors/SystemAddresses.h"
#include "flavors/VendorData.h"

#include "CLogger.h"
#include "support/LogText.h"

#include <QtTest>

using namespace Ulx;
using CommunicationTypes::SystemFamily;
using CommunicationTypes::SystemType;

Q_DECLARE_METATYPE(Ulx::CommunicationTypes::SystemFamily)
Q_DECLARE_METATYPE(Ulx::CommunicationTypes::SystemType)

namespace {

// Where an installer puts the system-address file: beside the settings file the program
// writes (in this test's own configuration folder).
QString installerAddressFilePath()
{
    QSettings store(QStringLiteral("Tovrin"), QStringLiteral("Culvertix"));
    store.setValue(QStringLiteral("Settings/Version"), 1);
    store.sync();
    return QFileInfo(store.fileName()).dir().filePath(QStringLiteral("SystemAddresses.ini"));
}

} // namespace

class tst_Flavors : public QObject
{
    Q_OBJECT

private slots:
    void init() { Flavors::resetSystemEndpoints(); }
    void cleanup()
    {
        QFile::remove(installerAddressFilePath());
        Flavors::resetSystemEndpoints();
    }

    void recognisesNetworkNames_data();
    void recognisesNetworkNames();
    void buildsConnectionInfo_data();
    void buildsConnectionInfo();
    void unknownNameGivesDefaultConnectionInfo();
    void defaultWifiKeys();
    void familyRecordsAndDisplayNames();
    void systemTypeFromHardwareId_data();
    void systemTypeFromHardwareId();
    void systemTypeTable_data();
    void systemTypeTable();
    void unknownTypeGivesEmptyValues();
    void endpointsCanBeMovedWithinLoopback();
    void endpointsTakeAnyIpv4AddressOnly();
    void environmentMovesEveryHost();
    void environmentTakesAnyIpv4Address();
    void addressFileMovesEachHostAndABadOneIsLeftOut();
    void addressFileIsFoundBesideTheSettingsAndLogged();
    void addressesArePlainDottedDecimal();
};

void tst_Flavors::recognisesNetworkNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<SystemFamily>("family");

    QTest::newRow("zephira") << "Zephira_SN58213" << CommunicationTypes::SystemFamilyZephira;
    QTest::newRow("zephira lower case") << "zephira_sn58213" << CommunicationTypes::SystemFamilyZephira;
    QTest::newRow("zephira mixed case") << "ZEPHIRA_Sn00001" << CommunicationTypes::SystemFamilyZephira;
    QTest::newRow("zephira one short") << "Zephira_SN5821" << CommunicationTypes::SystemFamilyUnknown;
    QTest::newRow("zephira one long") << "Zephira_SN582134" << CommunicationTypes::SystemFamilyUnknown;
    QTest::newRow("zephira letter in serial") << "Zephira_SN58a13" << CommunicationTypes::SystemFamilyUnknown;
    QTest::newRow("zephira signed serial") << "Zephira_SN-5821" << CommunicationTypes::SystemFamilyZephira;
    QTest::newRow("zephira spaced serial") << "Zephira_SN 5821" << CommunicationTypes::SystemFamilyZephira;
    QTest::newRow("zephira blank serial") << "Zephira_SN     " << CommunicationTypes::SystemFamilyUnknown;
    QTest::newRow("hoselux") << "tetron+_SN70562" << CommunicationTypes::SystemFamilyHoselux;
    QTest::newRow("hoselux capital prefix") << "Tetron+_SN70562" << CommunicationTypes::SystemFamilyUnknown;
    QTest::newRow("hoselux upper case sn") << "tetron+_sn70562" << CommunicationTypes::SystemFamilyUnknown;
    QTest::newRow("hoselux one short") << "tetron+_SN7056" << CommunicationTypes::SystemFamilyUnknown;
    QTest::newRow("hoselux letter") << "tetron+_SN7O562" << CommunicationTypes::SystemFamilyUnknown;
    QTest::newRow("gullyrover") << "Gullyrover_SN12345" << CommunicationTypes::SystemFamilyGullyrover;
    QTest::newRow("gullyrover plus sign") << "Gullyrover_SN+5821" << CommunicationTypes::SystemFamilyGullyrover;
    QTest::newRow("gullyrover lower case") << "gullyrover_SN12345" << CommunicationTypes::SystemFamilyUnknown;
    QTest::newRow("gullyrover one long") << "Gullyrover_SN123456" << CommunicationTypes::SystemFamilyUnknown;
    QTest::newRow("pelkom") << "Pelkom-1234" << CommunicationTypes::SystemFamilyPelkom;
    QTest::newRow("pelkom kvt31") << "KVT31-AB7F" << CommunicationTypes::SystemFamilyPelkom;
    QTest::newRow("pelkom pqd42") << "PQD42" << CommunicationTypes::SystemFamilyPelkom;
    QTest::newRow("pelkom bare wqn") << "WQN" << CommunicationTypes::SystemFamilyPelkom;
    QTest::newRow("pelkom long") << "WQN with a very long network name indeed" << CommunicationTypes::SystemFamilyPelkom;
    QTest::newRow("pelkom lower case") << "pelkom-1234" << CommunicationTypes::SystemFamilyUnknown;
    QTest::newRow("pelkom prefix inside") << "xWQN" << CommunicationTypes::SystemFamilyUnknown;
    QTest::newRow("empty") << "" << CommunicationTypes::SystemFamilyUnknown;
    QTest::newRow("home network") << "FRITZ!Box 7590" << CommunicationTypes::SystemFamilyUnknown;
}

void tst_Flavors::recognisesNetworkNames()
{
    QFETCH(QString, name);
    QFETCH(SystemFamily, family);
    QCOMPARE(Flavors::systemFamilyFromNetworkName(name), family);
}

void tst_Flavors::buildsConnectionInfo_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<SystemFamily>("family");
    QTest::addColumn<QString>("familyName");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("spectator");

    QTest::newRow("zephira") << "Zephira_SN58213" << CommunicationTypes::SystemFamilyZephira << "Zephira"
                             << "Zephira skyRT" << "58213" << true;
    QTest::newRow("zephira lower case") << "zephira_sn58213" << CommunicationTypes::SystemFamilyZephira << "Zephira"
                                        << "Zephira skyRT" << "58213" << true;
    QTest::newRow("hoselux") << "tetron+_SN70562" << CommunicationTypes::SystemFamilyHoselux << "Hoselux"
                             << "Hoselux" << "70562" << false;
    QTest::newRow("gullyrover signed") << "Gullyrover_SN+5821" << CommunicationTypes::SystemFamilyGullyrover
                                       << "Gully Rover" << "Gullyrover" << "+5821" << true;
    QTest::newRow("pelkom") << "KVT31-AB7F" << CommunicationTypes::SystemFamilyPelkom << "Pelkom" << "Pelkom"
                            << "AB7F" << true;
    QTest::newRow("pelkom short name") << "WQN" << CommunicationTypes::SystemFamilyPelkom << "Pelkom" << "Pelkom"
                                       << "WQN" << true;
}

void tst_Flavors::buildsConnectionInfo()
{
    QFETCH(QString, name);
    QFETCH(SystemFamily, family);
    QFETCH(QString, familyName);
    QFETCH(QString, displayName);
    QFETCH(QString, serial);
    QFETCH(bool, spectator);

    const CSystemConnectionInfo info = Flavors::connectionInfoFromNetworkName(name);
    QCOMPARE(info.networkName(), name);
    QCOMPARE(info.family(), family);
    QCOMPARE(info.familyName(), familyName);
    QCOMPARE(info.displayName(), displayName);
    QCOMPARE(info.serialNumber(), serial);
    QCOMPARE(info.supportsSpectatorMode(), spectator);
}

void tst_Flavors::unknownNameGivesDefaultConnectionInfo()
{
    const CSystemConnectionInfo info = Flavors::connectionInfoFromNetworkName(QStringLiteral("Tetron+_SN70562"));
    QVERIFY(info.networkName().isEmpty());
    QVERIFY(info.familyName().isEmpty());
    QVERIFY(info.serialNumber().isEmpty());
    QVERIFY(info.displayName().isEmpty());
    QCOMPARE(info.family(), CommunicationTypes::SystemFamilyUnknown);
    QCOMPARE(info.supportsSpectatorMode(), false);
}

void tst_Flavors::defaultWifiKeys()
{
    QCOMPARE(Flavors::defaultWifiKey(CommunicationTypes::SystemFamilyZephira), QStringLiteral("40617295"));
    QCOMPARE(Flavors::defaultWifiKey(CommunicationTypes::SystemFamilyHoselux), QStringLiteral("8305172946"));
    QCOMPARE(Flavors::defaultWifiKey(CommunicationTypes::SystemFamilyGullyrover), QStringLiteral("40617295"));
    // An open network: the key is null, not merely empty, so the open-network connect is used.
    QVERIFY(Flavors::defaultWifiKey(CommunicationTypes::SystemFamilyPelkom).isNull());
    QVERIFY(Flavors::defaultWifiKey(CommunicationTypes::SystemFamilyUnknown).isNull());
    QVERIFY(Flavors::defaultWifiKey(static_cast<SystemFamily>(42)).isNull());
}

void tst_Flavors::familyRecordsAndDisplayNames()
{
    QVERIFY(!Flavors::familyRecord(CommunicationTypes::SystemFamilyUnknown));
    const SystemFamilyRecord* zephira = Flavors::familyRecord(CommunicationTypes::SystemFamilyZephira);
    QVERIFY(zephira);
    QCOMPARE(zephira->displayName, Flavors::VendorData::ZEPHIRA_DISPLAY_NAME());
    QCOMPARE(Flavors::VendorData::ZEPHIRA_DISPLAY_NAME(), QStringLiteral("Zephira skyRT"));
    QCOMPARE(Flavors::VendorData::HOSELUX_DISPLAY_NAME(), QStringLiteral("Hoselux"));
    QCOMPARE(Flavors::VendorData::GULLYROVER_DISPLAY_NAME(), QStringLiteral("Gullyrover"));
    QCOMPARE(Flavors::VendorData::PELKOM_DISPLAY_NAME(), QStringLiteral("Pelkom"));
    QVERIFY(zephira->matchesNetworkName(QStringLiteral("Zephira_SN00000")));
    QCOMPARE(zephira->serialNumberFromNetworkName(QStringLiteral("Zephira_SN01234")), QStringLiteral("01234"));
}

void tst_Flavors::systemTypeFromHardwareId_data()
{
    QTest::addColumn<QString>("hardwareId");
    QTest::addColumn<SystemType>("type");

    QTest::newRow("zpx2") << "ZPX_2.0 V01" << CommunicationTypes::SystemTypeZPX2;
    QTest::newRow("gullyrover") << "GLYRV_1.0 V01" << CommunicationTypes::SystemTypeGullyrover;
    QTest::newRow("zpx") << "ZPX_1.0 V01" << CommunicationTypes::SystemTypeZPX;
    QTest::newRow("zph") << "ZPH_4.0 V01" << CommunicationTypes::SystemTypeZPH;
    QTest::newRow("pelkom") << "Pelkom_1.0 V01" << CommunicationTypes::SystemTypePelkom;
    QTest::newRow("lower-case v") << "ZPX_1.0 v01" << CommunicationTypes::SystemTypeUnknown;
    QTest::newRow("trailing blank") << "ZPX_1.0 V01 " << CommunicationTypes::SystemTypeUnknown;
    // The Hoselux record has no id; the link controller refuses such types itself.
    QTest::newRow("empty") << "" << CommunicationTypes::SystemTypeHoselux;
    QTest::newRow("null") << QString() << CommunicationTypes::SystemTypeHoselux;
}

void tst_Flavors::systemTypeFromHardwareId()
{
    QFETCH(QString, hardwareId);
    QFETCH(SystemType, type);
    QCOMPARE(Flavors::systemTypeFromHardwareId(hardwareId), type);
}

void tst_Flavors::systemTypeTable_data()
{
    QTest::addColumn<SystemType>("type");
    QTest::addColumn<QString>("hardwareId");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("caps");
    QTest::addColumn<uint>("latency");
    QTest::addColumn<bool>("sequenceNumbers");
    QTest::addColumn<bool>("softwareDecoding");
    QTest::addColumn<bool>("overTcp");
    QTest::addColumn<bool>("stopOnPause");

    const QByteArray nal("video/x-h264, stream-format=(string)byte-stream, alignment=(string)nal");
    const QByteArray au("video/x-h264, stream-format=(string)avc, alignment=(string)au");
    QTest::newRow("zpx2") << CommunicationTypes::SystemTypeZPX2 << "ZPX_2.0 V01" << "rtsp://127.0.0.1:9001/stream"
                          << nal << 10u << true << false << false << false;
    QTest::newRow("hoselux") << CommunicationTypes::SystemTypeHoselux << "" << "rtsp://127.0.0.1/liveRTSP/av2" << au
                             << 300u << false << true << true << true;
    QTest::newRow("gullyrover") << CommunicationTypes::SystemTypeGullyrover << "GLYRV_1.0 V01"
                                << "rtsp://127.0.0.1:9001/stream" << nal << 10u << true << false << false << false;
    QTest::newRow("zpx") << CommunicationTypes::SystemTypeZPX << "ZPX_1.0 V01" << "rtsp://127.0.0.1/cam0_0" << nal
                         << 100u << false << false << false << false;
    QTest::newRow("zph") << CommunicationTypes::SystemTypeZPH << "ZPH_4.0 V01" << "rtsp://ZP:9274@127.0.0.1" << nal
                         << 100u << false << false << false << false;
    QTest::newRow("pelkom") << CommunicationTypes::SystemTypePelkom << "Pelkom_1.0 V01" << "rtsp://:@127.0.0.1/0"
                            << nal << 100u << false << false << false << false;
}

void tst_Flavors::systemTypeTable()
{
    QFETCH(SystemType, type);
    QFETCH(QString, hardwareId);
    QFETCH(QString, url);
    QFETCH(QByteArray, caps);
    QFETCH(uint, latency);
    QFETCH(bool, sequenceNumbers);
    QFETCH(bool, softwareDecoding);
    QFETCH(bool, overTcp);
    QFETCH(bool, stopOnPause);

    QCOMPARE(Flavors::rtspUrl(type), url);
    QCOMPARE(Flavors::h264Caps(type), caps);
    QCOMPARE(Flavors::rtspLatency(type), latency);
    QCOMPARE(Flavors::systemTypeUsesSequenceNumbers(type), sequenceNumbers);
    QCOMPARE(Flavors::preferSoftwareDecoding(type), softwareDecoding);
    QCOMPARE(Flavors::rtspOverTcp(type), overTcp);
    QCOMPARE(Flavors::stopStreamOnPause(type), stopOnPause);

    const std::optional<SystemTypeRecord> record = Flavors::systemTypeRecord(type);
    QVERIFY(record.has_value());
    QCOMPARE(record->type, type);
    QCOMPARE(record->hardwareId, hardwareId);
    QCOMPARE(record->rtspUrl, url);
    QCOMPARE(record->h264Caps, caps);
    QCOMPARE(record->rtspLatency, latency);
}

void tst_Flavors::unknownTypeGivesEmptyValues()
{
    const SystemType unknown = CommunicationTypes::SystemTypeUnknown;
    QVERIFY(!Flavors::systemTypeRecord(unknown).has_value());
    QVERIFY(Flavors::rtspUrl(unknown).isNull());
    QVERIFY(Flavors::h264Caps(unknown).isNull());
    QCOMPARE(Flavors::rtspLatency(unknown), 0u);
    QCOMPARE(Flavors::systemTypeUsesSequenceNumbers(unknown), false);
    QCOMPARE(Flavors::preferSoftwareDecoding(unknown), false);
    QCOMPARE(Flavors::rtspOverTcp(unknown), false);
    QCOMPARE(Flavors::stopStreamOnPause(unknown), false);
    QVERIFY(Flavors::rtspUrl(static_cast<SystemType>(99)).isNull());
}

void tst_Flavors::endpointsCanBeMovedWithinLoopback()
{
    QVERIFY(Flavors::setSystemEndpoint(Flavors::SystemHost::ZephiraVideoServer, QStringLiteral("127.0.0.2"), 18554));
    QCOMPARE(Flavors::rtspUrl(CommunicationTypes::SystemTypeZPX), QStringLiteral("rtsp://127.0.0.2:18554/cam0_0"));
    QCOMPARE(Flavors::rtspUrl(CommunicationTypes::SystemTypeZPH), QStringLiteral("rtsp://ZP:9274@127.0.0.2:18554"));
    // The other hosts stay where they were.
    QCOMPARE(Flavors::rtspUrl(CommunicationTypes::SystemTypeZPX2), QStringLiteral("rtsp://127.0.0.1:9001/stream"));

    QVERIFY(Flavors::setSystemEndpoint(Flavors::SystemHost::BrennicVideoServer, QStringLiteral("127.0.0.1"), 0));
    QCOMPARE(Flavors::rtspUrl(CommunicationTypes::SystemTypeGullyrover), QStringLiteral("rtsp://127.0.0.1/stream"));

    Flavors::resetSystemEndpoints();
    QCOMPARE(Flavors::rtspUrl(CommunicationTypes::SystemTypeZPX), QStringLiteral("rtsp://127.0.0.1/cam0_0"));
}

void tst_Flavors::endpointsTakeAnyIpv4AddressOnly()
{
    // Only parsed and stored: nothing connects to these.
    QVERIFY(Flavors::setSystemEndpoint(Flavors::SystemHost::PelkomVideoServer, QStringLiteral("192.168.1.10"), 554));
    QCOMPARE(Flavors::rtspUrl(CommunicationTypes::SystemTypePelkom), QStringLiteral("rtsp://:@192.168.1.10:554/0"));
    QVERIFY(Flavors::setSystemEndpoint(Flavors::SystemHost::PelkomVideoServer, QStringLiteral(" 10.0.0.1 "), 0));
    QCOMPARE(Flavors::systemEndpoint(Flavors::SystemHost::PelkomVideoServer).address, QStringLiteral("10.0.0.1"));

    const QStringList refused = {QStringLiteral("::1"),        QStringLiteral("localhost"), QStringLiteral(""),
                                 QStringLiteral("127.0.0.1.5"), QStringLiteral("not an address"),
                                 QStringLiteral("256.1.1.1"),  QStringLiteral("127.1"),     QStringLiteral("0.0.0.0"),
                                 QStringLiteral("224.0.0.1"),  QStringLiteral("1.2.3.-4")};
    for (const QString& address : refused) {
        QVERIFY2(!Flavors::setSystemEndpoint(Flavors::SystemHost::PelkomVideoServer, address, 554),
                 qPrintable(address));
    }
    QCOMPARE(Flavors::systemEndpoint(Flavors::SystemHost::PelkomVideoServer).address, QStringLiteral("10.0.0.1"));
}

void tst_Flavors::environmentMovesEveryHost()
{
    qputenv("CX_SYSTEM_ADDRESS", "127.0.0.9");
    Flavors::resetSystemEndpoints();
    qunsetenv("CX_SYSTEM_ADDRESS");
    QCOMPARE(Flavors::rtspUrl(CommunicationTypes::SystemTypeHoselux), QStringLiteral("rtsp://127.0.0.9/liveRTSP/av2"));
    QCOMPARE(Flavors::rtspUrl(CommunicationTypes::SystemTypeZPX2), QStringLiteral("rtsp://127.0.0.9:9001/stream"));
    QCOMPARE(Flavors::rtspUrl(CommunicationTypes::SystemTypePelkom), QStringLiteral("rtsp://:@127.0.0.9/0"));
}

void tst_Flavors::environmentTakesAnyIpv4Address()
{
    qputenv("CX_SYSTEM_ADDRESS", "192.168.0.1");
    Flavors::resetSystemEndpoints();
    QCOMPARE(Flavors::rtspUrl(CommunicationTypes::SystemTypeZPX), QStringLiteral("rtsp://192.168.0.1/cam0_0"));
    qputenv("CX_SYSTEM_ADDRESS", "camera.local");
    Flavors::resetSystemEndpoints();
    qunsetenv("CX_SYSTEM_ADDRESS");
    QCOMPARE(Flavors::rtspUrl(CommunicationTypes::SystemTypeZPX), QStringLiteral("rtsp://127.0.0.1/cam0_0"));
}

namespace {

void writeAddressFile(const QByteArray& content)
{
    const QString path = installerAddressFilePath();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

void tst_Flavors::addressFileMovesEachHostAndABadOneIsLeftOut()
{
    using Host = Flavors::SystemHost;
    const QList<QPair<Host, QString>> hosts = {
        {Host::BrennicVideoServer, QStringLiteral("127.0.0.2")}, {Host::ZephiraVideoServer, QStringLiteral("127.0.0.3")},
        {Host::PelkomVideoServer, QStringLiteral("127.0.0.4")},  {Host::HoseluxCamera, QStringLiteral("127.0.0.5")},
        {Host::BrennicEncoderBoard, QStringLiteral("127.0.0.6")}, {Host::ZPXEncoderBoard, QStringLiteral("127.0.0.7")}};
    writeAddressFile("; the addresses of the systems' hosts\n"
                     "[General]\n"
                     "BrennicVideoServer=127.0.0.2\n"
                     "ZephiraVideoServer = 127.0.0.3\n"
                     "PelkomVideoServer=127.0.0.4\n"
                     "HoseluxCamera=127.0.0.5\n"
                     "BrennicEncoderBoard=127.0.0.6\n"
                     "ZPXEncoderBoard=127.0.0.7\n");
    Flavors::resetSystemEndpoints();
    for (const auto& host : hosts)
        QCOMPARE(Flavors::systemEndpoint(host.first).address, host.second);
    // The hosts' ports stay the built-in ones.
    QCOMPARE(Flavors::rtspUrl(CommunicationTypes::SystemTypeZPX2), QStringLiteral("rtsp://127.0.0.2:9001/stream"));
    QCOMPARE(Flavors::rtspUrl(CommunicationTypes::SystemTypeZPH), QStringLiteral("rtsp://ZP:9274@127.0.0.3"));
    QCOMPARE(Flavors::rtspUrl(CommunicationTypes::SystemTypeHoselux), QStringLiteral("rtsp://127.0.0.5/liveRTSP/av2"));

    // A host left out keeps its built-in address; any IPv4 address is taken (nothing connects).
    writeAddressFile("HoseluxCamera=192.168.42.1\n");
    Flavors::resetSystemEndpoints();
    QCOMPARE(Flavors::systemEndpoint(Host::HoseluxCamera).address, QStringLiteral("192.168.42.1"));
    QCOMPARE(Flavors::systemEndpoint(Host::ZephiraVideoServer).address, QStringLiteral("127.0.0.1"));

    // A file with one bad entry is left out as a whole, with a log line naming the entry.
    const QString logPath = QDir::temp().filePath(QStringLiteral("addresses.log"));
    QFile::remove(logPath);
    Tovrin::Logging::CLogger::setOutputFileName(logPath);
    const QList<QByteArray> malformed = {"BrennicVideoServer=127.0.0.2\nHoseluxCamera=camera.local\n",
                                         "BrennicVideoServer=127.0.0.2\nVideoServer=127.0.0.9\n",
                                         "[Cameras]\nHoseluxCamera=127.0.0.5\n",
                                         "BrennicVideoServer=127.0.0.2, 127.0.0.3\n"};
    for (const QByteArray& content : malformed) {
        writeAddressFile(content);
        Flavors::resetSystemEndpoints();
        for (const auto& host : hosts)
            QVERIFY2(Flavors::systemEndpoint(host.first).address == QStringLiteral("127.0.0.1"), content.constData());
    }
    Tovrin::Logging::CLogger::setOutputFileName(QString());
    const QString log = readLogText(logPath);
    QCOMPARE(log.count(QLatin1String("is not a host with an IPv4 address; the built-in addresses stay.")), 4);
    QVERIFY(log.contains(QLatin1String("\"HoseluxCamera\"")));
    QVERIFY(log.contains(QLatin1String("\"VideoServer\"")));
    QVERIFY(log.contains(QLatin1String("\"Cameras/HoseluxCamera\"")));
}

void tst_Flavors::addressFileIsFoundBesideTheSettingsAndLogged()
{
    // The folder the README names, under this test's own configuration home.
    const QString path = installerAddressFilePath();
    QCOMPARE(path, qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Tovrin/SystemAddresses.ini"));
    QVERIFY(QFileInfo::exists(QFileInfo(path).dir().filePath(QStringLiteral("Culvertix.conf"))));

    const QString logPath = QDir::temp().filePath(QStringLiteral("address-file.log"));
    QFile::remove(logPath);
    Tovrin::Logging::CLogger::setOutputFileName(logPath);
    QFile::remove(path);
    Flavors::resetSystemEndpoints();
    writeAddressFile("ZephiraVideoServer=127.0.0.8\n");
    Flavors::resetSystemEndpoints();
    Tovrin::Logging::CLogger::setOutputFileName(QString());

    QCOMPARE(Flavors::systemEndpoint(Flavors::SystemHost::ZephiraVideoServer).address, QStringLiteral("127.0.0.8"));
    const QString log = readLogText(logPath);
    QVERIFY2(log.contains(QStringLiteral("No system-address file at %1; the built-in addresses hold.").arg(path)),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("System addresses read from %1 (1 hosts).").arg(path)), qPrintable(log));
}

void tst_Flavors::addressesArePlainDottedDecimal()
{
    // Only parsed and stored: nothing connects to these. A leading zero would be read as octal
    // by the resolver (010.000.000.005 is 8.0.0.5), so it is refused; 255 is an octet like any.
    QVERIFY(Flavors::setSystemEndpoint(Flavors::SystemHost::HoseluxCamera, QStringLiteral("10.0.255.1"), 0));
    QCOMPARE(Flavors::systemEndpoint(Flavors::SystemHost::HoseluxCamera).address, QStringLiteral("10.0.255.1"));
    QVERIFY(Flavors::setSystemEndpoint(Flavors::SystemHost::HoseluxCamera, QStringLiteral("10.0.0.100"), 0));
    for (const QString& address : {QStringLiteral("010.000.000.005"), QStringLiteral("10.0.0.05"),
                                   QStringLiteral("127.0.0.01"), QStringLiteral("10.00.0.1")}) {
        QVERIFY2(!Flavors::setSystemEndpoint(Flavors::SystemHost::HoseluxCamera, address, 0), qPrintable(address));
        QVERIFY2(!Flavors::isLoopbackSystemAddress(address), qPrintable(address));
    }
    QCOMPARE(Flavors::systemEndpoint(Flavors::SystemHost::HoseluxCamera).address, QStringLiteral("10.0.0.100"));

    const QString logPath = QDir::temp().filePath(QStringLiteral("octal.log"));
    QFile::remove(logPath);
    Tovrin::Logging::CLogger::setOutputFileName(logPath);
    writeAddressFile("ZephiraVideoServer=10.0.255.1\nHoseluxCamera=010.000.000.005\n");
    Flavors::resetSystemEndpoints();
    Tovrin::Logging::CLogger::setOutputFileName(QString());
    QCOMPARE(Flavors::systemEndpoint(Flavors::SystemHost::HoseluxCamera).address, QStringLiteral("127.0.0.1"));
    QCOMPARE(Flavors::systemEndpoint(Flavors::SystemHost::ZephiraVideoServer).address, QStringLiteral("127.0.0.1"));
    QVERIFY(readLogText(logPath).contains(QLatin1String("\"HoseluxCamera\" is not a host with an IPv4 address")));

    writeAddressFile("ZephiraVideoServer=10.0.255.1\n");
    Flavors::resetSystemEndpoints();
    QCOMPARE(Flavors::systemEndpoint(Flavors::SystemHost::ZephiraVideoServer).address, QStringLiteral("10.0.255.1"));
}

QTEST_GUILESS_MAIN(tst_Flavors)
#include "tst_Flavors.moc"
