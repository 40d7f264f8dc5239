/*
 * Runs the client side of a web service session: a staged login, queries about projects, and the
 * upload and download jobs, each started through a WebCommunicator that is created on first need.
 * Every request returns a handle whose finished signal is routed to a handler here; the handler
 * deletes the handle with deleteLater and passes the result on as a signal. A session generation
 * counter, raised by logout and cancelLogin, lets each login stage that waited for a reply see
 * that it was overtaken and end the login as cancelled. Fields read through the getters sit behind
 * m_mutex, and change signals are emitted only after the lock is released. Upload and download
 * jobs are children of the worker, tracked by id in a map and an active list; the "any active"
 * flags go up when a job starts and down when the last id leaves its list.
 */
#include "TovrinWebApiWorker.h"

#include "NetworkRequestBuilder.h"
#include "PlainRequestHandles.h"
#include "ProjectUpload.h"
#include "WebCommunicator.h"
#include "ZephiraManholeDataDownload.h"
#include "ZephiraProjectDataDownload.h"
#include "ZephiraProjectSingleFileDownload.h"
#include "ZephiraSurveyDataDownload.h"

#include "CLogger.h"
#include "FileReplacement.h"
#include "CurlNetworkAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

using Tovrin::Logging::CLogger;

namespace Tovrin {
namespace Web {

namespace {
// A connection check that hears nothing for this long is given up; the login goes on anyway.
const int kConnectionCheckTimeoutMs = 10000;
// Name of a dynamic property set on a project-ready handle, so that its handler can report which
// project was asked about even when the reply holds no project id.
const char kCheckedProjectIdProperty[] = "cxCheckedProjectId";
}

// The status URL is the service base URL with "api/status" appended. The network access manager is
// parented to the worker and dies with it. The communicator is not made here; initialize creates
// it when first needed.
TovrinWebApiWorker::TovrinWebApiWorker(QObject* parent)
    : QObject(parent)
    , m_statusUrl(NetworkRequestBuilder::tovrinWebUrl() + QStringLiteral("api/status"))
    , m_networkAccessManager(new Tovrin::Shared::CurlNetworkAccess(this))
{
}

// Upload and download jobs were given the communicator pointer when built, so they are deleted
// before it. Other children, such as the network access manager and request handles, are left to
// QObject's own destructor, which runs after this body.
TovrinWebApiWorker::~TovrinWebApiWorker()
{
    // The jobs use the communicator: they go first.
    const QList<QObject*> jobs = children();
    for (QObject* child : jobs) {
        // Only the two job kinds are picked out; any other child is not touched here.
        if (qobject_cast<ProjectUpload*>(child) || qobject_cast<AbstractDownload*>(child))
            delete child;
    }
    // The communicator is created without a parent, so it is deleted by hand.
    delete m_communicator;
    if (m_connectionCheck)
        m_connectionCheck->deleteLater();
}

void TovrinWebApiWorker::initialize()
{
    // Repeated calls do nothing, so the two forwarding connections below are made only once per
    // communicator.
    if (m_communicator)
        return;
    m_communicator = new WebCommunicator();
    // Communicator errors and expired sessions are passed on unchanged as the worker's own
    // signals.
    connect(m_communicator, &WebCommunicator::errorOccurred, this, &TovrinWebApiWorker::errorOccurred);
    connect(m_communicator, &WebCommunicator::loginExpired, this, &TovrinWebApiWorker::loginExpired);
}

// ---- getters and setters (GUI thread and worker thread) ----

QString TovrinWebApiWorker::currentUser() const
{
    // Each getter takes the lock on its own, so two getters called in a row do not give one
    // consistent snapshot.
    QMutexLocker lock(&m_mutex);
    return m_currentUser;
}

QString TovrinWebApiWorker::currentUserFirstName() const
{
    QMutexLocker lock(&m_mutex);
    return m_firstName;
}

QString TovrinWebApiWorker::currentUserLastName() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastName;
}

QString TovrinWebApiWorker::currentUserCompanyId() const
{
    QMutexLocker lock(&m_mutex);
    return m_companyId;
}

TovrinWebApi::UserRole TovrinWebApiWorker::currentUserRole() const
{
    QMutexLocker lock(&m_mutex);
    return m_role;
}

bool TovrinWebApiWorker::loginInProgress() const
{
    QMutexLocker lock(&m_mutex);
    return m_loginInProgress;
}

bool TovrinWebApiWorker::isLoggedIn() const
{
    QMutexLocker lock(&m_mutex);
    // A communicator that does not exist yet counts as logged out.
    const bool loggedIn = m_communicator && m_communicator->isLoggedIn();
    // The screens ask often: only a change is worth a log line.
    if (int(loggedIn) != m_lastLoggedInState) {
        m_lastLoggedInState = int(loggedIn);
        CLogger::logMessage(CLogger::LogLevelInfo, QStringLiteral("TovrinWeb"),
                            QStringLiteral("isLoggedIn: %1").arg(loggedIn ? QStringLiteral("true") : QStringLiteral("false")));
    }
    return loggedIn;
}

bool TovrinWebApiWorker::anyUploadActive() const
{
    QMutexLocker lock(&m_mutex);
    return m_anyUploadActive;
}

bool TovrinWebApiWorker::anyDownloadActive() const
{
    QMutexLocker lock(&m_mutex);
    return m_anyDownloadActive;
}

TovrinWebApi::LoginStatus TovrinWebApiWorker::loginStatus() const
{
    // Logged in wins over "in progress". The two reads take the lock separately, so a change
    // between them can go unseen.
    if (isLoggedIn())
        return TovrinWebApi::LoginStatusLoggedIn;
    return loginInProgress() ? TovrinWebApi::LoginStatusLoggingIn : TovrinWebApi::LoginStatusLoggedOut;
}

void TovrinWebApiWorker::setCurrentUser(const QString& name)
{
    {
        QMutexLocker lock(&m_mutex);
        // Setting the same name again emits nothing.
        if (m_currentUser == name)
            return;
        m_currentUser = name;
    }
    // Emitted after the lock is released, so that a direct receiver may call the getters.
    emit currentUserChanged(name);
}

// The first name, last name and company id setters emit no signal; they only store the value under
// the lock.
void TovrinWebApiWorker::setCurrentUserFirstName(const QString& value)
{
    QMutexLocker lock(&m_mutex);
    m_firstName = value;
}

void TovrinWebApiWorker::setCurrentUserLastName(const QString& value)
{
    QMutexLocker lock(&m_mutex);
    m_lastName = value;
}

void TovrinWebApiWorker::setCurrentUserCompanyId(const QString& value)
{
    QMutexLocker lock(&m_mutex);
    m_companyId = value;
}

void TovrinWebApiWorker::setCurrentUserRole(const QString& roleText)
{
    // The text is converted before the lock is taken, so the lock covers only the store.
    const TovrinWebApi::UserRole role = roleFromText(roleText);
    QMutexLocker lock(&m_mutex);
    m_role = role;
}

TovrinWebApi::UserRole TovrinWebApiWorker::roleFromText(const QString& roleText)
{
    // Matches are exact and case sensitive. Any other text, including an empty string or
    // "end_user", falls through to Guest.
    if (roleText == QLatin1String("TZ_OPERATOR"))
        return TovrinWebApi::TzOperator;
    if (roleText == QLatin1String("COMPANY_OPERATOR"))
        return TovrinWebApi::CompanyOperator;
    if (roleText == QLatin1String("SYSTEM_ADMINISTRATOR"))
        return TovrinWebApi::SystemAdministrator;
    if (roleText == QLatin1String("COMPANY_ADMINISTRATOR"))
        return TovrinWebApi::CompanyAdministrator;
    if (roleText == QLatin1String("END_USER"))
        return TovrinWebApi::EndUser;
    return TovrinWebApi::Guest;
}

void TovrinWebApiWorker::setLoginInProgress(bool value)
{
    {
        QMutexLocker lock(&m_mutex);
        // loginStatusChanged is emitted only on a real change, and after the lock is released.
        if (m_loginInProgress == value)
            return;
        m_loginInProgress = value;
    }
    emit loginStatusChanged();
}

// ---- login session ----

void TovrinWebApiWorker::login(const QString& user, const QString& password)
{
    // The credentials are kept for the later stages: the two-step check, the password login and
    // the token login all read them from here.
    m_loginName = user;
    m_password = password;
    // The generation is recorded so that each later stage can tell whether a logout or cancel came
    // in between.
    m_loginGeneration = m_sessionGeneration;
    // While a check is already running, a second call only replaces the credentials and the
    // generation; the running check's reply then goes on with the newest values.
    if (m_connectionCheck)
        return;
    QNetworkRequest request(m_statusUrl);
    // The request timeout is the same 10 s bound used for the head and stall limits below.
    request.setTransferTimeout(kConnectionCheckTimeoutMs);
    // As stored: the bound of the answer counts what the peer sent.
    request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
    // The handle is parented to the worker and is stored in m_connectionCheck, so cancelLogin can
    // find and abort it.
    auto* check = new RequestHandle(this);
    // The check is short: its head and a stall are waited for no longer than the check's own
    // bound, and a peer that trickles a byte now and then ends by the low-speed limit.
    TransferLimits limits = m_communicator ? m_communicator->timeouts().transfer : TransferLimits();
    // A positive limit is capped at the check's bound and a zero or negative one becomes the
    // bound: 30000 becomes 10000, 5000 stays 5000, and 0 becomes 10000.
    auto bounded = [](int limit) { return limit > 0 ? qMin(limit, kConnectionCheckTimeoutMs) : kConnectionCheckTimeoutMs; };
    limits.headMs = bounded(limits.headMs);
    limits.stallMs = bounded(limits.stallMs);
    check->setTransferLimits(limits);
    m_connectionCheck = check;
    // The handler is connected before the request is sent and the reply is handed to the handle.
    connect(check, &RequestHandle::replyHandled, this, &TovrinWebApiWorker::handleConnectionCheckReply);
    check->setReply(m_networkAccessManager->get(request));
}

void TovrinWebApiWorker::handleConnectionCheckReply()
{
    RequestHandle* check = m_connectionCheck;
    // A signal from a check that was cancelled or replaced no longer matches m_connectionCheck and
    // is ignored.
    if (!check || check != sender())
        return;
    // The status is read before the handle is scheduled for deletion.
    const int status = check->httpStatus();
    check->deleteLater();
    m_connectionCheck = nullptr;
    // A status other than 200 is only logged; the login goes on anyway.
    if (status != 200)
        CLogger::logMessage(CLogger::LogLevelWarning, QStringLiteral("TovrinWeb"),
                            QStringLiteral("Connection status: %1").arg(status));
    if (m_loginGeneration != m_sessionGeneration) {
        // A logout came while the connection was checked: that login is off, and whoever waits
        // for its result learns so.
        CLogger::logMessage(CLogger::LogLevelInfo, QStringLiteral("TovrinWeb"), QStringLiteral("Login withdrawn."));
        finishLogin(nullptr, m_loginName, TovrinWebApi::LoginResultCancelled);
        return;
    }
    // "Login in progress" is raised only after the connection check, so during the check
    // loginStatus still reports logged out.
    setLoginInProgress(true);
    if (!m_communicator)
        initialize();
    // The handle is stored in m_twoStepCheck so that cancelLogin can abort it and end the login
    // itself.
    Check2StepAuthenticationRequestHandle* handle = m_communicator->check2StepAuthentication(m_loginName);
    m_twoStepCheck = handle;
    connect(handle, &RequestHandle::errorOccurred, this, &TovrinWebApiWorker::errorOccurred);
    connect(handle, &Check2StepAuthenticationRequestHandle::requestFinished, this,
            &TovrinWebApiWorker::handleCheck2StepsAuthenticationResponse);
}

void TovrinWebApiWorker::handleCheck2StepsAuthenticationResponse(Check2StepAuthenticationResponse response)
{
    // The handle that answered is deleted later, whichever stage sent it.
    if (QObject* handle = sender())
        handle->deleteLater();
    m_twoStepCheck = nullptr;
    if (m_loginGeneration != m_sessionGeneration) {
        // A logout came during the check: the password login is not sent.
        finishLogin(nullptr, m_loginName, TovrinWebApi::LoginResultCancelled);
        return;
    }
    // A true result means the account needs a token. The in-progress flag is dropped and the
    // caller is asked for a token, which loginWithToken then sends together with the stored
    // credentials.
    if (response.result()) {
        setLoginInProgress(false);
        emit tokenAuthenticationNeeded();
        return;
    }
    // Without two-step authentication, the stored name and password are sent at once.
    sendPasswordLogin();
}

void TovrinWebApiWorker::sendPasswordLogin()
{
    {
        QMutexLocker lock(&m_mutex);
        // Earlier login data is cleared under the same lock that isLoggedIn takes, so a getter on
        // the other thread never sees it half changed.
        m_communicator->clearLoginData();
    }
    LoginRequestHandle* handle = m_communicator->login(m_loginName, m_password);
    // Stored so that cancelLogin can abort this request.
    m_currentLoginRequest = handle;
    connect(handle, &RequestHandle::errorOccurred, this, &TovrinWebApiWorker::errorOccurred);
    connect(handle, &LoginRequestHandle::requestFinished, this, &TovrinWebApiWorker::handleLoginResponse);
}

void TovrinWebApiWorker::loginWithToken(const QString& tokenCode)
{
    // The flag is raised again here because it was dropped when the token was asked for.
    setLoginInProgress(true);
    if (!m_communicator)
        initialize();
    {
        QMutexLocker lock(&m_mutex);
        m_communicator->clearLoginData();
    }
    // The token is sent with the name and password kept from the login call.
    LoginRequestHandle* handle = m_communicator->loginWithForm(m_loginName, m_password, tokenCode);
    m_currentLoginRequest = handle;
    connect(handle, &RequestHandle::errorOccurred, this, &TovrinWebApiWorker::errorOccurred);
    connect(handle, &LoginRequestHandle::requestFinished, this, &TovrinWebApiWorker::handleLoginResponse);
}

void TovrinWebApiWorker::loginChosenUser(const QString& userId)
{
    if (!m_communicator)
        initialize();
    // Used after userChoiceNeeded. Its reply goes to handleLoginResponse, where the still-filled
    // m_userMap maps the chosen id back to a name.
    LoginRequestHandle* handle = m_communicator->loginChosenUser(userId);
    m_currentLoginRequest = handle;
    connect(handle, &RequestHandle::errorOccurred, this, &TovrinWebApiWorker::errorOccurred);
    connect(handle, &LoginRequestHandle::requestFinished, this, &TovrinWebApiWorker::handleLoginResponse);
}

QString TovrinWebApiWorker::resolveCurrentUserName(const LoginResponse& response) const
{
    // With no user map, which is the usual single-user case, the name comes from the response.
    if (m_userMap.isEmpty())
        return response.userName();
    const QString chosen = m_communicator->chosenUserId();
    // Reverse lookup of the chosen id among the map's values. For example, a map of {"alpha":
    // "17"} with chosen id "17" gives "alpha"; no match gives "NONE".
    for (auto it = m_userMap.cbegin(); it != m_userMap.cend(); ++it) {
        if (it.value() == chosen)
            return it.key();
    }
    return QStringLiteral("NONE");
}

void TovrinWebApiWorker::handleLoginResponse(LoginResponse response)
{
    // The sender may be null or a type other than RequestHandle; finishLogin and the branch below
    // both allow a null handle.
    RequestHandle* handle = qobject_cast<RequestHandle*>(sender());
    bool succeeded = response.isSuccess();
    TovrinWebApi::LoginResult result = response.loginResult();

    // Generation at the start of this handler; it is compared after each step that waits for the
    // service.
    const quint64 generation = m_sessionGeneration;
    if (succeeded) {
        // Both steps wait for replies, and a logout or cancel may be handled meanwhile: after each
        // the login goes on only when none came.
        m_communicator->synchronizeServerTime();
        if (generation != m_sessionGeneration) {
            finishLogin(handle, response.userName(), TovrinWebApi::LoginResultCancelled);
            return;
        }
        {
            QMutexLocker lock(&m_mutex);
            // Login data is set under the lock because the getters read the communicator's state
            // from other threads.
            m_communicator->setLoginData(response);
        }
        const Error credentialsError = m_communicator->queryClientCredentials();
        // A cancel after the login data was set has to undo it: the data and the current user are
        // cleared, and loginStatusChanged is emitted because isLoggedIn may already have turned
        // true.
        if (generation != m_sessionGeneration) {
            {
                QMutexLocker lock(&m_mutex);
                m_communicator->clearLoginData();
            }
            setCurrentUser(QString());
            finishLogin(handle, response.userName(), TovrinWebApi::LoginResultCancelled);
            emit loginStatusChanged();
            return;
        }
        if (credentialsError != ErrorNone) {
            // Without client data no signed request can succeed: the login has failed.
            {
                QMutexLocker lock(&m_mutex);
                m_communicator->clearLoginData();
            }
            succeeded = false;
            // Credential errors map to login results. False credentials, cancelled and invalid
            // reply map to their own results; any other error, for example a network error, is
            // reported as a timeout.
            result = credentialsError == ErrorFalseCredentials ? TovrinWebApi::LoginResultFalseCredentials
                     : credentialsError == ErrorCancelled    ? TovrinWebApi::LoginResultCancelled
                     : credentialsError == ErrorInvalidReply ? TovrinWebApi::LoginResultInvalidReply
                                                             : TovrinWebApi::LoginResultTimeOut;
        }
    }

    // On success all user fields are filled. On failure only the current user is cleared, and the
    // name, company and role fields keep their previous values.
    if (succeeded) {
        setCurrentUser(resolveCurrentUserName(response));
        setCurrentUserCompanyId(response.companyId());
        setCurrentUserFirstName(response.firstName());
        setCurrentUserLastName(response.lastName());
        setCurrentUserRole(response.role());
    } else {
        setCurrentUser(QString());
    }

    // With more than one application user, the map is kept and a choice is asked for. No
    // loginResult is emitted yet; loginChosenUser continues the login.
    if (succeeded && response.applicationUsers().size() > 1) {
        m_userMap = response.applicationUsers();
        CLogger::logMessage(CLogger::LogLevelInfo, QStringLiteral("TovrinWeb"),
                            QStringLiteral("Multiple users associated with the account - it is necessary to choose one."));
        emit userChoiceNeeded(m_userMap);
        if (handle)
            handle->deleteLater();
        m_currentLoginRequest = nullptr;
        return;
    }
    // Cleared so that the next resolveCurrentUserName takes the name straight from its response.
    m_userMap.clear();

    CLogger::logMessage(CLogger::LogLevelInfo, QStringLiteral("TovrinWeb"),
                        QStringLiteral("Login response: success: %1 ; request: %2")
                            .arg(succeeded ? 1 : 0)
                            .arg(response.isRequestSuccessful() ? 1 : 0));
    finishLogin(handle, response.userName(), result);
}

// Common end of every login path: the flag is dropped, the handle is deleted if there is one, and
// exactly one loginResult is emitted. Stages that own no login request pass null.
void TovrinWebApiWorker::finishLogin(RequestHandle* handle, const QString& userName, TovrinWebApi::LoginResult result)
{
    setLoginInProgress(false);
    if (handle)
        handle->deleteLater();
    m_currentLoginRequest = nullptr;
    emit loginResult(userName, result);
}

void TovrinWebApiWorker::cancelLogin()
{
    // Raising the generation makes any stage still waiting for a reply finish as cancelled when
    // that reply arrives.
    ++m_sessionGeneration;
    if (m_connectionCheck || m_twoStepCheck) {
        // Before the login request itself: stop the check and end the login here, as a
        // cancelled login request would end it.
        if (RequestHandle* check = m_connectionCheck) {
            m_connectionCheck = nullptr;
            // The handle is disconnected before abort, so its reply cannot reach a handler and end
            // the login a second time after finishLogin below.
            check->disconnect(this);
            check->abort();
            check->deleteLater();
        }
        if (RequestHandle* handle = m_twoStepCheck) {
            m_twoStepCheck = nullptr;
            handle->disconnect(this);
            handle->abort();
            handle->deleteLater();
        }
        finishLogin(nullptr, m_loginName, TovrinWebApi::LoginResultCancelled);
        return;
    }
    // With no request of any kind running, the generation bump is the only effect.
    if (!m_currentLoginRequest)
        return;
    RequestHandle* handle = m_currentLoginRequest;
    m_currentLoginRequest = nullptr;
    // Only the pointer is dropped. The handle stays connected to handleLoginResponse, which uses
    // sender() and deletes it when it reports.
    handle->abort();
}

void TovrinWebApiWorker::logout()
{
    // Any login stage still in flight sees the new generation and ends as cancelled.
    ++m_sessionGeneration;
    {
        QMutexLocker lock(&m_mutex);
        // Without a communicator there is no login data to clear, but loginStatusChanged is still
        // emitted.
        if (m_communicator)
            m_communicator->clearLoginData();
    }
    emit loginStatusChanged();
}

void TovrinWebApiWorker::resetPassword(const QString& user)
{
    if (!m_communicator)
        initialize();
    // No handle is kept and no reply is awaited here.
    m_communicator->resetPassword(user);
}

void TovrinWebApiWorker::ensureCommunicator()
{
    // Same guard as initialize, so callers can use either one.
    if (!m_communicator)
        initialize();
}

// ---- project queries ----

void TovrinWebApiWorker::queryRemoteProjects()
{
    ensureCommunicator();
    UserProjectsRequestHandle* handle = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        // The query is started under the lock, like the other calls that touch the communicator's
        // login state.
        handle = m_communicator->queryUserProjects();
    }
    connect(handle, &RequestHandle::errorOccurred, this, &TovrinWebApiWorker::errorOccurred);
    connect(handle, &UserProjectsRequestHandle::requestFinished, this, &TovrinWebApiWorker::handleUserProjectsResponse);
}

