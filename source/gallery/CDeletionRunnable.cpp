/*
 * Deletes a list of files and then a list of folders as a pooled task, touching only entries whose
 * real parent folder is the shown folder. Files go through a replaceable remover, QFile::remove by
 * default. The first file that is outside the folder or cannot be removed ends the run, and no
 * folder is touched then. Folders are removed recursively, links to folders as links, and
 * finished(ok) reports the outcome.
 */
#include "gallery/CDeletionRunnable.h"

#include "CLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using Tovrin::Logging::CLogger;

namespace {

const QString LogCategory = QStringLiteral("CulvertixApplication");

} // namespace

CDeletionRunnable::CDeletionRunnable(const QString& shownFolder, const QStringList& folders, const QStringList& files)
    : m_shownFolder(shownFolder)
    , m_folders(folders)
    , m_files(files)
    , m_removeFile([](const QString& path) { return QFile::remove(path); })
{
    // The pool that runs this task deletes it once run returns, so no pointer to it may be used
    // after it is started.
    setAutoDelete(true);
}

// Takes effect only when set before the task is started, because run reads m_removeFile.
void CDeletionRunnable::setFileRemover(RemoveFunction remover)
{
    m_removeFile = std::move(remover);
}

// Only a direct child counts: for folder "/a/b", "/a/b/c.jpg" is inside, "/a/b/x/c.jpg" is not,
// and "/a/b/.." cleans to "/a" whose parent "/" differs.
bool CDeletionRunnable::isStrictlyInside(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QFileInfo entry(QDir::cleanPath(path));
    const QString name = entry.fileName();
    // These names would point at the folder itself or at its parent, not at an entry in it.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Compare the real folders, so that neither "..", nor a link, nor a second spelling of the
    // shown folder lets a deletion reach above it.
    const QString parent = QFileInfo(entry.absolutePath()).canonicalFilePath();
    const QString shown = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty for a folder that does not exist, so a missing shown folder
    // matches nothing.
    return !parent.isEmpty() && parent == shown;
}

void CDeletionRunnable::run()
{
    bool ok = true;
    for (const QString& file : qAsConst(m_files)) {
        // The containment check runs first, so the remover never sees a path outside the shown
        // folder.
        if (!isStrictlyInside(file, m_shownFolder) || !m_removeFile(file)) {
            CLogger::logMessage(CLogger::LogLevelError, LogCategory, QStringLiteral("Could not delete file"),
                                {file});
            ok = false;
            // Files removed before the failure stay removed.
            break;
        }
    }
    if (ok) {
        for (const QString& folder : qAsConst(m_folders)) {
            const bool inside = isStrictlyInside(folder, m_shownFolder);
            // A link to a folder goes as a link: removing "through" it would empty its target.
            const bool removed = inside
                && (QFileInfo(folder).isSymLink() ? QFile::remove(folder) : QDir(folder).removeRecursively());
            if (!removed) {
                CLogger::logMessage(CLogger::LogLevelError, LogCategory,
                                    QStringLiteral("Could not delete folder %1."), {folder});
                ok = false;
                break;
            }
        }
    }
    emit finished(ok);
}
