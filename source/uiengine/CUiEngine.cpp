/*
 * Builds and holds the program's single QML engine. The constructor sets up the translator, the
 * locale, the helper objects and a QML network access that only passes local files and resources.
 * It registers QML types once per process, publishes the helpers as root context properties and
 * connects settings and service signals. Main.qml is then loaded on the next event-loop turn. A
 * global pointer set by the constructor gives access to the instance, and destroy or the
 * destructor clears it. Locale and unit changes reach QML by setting context properties again, and
 * a failed main QML load ends the application.
 */
#include "uiengine/CUiEngine.h"

#include "uiengine/CCustomControls.h"
#include "helpers/CPhotoImageProvider.h"
#include "uiengine/CQmlNetworkAccessFactory.h"
#include "uiengine/Context.h"
#include "uiengine/UiEngineServices.h"

#include "application/ApplicationServices.h"
#include "application/CAppRuntimeData.h"
#include "application/CSettings.h"
#include "appstart/CInitialSetupScreenController.h"
#include "appstart/CStartScreenController.h"
#include "errorlog/CErrorLogScreenController.h"
#include "gallery/CFileListSelectionScreenController.h"
#include "gallery/CFileSystemModel.h"
#include "gallery/CRemoteGalleryScreenController.h"
#include "gallery/CSimpleGalleryScreenController.h"
#include "gallery/CSurveyGalleryScreenController.h"
#include "gallery/CThumbnailImageProvider.h"
#include "gallery/CThumbnailManager.h"
#include "gallery/GalleryTypes.h"
#include "helpers/CDistanceScaleItem.h"
#include "helpers/CDoubleValidator.h"
#include "helpers/CPropertyInputType.h"
#include "helpers/CQmlFileSystemHelper.h"
#include "helpers/CQmlFormatHelper.h"
#include "helpers/CQmlMathHelper.h"
#include "helpers/CQmlModelDataAccessor.h"
#include "helpers/CQmlObject.h"
#include "helpers/CRectangleItem.h"
#include "input/InputValueProxyValidator.h"
#include "inspection/CHXInspectionScreenController.h"
#include "inspection/CLiveVideoQmlNamespaceObject.h"
#include "inspection/CMediaViewScreenController.h"
#include "inspection/CRVQInspectionScreenController.h"
#include "inspection/CRemoteMediaQmlNamespaceObject.h"
#include "inspection/CSystemQmlNamespaceObject.h"
#include "inspection/CZPInspectionScreenController.h"
#include "license/CLicenseScreenController.h"
#include "managers/CSoundManager.h"
#include "mediaimport/CMediaDownloadScreenController.h"
#include "mediaimport/CMediaImportScreenController.h"
#include "mediaimport/CMediaScanScreenController.h"
#include "messages/CErrorMessageHelper.h"
#include "messages/TranslationHelper.h"
#include "photoeditor/CDrawingDynamicText.h"
#include "photoeditor/CDrawingObject.h"
#include "photoeditor/CDrawingTemplateService.h"
#include "photoeditor/CPhotoEditorScreenController.h"
#include "settings/COverlayConfigScreenController.h"
#include "settings/CSettingsSave.h"
#include "settings/CSettingsScreenController.h"
#include "surveyprojects/CManholeListScreenController.h"
#include "surveyprojects/CManholeMapScreenController.h"
#include "surveyprojects/CMapTileImageProvider.h"
#include "surveyprojects/MapTileCache.h"
#include "surveyprojects/CProjectItemRolesModel.h"
#include "surveyprojects/CProjectListScreenController.h"
#include "surveyprojects/CProjectService.h"
#include "surveyprojects/CSurveyListScreenController.h"
#include "update/CUpdateScreenController.h"
#include "update/SoftwareUpdater.h"
#include "update/UpdateService.h"
#include "web/CWebDownloadScreenController.h"
#include "web/CWebLoginScreenController.h"
#include "web/CWebMainScreenController.h"
#include "web/CWebUploadScreenController.h"
#include "web/WebLoginService.h"
#include "web/WebProjectService.h"
#include "web/WebScreenServices.h"

#include "TovrinWebApi.h"