void TovrinWebApiWorker::handleUserProjectsResponse(UserProjectsResponse response, Error error)
{
    CLogger::logMessage(CLogger::LogLevelInfo, QStringLiteral("TovrinWeb"), QStringLiteral("Received user projects response..."));
    if (QObject* handle = sender())
        handle->deleteLater();
    // On error no project list is emitted, not even an empty one.
    if (error != ErrorNone) {
        CLogger::logMessage(CLogger::LogLevelError, QStringLiteral("TovrinWeb"), QStringLiteral("Error occured"));
        emit queryRemoteProjectsError(error);
        return;
    }
    QList<ProjectInfo> projects;
    const QList<UserProjectEntry> entries = response.projects();
    for (const UserProjectEntry& entry : entries) {
        // Each service entry becomes one ProjectInfo, with disk usage widened to quint64 and the
        // final flag always set to true.
        projects.append(ProjectInfo(entry.projectName, entry.projectId, entry.webProjectId, entry.projectFolderName,
                                    entry.projectImportDate, quint64(entry.diskUsage), true));
    }
    emit projectInfoReceived(projects);
}

void TovrinWebApiWorker::checkIfCulvertixProject(const QString& projectId, const QString& webProjectId)
{
    Q_UNUSED(webProjectId)
    ensureCommunicator();
    ProjectReadyToDownloadRequestHandle* handle = m_communicator->queryProjectReadyToDownload(projectId);
    // A failed answer carries no project id: the handle keeps the one asked for.
    handle->setProperty(kCheckedProjectIdProperty, projectId);
    connect(handle, &RequestHandle::errorOccurred, this, &TovrinWebApiWorker::errorOccurred);
    connect(handle, &ProjectReadyToDownloadRequestHandle::requestFinished, this,
            &TovrinWebApiWorker::handleProjectReadyToDownloadResponse);
}

