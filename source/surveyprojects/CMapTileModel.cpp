/*
 * Turns the map's visible rectangle into Web Mercator tiles (zoom, column, row) and keeps exactly
 * those as the model's rows. showArea removes rows that left the area, dropping their requests,
 * then appends the missing ones. Each new row either points at its cached file at once or is
 * fetched. fetch creates the fetcher thread on first use; onTileFetched stores the bytes on a pool
 * thread, and onTileStored then sets the row's source. Answers find their row again by tile id
 * (rowOf), because rows shift between a request and its answer.
 */
#include "surveyprojects/CMapTileModel.h"

#include "surveyprojects/MapTileCache.h"
#include "surveyprojects/MapTileFetcher.h"

#include <QFile>
#include <QFutureWatcher>
#include <QThread>
#include <QtConcurrent>
#include <QtMath>

#include <algorithm>

namespace {

// The zoom levels tile servers serve; the map enlarges the deepest ones beyond.
constexpr int MaxTileZoom = 19;
// Enough for the widest screen at a zoom level just short of the next.
constexpr int MaxTiles = 256;

int tileColumn(double longitude, int tiles)
{
    // Example: longitude 0 with 4 tiles gives 180/360*4 = 2, column 2; longitude 180 gives 4,
    // which is clamped to 3.
    return qBound(0, static_cast<int>(std::floor((longitude + 180.0) / 360.0 * tiles)), tiles - 1);
}

int tileRow(double latitude, int tiles)
{
    // The latitude is held to the Mercator limit, where the projected world is square. At latitude
    // 0 the mercator value is 0, so the row is tiles/2.
    const double radians = qDegreesToRadians(qBound(-85.0511, latitude, 85.0511));
    const double mercator = std::log(std::tan(radians) + 1.0 / std::cos(radians));
    return qBound(0, static_cast<int>(std::floor((1.0 - mercator / M_PI) / 2.0 * tiles)), tiles - 1);
}

QGeoCoordinate tileCorner(int z, int x, int y)
{
    const double tiles = std::ldexp(1.0, z);
    // This inverts tileRow for a tile's top edge: y = 0 gives atan(sinh(pi)), about 85.0511, the
    // clamp limit above.
    const double latitude = qRadiansToDegrees(std::atan(std::sinh(M_PI * (1.0 - 2.0 * y / tiles))));
    return QGeoCoordinate(latitude, x / tiles * 360.0 - 180.0);
}

} // namespace

CMapTileModel::CMapTileModel(const QString& serverUrl, const QString& cacheRoot, QObject* parent)
    : QAbstractListModel(parent)
    , m_serverUrl(serverUrl)
    , m_cacheRoot(cacheRoot)
    , m_serverKey(MapTileCache::serverKey(serverUrl))
{
}

CMapTileModel::~CMapTileModel()
{
    // No thread exists until the first tile is fetched.
    if (!m_fetching)
        return;
    // The fetcher goes as its thread ends and ends its requests; ending one returns at once.
    m_fetching->quit();
    m_fetching->wait();
}

int CMapTileModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_tiles.size();
}

