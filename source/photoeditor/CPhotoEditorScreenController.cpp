/*
 * Backs the photo editor screen. It turns the screen's requests into commands that it pushes on an
 * undo stack. It keeps a list model of the drawing objects in step with the object manager's added
 * and removed signals, and it forwards the template service's work. Template operations run
 * asynchronously: each call sets processing and records the task id the service returns, and the
 * matching service signal clears both through takePendingResult. Dynamic text values come from a
 * field data hash; dates and times are generated on first use and stored there. Photos and
 * pictures are checked against the bounded reader's limits, and each refusal reaches the screen
 * through errorOccurred.
 */
#include "photoeditor/CPhotoEditorScreenController.h"

#include "photoeditor/CChangeBackgroundColorCommand.h"
#include "photoeditor/CChangeStrokeColorCommand.h"
#include "photoeditor/CChangeStrokeWidthAndSizeCommand.h"
#include "photoeditor/CChangeStrokeWidthCommand.h"
#include "photoeditor/CChangeTextAndFontSizeCommand.h"
#include "photoeditor/CChangeTextColorCommand.h"
#include "photoeditor/CChangeTextCommand.h"
#include "photoeditor/CColorModel.h"
#include "photoeditor/CCreateArrowCommand.h"
#include "photoeditor/CCreateCrossCommand.h"
#include "photoeditor/CCreateDynamicTextCommand.h"
#include "photoeditor/CCreateEllipseCommand.h"
#include "photoeditor/CCreateImageCommand.h"
#include "photoeditor/CCreateLineCommand.h"
#include "photoeditor/CCreateRectangleCommand.h"
#include "photoeditor/CCreateTextCommand.h"
#include "photoeditor/CDeleteObjectCommand.h"
#include "photoeditor/CDrawingImage.h"
#include "photoeditor/CDrawingObjectManager.h"
#include "photoeditor/CDrawingObjectModel.h"
#include "photoeditor/CDrawingTemplateService.h"
#include "photoeditor/CDrawingText.h"
#include "photoeditor/CMoveObjectCommand.h"
#include "photoeditor/CResizeObjectCommand.h"
#include "photoeditor/CRotateObjectCommand.h"
#include "photoeditor/CUndoStack.h"

#include "application/ApplicationServices.h"
#include "application/CSettings.h"
#include "helpers/BoundedImageReader.h"
#include "helpers/FormattingHelpers.h"
#include "messages/CErrorMessageHelper.h"
#include "messages/TranslationHelper.h"
#include "helpers/CPhotoImageProvider.h"

#include "CLogger.h"
#include "CTranslator.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QJSValue>
#include <QTransform>
#include <QVariantMap>