void TovrinWebApiWorker::handleProjectReadyToDownloadResponse(ProjectReadyToDownloadResponse response)
{
    QString checkedProjectId;
    if (QObject* handle = sender()) {
        // The project id asked for is read before the handle is scheduled for deletion.
        checkedProjectId = handle->property(kCheckedProjectIdProperty).toString();
        handle->deleteLater();
    }
    // A failed or unreadable answer says nothing about the project: it is the check that failed,
    // never a verdict "not a project of ours" about a project without a name.
    if (!response.isRequestSuccessful() || response.projectId().isEmpty()) {
        // Error chosen: a successful request with an empty id, or a failed one that carries
        // ErrorNone, becomes ErrorInvalidReply; otherwise the request's own error is passed on.
        const Error error = response.isRequestSuccessful() || response.error() == ErrorNone ? ErrorInvalidReply
                                                                                             : response.error();
        CLogger::logMessage(CLogger::LogLevelError, QStringLiteral("TovrinWeb"),
                            QStringLiteral("Project check failed (error %1).").arg(int(error)));
        emit checkIfCulvertixProjectFailed(checkedProjectId, error);
        return;
    }
    // Only a readable answer reaches this signal, so the project id is never empty here.
    emit checkIfCulvertixProjectFinished(response.projectId(), response.projectName(), response.isCulvertixProject());
}

