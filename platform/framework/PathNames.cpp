// File-name helpers of the document manager.
#include "platform/framework/PathNames.h"

#include <QFile>

#include <filesystem>
#include <system_error>

// Makes paths absolute and converts them between bytes and QString. Normalising is purely textual:
// in /home, "a/../b" becomes "/home/b", without resolving symbolic links or needing the file to
// exist.
std::string FullPathName(std::string_view pathName)
{
    std::error_code error;
    const auto absolute = std::filesystem::absolute(std::filesystem::path(pathName), error);
    return error ? std::string(pathName) : absolute.lexically_normal().string();
}

QString PathToQt(std::string_view pathName)
{
    return QFile::decodeName(QByteArray(pathName.data(), static_cast<qsizetype>(pathName.size())));
}

std::string PathFromQt(const QString& pathName)
{
    return QFile::encodeName(pathName).toStdString();
}