namespace {

// Context for every translated string in this file, both in translatedText and in refusalMessage.
const QString TranslationContext = QStringLiteral("Ombrastella.Zephira.App.PhotoEditorScreen");
const QString LogCategory = QStringLiteral("PhotoEditor");

// A picture object's source as the screen sees it (a file URL) or as it is stored (a path).
QString localPicturePath(const QString& source)
{
    // Only file URLs are converted; any other string, a plain path included, is returned
    // unchanged.
    const QUrl url(source);
    return url.isLocalFile() ? url.toLocalFile() : source;
}

// The operator's word for a photo (or a picture) the bounded reader refused, naming its cause.
QString refusalMessage(const BoundedImageReader::Verdict& verdict, const QString& fileName, bool photo)
{
    const QString prefix = photo ? QStringLiteral("Photo") : QStringLiteral("Picture");
    const QString opening = photo ? QStringLiteral("The photo {0} cannot be opened: ")
                                  : QStringLiteral("The picture {0} cannot be used: ");
    const QString what = photo ? QStringLiteral("photo") : QStringLiteral("picture");
    switch (verdict.kind) {
    case BoundedImageReader::Verdict::TooManyPixels:
        return CErrorMessageHelper::translatedMessage(
            TranslationContext, prefix + QStringLiteral("TooLarge"),
            opening + QStringLiteral("its file claims more pixels than a %1 may have ({1} megapixels at most).").arg(what),
            {fileName, BoundedImageReader::MaximumPixels / 1000000});
    case BoundedImageReader::Verdict::TooMuchMemory:
        return CErrorMessageHelper::translatedMessage(
            TranslationContext, prefix + QStringLiteral("TooLargeToDecode"),
            opening + QStringLiteral("decoding its {1} x {2} pixels takes {3} MB, more than the {4} MB a %1 may take.")
                          .arg(what),
            {fileName, QString::number(verdict.size.width()), QString::number(verdict.size.height()),
             QString::number(verdict.bytes / 1000000), QString::number(BoundedImageReader::MaximumBytes / 1000000)});
    // Any other kind of verdict gets the unreadable message.
    default:
        return CErrorMessageHelper::translatedMessage(
            TranslationContext, prefix + QStringLiteral("Unreadable"),
            opening + QStringLiteral("it is not a PNG or JPEG image, or its header tells no size."), {fileName});
    }
}

// One palette entry: the colour text for QColor, a translation key and an English fallback name.
// The table order is the order of the colour model, because colours and names are both built from
// it in sequence.
struct EditorColor
{
    const char* colorText;
    const char* key;
    const char* english;
};

// The first two digits of "#00000000" are alpha: row 0 is fully transparent.
const EditorColor EditorColors[] = {
    {"#00000000", "ColorNone", "None"},     {"#FFFFFF", "ColorWhite", "White"},
    {"#FFFF00", "ColorYellow", "Yellow"},   {"#FF8000", "ColorOrange", "Orange"},
    {"#FF0000", "ColorRed", "Red"},         {"#A349A4", "ColorPurple", "Purple"},
    {"#00FFFF", "ColorCyan", "Cyan"},       {"#00FF00", "ColorGreen", "Green"},
    {"#000080", "ColorBlue", "Blue"},       {"#000000", "ColorBlack", "Black"},
};

// Parsed once on first use and shared by every controller. The constructor builds the names from
// the same table, so the indices of colours and names match.
const QVector<QColor>& editorColors()
{
    static const QVector<QColor> colors = [] {
        QVector<QColor> list;
        for (const EditorColor& entry : EditorColors) {
            QColor color;
            color.setNamedColor(QString::fromLatin1(entry.colorText));
            list.append(color);
        }
        return list;
    }();
    return colors;
}

// QML hands the field data over as a JavaScript object ({"1": "Project"}) and reads it back
// as one; C++ openers pass the hash itself.
void registerFieldDataConversions()
{
    // A plain static flag, so every controller after the first skips the registration.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    DrawingTemplateTypes::registerMetaTypes();
    // QML calls the field methods with the enumeration's value.
    qRegisterMetaType<CDrawingDynamicText::Field>("CDrawingDynamicText::Field");
    const auto fromMap = [](const QVariantMap& map) {
        DynamicFieldData data;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            bool ok = false;
            // Keys that are not integers, such as "abc", are dropped. Values are turned into
            // strings, so a number 5 is stored as "5".
            const int key = it.key().toInt(&ok);
            if (ok)
                data.insert(key, it.value().toString());
        }
        return data;
    };
    QMetaType::registerConverter<QVariantMap, DynamicFieldData>(fromMap);
    QMetaType::registerConverter<QJSValue, DynamicFieldData>(
        [fromMap](const QJSValue& value) { return fromMap(value.toVariant().toMap()); });
    // Keys become decimal strings, which is the form fromMap reads back.
    QMetaType::registerConverter<DynamicFieldData, QVariantMap>([](const DynamicFieldData& data) {
        QVariantMap map;
        for (auto it = data.cbegin(); it != data.cend(); ++it)
            map.insert(QString::number(it.key()), it.value());
        return map;
    });
}

} // namespace

// Uses the application-wide template service and settings.
CPhotoEditorScreenController::CPhotoEditorScreenController(QObject* parent)
    : CPhotoEditorScreenController(ApplicationServices::drawingTemplateService(), ApplicationServices::settings(), parent)
{
}

