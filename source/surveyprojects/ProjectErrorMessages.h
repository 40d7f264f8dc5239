#pragma once

#include "surveyprojects/ProjectTypes.h"

#include <QDateTime>
#include <QString>

namespace TranslationHelper {

// The user's message for a project error with the error code appended; also writes the log
// line. ProjectErrorNone and unknown values have no text, only the code.
QString projectErrorMessage(ProjectTypes::ProjectError error);
// The message of a project whose lock another tablet may hold, naming the tablet and since
// when; the text of ProjectErrorProjectLockedElsewhere where the lock names neither.
QString projectLockedElsewhereMessage(const QString& hostName, const QDateTime& since);

} // namespace TranslationHelper