#include "CLogger.h"
#include "CTranslator.h"
#include "MultimediaTypes.h"
#include "RemoteMediaTypes.h"
#include "systemcontrol/SystemTypes.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFontDatabase>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QTimer>
#include <QtQml>

using Tovrin::Logging::CLogger;
using Tovrin::Translation::CTranslator;

namespace {

const QString LogCategory = QStringLiteral("CulvertixApplication");
const char* const ScreenControllersModule = "ScreenControllers";

// The constructor sets this, not create, so instance() already works while the constructor runs.
CUiEngine* g_instance = nullptr;

// A function-local static is made on first use, so setMainQmlUrl can replace the default before
// any engine exists.
QUrl& mainQmlUrlReference()
{
    static QUrl url(QStringLiteral("qrc:///ui/qml/main.qml"));
    return url;
}

// Empty means unset: programFolder then falls back to the running executable's directory.
QString& programFolderReference()
{
    static QString folder;
    return folder;
}

// Every screen controller goes into the ScreenControllers module, version 1.0, under the given QML
// name.
template <typename T>
void registerScreenController(const char* name)
{
    qmlRegisterType<T>(ScreenControllersModule, 1, 0, name);
}

} // namespace

void CUiEngine::create()
{
    // A second create while an instance lives does nothing. The new object stores itself in
    // g_instance from its constructor.
    if (!g_instance)
        new CUiEngine();
}

void CUiEngine::destroy()
{
    // Deleting null does nothing, so destroy can be called without an instance.
    delete g_instance;
    g_instance = nullptr;
}

CUiEngine* CUiEngine::instance()
{
    return g_instance;
}

CUiEngine::CUiEngine()
    : QObject(nullptr)
{
    // Compiled QML caches would outlive a changed resource tree; never write or read them.
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    // This must be set before registerTypes runs, because contextSingletonProvider hands
    // CUiEngine::instance() to the Context it makes there.
    g_instance = this;

    m_networkAccess = std::make_unique<CQmlNetworkAccessFactory>();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    // The engine does not take ownership of the factory. m_networkAccess keeps it, and the
    // destructor resets m_engine before the members go.
    m_engine->setNetworkAccessManagerFactory(m_networkAccess.get());
    m_translator = std::make_unique<CTranslator>();

    // Translations are looked for only in a readable program folder, as
    // <folder>/translation/translation.lng. For example, /opt/app gives
    // /opt/app/translation/translation.lng, while an unreadable folder loads no file at all.
    const QDir applicationDir(programFolder());
    QString translationFolder;
    if (applicationDir.isReadable()) {
        translationFolder = applicationDir.absolutePath();
        // The slash is added only when missing, so a root folder "/" gives "/translation/" and not
        // "//translation/".
        if (!translationFolder.endsWith(QLatin1Char('/')))
            translationFolder += QLatin1Char('/');
        translationFolder += QStringLiteral("translation/");
    }
    if (!translationFolder.isEmpty())
        m_translator->loadTranslationsFromFile(translationFolder + QStringLiteral("translation.lng"));

    // Both message helpers get the translator before any message is built, and the destructor
    // takes it back from them first.
    TranslationHelper::setSurveyTextTranslator(m_translator.get());
    CErrorMessageHelper::setTranslator(m_translator.get());

    const CSettings* settings = ApplicationServices::settings();
    // Without settings the system locale stands. Whichever locale results goes both to QLocale's
    // default and to the translator.
    const QLocale locale = settings ? QLocale(settings->localeName()) : QLocale();
    QLocale::setDefault(locale);
    m_translator->setCurrentLocale(locale);

    m_soundManager = std::make_unique<CSoundManager>();
    m_fileSystemHelper = std::make_unique<CQmlFileSystemHelper>();
    m_remoteMedia = std::make_unique<CRemoteMediaQmlNamespaceObject>();
    m_system = std::make_unique<CSystemQmlNamespaceObject>();
    m_liveVideo = std::make_unique<CLiveVideoQmlNamespaceObject>();
    m_formatHelper = std::make_unique<CQmlFormatHelper>();
    m_mathHelper = std::make_unique<CQmlMathHelper>();
    m_thumbnailManager = std::make_unique<CThumbnailManager>();

    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Roboto-Regular.ttf"));

    m_thumbnailManager->setMissingPhotoImage(QImage(QStringLiteral(":/graphics/missing_photo.png")));
    m_thumbnailManager->setMissingVideoImage(QImage(QStringLiteral(":/graphics/missing_video.png")));

    // Types are registered before the context properties and connections, and all of these happen
    // before the engine loads anything.
    registerTypes();
    setContextProperties();
    connectSignals();

    m_engine->addImportPath(QStringLiteral(":/ui/qml/"));
    m_engine->addImportPath(QStringLiteral(":/"));

    // Main QML loads only after the constructor has returned, so a caller can connect to
    // mainQmlLoadFailed and applicationErrorOccurred before either can be emitted.
    QTimer::singleShot(0, this, &CUiEngine::loadMainQml);
}