// Creates the object manager, both models and the undo stack with no parent and deletes them in
// the destructor. The template service and settings are only held and may be null. Without a
// service every template operation returns at once; without settings dates use ISO format and
// times use 24 hours.
CPhotoEditorScreenController::CPhotoEditorScreenController(CDrawingTemplateService* templateService,
                                                           CSettings* settings, QObject* parent)
    : QObject(parent)
    , m_objectManager(new CDrawingObjectManager())
    , m_objectModel(new CDrawingObjectModel())
    , m_colorModel(new CColorModel())
    , m_undoStack(new CUndoStack())
    , m_templateService(templateService)
    , m_settings(settings)
{
    registerFieldDataConversions();

    // Colour names are translated once here, with the translator active at construction.
    QVector<QString> names;
    for (const EditorColor& entry : EditorColors)
        names.append(translatedText(QString::fromLatin1(entry.key), QString::fromLatin1(entry.english)));
    m_colorModel->setColors(editorColors(), names);

    if (m_templateService) {
        connect(m_templateService, &CDrawingTemplateService::templateListReadyChanged, this,
                &CPhotoEditorScreenController::loadingTemplateListChanged);
        connect(m_templateService, &CDrawingTemplateService::templateListChanged, this,
                &CPhotoEditorScreenController::templateListChanged);
        connect(m_templateService, &CDrawingTemplateService::templateApplied, this,
                &CPhotoEditorScreenController::onTemplateApplied);
        connect(m_templateService, &CDrawingTemplateService::templateLoaded, this,
                &CPhotoEditorScreenController::onTemplateLoaded);
        connect(m_templateService, &CDrawingTemplateService::templateSaved, this,
                &CPhotoEditorScreenController::onTemplateSaved);
        connect(m_templateService, &CDrawingTemplateService::templateDeleted, this,
                &CPhotoEditorScreenController::onTemplateDeleted);
    }
    // The undo and redo availability signals are passed straight through to the screen.
    connect(m_undoStack, &CUndoStack::canUndoChanged, this, &CPhotoEditorScreenController::canUndoChanged);
    connect(m_undoStack, &CUndoStack::canRedoChanged, this, &CPhotoEditorScreenController::canRedoChanged);
    connect(m_objectManager, &CDrawingObjectManager::objectAdded, this, &CPhotoEditorScreenController::onObjectAdded);
    connect(m_objectManager, &CDrawingObjectManager::objectRemoved, this,
            &CPhotoEditorScreenController::onObjectRemoved);
}

// Deletes the members created in the constructor, then drops this controller's share of the
// selected object.
CPhotoEditorScreenController::~CPhotoEditorScreenController()
{
    delete m_colorModel;
    delete m_undoStack;
    delete m_objectModel;
    delete m_objectManager;
    m_selectedObject.reset();
}

QAbstractListModel* CPhotoEditorScreenController::objectModel() const
{
    return m_objectModel;
}

QAbstractListModel* CPhotoEditorScreenController::colorModel() const
{
    return m_colorModel;
}

// An empty name is not checked; a default Verdict is used for it. A refused file keeps its name
// but hides its URL and size. The change signal goes out before the queued error, so the screen
// sees the cleared source first.
void CPhotoEditorScreenController::setInputFileName(const QString& inputFileName)
{
    if (m_inputFileName == inputFileName)
        return;
    m_inputFileName = inputFileName;
    const BoundedImageReader::Verdict verdict =
        inputFileName.isEmpty() ? BoundedImageReader::Verdict() : BoundedImageReader::checkFile(inputFileName);
    m_inputFileRefused = !verdict.reason.isEmpty();
    m_inputImageSize = m_inputFileRefused ? QSize() : verdict.size;
    emit inputFileNameChanged();
    if (m_inputFileRefused) {
        Tovrin::Logging::CLogger::logMessage(
            Tovrin::Logging::CLogger::LogLevelError, LogCategory,
            QStringLiteral("Refused to open the photo %1: %2").arg(Tovrin::Logging::CLogger::quoted(inputFileName), verdict.reason));
        const QString message = refusalMessage(verdict, inputFileName, true);
        // The screen sets the photo while it is being built: the message waits until it stands.
        QMetaObject::invokeMethod(
            this, [this, message] { emit errorOccurred(message); }, Qt::QueuedConnection);
    }
}

QUrl CPhotoEditorScreenController::inputFileUrl() const
{
    if (m_inputFileRefused)
        return QUrl();
    return QUrl::fromLocalFile(m_inputFileName);
}

// Follows the same refusal rule as inputFileUrl, but routes the file through the photo image
// provider instead of a plain file URL.
QUrl CPhotoEditorScreenController::inputPhotoSource() const
{
    if (m_inputFileRefused)
        return QUrl();
    return CPhotoImageProvider::sourceOfFile(m_inputFileName);
}