void TovrinWebApiWorker::startSingleProjectFileDownload(const QString& projectId, const QString& fileName)
{
    ensureCommunicator();
    SingleProjectFileDownloadRequestHandle* handle = m_communicator->requestSingleFileLink(projectId, fileName);
    connect(handle, &RequestHandle::errorOccurred, this, &TovrinWebApiWorker::errorOccurred);
    connect(handle, &SingleProjectFileDownloadRequestHandle::requestFinished, this,
            &TovrinWebApiWorker::handleSingleFileDownloadResponse);
}

void TovrinWebApiWorker::handleSingleFileDownloadResponse(SingleProjectFileDownloadResponse response)
{
    if (QObject* handle = sender())
        handle->deleteLater();
    // An unreadable answer names no file, whatever it held before it broke off.
    const QList<SingleMediaFileLinkData> links = response.isRequestSuccessful() ? response.links() : QList<SingleMediaFileLinkData>();
    if (links.isEmpty()) {
        const Error error = response.error();
        // ErrorNone and ErrorInternalServer both become ErrorEmptyMediaDownloadLink; other errors,
        // such as a network error, pass through unchanged.
        emit errorOccurred(error == ErrorNone || error == ErrorInternalServer ? ErrorEmptyMediaDownloadLink : error);
        return;
    }
    // Only the first link is passed on, even when the answer holds several.
    emit singleFileDownloadLinkReceived(links.constFirst());
}

