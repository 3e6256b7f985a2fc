#pragma once

#include <cstdint>

namespace LumarekDataModel {

// Result and message codes of the data model: 0 success, 1 to 3 notes, 1000 to 1002 warnings,
// -10000 to -9967 errors.
enum EResultCode : std::int32_t {
    eOk = 0,
    eInfoUnknownData = 3,
    eWarningUnknownType = 1000,
    eWarningFileNotFound = 1001,
    eErrorCannotCreateObject = -10000,
    eErrorReadFailed = -9996,
    eErrorSyntax = -9995,
    eErrorObjectFileNotFound = -9994,
    eErrorRelationshipCycle = -9990, // a relationship leads back to an object being loaded
    eErrorCannotLoad = -9989,
    eErrorCannotSave = -9988,
    eErrorTypeMismatch = -9987,
    eErrorLoadTooLarge = -9984, // a load would make far more objects than the project stores
    eErrorCopyFailed = -9980,
    eErrorInvalidObjectId = -9978,
    eErrorProjectNotFullyLoaded = -9976,
    eErrorIntegerValue = -9975,
    eErrorNotANumber = -9974,
    eErrorObjectNotInProject = -9972,
    eErrorEmptyPath = -9971,
    eErrorUndefinedObjectId = -9968,
};

enum EMessageSeverity : std::int32_t {
    eInfo = 0,
    eWarning = 1,
    eError = 2,
};

// The band of a code; codes outside the three bands count as information.
EMessageSeverity getMessageSeverity(int code);

} // namespace LumarekDataModel