// Accepts either a file URL or a path, because localPicturePath reduces both to a path.
QUrl CPhotoEditorScreenController::pictureSource(QString sourcePath) const
{
    return CPhotoImageProvider::sourceOfFile(localPicturePath(sourcePath));
}

bool CPhotoEditorScreenController::loadingTemplateList() const
{
    // True while the service's list is not ready. Without a service it returns false, so the
    // screen never waits.
    return m_templateService ? !m_templateService->templateListReady() : false;
}

bool CPhotoEditorScreenController::canUndo() const
{
    return m_undoStack->canUndo();
}

bool CPhotoEditorScreenController::canRedo() const
{
    return m_undoStack->canRedo();
}

void CPhotoEditorScreenController::setSelectedObject(QObject* object)
{
    // Anything that is not a CDrawingObject, null included, clears the selection.
    auto* drawingObject = qobject_cast<CDrawingObject*>(object);
    if (!drawingObject) {
        select(DrawingObjectPtr());
        return;
    }
    // Every object is made by make_shared; one that is not (or no longer) owned is refused.
    const std::weak_ptr<CDrawingObject> weak = drawingObject->weak_from_this();
    // An expired weak pointer locks to null, and that also clears the selection.
    select(weak.lock());
}

void CPhotoEditorScreenController::select(const DrawingObjectPtr& object)
{
    // Emits only on a real change, so selecting the same object again sends no signal.
    if (m_selectedObject == object)
        return;
    m_selectedObject = object;
    emit selectedObjectChanged();
}

QStringList CPhotoEditorScreenController::templateList() const
{
    return m_templateService ? m_templateService->templateList() : QStringList();
}

void CPhotoEditorScreenController::setDynamicFieldData(const DynamicFieldData& fieldData)
{
    if (m_dynamicFieldData == fieldData)
        return;
    m_dynamicFieldData = fieldData;
    emit dynamicFieldDataChanged();
}

QVector<DrawingObjectPtr> CPhotoEditorScreenController::objects() const
{
    return m_objectModel->items();
}

// Stored without a signal. onTemplateLoaded clamps loaded objects against this size, so it must
// hold the photo's size before a template arrives.
void CPhotoEditorScreenController::setImageSize(QSize size)
{
    m_imageSize = size;
}

void CPhotoEditorScreenController::undo()
{
    m_undoStack->undo();
}

void CPhotoEditorScreenController::redo()
{
    m_undoStack->redo();
}

// Every edit goes through here and pushes one command, built with make_shared from the forwarded
// arguments.
template <typename Command, typename... Arguments>
void CPhotoEditorScreenController::push(Arguments&&... arguments)
{
    m_undoStack->push(std::make_shared<Command>(std::forward<Arguments>(arguments)...), false);
}

// Measures the text as a single line and adds the stroke on both sides. The current size is kept
// only when it fits both ways; otherwise the needed size replaces it whole, which can shrink the
// other side. Example: text 80 x 20 with stroke 3 needs 86 x 26, so a 100 x 20 box fails on height
// and becomes 86 x 26.
QSize CPhotoEditorScreenController::textBoxSize(const QString& text, const QSize& currentSize, int strokeWidth,
                                                int fontSize)
{
    QFont font(QStringLiteral("Roboto"));
    if (fontSize > 0)
        font.setPixelSize(fontSize);
    const QSize measured = QFontMetrics(font).size(Qt::TextSingleLine, text);
    const QSize needed(measured.width() + 2 * strokeWidth, measured.height() + 2 * strokeWidth);
    if (currentSize.width() >= needed.width() && currentSize.height() >= needed.height())
        return currentSize;
    return needed;
}

void CPhotoEditorScreenController::createText(int x, int y, int fontSize, QColor backgroundColor,
                                              QColor strokeColor, int strokeWidth, QColor textColor, QString text)
{
    // A current size of (-1, -1) never fits, so a new box always takes the measured size.
    const QSize size = textBoxSize(text, QSize(-1, -1), strokeWidth, fontSize);
    push<CCreateTextCommand>(m_objectManager, x, y, size.width(), size.height(), backgroundColor, strokeColor,
                             strokeWidth, textColor, fontSize, text);
}