void TovrinWebApiWorker::startAllProjectsMediaDownload(const QString& projectId)
{
    ensureCommunicator();
    SingleProjectFileDownloadRequestHandle* handle = m_communicator->requestAllMediaLinks(projectId);
    connect(handle, &RequestHandle::errorOccurred, this, &TovrinWebApiWorker::errorOccurred);
    connect(handle, &SingleProjectFileDownloadRequestHandle::requestFinished, this,
            &TovrinWebApiWorker::handleAllProjectsMediaDownloadResponse);
}

void TovrinWebApiWorker::handleAllProjectsMediaDownloadResponse(SingleProjectFileDownloadResponse response)
{
    if (QObject* handle = sender())
        handle->deleteLater();
    if (!response.isRequestSuccessful()) {
        // Without the links the project would "finish" without its media: that is an error.
        CLogger::logMessage(CLogger::LogLevelError, QStringLiteral("TovrinWeb"),
                            QStringLiteral("Media download links not received (error %1).").arg(int(response.error())));
        // A failure that carries no error code is reported as ErrorNetwork, so a failed request
        // never shows as ErrorNone.
        emit errorOccurred(response.error() != ErrorNone ? response.error() : ErrorNetwork);
        return;
    }
    // On success the list is passed on even when it is empty.
    emit allProjectsMediaDownloadLinkReceived(response.links());
}

