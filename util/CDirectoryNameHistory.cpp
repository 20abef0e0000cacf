// Folder names with their trailing separator.
#include "util/CDirectoryNameHistory.h"

// Appends a missing separator before the base class stores the name: "/tmp" becomes "/tmp/"; empty
// text passes unchanged.
int CDirectoryNameHistory::Add(std::string_view text)
{
    if (text.empty() || text.back() == kFolderSeparator)
        return CStringHistory::Add(text);
    std::string folder(text);
    folder += kFolderSeparator;
    return CStringHistory::Add(folder);
}
