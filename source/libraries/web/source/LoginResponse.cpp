/*
 * Turns the text of a login reply into a LoginResponseData and combines it with the request state
 * the base keeps (cancelled, successful, error value) to give the login result. fromJson reads
 * that request state first, so the request must have ended before it runs. Every getter only reads
 * the fields fromJson filled in, and fields a reply does not carry keep their defaults.
 */
#include "LoginResponse.h"

#include "CLogger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using Tovrin::Logging::CLogger;

namespace Tovrin {
namespace Web {

class LoginResponseData : public QSharedData
{
public:
    QString accessToken;
    QString userName;
    QString userId;
    QString currentUserToken;
    QString companyId;
    QString errorMsgLog;
    QString firstName;
    QString lastName;
    QString role;
    qint32 expiresIn = 0;
    QDateTime expirationDate;
    // Starts true, so a response that fromJson never marked failed counts as a success in
    // isSuccess unless it was cancelled.
    bool loginSucceeded = true;
    bool needTwoFactor = false;
    // Maps each alias to its id. A repeated alias keeps the id of its last entry, and an entry
    // that is no object adds an empty alias with an empty id.
    QMap<QString, QString> applicationUsers;
};

LoginResponse::LoginResponse()
    : d(new LoginResponseData)
{
}

LoginResponse::LoginResponse(const LoginResponse& other) = default;
LoginResponse& LoginResponse::operator=(const LoginResponse& other) = default;
LoginResponse::~LoginResponse() = default;

const LoginResponseData& LoginResponse::loginData() const { return *d; }
LoginResponseData& LoginResponse::loginData() { return *d; }

void LoginResponse::fromJson(const QString& text)
{
    LoginResponseData& data = loginData();
    // A failed request is no login, whatever its body says (an error page may be JSON too).
    if (isCancelled() || !isRequestSuccessful()) {
        data.loginSucceeded = false;
        return;
    }
    // An answer that is no login reply (a portal's page, a JSON value of another kind, an
    // acceptance without a token) is neither a login nor a refusal.
    const auto unreadable = [this, &data]() {
        data.loginSucceeded = false;
        setRequestSucceeded(false);
        setErrorValue(ErrorInvalidReply);
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // The body may hold tokens: log its size, never its text.
        CLogger::logMessage(CLogger::LogLevelError, QStringLiteral("Tovrin::Web::LoginResponse"),
                            QStringLiteral("Error during parsing Login response. \nOffset to error location in data: %1"
                                           "\nMessage: \n%2\nJson data: \n<%3 bytes>")
                                .arg(parseError.offset)
                                .arg(parseError.errorString())
                                .arg(text.toUtf8().size()));
        unreadable();
        return;
    }
    if (!document.isObject()) {
        CLogger::logMessage(CLogger::LogLevelError, QStringLiteral("Tovrin::Web::LoginResponse"),
                            QStringLiteral("Login response is not a JSON object."));
        unreadable();
        return;
    }
    const QJsonObject object = document.object();
    const QJsonValue errorValue = object.value(QStringLiteral("error"));
    // Only an absent or null "error" is success. Any other value, even false or an empty string,
    // marks the login failed.
    data.loginSucceeded = errorValue.isUndefined() || errorValue.isNull();
    if (!data.loginSucceeded) {
        const QString errorText = errorValue.toString();
        // Only these two exact texts mean refused credentials. Any other error text is set as a
        // network error, yet loginResult still returns false credentials for it, because the
        // request itself succeeded.
        const bool refused = errorText == QLatin1String("Invalid user credentials.") || errorText == QLatin1String("UserNotFound");
        setErrorValue(refused ? ErrorFalseCredentials : ErrorNetwork);
        data.errorMsgLog = object.value(QStringLiteral("errorMsgLog")).toString();
        // needTwoFactor stays false when the key is absent or is not a boolean.
        data.needTwoFactor = object.value(QStringLiteral("needTwoFactor")).toBool(false);
        return;
    }
    data.accessToken = object.value(QStringLiteral("access_token")).toString();
    if (data.accessToken.isEmpty()) {
        CLogger::logMessage(CLogger::LogLevelError, QStringLiteral("Tovrin::Web::LoginResponse"),
                            QStringLiteral("Login response accepts the login without an access token."));
        unreadable();
        return;
    }
    data.expiresIn = ResponseReading::toInt32(object.value(QStringLiteral("expires_in")), 0);
    data.userName = object.value(QStringLiteral("username")).toString();
    data.userId = object.value(QStringLiteral("id")).toString();
    // Holds the same access_token value as accessToken.
    data.currentUserToken = object.value(QStringLiteral("access_token")).toString();
    data.companyId = object.value(QStringLiteral("companyId")).toString();
    // Counted from the local time of parsing: an expires_in of 3600 gives one hour after fromJson
    // ran, and 0 gives the parsing time itself.
    data.expirationDate = QDateTime::currentDateTime().addSecs(data.expiresIn);
    const QJsonArray users = object.value(QStringLiteral("applicationUsers")).toArray();
    for (const QJsonValue& user : users) {
        const QJsonObject userObject = user.toObject();
        data.applicationUsers.insert(userObject.value(QStringLiteral("alias")).toString(),
                                     userObject.value(QStringLiteral("id")).toString());
    }
}

bool LoginResponse::isSuccess() const { return loginData().loginSucceeded && !isCancelled(); }

TovrinWebApi::LoginResult LoginResponse::loginResult() const
{
    // Success needs both a login that was not refused and a request that was not cancelled.
    if (loginData().loginSucceeded && !isCancelled())
        return TovrinWebApi::LoginResultSuccess;
    // A failed request is cancelled, refused by the transport or unreadable. Any other error
    // value, such as ErrorNetwork, is reported as a timeout.
    if (!isRequestSuccessful()) {
        if (isCancelled())
            return TovrinWebApi::LoginResultCancelled;
        // Refused by the transport (a 401 with a challenge), as token services refuse a password.
        if (error() == ErrorFalseCredentials)
            return TovrinWebApi::LoginResultFalseCredentials;
        return error() == ErrorInvalidReply ? TovrinWebApi::LoginResultInvalidReply : TovrinWebApi::LoginResultTimeOut;
    }
    // The request succeeded but the body refused the login, so the result is false credentials
    // whatever error text the body held.
    return TovrinWebApi::LoginResultFalseCredentials;
}

bool LoginResponse::needTwoFactor() const { return loginData().needTwoFactor; }
QString LoginResponse::accessToken() const { return loginData().accessToken; }
QString LoginResponse::userName() const { return loginData().userName; }
QString LoginResponse::userId() const { return loginData().userId; }
QString LoginResponse::currentUserToken() const { return loginData().currentUserToken; }
QString LoginResponse::companyId() const { return loginData().companyId; }
QString LoginResponse::errorMsgLog() const { return loginData().errorMsgLog; }
QString LoginResponse::firstName() const { return loginData().firstName; }
QString LoginResponse::lastName() const { return loginData().lastName; }
QString LoginResponse::role() const { return loginData().role; }
qint32 LoginResponse::expiresIn() const { return loginData().expiresIn; }
QDateTime LoginResponse::expirationDate() const { return loginData().expirationDate; }
QMap<QString, QString> LoginResponse::applicationUsers() const { return loginData().applicationUsers; }

} // namespace Web
} // namespace Tovrin