void TovrinWebApiWorker::queryUploadProjectStatus(const QList<QString>& projectId)
{
    ensureCommunicator();
    UploadProjectsStatusHandle* handle = m_communicator->queryUploadStatuses(projectId);
    connect(handle, &RequestHandle::errorOccurred, this, &TovrinWebApiWorker::errorOccurred);
    connect(handle, &UploadProjectsStatusHandle::requestFinished, this, &TovrinWebApiWorker::handleUploadStatus);
}

void TovrinWebApiWorker::handleUploadStatus(UploadProjectsStatusResponse response)
{
    if (QObject* handle = sender())
        handle->deleteLater();
    if (response.error() != ErrorNone) {
        // An empty list would read as "nothing pending" and end the following of every upload.
        CLogger::logMessage(CLogger::LogLevelError, QStringLiteral("TovrinWeb"),
                            QStringLiteral("Upload status query failed (error %1).").arg(int(response.error())));
        emit uploadStatusQueryFailed(response.error());
        return;
    }
    // Reached only when there was no error, so an empty list here really means that nothing is
    // pending.
    emit uploadStatusInfoReceived(response.statuses());
}

// ---- uploads ----

void TovrinWebApiWorker::uploadProject(const QString& projectId, const QString& projectName, const QString& projectPath,
                                       const QDateTime& projectCreationDate, ImportType importType,
                                       int maxSimultaneousUploads, uint uploadId, MediaNamesList manholesMedia)
{
    ensureCommunicator();
    {
        QMutexLocker lock(&m_mutex);
        // The flag goes up only for the first active upload. The lock is released before the
        // signal, so a receiver connected directly can call the getters; the locker then does not
        // unlock again at scope end.
        if (!m_anyUploadActive) {
            m_anyUploadActive = true;
            lock.unlock();
            emit anyUploadActiveChanged(true);
        }
    }
    m_activeUploadIds.append(uploadId);
    // The job gets the shared communicator and is a child of the worker, so the destructor can
    // find it among the children.
    auto* job = new ProjectUpload(m_communicator, uploadId, this);
    m_uploads.insert(uploadId, job);
    connect(job, &ProjectUpload::totalUploadProgressChanged, this, &TovrinWebApiWorker::handleTotalUploadProgressChanged);
    connect(job, &ProjectUpload::fileUploadProgressChanged, this, &TovrinWebApiWorker::handleFileUploadProgressChanged);
    connect(job, &ProjectUpload::uploadCompleted, this, &TovrinWebApiWorker::handleUploadCompleted);
    connect(job, &ProjectUpload::errorOccurred, this, &TovrinWebApiWorker::handleUploadError);

    // The path is made into a folder prefix with forward slashes, for example "C:\data\p1" becomes
    // "C:/data/p1/", so that file names can be appended to it.
    QString path = QDir::fromNativeSeparators(projectPath);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    job->setUploadParameters(projectId, projectName, path, projectCreationDate, importType, maxSimultaneousUploads,
                             manholesMedia);
    // Started only after its parameters are set.
    job->start();
}

// One job signal is split into four per-field signals, always in the order progress, current
// files, total, completed.
void TovrinWebApiWorker::handleTotalUploadProgressChanged(uint uploadId, int filesCompleted, int filesTotal, int progress,
                                                          QStringList currentUploadFiles)
{
    emit uploadTotalProgressChanged(uploadId, progress);
    emit currentUploadFilesChanged(uploadId, currentUploadFiles);
    emit filesToUploadTotalChanged(uploadId, filesTotal);
    emit completedUploadFilesChanged(uploadId, filesCompleted);
}

