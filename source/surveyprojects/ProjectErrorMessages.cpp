/*
 * Turns a ProjectTypes::ProjectError into the user's message. messageText maps each error to a
 * translation key and its English text. projectErrorMessage translates that pair through
 * CErrorMessageHelper and wraps the result with the project category and the error's number.
 * projectLockedElsewhereMessage builds the one message that takes arguments, the lock holder's
 * host name and the time the lock was taken. When either of those is unusable, it falls back to
 * the fixed ProjectErrorProjectLockedElsewhere text, so both forms carry the same code.
 */
#include "surveyprojects/ProjectErrorMessages.h"

#include "messages/CErrorMessageHelper.h"

#include <QLocale>

namespace TranslationHelper {

namespace {

// Pairs a translation key with its English text, both handed to
// CErrorMessageHelper::translatedMessage.
struct MessageText
{
    // Both members point at string literals, so a MessageText never owns or frees what it holds.
    const char* key;
    const char* text;
};

// ProjectErrorInternal and ProjectErrorRenameProjectOpen share this text, and both use the
// ProjectErrorInternal key.
const char* const InternalErrorText =
    "An internal error related to the project occurred which was not supposed to happen.\n"
    "Please notify your service station about this error.";

MessageText messageText(ProjectTypes::ProjectError error)
{
    // The switch has no default case: ProjectErrorNone, and any value outside the enum, leave it
    // and get the null pair after it.
    switch (error) {
    case ProjectTypes::ProjectErrorInternal:
        return {"ProjectErrorInternal", InternalErrorText};
    case ProjectTypes::ProjectErrorCreateFileAccess:
        return {"ProjectErrorCreateFileAccess",
                "The project could not be created because the main project directory is not writable."};
    case ProjectTypes::ProjectErrorLoadFileAccess:
        return {"ProjectErrorLoadFileAccess",
                "The project could not be opened because the project file is either missing or not readable."};
    case ProjectTypes::ProjectErrorWriteFileAccess:
        return {"ProjectErrorWriteFileAccess",
                "The project could not be saved because the project folder is not writable."};
    case ProjectTypes::ProjectErrorLoadInvalidFile:
        return {"ProjectErrorLoadInvalidFile",
                "The project could not be opened because the project file is either damaged or invalid."};
    case ProjectTypes::ProjectErrorLoadVersionTooNew:
        // This key is ProjectWarningVersionTooNew, not a ProjectError name, and the text warns of
        // lost details rather than reporting a failure.
        return {"ProjectWarningVersionTooNew",
                "Some of the project's details might be lost because the version of the project is not "
                "supported by this software.\nPlease check if there is a newer version of this software "
                "available."};
    case ProjectTypes::ProjectErrorCreateInvalidProjectName:
        return {"ProjectErrorCreateInvalidProjectName",
                "The project could not be created because the project name is invalid.\n\n"
                "Please use a valid name for the project."};
    case ProjectTypes::ProjectErrorCreateTakenProjectName:
        return {"ProjectErrorCreateTakenProjectName",
                "The project could not be created because the project name is already taken.\n\n"
                "Please use a different name for the project."};
    case ProjectTypes::ProjectErrorCreateFolderExists:
        return {"ProjectErrorCreateFolderExists",
                "The project could not be created because a folder with the name of the project already exists "
                "in the main project directory.\n\nPlease use a different name for the project or remove the "
                "folder manually."};
    case ProjectTypes::ProjectErrorDeleteFileAccess:
        return {"ProjectErrorDeleteFileAccess",
                "The project could not be completely deleted.\n\nPlease remove the remaining files manually."};
    case ProjectTypes::ProjectErrorRenameProjectOpen:
        // Renaming an open project gets the internal error's key and text, not a message of its
        // own.
        return {"ProjectErrorInternal", InternalErrorText};
    case ProjectTypes::ProjectErrorRenameFileAccess:
        return {"ProjectErrorRenameFileAccess",
                "The project could not be renamed because the main project directory is not writable."};
    case ProjectTypes::ProjectErrorRenameInvalidProjectName:
        return {"ProjectErrorRenameInvalidProjectName",
                "The project could not be renamed because the new project name is invalid.\n\n"
                "Please use a valid name for the project."};
    case ProjectTypes::ProjectErrorRenameTakenProjectName:
        return {"ProjectErrorRenameTakenProjectName",
                "The project could not be renamed because the new project name is already taken.\n\n"
                "Please use a different name for the project."};
    case ProjectTypes::ProjectErrorRenameFolderExists:
        return {"ProjectErrorRenameFolderExists",
                "The project could not be renamed because a folder with the name of the project already exists "
                "in the main project directory.\n\nPlease use a different name for the project or remove the "
                "folder manually."};
    case ProjectTypes::ProjectErrorLoadManholeFileAccess:
        return {"ProjectErrorLoadManholeFileAccess",
                "The manhole data file could not be opened because it is either missing or not readable."};
    case ProjectTypes::ProjectErrorLoadManholeFileInvalid:
        return {"ProjectErrorLoadManholeFileInvalid",
                "The manhole data file could not be opened because it is either damaged or invalid."};
    case ProjectTypes::ProjectErrorProjectInUse:
        return {"ProjectErrorProjectInUse",
                "The project could not be opened because another running copy of this program has it open.\n\n"
                "Please close the project there first."};
    case ProjectTypes::ProjectErrorProjectFolderGone:
        return {"ProjectErrorProjectFolderGone",
                "The project's drive is gone: its folder is no longer there, so nothing was saved.\n\n"
                "The project has been closed. Please reconnect the drive and open the project again."};
    case ProjectTypes::ProjectErrorProjectLockedElsewhere:
        return {"ProjectErrorProjectLockedElsewhere",
                "The project is locked by another tablet, or by a copy of this program that cannot be checked.\n\n"
                "If no other tablet is using the project now, you can take it over from the project list. "
                "Otherwise please close the project on that tablet first."};
    case ProjectTypes::ProjectErrorProjectReadOnly:
        // This key is also named as a warning, ProjectWarningReadOnly, although the enum value is
        // ProjectErrorProjectReadOnly.
        return {"ProjectWarningReadOnly",
                "The project was opened for viewing only because its drive cannot be written to (it may be "
                "write-protected or mounted read-only). Nothing can be saved.\n\n"
                "To work on the project, make the drive writable and open the project again."};
    case ProjectTypes::ProjectErrorNone:
        break;
    }
    // A null key tells projectErrorMessage to pass an empty message, with only the code left to
    // show.
    return {nullptr, nullptr};
}

// Only projectLockedElsewhereMessage uses this, as the first argument of translatedMessage; the
// fixed texts above go without it.
const char* const MessageContext = "Ombrastella.Zephira.App.TranslationHelper";
// A host name is the lock file's, which anyone may have written: shown short and on one line.
const int HostNameShown = 64;

} // namespace

QString projectLockedElsewhereMessage(const QString& hostName, const QDateTime& since)
{
    // At most 64 characters of the host name are kept, then every non-printable character, such as
    // a newline, tab or other control code, becomes a space. A 100-character name therefore shows
    // its first 64, on one line.
    QString host = hostName.left(HostNameShown);
    for (QChar& c : host) {
        if (!c.isPrint())
            c = QLatin1Char(' ');
    }
    // Trimming removes the spaces this made at either end, so a name made only of control
    // characters or blanks ends up empty.
    host = host.trimmed();
    // With no host to show or no valid time, the message is the fixed
    // ProjectErrorProjectLockedElsewhere one, built by projectErrorMessage.
    if (host.isEmpty() || !since.isValid())
        return projectErrorMessage(ProjectTypes::ProjectErrorProjectLockedElsewhere);
    // {0} is the cleaned host name. {1} is the lock time converted to local time and written in
    // the default locale's short date and time format.
    const QString message = CErrorMessageHelper::translatedMessage(
        QString::fromLatin1(MessageContext), QStringLiteral("ProjectErrorProjectLockedElsewhereBy"),
        QStringLiteral("The project is locked by the tablet \"{0}\" since {1}.\n\n"
                       "If no other tablet is using the project now (for example, its drive was moved here from "
                       "that tablet), you can take it over. Otherwise please close the project on that tablet "
                       "first."),
        {host, QLocale().toString(since.toLocalTime(), QLocale::ShortFormat)});
    // The code is ProjectErrorProjectLockedElsewhere's, the same one the fallback above carries.
    return CErrorMessageHelper::createErrorMessage(message, CErrorMessageHelper::ErrorCategoryProject,
                                                   static_cast<int>(ProjectTypes::ProjectErrorProjectLockedElsewhere));
}

QString projectErrorMessage(ProjectTypes::ProjectError error)
{
    const MessageText text = messageText(error);
    // Without a key, as for ProjectErrorNone or an unknown value, the message is empty and
    // createErrorMessage gets only the category and the code.
    const QString message = text.key
        ? CErrorMessageHelper::translatedMessage(QString::fromLatin1(text.key), QString::fromUtf8(text.text))
        : QString();
    // The enum value goes over as a plain int, for example 20 for
    // ProjectErrorProjectLockedElsewhere.
    return CErrorMessageHelper::createErrorMessage(message, CErrorMessageHelper::ErrorCategoryProject,
                                                   static_cast<int>(error));
}

} // namespace TranslationHelper
