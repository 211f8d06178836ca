// Stand-in for the system's temporary-files folder: a private folder of this
// run (owner-only rights) inside the system temporary folder, so fixed file
// names in it can neither collide with another run nor be planted by another user.
#pragma once

#include <QString>

#include <string_view>

namespace vedomix::platform {

// The folder's path, ending in "/". Made on first use; throws vedomix::FileError
// when it cannot be made.
QString GetTempPath();

// Writes a file of the folder (created, or emptied if it exists). The folder
// is this run's own, so writing in place is safe. Throws vedomix::FileError
// "Cannot create file" when the file cannot be written whole.
void WriteTempFile(const QString& path, std::string_view bytes);

// Removes the folder with everything in it, ignoring failures. A later
// GetTempPath makes a new one.
void RemoveTempFolder();

}  // namespace vedomix::platform