void CPhotoEditorScreenController::createImage(int x, int y, QColor backgroundColor, QColor strokeColor,
                                               int strokeWidth, QString sourcePath)
{
    // A refused picture emits an error, and no command is pushed.
    if (!checkPicture(sourcePath))
        return;
    push<CCreateImageCommand>(m_objectManager, x, y, backgroundColor, strokeColor, strokeWidth, sourcePath);
}

void CPhotoEditorScreenController::createRectangle(int x, int y, int width, int height, QColor backgroundColor,
                                                   QColor strokeColor, int strokeWidth)
{
    push<CCreateRectangleCommand>(m_objectManager, x, y, width, height, backgroundColor, strokeColor, strokeWidth);
}

void CPhotoEditorScreenController::createEllipse(int x, int y, int width, int height, QColor backgroundColor,
                                                 QColor strokeColor, int strokeWidth)
{
    push<CCreateEllipseCommand>(m_objectManager, x, y, width, height, backgroundColor, strokeColor, strokeWidth);
}

void CPhotoEditorScreenController::createLine(int x, int y, int width, int height, QColor backgroundColor,
                                              QColor strokeColor, int strokeWidth)
{
    push<CCreateLineCommand>(m_objectManager, x, y, width, height, backgroundColor, strokeColor, strokeWidth);
}

void CPhotoEditorScreenController::createCross(int x, int y, int width, int height, QColor backgroundColor,
                                               QColor strokeColor, int strokeWidth)
{
    push<CCreateCrossCommand>(m_objectManager, x, y, width, height, backgroundColor, strokeColor, strokeWidth);
}

void CPhotoEditorScreenController::createArrow(int x, int y, int width, int height, QColor backgroundColor,
                                               QColor strokeColor, int strokeWidth)
{
    push<CCreateArrowCommand>(m_objectManager, x, y, width, height, backgroundColor, strokeColor, strokeWidth);
}

void CPhotoEditorScreenController::createDynamicText(int x, int y, int fontSize, QColor backgroundColor,
                                                     QColor strokeColor, int strokeWidth, QColor textColor,
                                                     CDrawingDynamicText::Field field)
{
    // Resolving the text here may generate and store a date or time, so the box is sized for the
    // value that is later shown and rendered.
    const QString text = queryTextForField(field);
    const QSize size = textBoxSize(text, QSize(-1, -1), strokeWidth, fontSize);
    push<CCreateDynamicTextCommand>(m_objectManager, x, y, size.width(), size.height(), backgroundColor,
                                    strokeColor, strokeWidth, textColor, fontSize, field);
}

void CPhotoEditorScreenController::deleteObject()
{
    if (m_selectedObject)
        push<CDeleteObjectCommand>(m_objectManager, m_selectedObject);
}

void CPhotoEditorScreenController::moveObject(int oldX, int oldY, int newX, int newY)
{
    if (m_selectedObject)
        push<CMoveObjectCommand>(m_selectedObject, oldX, oldY, newX, newY);
}

void CPhotoEditorScreenController::resizeObject(int x, int y, int width, int height)
{
    if (m_selectedObject)
        push<CResizeObjectCommand>(m_selectedObject, x, y, width, height);
}

void CPhotoEditorScreenController::rotateObject(int oldRotation, int newRotation)
{
    if (m_selectedObject)
        push<CRotateObjectCommand>(m_selectedObject, oldRotation, newRotation);
}

void CPhotoEditorScreenController::changeObjectBackgroundColor(QColor color)
{
    if (m_selectedObject)
        push<CChangeBackgroundColorCommand>(m_selectedObject, color);
}

void CPhotoEditorScreenController::changeObjectStrokeColor(QColor color)
{
    if (m_selectedObject)
        push<CChangeStrokeColorCommand>(m_selectedObject, color);
}

// Gives the text a box shows: the stored text, the resolved field value, or empty for any other
// object.
QString CPhotoEditorScreenController::textOfObject(const CDrawingObject& object)
{
    if (const auto* text = qobject_cast<const CDrawingText*>(&object))
        return text->text();
    if (const auto* dynamicText = qobject_cast<const CDrawingDynamicText*>(&object))
        return queryTextForField(dynamicText->field());
    return QString();
}

