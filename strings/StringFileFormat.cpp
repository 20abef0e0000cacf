// Error texts and backup paths of string files.
#include "strings/StringFileFormat.h"

#include "resources/ResourceIds.h"
#include "resources/StringTable.h"

#include <cstring>
#include <filesystem>

namespace {

// The search resumes behind the inserted value, so a value that contains its own placeholder is
// not expanded again and the loop comes to an end.
void ReplaceAll(std::string& text, std::string_view placeholder, std::string_view value)
{
    for (std::size_t pos = text.find(placeholder); pos != std::string::npos;
         pos = text.find(placeholder, pos + value.size()))
        text.replace(pos, placeholder.size(), value);
}

} // namespace

std::string StringFileErrorText(unsigned messageId, std::string_view path, int error)
{
    std::string text(LoadResourceString(messageId));
    // "%2" is replaced before the path goes in: a path that itself contains "%2" keeps it. Error 0
    // just removes the placeholder.
    ReplaceAll(text, "%2", error != 0 ? std::strerror(error) : "");
    ReplaceAll(text, "%1", path);
    return text;
}

std::string StringFileLineErrorText()
{
    return std::string(LoadResourceString(ResourceIds::kStringFileLineError));
}

std::string BackupPathBeside(std::string_view chosenPath, std::string_view fileName)
{
    // A chosenPath without a folder has an empty parent path, and the result is then the bare file
    // name.
    const std::filesystem::path folder = std::filesystem::path(chosenPath).parent_path();
    return (folder / fileName).string();
}
