#pragma once

#include <QString>

namespace folders {

// Creates the folder `name` in the current directory unless it is there already. Throws
// std::runtime_error when a file of that name is in the way or the folder cannot be made.
void ensure_folder(const QString& name);

}  // namespace folders