// A text box is resized with its stroke so the text still fits; the size and width change in one
// command, and so in one undo step. Other objects change only their width.
void CPhotoEditorScreenController::changeObjectStrokeWidth(int strokeWidth)
{
    if (!m_selectedObject)
        return;
    if (const auto* text = qobject_cast<const CDrawingBaseText*>(m_selectedObject.get())) {
        const QSize size = textBoxSize(textOfObject(*text), QSize(text->width(), text->height()), strokeWidth,
                                       text->fontSize());
        push<CChangeStrokeWidthAndSizeCommand>(m_selectedObject, size.width(), size.height(), strokeWidth);
        return;
    }
    push<CChangeStrokeWidthCommand>(m_selectedObject, strokeWidth);
}

void CPhotoEditorScreenController::changeObjectText(QString text)
{
    // Only plain text objects take new text; dynamic text and a null selection fail the cast and
    // push nothing.
    if (qobject_cast<const CDrawingText*>(m_selectedObject.get()))
        push<CChangeTextCommand>(m_selectedObject, text);
}

void CPhotoEditorScreenController::changeObjectFontSize(int fontSize)
{
    // A null selection fails the cast and returns, like any object that is not text.
    const auto* text = qobject_cast<const CDrawingBaseText*>(m_selectedObject.get());
    if (!text)
        return;
    const QSize size = textBoxSize(textOfObject(*text), QSize(text->width(), text->height()), text->strokeWidth(),
                                   fontSize);
    push<CChangeTextAndFontSizeCommand>(m_selectedObject, size.width(), size.height(), fontSize);
}

void CPhotoEditorScreenController::changeObjectTextColor(QColor color)
{
    if (qobject_cast<const CDrawingBaseText*>(m_selectedObject.get()))
        push<CChangeTextColorCommand>(m_selectedObject, color);
}

QString CPhotoEditorScreenController::translatedText(const QString& key, const QString& defaultText) const
{
    const Tovrin::Translation::CTranslator* translator = CErrorMessageHelper::translator();
    return translator ? translator->txt(TranslationContext, key, defaultText, QVariant()) : defaultText;
}

// Asks only for the claimed size and reports whether no refusal reason came back. Unlike
// checkPicture, it neither logs nor emits anything.
bool CPhotoEditorScreenController::isPictureWithinBound(QString sourcePath) const
{
    QString refusal;
    BoundedImageReader::claimedSize(localPicturePath(sourcePath), &refusal);
    return refusal.isEmpty();
}

bool CPhotoEditorScreenController::checkPicture(const QString& sourcePath)
{
    // A refused picture is logged and reported to the screen; the caller decides what follows from
    // the false result.
    const BoundedImageReader::Verdict verdict = BoundedImageReader::checkFile(sourcePath);
    if (verdict.reason.isEmpty())
        return true;
    Tovrin::Logging::CLogger::logMessage(
        Tovrin::Logging::CLogger::LogLevelError, LogCategory,
        QStringLiteral("Refused the picture %1: %2").arg(Tovrin::Logging::CLogger::quoted(sourcePath), verdict.reason));
    emit errorOccurred(refusalMessage(verdict, sourcePath, false));
    return false;
}

// A stored non-empty value always wins. The three name fields fall back to translated placeholders
// that are not stored. Date and time are generated once and stored, and unknown fields give an
// empty string.
QString CPhotoEditorScreenController::queryTextForField(CDrawingDynamicText::Field field)
{
    const QString stored = m_dynamicFieldData.value(field);
    if (!stored.isEmpty())
        return stored;

    QString generated;
    switch (field) {
    case CDrawingDynamicText::ProjectName:
        return translatedText(QStringLiteral("ProjectNameNotAvailable"), QStringLiteral("Project name not available"));
    case CDrawingDynamicText::SurveyName:
        return translatedText(QStringLiteral("SurveyNameNotAvailable"), QStringLiteral("Survey name not available"));
    case CDrawingDynamicText::OperatorName:
        return translatedText(QStringLiteral("OperatorNameNotAvailable"),
                              QStringLiteral("Operator name not available"));
    case CDrawingDynamicText::InspectionDate: {
        const QString format = m_settings ? m_settings->dateFormat() : QString();
        const QDateTime now = QDateTime::currentDateTime();
        // Without settings, or with an empty date format, the date is written in ISO 8601 form.
        generated = format.isEmpty() ? now.toString(Qt::ISODate) : now.toString(format);
        break;
    }
    case CDrawingDynamicText::InspectionTime:
        // Without settings the time is shown in 24-hour form.
        generated = formatTime(QTime::currentTime(), m_settings ? m_settings->use24hTime() : true);
        break;
    default:
        return QString();
    }
    // Kept, so that the boxes, later texts and the saved photo all show the same moment.
    m_dynamicFieldData.insert(field, generated);
    return generated;
}

