// The photo editor's controller against a real template service on its worker thread, real
// template files in a temporary folder and real photos; the full-disk case writes onto a
// small tmpfs mounted in a private mount namespace (skipped where that is not allowed).
#include "photoeditor/CDrawingDynamicText.h"
#include "photoeditor/CDrawingImage.h"
#include "photoeditor/CDrawingRenderer.h"
#include "photoeditor/CDrawingTemplateReader.h"
#include "photoeditor/CDrawingTemplateService.h"
#include "photoeditor/CDrawingTemplateWriter.h"
#include "photoeditor/CDrawingText.h"
#include "photoeditor/CPhotoEditorScreenController.h"
#include "photoeditor/DrawingObjectFactory.h"

#include "application/CSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include "support/GiantImages.h"
#include "support/LogText.h"
#include "support/PeakMemory.h"
#include "support/QmlWarningGuard.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>

#include <cstdlib>

namespace {

using Error = DrawingTemplateTypes::DrawingTemplateError;

// A folder on a 4 MiB tmpfs, or empty when no private mount could be made.
QString g_smallDiskDir;

// Gives the full-disk test a 4 MiB tmpfs that no other process sees. Each failing step returns
// with g_smallDiskDir still empty, and fullDiskKeepsPhotoAndObjects then skips. The folder may
// already exist when a later step fails. Only a fully made mount publishes the path.
void mountSmallDisk()
{
    // Built as local 8-bit bytes because mount() takes a C string; the same bytes are turned back
    // into the QString that the test uses.
    const QByteArray folder = QDir::tempPath().toLocal8Bit() + "/small-disk";
    if (!QDir().mkpath(QString::fromLocal8Bit(folder)))
        return;
    // Fails without the privilege to make a mount namespace, as in many containers, so the disk
    // test is skipped rather than failed.
    if (unshare(CLONE_NEWNS) != 0)
        return;
    // Keep the mount inside this process's namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return;
    // size=4m caps the tmpfs at 4 MiB. A filler file can then exhaust it within a test's time.
    if (mount("tmpfs", folder.constData(), "tmpfs", 0, "size=4m") != 0)
        return;
    g_smallDiskDir = QString::fromLocal8Bit(folder);
}

// Returns the SHA-256 of the whole file, so tests can tell whether the photo was rewritten by
// comparing hashes. A file that cannot be opened yields an empty array.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // readAll loads the whole file into memory, which suits the small photos these tests make.
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Writes a diagonal gradient as a JPEG at quality 90 and returns the path, or an empty string when
// saving fails, so callers can QVERIFY the result. The varying colours give the photo content
// throughout, not one flat colour.
QString makePhoto(const QString& path, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(30, 40, 50));
    gradient.setColorAt(1, QColor(170, 150, 120));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    return image.save(path, "JPEG", 90) ? path : QString();
}

// Largest difference of any colour channel between two images of the same size.
int maximumDifference(const QImage& a, const QImage& b)
{
    // 256 is one more than the largest possible channel difference (255), so any threshold up to
    // 255 fails when the sizes differ.
    if (a.size() != b.size())
        return 256;
    // Both images are converted to one 32-bit format so each scanline can be read as QRgb whatever
    // the source formats. For example, pixels (10,20,30) and (12,18,35) give 5, the largest of 2,
    // 2 and 5.
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    int result = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            result = qMax(result, qAbs(qRed(l[x]) - qRed(r[x])));
            result = qMax(result, qAbs(qGreen(l[x]) - qGreen(r[x])));
            result = qMax(result, qAbs(qBlue(l[x]) - qBlue(r[x])));
        }
    }
    return result;
}

// Gives the box the controller is expected to make for one line of text. The line is measured in
// Roboto at the given pixel size, and the stroke is added on both sides of each dimension. With
// stroke 4, a line measuring 300 x 56 needs 308 x 64.
QSize neededTextSize(const QString& text, int fontSize, int strokeWidth)
{
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(fontSize);
    const QSize measured = QFontMetrics(font).size(Qt::TextSingleLine, text);
    return QSize(measured.width() + 2 * strokeWidth, measured.height() + 2 * strokeWidth);
}

// Gives an invalid QSize for a null object or one that is not a CDrawingObject, so a comparison
// with a real size fails instead of crashing.
QSize sizeOf(QObject* object)
{
    auto* drawing = qobject_cast<CDrawingObject*>(object);
    return drawing ? QSize(drawing->width(), drawing->height()) : QSize();
}

} // namespace

// Each test function gets a fresh temporary folder, settings, template service and controller from
// init(). Because of this, templates saved by one function never appear in another. The controller
// is given raw pointers to the service and settings, so it must be destroyed first.
class tst_CPhotoEditorScreenController : public QObject
{
    Q_OBJECT

private:
    // Its DrawingTemplates subfolder is the only place the service reads and writes templates.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CDrawingTemplateService> m_service;
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CPhotoEditorScreenController> m_controller;

    // Ends with a slash so a file name from entryList can be appended directly, as
    // templatesSaveLoadDelete does.
    QString templatesPath() const { return m_dir->path() + QStringLiteral("/DrawingTemplates/"); }

    // Makes a 200 x 200 rectangle with a black fill and a white stroke of 2. Like every creation,
    // it becomes the selection and one undo step.
    void addRectangle(int x = 10, int y = 20)
    {
        m_controller->createRectangle(x, y, 200, 200, QColor(Qt::black), QColor(Qt::white), 2);
    }

    // Null when nothing is selected, so callers that dereference it must have just created or
    // selected an object.
    CDrawingObject* selected() const { return qobject_cast<CDrawingObject*>(m_controller->selectedObject()); }

    // Waits until the pending request has been answered.
    bool settle()
    {
        // Nothing is pending, so waiting for processingChanged here would only time out.
        if (!m_controller->processing())
            return true;
        QSignalSpy spy(m_controller.get(), &CPhotoEditorScreenController::processingChanged);
        // Waits for one processingChanged signal, up to 30 s, then checks that it was the change
        // to idle rather than a new request starting.
        return spy.wait(30000) && !m_controller->processing();
    }

private slots:
    void initTestCase() { QmlWarningGuard::install(); }