QVariant CMapTileModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_tiles.size())
        return QVariant();
    const Tile& tile = m_tiles.at(index.row());
    switch (role) {
    case TileCoordinateRole:
        return QVariant::fromValue(tileCorner(tile.z, tile.x, tile.y));
    case TileZoomRole:
        return tile.z;
    case TileSourceRole:
        return tile.source;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> CMapTileModel::roleNames() const
{
    return {{TileCoordinateRole, "modelData_TileCoordinate"},
            {TileZoomRole, "modelData_TileZoom"},
            {TileSourceRole, "modelData_TileSource"}};
}

bool CMapTileModel::complete() const
{
    // An empty model counts as incomplete, so an area not yet shown never reports complete.
    return !m_tiles.isEmpty()
           && std::all_of(m_tiles.cbegin(), m_tiles.cend(), [](const Tile& tile) { return !tile.source.isEmpty(); });
}

QString CMapTileModel::tileId(const Tile& tile) const
{
    return MapTileCache::tileId(m_serverKey, tile.z, tile.x, tile.y);
}

void CMapTileModel::showArea(const QGeoCoordinate& topLeft, const QGeoCoordinate& bottomRight, qreal zoomLevel)
{
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    if (!m_trimmed) {
        m_trimmed = true;
        // The cache is trimmed once per model, on a pool thread, and its result is not awaited.
        QtConcurrent::run(&MapTileCache::trim, m_cacheRoot, MapTileCache::MaxCacheBytes);
    }
    // The epsilon absorbs a zoom level just below an integer: 2.9999999 becomes 3, not 2. The
    // result is then held to 0..19.
    const int z = qBound(0, static_cast<int>(std::floor(zoomLevel + 1e-6)), MaxTileZoom);
    const int tiles = 1 << z;
    const int left = tileColumn(topLeft.longitude(), tiles);
    int right = tileColumn(bottomRight.longitude(), tiles);
    // A left edge east of the right edge means the area crosses the antimeridian; only the columns
    // from left to the last one are shown then.
    if (right < left)
        right = tiles - 1;
    const int top = tileRow(topLeft.latitude(), tiles);
    const int bottom = tileRow(bottomRight.latitude(), tiles);
    const auto wanted = [&](const Tile& tile) {
        return tile.z == z && tile.x >= left && tile.x <= right && tile.y >= top && tile.y <= bottom;
    };

    // Walking backwards keeps the rows not yet visited at their indexes while rows are removed one
    // by one.
    for (int row = m_tiles.size() - 1; row >= 0; --row) {
        if (wanted(m_tiles.at(row)))
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        dropRequest(m_tiles[row]);
        m_tiles.remove(row);
        endRemoveRows();
    }
    QVector<Tile> added;
    for (int y = top; y <= bottom; ++y) {
        // Columns stop being added once shown plus added tiles reach MaxTiles, in every later row
        // too.
        for (int x = left; x <= right && m_tiles.size() + added.size() < MaxTiles; ++x) {
            const bool shown = std::any_of(m_tiles.cbegin(), m_tiles.cend(),
                                           [&](const Tile& tile) { return tile.z == z && tile.x == x && tile.y == y; });
            if (shown)
                continue;
            Tile tile;
            tile.z = z;
            tile.x = x;
            tile.y = y;
            added.append(tile);
        }
    }
    if (!added.isEmpty()) {
        beginInsertRows(QModelIndex(), m_tiles.size(), m_tiles.size() + added.size() - 1);
        for (Tile& tile : added) {
            const QString id = tileId(tile);
            // A tile already on disk gets its source at once and is never fetched.
            if (QFile::exists(MapTileCache::tilePath(m_cacheRoot, id)))
                tile.source = QStringLiteral("image://maptiles/") + id;
            m_tiles.append(tile);
        }
        endInsertRows();
        // Only rows never requested are fetched; a row whose request failed keeps fetched set and
        // is not asked for again here.
        for (Tile& tile : m_tiles) {
            if (tile.source.isEmpty() && !tile.fetching && !tile.fetched)
                fetch(tile);
        }
    }
    emit loadedTilesChanged();
}

void CMapTileModel::reloadTile(int row)
{
    // Only a row never requested during its life qualifies, which in practice is a row shown from
    // the cache; each row is reloaded at most once.
    if (row < 0 || row >= m_tiles.size() || m_tiles.at(row).fetched || m_tiles.at(row).fetching)
        return;
    Tile& tile = m_tiles[row];
    tile.source.clear();
    emit dataChanged(index(row), index(row), {TileSourceRole});
    emit loadedTilesChanged();
    fetch(tile);
}

void CMapTileModel::fetch(Tile& tile)
{
    if (!m_fetching) {
        m_fetching = new QThread(this);
        m_fetching->setObjectName(QStringLiteral("MapTiles"));
        m_fetcher = new MapTileFetcher;
        m_fetcher->moveToThread(m_fetching);
        connect(m_fetching, &QThread::finished, m_fetcher, &QObject::deleteLater);
        connect(m_fetcher, &MapTileFetcher::fetched, this, &CMapTileModel::onTileFetched);
        connect(m_fetcher, &MapTileFetcher::failed, this, [this](const QString& id) {
            const int row = rowOf(id);
            if (row >= 0)
                m_tiles[row].fetching = false;
        });
        m_fetching->start();
    }
    // fetched is set before the request and never cleared, which is what limits each row to one
    // request.
    tile.fetched = true;
    tile.fetching = true;
    const QString id = tileId(tile);
    const QUrl url(m_serverUrl + QStringLiteral("%1/%2/%3.png").arg(tile.z).arg(tile.x).arg(tile.y));
    // Invoking on the fetcher queues the call onto its thread; the fetcher pointer is captured by
    // value.
    QMetaObject::invokeMethod(m_fetcher, [fetcher = m_fetcher, id, url] { fetcher->fetch(id, url); });
}

void CMapTileModel::onTileFetched(const QString& id, const QByteArray& bytes, const QString& url)
{
    const int row = rowOf(id);
    // A tile dropped meanwhile is not this answer's.
    if (row < 0 || !m_tiles.at(row).fetching)
        return;
    m_tiles[row].fetching = false;
    // The watcher is parented to the model, so its finished signal is handled on the GUI thread.
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, id] {
        watcher->deleteLater();
        onTileStored(id, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&MapTileCache::storeTile, bytes, MapTileCache::tilePath(m_cacheRoot, id), url));
}

void CMapTileModel::onTileStored(const QString& id, bool stored)
{
    const int row = rowOf(id);
    if (!stored || row < 0)
        return;
    // The source is set only after the file was stored; a failed store leaves the row empty and,
    // with fetched set, unrequested.
    m_tiles[row].source = QStringLiteral("image://maptiles/") + id;
    emit dataChanged(index(row), index(row), {TileSourceRole});
    emit loadedTilesChanged();
}

int CMapTileModel::rowOf(const QString& id) const
{
    for (int row = 0; row < m_tiles.size(); ++row) {
        // This is a linear scan that rebuilds each row's id, so its cost grows with the row count.
        if (tileId(m_tiles.at(row)) == id)
            return row;
    }
    return -1;
}

void CMapTileModel::dropRequest(Tile& tile)
{
    if (!tile.fetching)
        return;
    tile.fetching = false;
    // Only a request still on its way is dropped; clearing fetching first makes a late answer for
    // this id ignored by onTileFetched.
    QMetaObject::invokeMethod(m_fetcher, [fetcher = m_fetcher, id = tileId(tile)] { fetcher->drop(id); });
}