bool CPhotoEditorScreenController::checkTemplateExists(QString templateName) const
{
    return m_templateService && m_templateService->templateExists(templateName);
}

// Serves both applying (with an empty name) and saving (with the chosen name).
DrawingTemplatePtr CPhotoEditorScreenController::templateOfObjects(const QString& name) const
{
    return std::make_shared<CDrawingTemplate>(name, m_objectModel->items());
}

void CPhotoEditorScreenController::setProcessing(bool processing)
{
    if (m_processing == processing)
        return;
    m_processing = processing;
    emit processingChanged();
}

// Does nothing without a photo or a service. One photo, one output name and one set of field data
// go to the service as single-element lists. A new request replaces any pending task id, so only
// the latest answer is taken.
void CPhotoEditorScreenController::applyTemplate(QString outputFileName)
{
    if (m_inputFileName.isEmpty() || !m_templateService)
        return;
    setProcessing(true);
    // The service renders copies of the objects, so edits while it works cannot tear the photo.
    m_pendingTaskId = m_templateService->applyTemplate(templateOfObjects(QString()), QStringList{m_inputFileName},
                                                       QStringList{outputFileName},
                                                       DynamicFieldDataList{m_dynamicFieldData});
}

void CPhotoEditorScreenController::loadFromTemplate(QString templateName)
{
    if (!m_templateService)
        return;
    setProcessing(true);
    // The selection is cleared before the request, since the loaded objects will replace the
    // current ones.
    select(DrawingObjectPtr());
    m_pendingTaskId = m_templateService->loadTemplate(templateName);
}

void CPhotoEditorScreenController::saveAsTemplate(QString templateName)
{
    if (!m_templateService)
        return;
    setProcessing(true);
    // The service writes copies of the objects on its worker thread, never the live ones.
    m_pendingTaskId = m_templateService->saveTemplate(templateOfObjects(templateName));
}

void CPhotoEditorScreenController::deleteTemplate(QString templateName)
{
    if (!m_templateService)
        return;
    setProcessing(true);
    m_pendingTaskId = m_templateService->deleteTemplate(templateName);
}

bool CPhotoEditorScreenController::takePendingResult(uint taskId)
{
    // Other screens' requests pass through the same service: only our own answer counts.
    if (m_pendingTaskId == 0 || taskId != m_pendingTaskId)
        return false;
    m_pendingTaskId = 0;
    setProcessing(false);
    return true;
}

void CPhotoEditorScreenController::onTemplateApplied(uint taskId, DrawingTemplatePtr, QStringList, QStringList,
                                                     DrawingTemplateTypes::DrawingTemplateError error)
{
    if (!takePendingResult(taskId))
        return;
    if (error != DrawingTemplateTypes::DrawingTemplateErrorNone) {
        emit errorOccurred(TranslationHelper::drawingTemplateErrorMessage(error));
        return;
    }
    emit templateApplied();
}