    // The template list is loaded asynchronously when the controller is made. The wait happens
    // only while loadingTemplateList() is still true, because its change signal may already have
    // been sent. The default image size of 1920 x 1080 is the frame that loaded templates are
    // fitted into.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(templatesPath()));
        m_settings = std::make_unique<CSettings>();
        // The format keeps milliseconds, so fieldTexts can parse the inspection date back and tell
        // a stored date from a newly made one.
        m_settings->setDateFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz"));
        m_settings->setUse24hTime(true);
        m_service = std::make_unique<CDrawingTemplateService>(templatesPath());
        m_controller = std::make_unique<CPhotoEditorScreenController>(m_service.get(), m_settings.get());
        if (m_controller->loadingTemplateList()) {
            QSignalSpy ready(m_controller.get(), &CPhotoEditorScreenController::loadingTemplateListChanged);
            QVERIFY(ready.wait(10000));
        }
        QVERIFY(!m_controller->loadingTemplateList());
        m_controller->setImageSize(QSize(1920, 1080));
    }

    void cleanup()
    {
        // Runs before the objects are destroyed, so it covers what happened during the test
        // function itself.
        QmlWarningGuard::checkFunction();
        // The controller goes first because it holds raw pointers to the service and settings; the
        // folder goes last because the service works inside it.
        m_controller.reset();
        m_service.reset();
        m_settings.reset();
        m_dir.reset();
    }

    void modelsAndRegistryMirroring()
    {
        // The colour model serves role 256 (Qt::UserRole) for the colour and role 257 for its
        // name. A row outside 0–9, or any other role such as DisplayRole, gives an invalid
        // QVariant.
        QAbstractListModel* colors = m_controller->colorModel();
        QCOMPARE(colors->rowCount(), 10);
        QCOMPARE(colors->roleNames().value(256), QByteArray("modelData_Color"));
        QCOMPARE(colors->roleNames().value(257), QByteArray("modelData_Name"));
        QCOMPARE(colors->data(colors->index(0), 256).value<QColor>(), QColor(0, 0, 0, 0));
        QCOMPARE(colors->data(colors->index(0), 257).toString(), QStringLiteral("None"));
        QCOMPARE(colors->data(colors->index(8), 256).value<QColor>(), QColor(0, 0, 0x80));
        QCOMPARE(colors->data(colors->index(8), 257).toString(), QStringLiteral("Blue"));
        QVERIFY(!colors->data(colors->index(10), 256).isValid());
        QVERIFY(!colors->data(colors->index(1), Qt::DisplayRole).isValid());
        // 0xa1 is Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren (0x1 + 0x20
        // + 0x80), the flags both list models give their rows.
        QCOMPARE(int(colors->flags(colors->index(3))), 0xa1);

        QAbstractListModel* model = m_controller->objectModel();
        QCOMPARE(model->roleNames().value(256), QByteArray("modelData_Object"));
        QSignalSpy selection(m_controller.get(), &CPhotoEditorScreenController::selectedObjectChanged);

        addRectangle();
        m_controller->createEllipse(50, 60, 200, 200, Qt::red, Qt::white, 2);
        m_controller->createLine(70, 80, 200, 100, Qt::transparent, Qt::white, 4);
        // Rows follow creation order, so row 0 is the rectangle (bottom) and row 2 is the line
        // (top).
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(int(model->flags(model->index(1))), 0xa1);
        auto* first = model->data(model->index(0), 256).value<QObject*>();
        auto* second = model->data(model->index(1), 256).value<QObject*>();
        auto* third = model->data(model->index(2), 256).value<QObject*>();
        QVERIFY(!model->data(model->index(3), 256).isValid());
        QVERIFY(!model->data(model->index(0), 257).isValid());
        // Each new object is the last row and the selection.
        QCOMPARE(m_controller->selectedObject(), third);
        QCOMPARE(selection.count(), 3);
        QCOMPARE(qobject_cast<CDrawingObject*>(third)->type(), CDrawingObject::Line);
        QCOMPARE(sizeOf(third), QSize(200, 100));

        // Deleting the bottom object leaves nothing selected; undoing puts it back on top.
        m_controller->setSelectedObject(first);
        m_controller->deleteObject();
        QCOMPARE(model->rowCount(), 2);
        QVERIFY(!m_controller->selectedObject());
        m_controller->undo();
        QCOMPARE(model->rowCount(), 3);
        // The restored rectangle comes back as the top row (index 2), not at its old index 0, and
        // it is selected again.
        QCOMPARE(model->data(model->index(2), 256).value<QObject*>(), first);
        QCOMPARE(m_controller->selectedObject(), first);

        // Undoing a creation removes the row; redoing appends the same object again.
        m_controller->undo(); // the line's creation
        // The ellipse and the rectangle remain, in that order, because the rectangle was
        // re-inserted on top.
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->data(model->index(0), 256).value<QObject*>(), second);
        QCOMPARE(model->data(model->index(1), 256).value<QObject*>(), first);
        QVERIFY(!m_controller->selectedObject());
        QVERIFY(m_controller->canRedo());
        // Redo appends the very same line object again, so pointers held elsewhere stay valid.
        m_controller->redo();
        QCOMPARE(model->data(model->index(2), 256).value<QObject*>(), third);
        QCOMPARE(m_controller->selectedObject(), third);
    }

    void selectionWritesAndIgnoredEdits()
    {
        // canUndoChanged is counted to show that none of the ignored edits below records an undo
        // step.
        QSignalSpy selection(m_controller.get(), &CPhotoEditorScreenController::selectedObjectChanged);
        QSignalSpy canUndo(m_controller.get(), &CPhotoEditorScreenController::canUndoChanged);
        // Clearing an empty selection signals nothing.
        m_controller->setSelectedObject(nullptr);
        QCOMPARE(selection.count(), 0);

        // Without a selection every edit but creation is ignored.
        m_controller->deleteObject();
        m_controller->moveObject(0, 0, 5, 5);
        m_controller->resizeObject(0, 0, 5, 5);
        m_controller->rotateObject(0, 45);
        m_controller->changeObjectBackgroundColor(Qt::red);
        m_controller->changeObjectStrokeColor(Qt::red);
        m_controller->changeObjectStrokeWidth(8);
        m_controller->changeObjectText(QStringLiteral("x"));
        m_controller->changeObjectFontSize(48);
        m_controller->changeObjectTextColor(Qt::red);
        // No signal and no undo step means none of the ten edits reached the history.
        QCOMPARE(canUndo.count(), 0);
        QVERIFY(!m_controller->canUndo());

        addRectangle();
        QObject* rectangle = m_controller->selectedObject();
        selection.clear();
        // The same object again changes nothing; a foreign QObject clears the selection.
        m_controller->setSelectedObject(rectangle);
        QCOMPARE(selection.count(), 0);
        // A QObject that is not in the object model is treated as no selection; the change from
        // the rectangle to null emits exactly one signal.
        QObject stranger;
        m_controller->setSelectedObject(&stranger);
        QVERIFY(!m_controller->selectedObject());
        QCOMPARE(selection.count(), 1);
        // An object that no shared pointer owns cannot be selected.
        CDrawingObject loose(CDrawingObject::Rectangle, 7);
        m_controller->setSelectedObject(&loose);
        QVERIFY(!m_controller->selectedObject());
        m_controller->setSelectedObject(rectangle);

        // Text edits on a rectangle do nothing; shape edits are recorded and undone in turn.
        canUndo.clear();
        QVERIFY(m_controller->canUndo());
        m_controller->changeObjectText(QStringLiteral("x"));
        m_controller->changeObjectFontSize(48);
        m_controller->changeObjectTextColor(Qt::red);
        QCOMPARE(canUndo.count(), 0);
        // The final position 100, 110 is the one resizeObject passes; it overrides wherever the
        // move left the object.
        m_controller->moveObject(10, 20, 110, 120);
        m_controller->resizeObject(100, 110, 300, 150);
        m_controller->rotateObject(0, 90);
        m_controller->changeObjectBackgroundColor(QColor(QStringLiteral("#A349A4")));
        m_controller->changeObjectStrokeColor(QColor(QStringLiteral("#00FF00")));
        m_controller->changeObjectStrokeWidth(8);
        auto* object = selected();
        QCOMPARE(object->x(), 100);
        QCOMPARE(object->y(), 110);
        QCOMPARE(QSize(object->width(), object->height()), QSize(300, 150));
        QCOMPARE(object->rotation(), 90);
        QCOMPARE(object->backgroundColor(), QColor(QStringLiteral("#A349A4")));
        QCOMPARE(object->strokeColor(), QColor(QStringLiteral("#00FF00")));
        QCOMPARE(object->strokeWidth(), 8);
        // Exactly six undos revert the six recorded shape edits and leave the creation in place.
        // Six redos then bring the last values back.
        for (int i = 0; i < 6; ++i)
            m_controller->undo();
        QCOMPARE(object->x(), 10);
        QCOMPARE(object->y(), 20);
        QCOMPARE(QSize(object->width(), object->height()), QSize(200, 200));
        QCOMPARE(object->rotation(), 0);
        QCOMPARE(object->backgroundColor(), QColor(Qt::black));
        QCOMPARE(object->strokeColor(), QColor(Qt::white));
        QCOMPARE(object->strokeWidth(), 2);
        for (int i = 0; i < 6; ++i)
            m_controller->redo();
        QCOMPARE(object->x(), 100);
        QCOMPARE(object->rotation(), 90);
        QCOMPARE(object->strokeWidth(), 8);
    }

    void textBoxSizing()
    {
        // A new text takes exactly the size its one line needs with the stroke around it.
        m_controller->createText(5, 5, 48, Qt::black, Qt::white, 4, Qt::yellow, QStringLiteral("Crack at 12.5 m"));
        // createText selects the new text, so the cast reads the object just made; a failed cast
        // leaves null, which QVERIFY catches.
        auto* text = qobject_cast<CDrawingText*>(selected());
        QVERIFY(text);
        const QSize needed48 = neededTextSize(QStringLiteral("Crack at 12.5 m"), 48, 4);
        QCOMPARE(QSize(text->width(), text->height()), needed48);
        QCOMPARE(text->fontSize(), 48);
        QCOMPARE(text->textColor(), QColor(Qt::yellow));

        // A smaller font fits the box: only the font size changes.
        m_controller->changeObjectFontSize(24);
        QCOMPARE(text->fontSize(), 24);
        QCOMPARE(QSize(text->width(), text->height()), needed48);
        // A larger one does not: the box takes the needed size in both dimensions.
        m_controller->changeObjectFontSize(96);
        QCOMPARE(QSize(text->width(), text->height()), neededTextSize(text->text(), 96, 4));
        // A new text never resizes the box, not even an empty one.
        const QSize before = QSize(text->width(), text->height());
        m_controller->changeObjectText(QStringLiteral("A much longer text than the box was made for"));
        QCOMPARE(QSize(text->width(), text->height()), before);
        m_controller->changeObjectText(QString());
        QCOMPARE(text->text(), QString());
        QCOMPARE(QSize(text->width(), text->height()), before);
        // One undo restores the text that the empty string replaced; the box size was never part
        // of either step.
        m_controller->undo();
        QCOMPARE(text->text(), QStringLiteral("A much longer text than the box was made for"));

        // A box too wide but too low takes the needed size in both dimensions (narrower here).
        m_controller->resizeObject(text->x(), text->y(), 4000, 10);
        m_controller->changeObjectStrokeWidth(8);
        QCOMPARE(QSize(text->width(), text->height()), neededTextSize(text->text(), 96, 8));
        QCOMPARE(text->strokeWidth(), 8);
        // The stroke change and its refit form one undo step: a single undo brings back both the
        // 4000 x 10 box and stroke 4.
        m_controller->undo();
        QCOMPARE(QSize(text->width(), text->height()), QSize(4000, 10));
        QCOMPARE(text->strokeWidth(), 4);

        // Dynamic texts measure the text shown for their field; their text cannot be changed.
        m_controller->setDynamicFieldData({{CDrawingDynamicText::SurveyName, QStringLiteral("MH 12 - MH 13")}});
        // The dynamic text is measured on the field's current value, "MH 12 - MH 13", with stroke
        // 2, not on any stored text of its own.
        m_controller->createDynamicText(0, 0, 24, Qt::black, Qt::white, 2, Qt::white, CDrawingDynamicText::SurveyName);
        auto* dynamicText = qobject_cast<CDrawingDynamicText*>(selected());
        QVERIFY(dynamicText);
        QCOMPARE(QSize(dynamicText->width(), dynamicText->height()),
                 neededTextSize(QStringLiteral("MH 12 - MH 13"), 24, 2));
        QSignalSpy undoChanges(m_controller.get(), &CPhotoEditorScreenController::canUndoChanged);
        // A dynamic text's text cannot be set, so no undo step is recorded and canUndoChanged
        // stays silent.
        m_controller->changeObjectText(QStringLiteral("ignored"));
        QCOMPARE(undoChanges.count(), 0);
        m_controller->changeObjectTextColor(Qt::red);
        QCOMPARE(dynamicText->textColor(), QColor(Qt::red));
        // Growing to 72 px refits the box to the field value measured at 72 px, just as for plain
        // text.
        m_controller->changeObjectFontSize(72);
        QCOMPARE(QSize(dynamicText->width(), dynamicText->height()),
                 neededTextSize(QStringLiteral("MH 12 - MH 13"), 72, 2));
    }

    void fieldTexts()
    {
        QSignalSpy fieldDataChanged(m_controller.get(), &CPhotoEditorScreenController::dynamicFieldDataChanged);
        m_controller->setDynamicFieldData({{CDrawingDynamicText::SurveyName, QStringLiteral("MH 1 - MH 2")},
                                           {CDrawingDynamicText::OperatorName, QString()}});
        // One call sets both entries and emits one change signal; an empty operator name is stored
        // as given.
        QCOMPARE(fieldDataChanged.count(), 1);
        // Setting equal data again emits nothing, so listeners are not woken for a no-op.
        m_controller->setDynamicFieldData(m_controller->dynamicFieldData());
        QCOMPARE(fieldDataChanged.count(), 1);

        QCOMPARE(m_controller->queryTextForField(CDrawingDynamicText::SurveyName), QStringLiteral("MH 1 - MH 2"));
        // Missing names fall back to texts that are not kept.
        QCOMPARE(m_controller->queryTextForField(CDrawingDynamicText::ProjectName),
                 QStringLiteral("Project name not available"));
        QCOMPARE(m_controller->queryTextForField(CDrawingDynamicText::OperatorName),
                 QStringLiteral("Operator name not available"));
        QVERIFY(!m_controller->dynamicFieldData().contains(CDrawingDynamicText::ProjectName));
        QCOMPARE(m_controller->dynamicFieldData().value(CDrawingDynamicText::OperatorName), QString());
        // Invalid and the out-of-range value 42 both give an empty string rather than a fallback
        // text.
        QCOMPARE(m_controller->queryTextForField(CDrawingDynamicText::Invalid), QString());
        QCOMPARE(m_controller->queryTextForField(static_cast<CDrawingDynamicText::Field>(42)), QString());

        // Date and time are made once and kept, without a change signal.
        const QDateTime before = QDateTime::currentDateTime();
        const QString date = m_controller->queryTextForField(CDrawingDynamicText::InspectionDate);
        const QDateTime parsed = QDateTime::fromString(date, QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz"));
        QVERIFY2(parsed.isValid(), qPrintable(date));
        QVERIFY(parsed >= before.addMSecs(-1));
        // Waits until the clock is more than 5 ms past the stored date. A date made again at the
        // next query would then differ in its milliseconds, so equal text proves the date was
        // kept.
        QTRY_VERIFY(QDateTime::currentDateTime() > parsed.addMSecs(5));
        QCOMPARE(m_controller->queryTextForField(CDrawingDynamicText::InspectionDate), date);
        const QString time = m_controller->queryTextForField(CDrawingDynamicText::InspectionTime);
        QCOMPARE(time.size(), 5);
        QCOMPARE(m_controller->dynamicFieldData().value(CDrawingDynamicText::InspectionDate), date);
        QCOMPARE(m_controller->dynamicFieldData().value(CDrawingDynamicText::InspectionTime), time);
        // Still one: storing the date and time in the field data did not emit
        // dynamicFieldDataChanged.
        QCOMPARE(fieldDataChanged.count(), 1);

        // The stored date is what the saved photo shows.
        m_controller->createDynamicText(0, 0, 24, Qt::black, Qt::white, 0, Qt::white,
                                        CDrawingDynamicText::InspectionDate);
        // The box is sized from the stored date text with stroke 0. So the text measured here is
        // the same one the renderer will draw.
        QCOMPARE(QSize(selected()->width(), selected()->height()), neededTextSize(date, 24, 0));

        // QML hands the field data over as an object keyed by field numbers.
        QVERIFY(m_controller->setProperty("dynamicFieldData",
                                          QVariantMap{{QStringLiteral("1"), QStringLiteral("Project A")}}));
        QCOMPARE(m_controller->queryTextForField(CDrawingDynamicText::ProjectName), QStringLiteral("Project A"));
        // The assignment goes through a real QML engine. A plain JavaScript object with keys "1"
        // and "3" must convert to the same field data, giving ProjectName and OperatorName.
        QQmlEngine engine;
        engine.rootContext()->setContextProperty(QStringLiteral("editor"), m_controller.get());
        QQmlExpression assign(engine.rootContext(), nullptr,
                              QStringLiteral("editor.dynamicFieldData = { '1': 'Project B', '3': 'R. Field' }"));
        assign.evaluate();
        QVERIFY(!assign.hasError());
        QCOMPARE(m_controller->queryTextForField(CDrawingDynamicText::ProjectName), QStringLiteral("Project B"));
        QCOMPARE(m_controller->queryTextForField(CDrawingDynamicText::OperatorName), QStringLiteral("R. Field"));
    }

    // The arguments are the current x, y, width, height and rotation, then the proposed x, y,
    // width and height.
    void resizeGeometry()
    {
        // Rotation 0 mirrors the proposal about the current corner.
        QCOMPARE(m_controller->computeResizedObjectRect(100, 200, 100, 50, 0, 140, 200, 60, 50),
                 QRectF(60, 200, 60, 50));
        // Each coordinate is mirrored about the current corner. x = 10 + (10 - 7) = 13 and y = 20
        // + (20 - 9) = 31; the proposed size 11 x 13 is kept.
        QCOMPARE(m_controller->computeResizedObjectRect(10, 20, 30, 40, 0, 7, 9, 11, 13), QRectF(13, 31, 11, 13));
        // At 90 degrees growing the right edge keeps the turned left edge where it is: the
        // centre moves along the turned axis, down the photo.
        const QRectF right = m_controller->computeResizedObjectRect(100, 200, 100, 50, 90, 100, 200, 140, 50);
        QCOMPARE(right.size(), QSizeF(140, 50));
        QVERIFY(qAbs(right.center().x() - 150) < 1e-9);
        QVERIFY(qAbs(right.center().y() - 245) < 1e-9);
        // Growing the left edge (the screen proposes x + growth) moves the centre up.
        const QRectF left = m_controller->computeResizedObjectRect(100, 200, 100, 50, 90, 140, 200, 140, 50);
        QVERIFY(qAbs(left.center().x() - 150) < 1e-9);
        QVERIFY(qAbs(left.center().y() - 205) < 1e-9);
    }

    void templatesSaveLoadDelete()
    {
        QSignalSpy errors(m_controller.get(), &CPhotoEditorScreenController::errorOccurred);
        QSignalSpy listChanged(m_controller.get(), &CPhotoEditorScreenController::templateListChanged);
        // The rectangle starts at x 5000 and the text at y 5000, both beyond the 1920 x 1080
        // frame; later loading must fit them back in. The ellipse stays inside.
        addRectangle(5000, 100);
        m_controller->createText(30, 5000, 24, Qt::black, Qt::white, 2, Qt::white, QStringLiteral("far below"));
        m_controller->createEllipse(100, 100, 200, 200, Qt::red, Qt::white, 2);

        // The worker writes copies: moving an object right after the request changes nothing.
        m_controller->saveAsTemplate(QStringLiteral("Manhole marks"));
        QVERIFY(m_controller->processing());
        // The selection is the ellipse, the last object created. The stored copy must still hold x
        // 100.
        selected()->setX(777);
        QVERIFY(settle());
        QCOMPARE(errors.count(), 0);
        // The new name may reach the list later than processing ends, so the check retries.
        QTRY_VERIFY(m_controller->templateList().contains(QStringLiteral("Manhole marks")));
        // The list may be read before its change notice has crossed from the worker thread.
        QTRY_VERIFY(listChanged.count() >= 1);
        QVERIFY(m_controller->checkTemplateExists(QStringLiteral("Manhole marks")));
        const QStringList files = QDir(templatesPath()).entryList({QStringLiteral("*.xml")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        // The template file is named by a lowercase hyphenated UUID, not by the template's name,
        // so the name cannot shape the path.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-([0-9a-f]{4}-){3}[0-9a-f]{12}\\.xml$"))
                    .match(files.first())
                    .hasMatch());
        CDrawingTemplateReader reader;
        const DrawingTemplatePtr stored = reader.read(templatesPath() + files.first(), false);
        QVERIFY(stored);
        QCOMPARE(stored->objects().size(), 3);
        QCOMPARE(stored->objects().at(2)->x(), 100);

        // A built-in template cannot be saved over; the message carries its code.
        m_controller->saveAsTemplate(QStringLiteral("Gully Rover"));
        QVERIFY(settle());
        QCOMPARE(errors.count(), 1);
        QVERIFY(errors.first().first().toString().startsWith(QStringLiteral("Failed to save the specified drawing template.")));
        QVERIFY(errors.first().first().toString().endsWith(QStringLiteral("0x80003")));
        QCOMPARE(m_controller->objectModel()->rowCount(), 3);

        // Loading a missing template keeps the objects and the history.
        const int rows = m_controller->objectModel()->rowCount();
        m_controller->loadFromTemplate(QStringLiteral("No such template"));
        // The selection is cleared as soon as the load is requested, before the service answers,
        // even though the load then fails.
        QVERIFY(!m_controller->selectedObject());
        QVERIFY(settle());
        QCOMPARE(errors.count(), 2);
        QVERIFY(errors.last().first().toString().startsWith(QStringLiteral("Failed to load the specified drawing template.")));
        // A failed load leaves both the objects and the undo history as they were.
        QCOMPARE(m_controller->objectModel()->rowCount(), rows);
        QVERIFY(m_controller->canUndo());
        QVERIFY(!m_controller->templateWasLoaded());

        // Loading fits objects whose corner lies beyond the photo and clears the history.
        QSignalSpy loaded(m_controller.get(), &CPhotoEditorScreenController::templateWasLoadedChanged);
        m_controller->loadFromTemplate(QStringLiteral("Manhole marks"));
        QVERIFY(settle());
        QCOMPARE(errors.count(), 2);
        QVERIFY(m_controller->templateWasLoaded());
        QCOMPARE(loaded.count(), 1);
        QVERIFY(!m_controller->canUndo());
        QVERIFY(!m_controller->canRedo());
        QCOMPARE(m_controller->objectModel()->rowCount(), 3);
        const QVector<DrawingObjectPtr> objects = m_controller->objects();
        // The rectangle's x of 5000 is pulled back to 1920 - 200 = 1720, so its right edge meets
        // the frame; y 100 was already inside. The text's y is fitted the same way against 1080.
        QCOMPARE(objects.at(0)->x(), 1920 - 200);
        QCOMPARE(objects.at(0)->y(), 100);
        QCOMPARE(objects.at(1)->x(), 30);
        QCOMPARE(objects.at(1)->y(), 1080 - objects.at(1)->height());
        QCOMPARE(objects.at(2)->x(), 100);
        // New objects get ids that the loaded ones do not use.
        addRectangle();
        QCOMPARE(m_controller->objectModel()->rowCount(), 4);
        QVERIFY(m_controller->canUndo());

        // Saving again under the known name overwrites the same file.
        m_controller->saveAsTemplate(QStringLiteral("Manhole marks"));
        QVERIFY(settle());
        // The file list is unchanged: the same UUID file is rewritten, now holding four objects,
        // and no second file is added.
        QCOMPARE(QDir(templatesPath()).entryList({QStringLiteral("*.xml")}, QDir::Files), files);
        QCOMPARE(reader.read(templatesPath() + files.first(), false)->objects().size(), 4);

        // Deleting removes the file and the name.
        m_controller->deleteTemplate(QStringLiteral("Manhole marks"));
        QVERIFY(settle());
        QCOMPARE(errors.count(), 2);
        QTRY_VERIFY(!m_controller->templateList().contains(QStringLiteral("Manhole marks")));
        QVERIFY(QDir(templatesPath()).entryList({QStringLiteral("*.xml")}, QDir::Files).isEmpty());
        // A built-in template cannot be deleted; the third error ends with its own code.
        m_controller->deleteTemplate(QStringLiteral("Gully Rover"));
        QVERIFY(settle());
        QCOMPARE(errors.count(), 3);
        QVERIFY(errors.last().first().toString().endsWith(QStringLiteral("0x80004")));
    }

    void foreignResultsAreIgnored()
    {
        QSignalSpy processing(m_controller.get(), &CPhotoEditorScreenController::processingChanged);
        QSignalSpy errors(m_controller.get(), &CPhotoEditorScreenController::errorOccurred);
        QSignalSpy applied(m_controller.get(), &CPhotoEditorScreenController::templateApplied);
        // Another screen's answer while nothing is pending.
        emit m_service->templateApplied(12345, DrawingTemplatePtr(), {}, {}, DrawingTemplateTypes::DrawingTemplateErrorNone);
        emit m_service->templateLoaded(12345, QStringLiteral("x"), DrawingTemplatePtr(),
                                       DrawingTemplateTypes::DrawingTemplateErrorLoadFile);
        QCOMPARE(processing.count(), 0);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(applied.count(), 0);

        // And while our own request is outstanding: it stays outstanding.
        const QString photo = makePhoto(m_dir->filePath(QStringLiteral("photo.jpg")), QSize(320, 240));
        m_controller->setInputFileName(photo);
        // applyTemplate needs an input file name, so one is set first. The request then stays
        // pending until the service's own answer.
        m_controller->applyTemplate(photo);
        QVERIFY(m_controller->processing());
        // Results under ids 0 and 4242, and results of the save and delete kinds, all leave the
        // pending apply pending. Only the real answer ends it, as applied.count() of 1 shows.
        emit m_service->templateApplied(0, DrawingTemplatePtr(), {}, {}, DrawingTemplateTypes::DrawingTemplateErrorApplication);
        emit m_service->templateSaved(4242, DrawingTemplatePtr(), DrawingTemplateTypes::DrawingTemplateErrorSaveFile);
        emit m_service->templateDeleted(4242, QString(), DrawingTemplateTypes::DrawingTemplateErrorDeleteFile);
        QVERIFY(m_controller->processing());
        QCOMPARE(errors.count(), 0);
        QVERIFY(settle());
        QCOMPARE(applied.count(), 1);

        // Without an input file nothing is asked for.
        m_controller->setInputFileName(QString());
        processing.clear();
        m_controller->applyTemplate(photo);
        QVERIFY(!m_controller->processing());
        QCOMPARE(processing.count(), 0);
    }

    void applyWritesWhatTheRendererWrites()
    {
        // The space in the file name checks that the URL and the saving handle it.
        const QString photo = makePhoto(m_dir->filePath(QStringLiteral("survey photo.jpg")), QSize(800, 600));
        const QString reference = m_dir->filePath(QStringLiteral("reference.jpg"));
        // The reference is a copy of the same photo, which the renderer annotates in place below;
        // it is what the controller's output is compared with.
        QVERIFY(QFile::copy(photo, reference));
        m_controller->setInputFileName(photo);
        QCOMPARE(m_controller->inputFileUrl(), QUrl::fromLocalFile(photo));
        m_controller->setImageSize(QSize(800, 600));
        m_controller->setDynamicFieldData({{CDrawingDynamicText::SurveyName, QStringLiteral("MH 7 - MH 8")}});

        addRectangle(20, 20);
        m_controller->createArrow(300, 80, 200, 100, Qt::transparent, Qt::yellow, 8);
        m_controller->rotateObject(0, 30);
        m_controller->createText(100, 400, 48, Qt::black, Qt::white, 2, Qt::white, QStringLiteral("Root intrusion"));
        m_controller->createDynamicText(400, 450, 24, QColor(0, 0, 128), Qt::transparent, 0, Qt::white,
                                        CDrawingDynamicText::SurveyName);
        // A picture whose file is missing is still created with a positive width, and the renderer
        // must cope with it too.
        m_controller->createImage(600, 20, Qt::transparent, Qt::transparent, 0, QStringLiteral("/no/such/logo.png"));
        QVERIFY(m_controller->objects().last()->width() > 0);

        // Rendering with the controller's own objects and field data gives the output the worker
        // is expected to write.
        QVERIFY(CDrawingRenderer().renderFile(reference, reference, m_controller->objects(),
                                              m_controller->dynamicFieldData()));

        QSignalSpy applied(m_controller.get(), &CPhotoEditorScreenController::templateApplied);
        const QByteArray before = fileHash(photo);
        m_controller->applyTemplate(photo);
        QVERIFY(settle());
        QCOMPARE(applied.count(), 1);
        QVERIFY(fileHash(photo) != before);
        // The rewritten photo may differ by at most 2 in any channel from the directly rendered
        // reference.
        QVERIFY(maximumDifference(QImage(photo), QImage(reference)) <= 2);
        // Nothing else was written beside the photo.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 2);

        // A palette PNG is annotated as well, not written back unchanged.
        QImage palette(200, 100, QImage::Format_Indexed8);
        palette.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        // Index 1 of the two-entry colour table is white, so the unannotated parts must read white
        // afterwards.
        palette.fill(1);
        const QString palettePhoto = m_dir->filePath(QStringLiteral("palette.png"));
        QVERIFY(palette.save(palettePhoto));
        // A second controller on the same service. settle() only watches m_controller, so the wait
        // below uses this controller's own templateApplied signal.
        auto paletteEditor = std::make_unique<CPhotoEditorScreenController>(m_service.get(), m_settings.get());
        paletteEditor->setInputFileName(palettePhoto);
        paletteEditor->createRectangle(10, 10, 50, 50, QColor(Qt::red), QColor(Qt::red), 0);
        QSignalSpy paletteApplied(paletteEditor.get(), &CPhotoEditorScreenController::templateApplied);
        paletteEditor->applyTemplate(palettePhoto);
        QVERIFY(paletteApplied.wait(30000));
        const QImage annotated(palettePhoto);
        QCOMPARE(annotated.size(), QSize(200, 100));
        // Point (30, 30) lies inside the red 50 x 50 square at (10, 10), and (150, 80) lies
        // outside it. The saved PNG must show both.
        QCOMPARE(QColor(annotated.pixel(30, 30)), QColor(Qt::red));
        QCOMPARE(QColor(annotated.pixel(150, 80)), QColor(Qt::white));
    }

    void fullDiskKeepsPhotoAndObjects()
    {
        // The tmpfs exists only when mountSmallDisk succeeded before the application started.
        if (g_smallDiskDir.isEmpty())
            QSKIP("no private tmpfs could be mounted (needs a mount namespace)");
        const QString photo = makePhoto(g_smallDiskDir + QStringLiteral("/photo.jpg"), QSize(1200, 900));
        QVERIFY(!photo.isEmpty());
        // Fill the disk to the last byte.
        {
            QFile filler(g_smallDiskDir + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            // Writes 4 KiB blocks until a write or flush falls short. At that point the tmpfs
            // holds no more data, so the photo cannot be rewritten.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        const QByteArray before = fileHash(photo);
        m_controller->setInputFileName(photo);
        m_controller->setImageSize(QSize(1200, 900));
        addRectangle();
        m_controller->createCross(300, 300, 200, 200, Qt::transparent, Qt::red, 8);

        QSignalSpy errors(m_controller.get(), &CPhotoEditorScreenController::errorOccurred);
        QSignalSpy applied(m_controller.get(), &CPhotoEditorScreenController::templateApplied);
        m_controller->applyTemplate(photo);
        QVERIFY(settle());
        // No templateApplied and exactly one error, whose text ends with the apply failure's code.
        QCOMPARE(applied.count(), 0);
        QCOMPARE(errors.count(), 1);
        QVERIFY(errors.first().first().toString().startsWith(
            QStringLiteral("Failed to apply the specified drawing template to the photo.")));
        QVERIFY(errors.first().first().toString().endsWith(QStringLiteral("0x80005")));
        // The photo's bytes are unchanged and it still decodes, so a failed write never damages
        // the original. The two objects and their history also survive.
        QCOMPARE(fileHash(photo), before);
        QCOMPARE(m_controller->objectModel()->rowCount(), 2);
        QVERIFY(m_controller->canUndo());
        QVERIFY(!QImage(photo).isNull());
        // The small disk lies outside m_dir, so cleanup() does not empty it; these files are
        // removed here for any later use.
        QFile::remove(g_smallDiskDir + QStringLiteral("/filler"));
        QFile::remove(photo);
    }

    // The operator's word names the cause: too many pixels, too much memory to decode (the
    // 16-bit PNG of 8,000 x 8,000), or no PNG or JPEG at all.
    static QString refusalMessage(const QString& file, bool photo)
    {
        // Builds the message the test expects, with the wording chosen by photo or picture.
        const QString opening = photo ? QStringLiteral("The photo %1 cannot be opened: ").arg(file)
                                      : QStringLiteral("The picture %1 cannot be used: ").arg(file);
        const QString what = photo ? QStringLiteral("photo") : QStringLiteral("picture");
        const QString name = QFileInfo(file).fileName();
        // The files named giant.* get the pixel-count message. png-16-bit.png gets the memory
        // message, and every other container file written by GiantImages gets the generic one.
        if (name.startsWith(QLatin1String("giant.")))
            return opening
                   + QStringLiteral("its file claims more pixels than a %1 may have (64 megapixels at most).").arg(what);
        if (name == QLatin1String("png-16-bit.png"))
            return opening
                   + QStringLiteral("decoding its 8000 x 8000 pixels takes 1024 MB, more than the 448 MB a %1 may take.")
                         .arg(what);
        return opening + QStringLiteral("it is not a PNG or JPEG image, or its header tells no size.");
    }

    // Photos and pictures whose files claim 30,000 x 30,000 and 20,000 x 20,000 pixels are
    // refused from their headers, with the operator's message and a log line, and never
    // decoded: the process's peak stays far below what one of them would take.
    void giantPhotosAndPicturesAreRefused()
    {
        const QString jpeg = m_dir->filePath(QStringLiteral("giant.jpg"));
        const QString png = m_dir->filePath(QStringLiteral("giant.png"));
        // The files claim 30,000 x 30,000 and 20,000 x 20,000 pixels in their headers. Decoding
        // either would raise the peak far above the 64 MiB that the test allows.
        QVERIFY(GiantImages::write(jpeg, GiantImages::jpeg(30000, 30000)));
        QVERIFY(GiantImages::write(png, GiantImages::png(20000, 20000)));
        // The same claim in every other container, named as a photo, and a 16-bit PNG.
        QStringList giants{jpeg, png};
        const auto containers = GiantImages::containers();
        for (auto it = containers.cbegin(); it != containers.cend(); ++it) {
            giants.append(m_dir->filePath(it.key()));
            QVERIFY(GiantImages::write(giants.last(), it.value()));
        }
        const QString logPath = m_dir->filePath(QStringLiteral("editor.log"));
        // The controller's and renderer's log lines go to this file, so their wording can be
        // checked.
        Tovrin::Logging::CLogger::setOutputFileName(logPath);
        // Resetting the peak lets the final check measure only what this test adds. Without that
        // kernel support the test skips instead of measuring.
        if (!PeakMemory::resetPeak() || PeakMemory::peakBytes() <= 0)
            QSKIP("this kernel offers no resettable peak of a process's resident memory");
        const qint64 before = PeakMemory::residentBytes();
        QSignalSpy errors(m_controller.get(), &CPhotoEditorScreenController::errorOccurred);

        // Opened: the screen gets no photo to decode, and the message once it stands.
        for (const QString& photo : qAsConst(giants)) {
            errors.clear();
            m_controller->setInputFileName(photo);
            // The refusal clears the input at once: no URL and no size. The error signal comes
            // later, which the two counts show: 0 now, then 1 after a retry.
            QCOMPARE(m_controller->inputFileUrl(), QUrl());
            QCOMPARE(m_controller->inputImageSize(), QSize());
            QCOMPARE(errors.count(), 0);
            QTRY_COMPARE(errors.count(), 1);
            QCOMPARE(errors.first().first().toString(), refusalMessage(photo, true));
            const QString log = takeLogText(logPath);
            QVERIFY2(log.contains(QStringLiteral("Refused to open the photo %1: it").arg(photo)), qPrintable(log));

            // Saved all the same: the renderer refuses it too and the file stays as it was.
            const QByteArray unchanged = fileHash(photo);
            // Each pass adds one more rectangle, so the apply has something to draw. The rows
            // counted later include these rectangles.
            addRectangle();
            errors.clear();
            m_controller->applyTemplate(photo);
            QVERIFY(settle());
            QCOMPARE(errors.count(), 1);
            QVERIFY(errors.first().first().toString().startsWith(
                QStringLiteral("Failed to apply the specified drawing template to the photo.")));
            // The renderer reads the header itself and refuses the photo, so the file on disk
            // keeps its hash.
            QCOMPARE(fileHash(photo), unchanged);
            const QString renderLog = takeLogText(logPath);
            QVERIFY2(renderLog.contains(QStringLiteral("Cannot load the photo %1: it").arg(photo)),
                     qPrintable(renderLog));
        }

        // An ordinary photo reports its size from its header.
        const QString photo = makePhoto(m_dir->filePath(QStringLiteral("photo.jpg")), QSize(640, 480));
        m_controller->setInputFileName(photo);
        QCOMPARE(m_controller->inputFileUrl(), QUrl::fromLocalFile(photo));
        // The size comes from the header of the 640 x 480 JPEG made just before.
        QCOMPARE(m_controller->inputImageSize(), QSize(640, 480));
        m_controller->setImageSize(QSize(640, 480));

        // As a picture of its own: nothing is made, the operator is told.
        const int rows = m_controller->objectModel()->rowCount();
        for (const QString& picture : qAsConst(giants)) {
            errors.clear();
            // isPictureWithinBound rejects each giant file from its header. createImage then adds
            // no row and reports one error with the picture wording.
            QVERIFY(!m_controller->isPictureWithinBound(picture));
            m_controller->createImage(10, 10, Qt::transparent, Qt::transparent, 0, picture);
            QCOMPARE(m_controller->objectModel()->rowCount(), rows);
            QCOMPARE(errors.count(), 1);
            QCOMPARE(errors.first().first().toString(), refusalMessage(picture, false));
            const QString log = takeLogText(logPath);
            QVERIFY2(log.contains(QStringLiteral("Refused the picture %1: it").arg(picture)), qPrintable(log));
        }

        // As a template's picture: a template saved with a sound logo whose file is later
        // replaced by a giant one loads with the word, and saves the photo without it.
        const QString logo = m_dir->filePath(QStringLiteral("logo.png"));
        QImage small(60, 20, QImage::Format_RGB32);
        small.fill(Qt::blue);
        QVERIFY(small.save(logo));
        // A 60 x 20 PNG passes the check and becomes a picture object, so the template saved next
        // refers to this logo's path.
        QVERIFY(m_controller->isPictureWithinBound(logo));
        m_controller->createImage(100, 100, Qt::transparent, Qt::transparent, 0, logo);
        QCOMPARE(m_controller->objectModel()->rowCount(), rows + 1);
        errors.clear();
        m_controller->saveAsTemplate(QStringLiteral("Logo"));
        QVERIFY(settle());
        QCOMPARE(errors.count(), 0);
        QVERIFY(QFile::remove(logo));
        // The logo's path now holds the 20,000 x 20,000 PNG. Loading the template must refuse the
        // picture but still load, with the same number of rows.
        QVERIFY(QFile::copy(png, logo));
        m_controller->loadFromTemplate(QStringLiteral("Logo"));
        QVERIFY(settle());
        QCOMPARE(errors.count(), 1);
        QVERIFY(errors.first().first().toString().startsWith(QStringLiteral("The picture %1 cannot be used").arg(logo)));
        QVERIFY(m_controller->templateWasLoaded());
        QCOMPARE(m_controller->objectModel()->rowCount(), rows + 1);
        QSignalSpy applied(m_controller.get(), &CPhotoEditorScreenController::templateApplied);
        // The apply succeeds and the photo keeps its 640 x 480 size; the giant logo is left out of
        // the drawing, and the log names it.
        m_controller->applyTemplate(photo);
        QVERIFY(settle());
        QCOMPARE(applied.count(), 1);
        QCOMPARE(QImage(photo).size(), QSize(640, 480));
        const QString log = takeLogText(logPath);
        QVERIFY2(log.contains(QStringLiteral("Cannot load the picture %1: it claims").arg(logo)), qPrintable(log));
        // Sends the log back to its default output so later tests do not write into this test's
        // folder.
        Tovrin::Logging::CLogger::setOutputFileName(QString());

        // Peak resident memory since the reset, minus what was resident at the start; it must stay
        // under 64 MiB.
        const qint64 grown = PeakMemory::peakBytes() - before;
        qInfo("peak %lld KiB above the start", grown / 1024);
        QVERIFY2(grown < 64 * 1024 * 1024, qPrintable(QStringLiteral("peak %1 MiB above the start").arg(grown >> 20)));
    }
};

int main(int argc, char** argv)
{
    // Before any thread exists: a mount namespace can only be entered single-threaded.
    mountSmallDisk();
    // QGuiApplication is made only after the mount step.
    QGuiApplication app(argc, argv);
    // Registers Roboto so that the controller and neededTextSize measure with the same font file.
    QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf"));
    tst_CPhotoEditorScreenController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CPhotoEditorScreenController.moc"
