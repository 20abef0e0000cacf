// File-name helpers of the document manager.
#include "platform/framework/PathNames.h"

#include <filesystem>
#include <system_error>

std::string FullPathName(std::string_view pathName)
{
    std::error_code error;
    const auto absolute = std::filesystem::absolute(std::filesystem::path(pathName), error);
    return error ? std::string(pathName) : absolute.lexically_normal().string();
}