CUiEngine::~CUiEngine()
{
    // The helpers lose the translator before it is reset below, so none keeps a pointer to a
    // deleted object.
    CErrorMessageHelper::setTranslator(nullptr);
    TranslationHelper::setSurveyTextTranslator(nullptr);
    // The QML objects may still use the helpers below while they go.
    m_engine.reset();
    m_mathHelper.reset();
    m_formatHelper.reset();
    m_liveVideo.reset();
    m_system.reset();
    m_remoteMedia.reset();
    m_fileSystemHelper.reset();
    m_soundManager.reset();
    m_thumbnailManager.reset();
    // The translator goes last, after the engine that published it as translationEngine.
    m_translator.reset();
    // g_instance is cleared only if it still points here, so deleting some other instance leaves
    // the current one in place.
    if (g_instance == this)
        g_instance = nullptr;
}

CTranslator* CUiEngine::translator() const
{
    return m_translator.get();
}

CThumbnailManager* CUiEngine::thumbnailManager() const
{
    return m_thumbnailManager.get();
}

QQmlApplicationEngine* CUiEngine::qmlEngine() const
{
    return m_engine.get();
}

QUrl CUiEngine::mainQmlUrl()
{
    return mainQmlUrlReference();
}

void CUiEngine::setMainQmlUrl(const QUrl& url)
{
    mainQmlUrlReference() = url;
}

