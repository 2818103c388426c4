// Why a file could not be opened, in the few kinds that tell a user what to do about it.
#pragma once

namespace morvantel {

enum class OpenFailure {
    None,          // it was opened, or nothing is known of why it was not
    Missing,       // no such file, or a folder on its path is missing or is no folder
    Folder,        // the path names a folder where a file was wanted
    AccessDenied,  // this user may not open it in that way (its permissions, its access list)
    NameTooLong,   // the path, or one of the names in it, is longer than the system takes
    InUse,         // another program holds it open in a way that excludes this one (Windows)
    Other,         // any other failure that the system reported
};

}  // namespace morvantel