void TovrinWebApiWorker::handleFileUploadProgressChanged(uint uploadId, QString filePath, int progress)
{
    emit uploadFileProgressChanged(uploadId, filePath, progress);
}

void TovrinWebApiWorker::updateAnyUploadActive()
{
    // Nothing is done while any upload id is still listed; the flag falls only with the last one.
    if (!m_activeUploadIds.isEmpty())
        return;
    QMutexLocker lock(&m_mutex);
    if (m_anyUploadActive) {
        m_anyUploadActive = false;
        lock.unlock();
        emit anyUploadActiveChanged(false);
    }
}

void TovrinWebApiWorker::handleUploadCompleted(uint uploadId)
{
    // removeAll also clears an id that was listed more than once.
    m_activeUploadIds.removeAll(uploadId);
    emit uploadFinished(uploadId);
    updateAnyUploadActive();
}

void TovrinWebApiWorker::handleUploadError(uint uploadId, Error errorCode)
{
    // A failure of an upload that is no longer listed, for example one already aborted, is only
    // passed on as an error.
    if (m_activeUploadIds.contains(uploadId)) {
        // Taken out of the tables first: the abort waits for the service, and nothing may reach
        // this upload by its id meanwhile.
        ProjectUpload* job = m_uploads.take(uploadId);
        m_activeUploadIds.removeAll(uploadId);
        if (job)
            job->abort();
        // A failed upload is no longer active either.
        updateAnyUploadActive();
    }
    // The error is passed on in every case, after the bookkeeping.
    emit errorOccurred(errorCode);
}

void TovrinWebApiWorker::reportInvalidId(const QString& message, uint id)
{
    // The id is passed to the logger as a separate argument to the message, and callers receive
    // ErrorInvalidParameter.
    CLogger::logMessage(CLogger::LogLevelError, QStringLiteral("TovrinWeb"), message, {QString::number(id)});
    emit errorOccurred(ErrorInvalidParameter);
}

void TovrinWebApiWorker::resumeUpload(uint id)
{
    // value() returns null for an unknown id, which is then reported instead of used.
    if (ProjectUpload* job = m_uploads.value(id))
        job->resume();
    else
        reportInvalidId(QStringLiteral("Cannot resume upload. Invalid id, project upload not found."), id);
}

void TovrinWebApiWorker::pauseUpload(uint id)
{
    if (ProjectUpload* job = m_uploads.value(id))
        job->pause();
    else
        reportInvalidId(QStringLiteral("Cannot pause upload. Invalid id, project upload not found."), id);
}

void TovrinWebApiWorker::abortUpload(uint id)
{
    ProjectUpload* job = m_uploads.value(id);
    if (!job) {
        reportInvalidId(QStringLiteral("Cannot abort upload. Invalid id, project upload not found."), id);
        return;
    }
    // Unlike an upload error, the abort leaves the job in m_uploads.
    job->abort();
    // An aborted upload neither completes nor fails: it leaves the active list here.
    if (m_activeUploadIds.contains(id)) {
        m_activeUploadIds.removeAll(id);
        updateAnyUploadActive();
    }
}

// ---- downloads ----

void TovrinWebApiWorker::startDownload(AbstractDownload* job, const QString& outputFilePath, const QString& source)
{
    // The id is read from the job itself, so the tables and the job's signals use the same key.
    const uint id = job->downloadId();
    {
        QMutexLocker lock(&m_mutex);
        // Raised before the job is entered in the tables, in the same lock-then-emit order as for
        // uploads.
        if (!m_anyDownloadActive) {
            m_anyDownloadActive = true;
            lock.unlock();
            emit anyDownloadActiveChanged(true);
        }
    }
    m_activeDownloadIds.append(id);
    m_downloads.insert(id, job);
    connect(job, &AbstractDownload::totalDownloadProgressChanged, this,
            &TovrinWebApiWorker::handleTotalDownloadProgressChanged);
    connect(job, &AbstractDownload::fileDownloadProgressChanged, this,
            &TovrinWebApiWorker::handleFileDownloadProgressChanged);
    connect(job, &AbstractDownload::downloadCompleted, this, &TovrinWebApiWorker::handleDownloadCompleted);
    connect(job, &AbstractDownload::errorOccurred, this, &TovrinWebApiWorker::handleDownloadError);
    // Only a DynDataDownload can prepare its output; any other AbstractDownload takes the failure
    // path and is deleted without starting.
    auto* dynamic = qobject_cast<DynDataDownload*>(job);
    if (!dynamic || !dynamic->prepareOutput(outputFilePath, source)) {
        // The job has reported its error, which took it out of the tables.
        if (m_downloads.value(id) == job) {
            m_downloads.remove(id);
            m_activeDownloadIds.removeAll(id);
            updateAnyDownloadActive();
        }
        job->deleteLater();
        return;
    }
    // The folder holding the output file is swept before the job starts, so the file it has just
    // created is not touched by a later sweep.
    sweepOnce(QFileInfo(dynamic->outputFilePath()).absolutePath());
    job->start();
}