QString CUiEngine::programFolder()
{
    const QString& folder = programFolderReference();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

void CUiEngine::setProgramFolder(const QString& folder)
{
    programFolderReference() = folder;
}

void CUiEngine::registerTypes()
{
    // QML types are registered for the process; a later engine (tests make several) finds
    // them in place.
    static bool registered = false;
    if (registered)
        return;
    registered = true;

    // Every uncreatable registration gets this empty reason, so QML is given no explanation when
    // it tries to create one.
    const QString noReason;
    // The anonymous registration gives CUiEngine pointers a type in QML without a name QML could
    // create.
    qmlRegisterAnonymousType<CUiEngine>("", 1);
    qmlRegisterUncreatableType<CAppRuntimeData>("Application", 1, 0, "AppRuntimeData", noReason);
    qmlRegisterUncreatableType<CSettings>("Application", 1, 0, "Settings", noReason);
    qmlRegisterUncreatableMetaObject(Ulx::CommunicationTypes::staticMetaObject, "Communication", 1, 0,
                                     "CommunicationTypes", noReason);
    qmlRegisterUncreatableMetaObject(Ulx::SystemTypes::staticMetaObject, "SystemControl", 1, 0, "SystemTypes",
                                     noReason);
    qmlRegisterUncreatableMetaObject(Ulx::MultimediaTypes::staticMetaObject, "Multimedia", 1, 0,
                                     "MultimediaTypes", noReason);
    qmlRegisterUncreatableMetaObject(Ulx::RemoteMediaTypes::staticMetaObject, "Multimedia", 1, 0,
                                     "RemoteMediaTypes", noReason);
    qmlRegisterType<CFileSystemModel>("Culvertix.Models", 1, 0, "FileSystemModel");
    qmlRegisterUncreatableMetaObject(GalleryTypes::staticMetaObject, "Culvertix.Models", 1, 0, "GalleryTypes",
                                     noReason);
    qmlRegisterUncreatableType<CQmlFileSystemHelper>("Culvertix.Utils", 1, 0, "FileSystemHelper", noReason);
    qmlRegisterType<CQmlObject>("Culvertix.Utils", 1, 0, "QmlObject");
    qmlRegisterType<CQmlModelDataAccessor>("Culvertix.Utils", 1, 0, "QmlModelDataAccessor");
    qmlRegisterUncreatableType<CPropertyInputType>("Culvertix.Utils", 1, 0, "PropertyInputType", noReason);
    qmlRegisterType<CDoubleValidator>("Culvertix.Utils", 1, 0, "DoubleValidatorEx");
    qmlRegisterUncreatableType<CDrawingObject>("Culvertix.Drawing", 1, 0, "Object", noReason);
    qmlRegisterUncreatableType<CDrawingDynamicText>("Culvertix.Drawing", 1, 0, "DynamicText", noReason);
    qmlRegisterUncreatableMetaObject(CCustomControls::staticMetaObject, "CustomControls", 1, 0, "CustomControls",
                                     noReason);
    qmlRegisterType<CRectangleItem>("CustomControls", 1, 0, "RoundedRectangle");
    qmlRegisterType<CDistanceScaleItem>("CustomControls", 1, 0, "DistanceScale");

    registerScreenController<CWebLoginScreenController>("WebLoginScreenController");
    registerScreenController<CWebMainScreenController>("WebMainScreenController");
    registerScreenController<CWebUploadScreenController>("WebUploadScreenController");
    registerScreenController<COverlayConfigScreenController>("OverlayConfigScreenController");
    registerScreenController<CZPInspectionScreenController>("ZPInspectionScreenController");
    registerScreenController<CStartScreenController>("StartScreenController");
    registerScreenController<CErrorLogScreenController>("ErrorLogScreenController");
    registerScreenController<CLicenseScreenController>("LicenseScreenController");
    registerScreenController<CSettingsScreenController>("SettingsScreenController");
    registerScreenController<CSettingsSave>("SettingsSave");
    registerScreenController<CHXInspectionScreenController>("HXInspectionScreenController");
    registerScreenController<CRemoteGalleryScreenController>("RemoteGalleryScreenController");
    registerScreenController<CRVQInspectionScreenController>("RVQInspectionScreenController");
    registerScreenController<CProjectListScreenController>("ProjectListScreenController");
    registerScreenController<CSurveyListScreenController>("SurveyListScreenController");
    registerScreenController<CMediaViewScreenController>("MediaViewScreenController");
    registerScreenController<CSurveyGalleryScreenController>("SurveyGalleryScreenController");
    registerScreenController<CMediaDownloadScreenController>("MediaDownloadScreenController");
    registerScreenController<CFileListSelectionScreenController>("FileListSelectionScreenController");
    registerScreenController<CPhotoEditorScreenController>("PhotoEditorScreenController");
    registerScreenController<CInitialSetupScreenController>("InitialSetupScreenController");
    registerScreenController<CSimpleGalleryScreenController>("SimpleGalleryScreenController");
    registerScreenController<CManholeMapScreenController>("ManholeMapScreenController");
    registerScreenController<CManholeListScreenController>("ManholeListScreenController");
    registerScreenController<CWebDownloadScreenController>("WebDownloadScreenController");

    qmlRegisterType<InputValueProxyValidator>("InputValueProxyValidator", 1, 0, "InputValueProxyValidator");
    qmlRegisterUncreatableMetaObject(CProjectItemRolesModel::staticMetaObject, "ProjectItemRoles", 1, 0,
                                     "ProjectItemRoles", noReason);

    // The web and update services come to life here, before QML first asks for the singleton.
    const auto* context = qobject_cast<Context*>(contextSingletonProvider(nullptr, nullptr));
    // UpdateScreenController exists in QML only when the update service reports itself available.
    // Because registerTypes runs once per process, the first engine's answer stays for all later
    // ones.
    if (context && context->updateService() && context->updateService()->serviceAvailable())
        registerScreenController<CUpdateScreenController>("UpdateScreenController");
    registerScreenController<CMediaImportScreenController>("MediaImportScreenController");
    registerScreenController<CMediaScanScreenController>("MediaScanScreenController");
}

void CUiEngine::setContextProperties()
{
    QQmlContext* root = m_engine->rootContext();
    root->setContextProperty(QStringLiteral("translationEngine"), m_translator.get());
    root->setContextProperty(QStringLiteral("fileSystemHelper"), m_fileSystemHelper.get());
    root->setContextProperty(QStringLiteral("soundManager"), m_soundManager.get());
    root->setContextProperty(QStringLiteral("system"), m_system.get());
    root->setContextProperty(QStringLiteral("remoteMedia"), m_remoteMedia.get());
    root->setContextProperty(QStringLiteral("liveVideo"), m_liveVideo.get());
    root->setContextProperty(QStringLiteral("formatHelper"), m_formatHelper.get());
    root->setContextProperty(QStringLiteral("mathHelper"), m_mathHelper.get());

    root->setContextProperty(QStringLiteral("appRuntimeData"), ApplicationServices::appRuntimeData());
    root->setContextProperty(QStringLiteral("settings"), ApplicationServices::settings());
    root->setContextProperty(QStringLiteral("videoOverlayManager"), UiEngineServices::videoOverlayManager());
    root->setContextProperty(QStringLiteral("videoPlayer"), UiEngineServices::videoPlayer());
    root->setContextProperty(QStringLiteral("powerManager"), UiEngineServices::powerManager());

    // The engine takes ownership of each image provider. The thumbnail provider uses
    // m_thumbnailManager, which the destructor keeps until the engine is gone.
    m_engine->addImageProvider(QStringLiteral("Thumbnail"), new CThumbnailImageProvider(m_thumbnailManager.get()));
    m_engine->addImageProvider(QStringLiteral("maptiles"), new CMapTileImageProvider(MapTileCache::rootFolder()));
    m_engine->addImageProvider(CPhotoImageProvider::name(), new CPhotoImageProvider());

    // Image providers and context properties belong to each engine, while the singleton and the
    // metatypes are registered once per process.
    static bool singletonRegistered = false;
    if (!singletonRegistered) {
        singletonRegistered = true;
        qmlRegisterSingletonType<Context>("Culvertix.Application", 1, 0, "Context", &CUiEngine::contextSingletonProvider);
        qRegisterMetaType<UpdateService*>("UpdateService*");
        qRegisterMetaType<WebLoginService*>("WebLoginService*");
        qRegisterMetaType<WebProjectService*>("WebProjectService*");
        qRegisterMetaType<CProjectService*>("CProjectService*");
        qRegisterMetaType<CUiEngine*>("CUiEngine*");
    }
}

// Called from registerTypes and by every QML engine that asks for Context. The services and the
// Context are made on the first call and shared by all later ones.
QObject* CUiEngine::contextSingletonProvider(QQmlEngine*, QJSEngine*)
{
    // These function-local statics are made once, on the first call, and never deleted.
    static SoftwareUpdater* updater = new SoftwareUpdater();
    static UpdateService* updateService = new UpdateService(updater);
    static WebLoginService* webLoginService = new WebLoginService(WebScreenServices::current().webApi);
    static WebProjectService* webProjectService = new WebProjectService(WebScreenServices::current().webApi);

    // Qt::UniqueConnection keeps the repeated calls from connecting the same pair twice.
    QObject::connect(webLoginService, &WebLoginService::logoutSucceeded, webProjectService,
                     &WebProjectService::resetSessionBackup, Qt::UniqueConnection);
    QObject::connect(updateService, &UpdateService::requestApplicationClose, QCoreApplication::instance(),
                     &QCoreApplication::quit, Qt::UniqueConnection);

    // The Context is made once. Later calls only refresh it with the current engine, settings and
    // project service.
    static Context* context = [] {
        auto* object = new Context(updateService, CUiEngine::instance(), ApplicationServices::settings(),
                                   webLoginService, webProjectService, ApplicationServices::projectService());
        // Kept for the whole process: no QML engine may delete it.
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        return object;
    }();
    context->refresh(CUiEngine::instance(), ApplicationServices::settings(), ApplicationServices::projectService());
    return context;
}

void CUiEngine::connectSignals()
{
    // Without settings, locale and unit changes are never followed.
    if (CSettings* settings = ApplicationServices::settings()) {
        connect(settings, &CSettings::localeNameChanged, this, &CUiEngine::onApplicationSettingsLocaleNameChanged);
        connect(settings, &CSettings::useImperialUnitsChanged, this,
                &CUiEngine::onApplicationSettingsUseImperialUnitsChanged);
    }
    UiEngineServices::connectSessionManager(this);
    if (CDrawingTemplateService* service = ApplicationServices::drawingTemplateService())
        connect(service, &CDrawingTemplateService::templateApplied, this, &CUiEngine::onTemplateApplied);
    UiEngineServices::connectApplication(this);
}

void CUiEngine::applyLocale(const QLocale& locale)
{
    // QLocale's default and the translator change together, as in the constructor.
    QLocale::setDefault(locale);
    m_translator->setCurrentLocale(locale);
    // Setting a context property again re-evaluates every binding that reads it.
    QQmlContext* root = m_engine->rootContext();
    root->setContextProperty(QStringLiteral("translationEngine"), m_translator.get());
    root->setContextProperty(QStringLiteral("formatHelper"), m_formatHelper.get());
}

void CUiEngine::onApplicationSettingsLocaleNameChanged()
{
    // Without settings the current locale stays.
    if (const CSettings* settings = ApplicationServices::settings())
        applyLocale(QLocale(settings->localeName()));
}

void CUiEngine::onApplicationSettingsUseImperialUnitsChanged()
{
    // Setting formatHelper again re-evaluates every binding that reads it, as in applyLocale.
    m_engine->rootContext()->setContextProperty(QStringLiteral("formatHelper"), m_formatHelper.get());
}

void CUiEngine::onCommunicationStateChanged()
{
    // Remote thumbnails are removed only when the session manager reports being offline.
    if (UiEngineServices::sessionManagerOffline())
        m_thumbnailManager->removeRemoteThumbnails();
}

// Both error slots turn their error into a translated message and pass it on as
// applicationErrorOccurred.
void CUiEngine::onCommunicationErrorOccurred(Ulx::CommunicationTypes::CommunicationError error)
{
    emit applicationErrorOccurred(
        TranslationHelper::communicationErrorMessage(error, UiEngineServices::missingWifiInterface()));
}

void CUiEngine::onApplicationErrorOccurred(ApplicationTypes::ApplicationError error)
{
    emit applicationErrorOccurred(TranslationHelper::applicationErrorMessage(error));
}

void CUiEngine::onTemplateApplied(uint, DrawingTemplatePtr, QStringList, QStringList outputFileNames,
                                  DrawingTemplateTypes::DrawingTemplateError error)
{
    if (error != DrawingTemplateTypes::DrawingTemplateErrorNone)
        return;
    for (const QString& name : qAsConst(outputFileNames))
        m_thumbnailManager->removeThumbnail(QUrl::fromLocalFile(name).toString());
}

void CUiEngine::loadMainQml()
{
    // Setting CX_DEBUG_QRC to true, in any letter case, logs every path in the resource tree
    // before the main QML is loaded.
    if (QString::fromLocal8Bit(qgetenv("CX_DEBUG_QRC")).toLower() == QLatin1String("true")) {
        QDirIterator it(QStringLiteral(":"), QDirIterator::Subdirectories);
        while (it.hasNext())
            CLogger::logMessage(CLogger::LogLevelInfo, LogCategory, it.next(), {});
    }
    // This is connected just before load, and only once, because loadMainQml runs once from the
    // constructor's timer.
    connect(m_engine.get(), &QQmlApplicationEngine::objectCreated, this, &CUiEngine::onObjectCreated);
    m_engine->load(mainQmlUrl());
}

void CUiEngine::onObjectCreated(QObject* object, const QUrl& url)
{
    // Only a null object for the main QML's path is a failure. Created objects and other files
    // pass, and comparing paths alone lets the engine's form of the URL match mainQmlUrl.
    if (object || url.path() != mainQmlUrl().path())
        return;
    // Without its main window the program cannot be used: end with an error, not quietly.
    CLogger::logMessage(CLogger::LogLevelError, LogCategory, QStringLiteral("Failed to load the main QML file"),
                        {url.toString()});
    emit mainQmlLoadFailed();
    // exit ends the event loop, and ExitCodeMainQmlFailed becomes the return value of exec.
    QCoreApplication::exit(ExitCodeMainQmlFailed);
}
