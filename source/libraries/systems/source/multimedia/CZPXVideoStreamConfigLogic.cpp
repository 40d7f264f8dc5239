/*
 * Drives a ZPX encoder board over HTTP through the hooks of the encoder-board base class, which
 * supplies manager(), request(), track() and the time-outs. A query reads the index page first, to
 * learn the firmware version, then the settings page; a change posts the settings form. The
 * firmware numbers kept from the last index page choose the codes that both the parser and the
 * form use. Authentication challenges are answered by a step counter: it offers one credential,
 * then the other, then aborts the reply. The counter goes back to its first step at each new
 * manager, each board reset and each ended change.
 */
#include "multimedia/CZPXVideoStreamConfigLogic.h"

#include "multimedia/ZPXBoardFormat.h"

#include "CLogger.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace Ulx {
namespace Multimedia {

namespace {

using Tovrin::Logging::CLogger;
using VideoConfig = MultimediaTypes::VideoConfig;

const QString kCategory = QStringLiteral("UlxSystemsLibrary");
const QString kIndexPage = QStringLiteral("http://%1/index_multi.asp");
const QString kSettingsPage = QStringLiteral("http://%1/asp-get/fwvmdget.asp?FwModId=0");
const QString kSettingsForm = QStringLiteral("http://%1/cgi-bin/admin/fwvmdset.cgi");
const QString kFormContentType = QStringLiteral("application/x-www-form-urlencoded");
const QString kUserName = QStringLiteral("admin");
const QString kFirstPassword = QStringLiteral("tb2031kmzwe");
const QString kSecondPassword = QStringLiteral("zelt");

void logInfo(const QString& text, const QList<QVariant>& arguments = {})
{
    CLogger::logMessage(CLogger::LogLevelInfo, kCategory, text, arguments);
}

} // namespace

CZPXVideoStreamConfigLogic::CZPXVideoStreamConfigLogic(Ulx::Multimedia::CRTSPVideoStreamerLogic* streamerLogic)
    : CEncoderBoardStreamConfigLogic(streamerLogic, Flavors::SystemHost::ZPXEncoderBoard, DefaultRestartDelay,
                                     DefaultTransferTimeout)
{
}

CZPXVideoStreamConfigLogic::~CZPXVideoStreamConfigLogic() = default;

void CZPXVideoStreamConfigLogic::queryActiveConfig()
{
    // When beginQuery refuses, nothing is sent and the index-page flag keeps its value.
    if (!beginQuery())
        return;
    // The flag tells onQueryReplyFinished that the next reply is the index page and not the
    // settings page.
    m_indexPagePending = true;
    track(manager()->get(request(kIndexPage)));
}

bool CZPXVideoStreamConfigLogic::supportsConfigChange() const
{
    // Until an index page has been read, both numbers are 0, and supportsChange(0, 0) is false, so
    // no change is offered.
    return ZPXBoardFormat::supportsChange(m_firmwareMajor, m_firmwareMinor);
}

void CZPXVideoStreamConfigLogic::resetBoardState()
{
    m_authenticationStep = 0;
}

void CZPXVideoStreamConfigLogic::onChangeEnded()
{
    m_authenticationStep = 0;
}

void CZPXVideoStreamConfigLogic::onManagerCreated(QNetworkAccessManager* manager)
{
    connect(manager, &QNetworkAccessManager::authenticationRequired, this,
            &CZPXVideoStreamConfigLogic::onAuthenticationRequired);
    // Every exchange starts with the first credentials: a step left over from an earlier
    // exchange would make the board's first question abort the request.
    m_authenticationStep = 0;
}

void CZPXVideoStreamConfigLogic::sendChange(VideoConfig config)
{
    QNetworkRequest post = request(kSettingsForm);
    post.setHeader(QNetworkRequest::ContentTypeHeader, kFormContentType);
    // The form's codes follow the firmware numbers read from the last index page.
    track(manager()->post(post, ZPXBoardFormat::formBody(config, m_firmwareMajor, m_firmwareMinor)));
}

void CZPXVideoStreamConfigLogic::sendSettingsQuery()
{
    track(manager()->get(request(kSettingsPage)));
}

VideoConfig CZPXVideoStreamConfigLogic::parseSettings(const QByteArray& body)
{
    return ZPXBoardFormat::parseSettingsPage(body, m_firmwareMajor, m_firmwareMinor);
}

bool CZPXVideoStreamConfigLogic::settingsAnswerEnds(const QByteArray& body) const
{
    return ZPXBoardFormat::settingsPageEnds(body);
}

MultimediaTypes::StreamConfigError CZPXVideoStreamConfigLogic::changeFailure(QNetworkReply* reply, bool timedOut) const
{
    // Both credentials refused end in an aborted request; one the time-out cut off is not that.
    const bool refused = reply->error() == QNetworkReply::OperationCanceledError && !timedOut;
    // Example: a reply aborted at the third challenge, with the timer not run out, gives the
    // authentication error; a reply cut off by the timer gives the time-out error, even though its
    // error is also cancellation.
    return refused ? MultimediaTypes::StreamConfigErrorAuthentication : MultimediaTypes::StreamConfigErrorTimeOut;
}

void CZPXVideoStreamConfigLogic::onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator)
{
    // Steps run 0, then 2, then 1. A third challenge within one exchange therefore finds step 1
    // and falls to the default branch.
    switch (m_authenticationStep) {
    case 0:
        authenticator->setUser(kUserName);
        authenticator->setPassword(kFirstPassword);
        m_authenticationStep = 2;
        break;
    case 2:
        authenticator->setUser(kUserName);
        authenticator->setPassword(kSecondPassword);
        m_authenticationStep = 1;
        break;
    default:
        // Both credentials refused: give up on this request.
        reply->abort();
        break;
    }
}

void CZPXVideoStreamConfigLogic::onQueryReplyFinished(QNetworkReply* reply, bool failed)
{
    if (m_indexPagePending) {
        m_indexPagePending = false;
        // A failed index page ends the whole query: no settings query follows, the in-progress
        // flag is cleared and the manager is released.
        if (failed) {
            emit errorOccurred(MultimediaTypes::StreamConfigErrorTimeOut);
            setConfigChangeInProgress(false);
            releaseManager();
            return;
        }
        // A page without a readable version leaves both numbers at 0. The settings page then maps
        // to an invalid configuration, and changes read as unsupported.
        const ZPXBoardFormat::FirmwareVersion version = ZPXBoardFormat::parseFirmwareVersion(reply->readAll());
        if (!version.text.isNull())
            logInfo(QStringLiteral("Firmware version of encoding board:"), {version.text});
        m_firmwareMajor = version.major;
        m_firmwareMinor = version.minor;
        // The in-progress flag is cleared here, but the manager is kept for the settings request
        // sent next.
        setConfigChangeInProgress(false);
        sendSettingsQuery();
        return;
    }
    // Any reply that is not the index page is taken as the settings page; evaluating it ends the
    // query and frees the manager.
    evaluateSettingsReply(reply, failed);
    setConfigChangeInProgress(false);
    releaseManager();
}

} // namespace Multimedia
} // namespace Ulx
