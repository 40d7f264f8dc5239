/*
 * Keeps the board's video overlay in step with the texts and images the application draws, by
 * batching changes into overlay updates sent over the network one at a time. Changes collect in
 * one update. submit starts it when none runs, parks it as the single waiting update otherwise, or
 * merges it into the one already waiting; the running update's finished handler then starts the
 * next. Board objects are kept per key, the address of the caller's text or image object, together
 * with their handle and the last confirmed copy. Stream-configuration signals arrive queued: they
 * republish the overlay's capacities, and when a reconfiguration ends they start the overlay
 * afresh.
 */
#include "videooverlay/CBrennicVideoOverlayLogic.h"

#include "IStorageProvider.h"
#include "multimedia/CBrennicVideoStreamConfigLogic.h"
#include "multimedia/CVideoStreamConfig.h"
#include "videooverlay/CBrennicOverlayUpdate.h"
#include "videooverlay/CVideoOverlayCapsStorage.h"
#include "videooverlay/CVideoOverlayDataStorage.h"
#include "CurlNetworkAccess.h"

#include <QNetworkAccessManager>

namespace Ulx {
namespace VideoOverlay {

namespace {

// Every drawn property takes part, so a change in any one of them queues a new change for the
// board.
bool sameText(const CVideoOverlayText& a, const CVideoOverlayText& b)
{
    return a.text() == b.text() && a.column() == b.column() && a.row() == b.row() && a.textColor() == b.textColor()
           && a.backgroundColor() == b.backgroundColor() && a.visible() == b.visible();
}

bool sameImage(const CVideoOverlayImage& a, const CVideoOverlayImage& b)
{
    // The image data is compared in full on each draw.
    return a.visible() == b.visible() && a.alignment() == b.alignment() && a.data() == b.data();
}

} // namespace

CBrennicVideoOverlayLogic::CBrennicVideoOverlayLogic(Multimedia::CBrennicVideoStreamConfigLogic* streamConfigLogic,
                                                     IStorageProvider* storageProvider)
    : m_streamConfigLogic(streamConfigLogic)
    , m_storageProvider(storageProvider)
    , m_network(new Tovrin::Shared::CurlNetworkAccess(this))
    , m_transferTimeout(CBrennicOverlayUpdate::DefaultTransferTimeout)
{
    if (m_streamConfigLogic) {
        connect(m_streamConfigLogic, &Multimedia::CAbstractVideoStreamConfigLogic::activeConfigChanged, this,
                &CBrennicVideoOverlayLogic::onStreamConfigChanged, Qt::QueuedConnection);
        connect(m_streamConfigLogic, &Multimedia::CAbstractVideoStreamConfigLogic::configChangeInProgressChanged,
                this, &CBrennicVideoOverlayLogic::onStreamConfigChangeInProgressChanged, Qt::QueuedConnection);
    }
}

CBrennicVideoOverlayLogic::~CBrennicVideoOverlayLogic()
{
    shutdown();
}

void CBrennicVideoOverlayLogic::initialize()
{
    // The running update is kept and ends through onUpdateFinished. Outside a batch, the clear and
    // the enable are submitted separately: while an update runs, the clear waits and the enable is
    // merged into it.
    m_active = true;
    drop(m_waitingUpdate);
    m_waitingUpdate = nullptr;
    // Only texts are forgotten here; images keep their handles and confirmed copies.
    m_texts.clear();
    clearVideoOverlay();
    publishCaps();
    setVideoOverlayEnabled(true);
}

void CBrennicVideoOverlayLogic::shutdown()
{
    // With m_active false, stream-config signals neither republish caps nor reinitialize.
    m_active = false;
    drop(m_runningUpdate);
    m_runningUpdate = nullptr;
    drop(m_collectingUpdate);
    m_collectingUpdate = nullptr;
    drop(m_waitingUpdate);
    m_waitingUpdate = nullptr;
    m_texts.clear();
    m_images.clear();
    m_inBatch = false;
    if (m_storageProvider && m_storageProvider->videoOverlayCapsStorage())
        m_storageProvider->videoOverlayCapsStorage()->reset();
}

void CBrennicVideoOverlayLogic::beginUpdate()
{
    // Inside a batch, draw calls only collect changes; endUpdate hands them on as one update.
    m_inBatch = true;
}

void CBrennicVideoOverlayLogic::endUpdate()
{
    // collectingUpdate() creates an update when none exists, so an empty batch leaves an unsent
    // update that waits for the next change.
    collectingUpdate();
    if (!m_collectingUpdate->isEmpty())
        submit();
    m_inBatch = false;
}

bool CBrennicVideoOverlayLogic::fitsGrid(const CVideoOverlayText& text) const
{
    const BrennicOverlayLayoutRecord& record = m_layout.record();
    // Example: with 10 rows and 30 columns, row 10 or column -1 lies outside the grid.
    return text.row() >= 0 && text.row() < record.rows && text.column() >= 0 && text.column() < record.columns;
}

void CBrennicVideoOverlayLogic::drawText(const CVideoOverlayText& text)
{
    // The key is the address of the caller's object. The same object redrawn with new content maps
    // to the same board text, while a copy at another address is a new text.
    const void* key = &text;
    const auto found = m_texts.constFind(key);
    const std::shared_ptr<const CVideoOverlayText> confirmed = found != m_texts.cend() ? found->text : nullptr;
    CVideoOverlayText wanted = text;
    // Only a visible text is checked against the grid; a hidden one passes through as asked.
    if (wanted.visible() && !fitsGrid(wanted)) {
        // Outside the grid nothing is drawn: an object the board has is hidden where it is.
        if (!confirmed)
            return;
        wanted = *confirmed;
        wanted.setVisible(false);
    }
    // A text equal to the confirmed copy is not sent again; without a confirmed copy it is queued.
    if (confirmed && sameText(*confirmed, wanted))
        return;
    collectingUpdate()->addTextChange(key, wanted);
    if (!m_inBatch)
        submit();
}

void CBrennicVideoOverlayLogic::drawImage(const CVideoOverlayImage& image)
{
    const void* key = &image;
    const auto found = m_images.constFind(key);
    if (found != m_images.cend() && found->image && sameImage(*found->image, image))
        return;
    collectingUpdate()->addImageChange(key, image);
    if (!m_inBatch)
        submit();
}

void CBrennicVideoOverlayLogic::setVideoOverlayEnabled(bool enabled)
{
    collectingUpdate()->addStateChange(enabled);
    if (!m_inBatch)
        submit();
    // The stored enabled flag is set at once, before the board has taken the change.
    if (m_storageProvider && m_storageProvider->videoOverlayDataStorage())
        m_storageProvider->videoOverlayDataStorage()->setVideoOverlayEnabled(enabled);
}

void CBrennicVideoOverlayLogic::clearVideoOverlay()
{
    collectingUpdate()->addClearChange();
    if (!m_inBatch)
        submit();
}

void CBrennicVideoOverlayLogic::setScript(VideoOverlayTypes::Script script)
{
    // Only the three sizes are written here; whether the overlay is supported is left to
    // publishCaps.
    m_layout.setScript(script);
    if (CVideoOverlayCapsStorage* caps = m_storageProvider ? m_storageProvider->videoOverlayCapsStorage() : nullptr) {
        caps->setMaximumColumnCount(m_layout.record().columns);
        caps->setMaximumRowCount(m_layout.record().rows);
        caps->setMaximumTextLength(m_layout.record().textLength);
    }
}

CBrennicOverlayUpdate* CBrennicVideoOverlayLogic::collectingUpdate()
{
    if (!m_collectingUpdate) {
        // The update works on this object's layout and network through pointers, so both must
        // outlive it.
        m_collectingUpdate = new CBrennicOverlayUpdate(this, &m_layout, m_network);
        m_collectingUpdate->setTransferTimeout(m_transferTimeout);
    }
    return m_collectingUpdate;
}

void CBrennicVideoOverlayLogic::submit()
{
    // The collecting slot is emptied first, so the next draw starts a fresh update.
    CBrennicOverlayUpdate* update = m_collectingUpdate;
    m_collectingUpdate = nullptr;
    if (!update)
        return;
    // At most one update runs and one waits. Example: three submits during one run start none; the
    // second waits, and the third is merged into it.
    if (!m_runningUpdate) {
        start(update);
    } else if (!m_waitingUpdate) {
        m_waitingUpdate = update;
    } else {
        // Neither was sent: no reply or signal of the newer one can be pending.
        m_waitingUpdate->absorb(*update);
        delete update;
    }
}

void CBrennicVideoOverlayLogic::start(CBrennicOverlayUpdate* update)
{
    m_runningUpdate = update;
    // Queued, so the finished handler never runs inside send(), and it can start the next update
    // without re-entering the running one.
    connect(update, &CBrennicOverlayUpdate::finished, this, &CBrennicVideoOverlayLogic::onUpdateFinished,
            Qt::QueuedConnection);
    update->send();
}

void CBrennicVideoOverlayLogic::drop(CBrennicOverlayUpdate* update)
{
    if (!update)
        return;
    disconnect(update, nullptr, this, nullptr);
    // Later, not now: a finished signal of it may already be queued, and its address must not
    // be taken by a successor before that signal is seen and ignored.
    update->deleteLater();
}

void CBrennicVideoOverlayLogic::onUpdateFinished()
{
    // Only the update that runs may end the run: one dropped by shutdown or initialize must
    // never end its successor.
    auto* finished = qobject_cast<CBrennicOverlayUpdate*>(sender());
    if (!finished || finished != m_runningUpdate)
        return;
    m_runningUpdate = nullptr;
    // Read before deleteLater; the object stays valid until control returns to the event loop.
    const bool boardStateUnknown = finished->boardStateUnknown();
    finished->deleteLater();
    if (boardStateUnknown && m_active) {
        // The board may have made objects it never confirmed: clear its texts before anything
        // else, so that the texts are made again and none is left behind unseen.
        m_texts.clear();
        auto* clearing = new CBrennicOverlayUpdate(this, &m_layout, m_network);
        clearing->setTransferTimeout(m_transferTimeout);
        clearing->addClearChange();
        if (m_waitingUpdate) {
            // The waiting changes are merged into the clearing update, which then takes the
            // waiting slot.
            clearing->absorb(*m_waitingUpdate);
            // A plain delete is enough: the waiting update was never started, so no signal of it
            // can be queued.
            delete m_waitingUpdate;
        }
        m_waitingUpdate = clearing;
    }
    if (m_waitingUpdate) {
        CBrennicOverlayUpdate* next = m_waitingUpdate;
        m_waitingUpdate = nullptr;
        start(next);
    }
}

void CBrennicVideoOverlayLogic::onStreamConfigChanged()
{
    if (m_active)
        publishCaps();
}

void CBrennicVideoOverlayLogic::onStreamConfigChangeInProgressChanged()
{
    // The logic is inactive before initialize and after shutdown, and then this handler ignores
    // config changes.
    if (!m_active || !m_streamConfigLogic)
        return;
    if (m_streamConfigLogic->configChangeInProgress()) {
        // Unsupported while the stream is reconfigured.
        publishCaps();
        return;
    }
    // initialize() also republishes caps for the new resolution and enables the overlay again.
    initialize();
}

void CBrennicVideoOverlayLogic::publishCaps()
{
    // Without a config logic, the resolution is unknown and overlay support is reported as off.
    const MultimediaTypes::VideoResolution resolution =
        m_streamConfigLogic ? Multimedia::videoResolutionOf(m_streamConfigLogic->activeConfig())
                            : MultimediaTypes::VideoResolutionUnknown;
    m_layout.setResolution(resolution);
    CVideoOverlayCapsStorage* caps = m_storageProvider ? m_storageProvider->videoOverlayCapsStorage() : nullptr;
    if (!caps)
        return;
    caps->setMaximumColumnCount(m_layout.record().columns);
    caps->setMaximumRowCount(m_layout.record().rows);
    caps->setMaximumTextLength(m_layout.record().textLength);
    caps->setTextBackgroundColorSupported(true);
    caps->setUnicodeTextSupported(true);
    caps->setGraphicsSupported(true);
    const bool changing = m_streamConfigLogic && m_streamConfigLogic->configChangeInProgress();
    // The overlay is offered only with a known resolution, a layout of at least one row and no
    // reconfiguration running.
    caps->setOverlaySupported(resolution != MultimediaTypes::VideoResolutionUnknown && m_layout.record().rows > 0
                              && !changing);
}

quint64 CBrennicVideoOverlayLogic::imageHandle(const void* key) const
{
    // An unknown key yields a default-constructed descriptor.
    return m_images.value(key).handle;
}

void CBrennicVideoOverlayLogic::storeImage(const void* key, quint64 handle, const CVideoOverlayImage& image)
{
    // insert replaces any earlier descriptor stored under the same key.
    m_images.insert(key, ImageDescriptor{handle, std::make_shared<const CVideoOverlayImage>(image)});
}

void CBrennicVideoOverlayLogic::updateImage(const void* key, const CVideoOverlayImage& image)
{
    const auto found = m_images.find(key);
    // An unknown key is ignored: only storeImage creates entries.
    if (found != m_images.end())
        found->image = std::make_shared<const CVideoOverlayImage>(image);
}

quint64 CBrennicVideoOverlayLogic::textHandle(const void* key) const
{
    return m_texts.value(key).handle;
}

void CBrennicVideoOverlayLogic::storeText(const void* key, quint64 handle, const CVideoOverlayText& text)
{
    m_texts.insert(key, TextDescriptor{handle, std::make_shared<const CVideoOverlayText>(text)});
}

void CBrennicVideoOverlayLogic::updateText(const void* key, const CVideoOverlayText& text)
{
    const auto found = m_texts.find(key);
    // As with images, only storeText creates entries; an unknown key changes nothing.
    if (found != m_texts.end())
        found->text = std::make_shared<const CVideoOverlayText>(text);
}

void CBrennicVideoOverlayLogic::clear()
{
    // Only texts are forgotten; image handles survive a clear.
    m_texts.clear();
}

std::shared_ptr<const CVideoOverlayImage> CBrennicVideoOverlayLogic::confirmedImage(const void* key) const
{
    // Null for a key that has no entry.
    return m_images.value(key).image;
}

std::shared_ptr<const CVideoOverlayText> CBrennicVideoOverlayLogic::confirmedText(const void* key) const
{
    return m_texts.value(key).text;
}

} // namespace VideoOverlay
} // namespace Ulx
