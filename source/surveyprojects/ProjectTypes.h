/*
 * Holds the enumerations of projects, surveys and manholes inside a Q_GADGET class. Q_ENUM gives
 * QML and the meta-object system their names, and Q_DECLARE_METATYPE lets each enum travel in a
 * QVariant and through queued signals.
 */
#pragma once

#include <QMetaType>
#include <QObject>

// Enumerations of projects, surveys and manholes, visible to QML and carried by queued signals.
class ProjectTypes
{
    Q_GADGET

public:
    // qint32 as the underlying type fixes each enum's size wherever it is stored or sent.
    enum DistanceUnit : qint32
    {
        DistanceUnitInvalid = 0,
        DistanceUnitMetric = 1,
        DistanceUnitUS = 2
    };
    Q_ENUM(DistanceUnit)

    enum SurveyType : qint32
    {
        SurveyTypeInvalid = 0,
        SurveyTypeSection = 1,
        SurveyTypeLateral = 2,
        SurveyTypeManhole = 3
    };
    Q_ENUM(SurveyType)

    enum SurveyDirection : qint32
    {
        SurveyDirectionUnknown = 0,
        SurveyDirectionInFlow = 1,
        SurveyDirectionAgainstFlow = 2
    };
    Q_ENUM(SurveyDirection)

    enum ProjectError : qint32
    {
        // The numbers are explicit and are what project error messages carry as the error's code,
        // so an existing value must keep its number. ProjectErrorNone, 0, means no error.
        ProjectErrorNone = 0,
        ProjectErrorInternal = 1,
        ProjectErrorCreateFileAccess = 2,
        ProjectErrorLoadFileAccess = 3,
        ProjectErrorWriteFileAccess = 4,
        ProjectErrorLoadInvalidFile = 5,
        ProjectErrorLoadVersionTooNew = 6,
        ProjectErrorCreateInvalidProjectName = 7,
        ProjectErrorCreateTakenProjectName = 8,
        ProjectErrorCreateFolderExists = 9,
        ProjectErrorDeleteFileAccess = 10,
        ProjectErrorRenameProjectOpen = 11,
        ProjectErrorRenameFileAccess = 12,
        ProjectErrorRenameInvalidProjectName = 13,
        ProjectErrorRenameTakenProjectName = 14,
        ProjectErrorRenameFolderExists = 15,
        ProjectErrorLoadManholeFileAccess = 16,
        ProjectErrorLoadManholeFileInvalid = 17,
        ProjectErrorProjectInUse = 18,
        ProjectErrorProjectFolderGone = 19,
        ProjectErrorProjectLockedElsewhere = 20,
        ProjectErrorProjectReadOnly = 21
    };
    Q_ENUM(ProjectError)
};

Q_DECLARE_METATYPE(ProjectTypes::DistanceUnit)
Q_DECLARE_METATYPE(ProjectTypes::SurveyType)
Q_DECLARE_METATYPE(ProjectTypes::SurveyDirection)
Q_DECLARE_METATYPE(ProjectTypes::ProjectError)