void CPhotoEditorScreenController::onTemplateLoaded(uint taskId, QString templateName,
                                                    DrawingTemplatePtr drawingTemplate,
                                                    DrawingTemplateTypes::DrawingTemplateError error)
{
    if (!takePendingResult(taskId))
        return;
    // A success that brings no template is treated as a failure to load the file.
    if (error == DrawingTemplateTypes::DrawingTemplateErrorNone && !drawingTemplate)
        error = DrawingTemplateTypes::DrawingTemplateErrorLoadFile;
    if (error != DrawingTemplateTypes::DrawingTemplateErrorNone) {
        emit errorOccurred(TranslationHelper::drawingTemplateErrorMessage(error, templateName));
        return;
    }

    QVector<DrawingObjectPtr> objects;
    bool pictureRefused = false;
    for (const DrawingObjectPtr& object : drawingTemplate->objects()) {
        if (!object)
            continue;
        // A refused picture stays in the template (it shows as broken and is left out when
        // the photo is saved); the operator hears of the first one.
        if (auto picture = qobject_cast<const CDrawingImage*>(object.get()); picture && !pictureRefused)
            pictureRefused = !checkPicture(picture->source());
        // Objects beyond the photo's right or bottom edge are pulled back inside it.
        if (object->x() >= m_imageSize.width())
            object->setX(m_imageSize.width() - object->width());
        if (object->y() >= m_imageSize.height())
            object->setY(m_imageSize.height() - object->height());
        objects.append(object);
    }
    // Clears the selection, replaces the objects in both the manager and the model, and drops the
    // undo history, because earlier commands hold pointers to the old objects.
    select(DrawingObjectPtr());
    m_objectManager->setObjects(objects);
    m_objectModel->resetObjects(objects);
    m_undoStack->clear();
    // Flips only once, so the change signal is emitted for the first loaded template alone.
    if (!m_templateWasLoaded) {
        m_templateWasLoaded = true;
        emit templateWasLoadedChanged();
    }
}

void CPhotoEditorScreenController::onTemplateSaved(uint taskId, DrawingTemplatePtr drawingTemplate,
                                                   DrawingTemplateTypes::DrawingTemplateError error)
{
    if (!takePendingResult(taskId))
        return;
    if (error != DrawingTemplateTypes::DrawingTemplateErrorNone) {
        // The service may send no template with an error, so the message then carries an empty
        // name.
        const QString name = drawingTemplate ? drawingTemplate->name() : QString();
        emit errorOccurred(TranslationHelper::drawingTemplateErrorMessage(error, name));
    }
}

void CPhotoEditorScreenController::onTemplateDeleted(uint taskId, QString,
                                                     DrawingTemplateTypes::DrawingTemplateError error)
{
    if (!takePendingResult(taskId))
        return;
    if (error != DrawingTemplateTypes::DrawingTemplateErrorNone)
        emit errorOccurred(TranslationHelper::drawingTemplateErrorMessage(error));
}

void CPhotoEditorScreenController::onObjectAdded(DrawingObjectPtr object)
{
    m_objectModel->appendObject(object);
    // A newly added object becomes the selection, so the screen can edit it at once.
    select(object);
}

void CPhotoEditorScreenController::onObjectRemoved(DrawingObjectPtr object)
{
    m_objectModel->removeObject(object);
    // Any removal clears the selection, even when the removed object was not the selected one.
    select(DrawingObjectPtr());
}

QRectF CPhotoEditorScreenController::computeResizedObjectRect(double currentX, double currentY,
                                                              double currentWidth, double currentHeight,
                                                              double rotation, double newX, double newY,
                                                              double newWidth, double newHeight) const
{
    // The object turns about its centre; keep the rotated corner opposite the dragged one
    // where it is, so the object does not jump while it is resized.
    QTransform current;
    current.translate(currentWidth / 2, currentHeight / 2);
    current.rotate(rotation);
    current.translate(-currentWidth / 2, -currentHeight / 2);
    QTransform proposed;
    proposed.translate(newWidth / 2, newHeight / 2);
    proposed.rotate(rotation);
    proposed.translate(-newWidth / 2, -newHeight / 2);

    // d is the offset between the rotated proposed top-left and the rotated current top-left. Each
    // rectangle turns about a point derived from its own size, so the two transforms differ
    // whenever the size changes.
    const QPointF d = proposed.map(QPointF(newX, newY)) - current.map(QPointF(currentX, currentY));
    const QTransform currentInverse = current.inverted();
    const QPointF p0 = currentInverse.map(current.map(QPointF(currentX, currentY)));
    // The proposed far corner is rotated, shifted back by d and unrotated with the current
    // transform. Its distance from the current top-left gives the new width and height, and the
    // top-left itself moves by -d.
    const QPointF p1 = currentInverse.map(proposed.map(QPointF(newX + newWidth, newY + newHeight)) - d);
    const QPointF topLeft = p0 - d;
    return QRectF(topLeft.x(), topLeft.y(), p1.x() - p0.x(), p1.y() - p0.y());
}