void TovrinWebApiWorker::sweepOnce(const QString& folder)
{
    // Only a run that was killed leaves new files behind (this run's own go with their download),
    // so a folder is swept at its first download: the thousands of files of a project download
    // do not each list the folder again. The new file just made is being written and stays.
    if (m_sweptFolders.contains(folder))
        return;
    // The folder is remembered before the sweep, so a sweep that removes nothing is not repeated
    // either. Folders are keyed by their absolute path string, for as long as this worker lives.
    m_sweptFolders.insert(folder);
    // A log line is written only when at least one file was removed.
    if (const int removed = FileReplacement::sweepStrayCopies(folder))
        CLogger::logMessage(CLogger::LogLevelInfo, QStringLiteral("TovrinWeb"),
                            QStringLiteral("Removed %1 unfinished downloads from \"%2\"").arg(removed).arg(folder));
}

void TovrinWebApiWorker::downloadZephiraProjectData(const QString& projectId, const QString& outputFilePath, uint downloadId)
{
    ensureCommunicator();
    // Each project download builds its job around the shared communicator, with the worker as
    // parent, and passes the project id as the source.
    startDownload(new ZephiraProjectDataDownload(m_communicator, downloadId, this), outputFilePath, projectId);
}

void TovrinWebApiWorker::downloadZephiraSurveyData(const QString& projectId, const QString& outputFilePath, uint downloadId)
{
    ensureCommunicator();
    startDownload(new ZephiraSurveyDataDownload(m_communicator, downloadId, this), outputFilePath, projectId);
}

void TovrinWebApiWorker::downloadZephiraManholeData(const QString& projectId, const QString& outputFilePath, uint downloadId)
{
    ensureCommunicator();
    startDownload(new ZephiraManholeDataDownload(m_communicator, downloadId, this), outputFilePath, projectId);
}

void TovrinWebApiWorker::downloadSingleProjectFile(const QString& outputFilePath, const QString& url, uint downloadId,
                                                   std::function<QString(QFile&)> unsizedCheck)
{
    ensureCommunicator();
    // A single-file download is addressed by its URL, so its source is an empty string.
    auto* download = new ZephiraProjectSingleFileDownload(url, m_communicator, downloadId, this);
    // The check is moved into the job before startDownload prepares the output.
    download->setUnsizedCheck(std::move(unsizedCheck));
    startDownload(download, outputFilePath, QString());
}

void TovrinWebApiWorker::handleTotalDownloadProgressChanged(uint downloadId, int filesCompleted, int filesTotal,
                                                            int progress, QStringList currentDownloadFiles)
{
    emit downloadTotalProgressChanged(downloadId, progress);
    emit currentDownloadFilesChanged(downloadId, currentDownloadFiles);
    emit filesToDownloadTotalChanged(downloadId, filesTotal);
    emit completedDownloadFilesChanged(downloadId, filesCompleted);
}

void TovrinWebApiWorker::handleFileDownloadProgressChanged(uint downloadId, QString fileName, int progress)
{
    emit downloadFileProgressChanged(downloadId, fileName, progress);
}

void TovrinWebApiWorker::updateAnyDownloadActive()
{
    if (!m_activeDownloadIds.isEmpty())
        return;
    QMutexLocker lock(&m_mutex);
    if (m_anyDownloadActive) {
        m_anyDownloadActive = false;
        lock.unlock();
        emit anyDownloadActiveChanged(false);
    }
}

void TovrinWebApiWorker::handleDownloadCompleted(uint downloadId)
{
    // Emitted before the bookkeeping: at that point receivers still see the download as active.
    emit downloadFinished(downloadId);
    m_activeDownloadIds.removeAll(downloadId);
    // take() removes the job, so later calls with this id report an invalid id.
    if (AbstractDownload* job = m_downloads.take(downloadId))
        job->deleteLater();
    updateAnyDownloadActive();
}

// Order matters: the job is removed and aborted, the active flag is updated, and only then is the
// error emitted, so receivers see the download already gone.
void TovrinWebApiWorker::handleDownloadError(uint downloadId, Error errorCode)
{
    if (AbstractDownload* job = m_downloads.take(downloadId)) {
        job->abort();
        job->deleteLater();
    }
    m_activeDownloadIds.removeAll(downloadId);
    updateAnyDownloadActive();
    emit errorOccurred(errorCode);
}

void TovrinWebApiWorker::resumeDownload(uint id)
{
    if (AbstractDownload* job = m_downloads.value(id))
        job->resume();
    else
        reportInvalidId(QStringLiteral("Cannot resume download. Invalid id, project download not found."), id);
}

void TovrinWebApiWorker::pauseDownload(uint id)
{
    if (AbstractDownload* job = m_downloads.value(id))
        job->pause();
    else
        reportInvalidId(QStringLiteral("Cannot pause download. Invalid id, project download not found."), id);
}

void TovrinWebApiWorker::abortDownload(uint id)
{
    // Taking the job out first means a second abort with the same id is reported as invalid rather
    // than aborting twice.
    AbstractDownload* job = m_downloads.take(id);
    if (!job) {
        reportInvalidId(QStringLiteral("Invalid id, project download not found."), id);
        return;
    }
    job->abort();
    job->deleteLater();
    // An aborted download is over: it must not keep the active flag up.
    m_activeDownloadIds.removeAll(id);
    updateAnyDownloadActive();
}

} // namespace Web
} // namespace Tovrin
