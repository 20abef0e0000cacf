// CSettingsStore on QSettings' INI format. Texts cross into Qt as Latin-1, so every byte value
// survives the trip; sub-sections become INI groups.
#include "platform/settings/CSettingsStore.h"

#include <QSettings>
#include <QStringList>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

QString ToQt(std::string_view text)
{
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQt(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// "Strings\001" names the group "Strings/001".
QString GroupPath(std::string_view section)
{
    QString path = ToQt(section);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

QString KeyPath(std::string_view section, std::string_view entry)
{
    const QString group = GroupPath(section);
    // An entry without a section sits at the root, with no leading slash. Section "Strings\001"
    // with entry "Name" gives "Strings/001/Name"; only the section has its backslashes turned.
    return group.isEmpty() ? ToQt(entry) : group + QLatin1Char('/') + ToQt(entry);
}

} // namespace

// m_filePath is declared before m_settings and so is initialised first; ToQt must read the member,
// as the parameter has been moved from by then.
CSettingsStore::CSettingsStore(std::string filePath, EWriteMode mode)
    : m_filePath(std::move(filePath)), m_mode(mode),
      m_settings(std::make_unique<QSettings>(ToQt(m_filePath), QSettings::IniFormat))
{}

CSettingsStore::~CSettingsStore()
{
    Flush();
}

void CSettingsStore::Reopen(std::string filePath)
{
    std::lock_guard lock(m_mutex);
    // Pending changes belong to the old file, so they are synced before the path and the QSettings
    // object are replaced. The error number starts again at 0 for the new file.
    m_settings->sync();
    m_filePath = std::move(filePath);
    m_errorNumber = 0;
    m_settings = std::make_unique<QSettings>(ToQt(m_filePath), QSettings::IniFormat);
}

std::string CSettingsStore::FilePath() const
{
    std::lock_guard lock(m_mutex);
    return m_filePath;
}

int CSettingsStore::GetInt(std::string_view section, std::string_view entry, int defaultValue) const
{
    std::lock_guard lock(m_mutex);
    const QVariant value = m_settings->value(KeyPath(section, entry));
    // A missing entry and a text that is no integer both leave ok false, so both give the default.
    // INI values are read back as text, and toInt parses them.
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : defaultValue;
}

bool CSettingsStore::WriteInt(std::string_view section, std::string_view entry, int value)
{
    std::lock_guard lock(m_mutex);
    // Checked before setValue: in immediate mode a refused change must not enter QSettings'
    // memory, or a later sync would still write it.
    if (!CanWrite())
        return false;
    m_settings->setValue(KeyPath(section, entry), value);
    return Commit();
}

std::string CSettingsStore::GetString(std::string_view section, std::string_view entry,
                                      std::string_view defaultValue) const
{
    std::lock_guard lock(m_mutex);
    const QVariant value = m_settings->value(KeyPath(section, entry));
    // Tests for a missing entry, not an empty one: an entry present in the file with an empty text
    // returns that empty text.
    if (!value.isValid())
        return std::string(defaultValue);
    // An unquoted "AT, OK" written by hand comes back from the INI file as a list.
    if (value.typeId() == QMetaType::QStringList)
        return FromQt(value.toStringList().join(QStringLiteral(", ")));
    return FromQt(value.toString());
}

bool CSettingsStore::WriteString(std::string_view section, std::string_view entry,
                                 std::string_view value)
{
    // Must come before the lock, because DeleteEntry takes the same non-recursive mutex itself.
    if (value.empty())
        return DeleteEntry(section, entry);
    std::lock_guard lock(m_mutex);
    if (!CanWrite())
        return false;
    m_settings->setValue(KeyPath(section, entry), ToQt(value));
    return Commit();
}

bool CSettingsStore::WriteStringList(std::string_view section, std::string_view entry,
                                     const std::vector<std::string>& values)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(values.size()));
    for (const std::string& value : values)
        list.append(ToQt(value));
    std::lock_guard lock(m_mutex);
    if (!CanWrite())
        return false;
    m_settings->setValue(KeyPath(section, entry), list);
    return Commit();
}

std::vector<std::string> CSettingsStore::GetStringList(std::string_view section,
                                                       std::string_view entry) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> values;
    // A missing entry yields an empty list, and an entry holding a single text yields a list of
    // one.
    for (const QString& value : m_settings->value(KeyPath(section, entry)).toStringList())
        values.push_back(FromQt(value));
    return values;
}

bool CSettingsStore::DeleteEntry(std::string_view section, std::string_view entry)
{
    std::lock_guard lock(m_mutex);
    const QString key = KeyPath(section, entry);
    // Deleting what is not there succeeds without the write check, so it works even on a read-only
    // file.
    if (!m_settings->contains(key))
        return true;
    if (!CanWrite())
        return false;
    m_settings->remove(key);
    return Commit();
}

bool CSettingsStore::DeleteSection(std::string_view section)
{
    std::lock_guard lock(m_mutex);
    // QSettings::remove with an empty key removes everything in the current group, which here
    // would be the whole file.
    const QString group = GroupPath(section);
    if (group.isEmpty())
        return false; // the root is not a section that can be deleted
    if (!CanWrite())
        return false;
    m_settings->remove(group);
    return Commit();
}

bool CSettingsStore::SectionExists(std::string_view section) const
{
    std::lock_guard lock(m_mutex);
    // beginGroup changes the prefix for every later key of the shared object. The lock must
    // therefore be held until endGroup, even in this const method.
    m_settings->beginGroup(GroupPath(section));
    // allKeys also descends into sub-groups, so a section that holds only sub-sections with
    // entries still counts.
    const bool exists = !m_settings->allKeys().isEmpty();
    m_settings->endGroup();
    return exists;
}

void CSettingsStore::ListSubSections(std::string_view section,
                                     std::vector<std::string>& names) const
{
    std::lock_guard lock(m_mutex);
    m_settings->beginGroup(GroupPath(section));
    for (const QString& name : m_settings->childGroups())
        names.push_back(FromQt(name));
    m_settings->endGroup();
}

void CSettingsStore::ListEntries(std::string_view section, std::vector<std::string>& names) const
{
    std::lock_guard lock(m_mutex);
    m_settings->beginGroup(GroupPath(section));
    // childKeys stays at this level; entries of sub-sections are left out.
    for (const QString& name : m_settings->childKeys())
        names.push_back(FromQt(name));
    m_settings->endGroup();
}

bool CSettingsStore::Flush()
{
    std::lock_guard lock(m_mutex);
    return Sync();
}

int CSettingsStore::GetErrorNumber() const
{
    std::lock_guard lock(m_mutex);
    return m_errorNumber;
}

// Why the file cannot take a change (an errno value), or 0 when its folder exists (or can be
// made) and both may be written: Qt writes a lock file and the replacement beside the file.
int CSettingsStore::WriteBlocker() const
{
    const std::filesystem::path path(m_filePath);
    std::error_code error;
    // A file that does not exist yet is no obstacle, as it will be created; one that exists must
    // be writable.
    if (std::filesystem::exists(path, error) && ::access(m_filePath.c_str(), W_OK) != 0)
        return errno;
    const std::filesystem::path folder = path.parent_path();
    // create_directories also returns false when the folder is already there, so false counts as a
    // failure only together with an error code.
    if (!folder.empty() && !std::filesystem::create_directories(folder, error) && error)
        return error.value();
    // A bare file name such as "a.ini" has an empty parent path and stands for the current folder.
    // Creating files in a folder takes both write and search permission.
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

// A buffered store learns of a failure only when it flushes.
bool CSettingsStore::CanWrite()
{
    if (m_mode == EWriteMode::Buffered)
        return true;
    // Beyond checking, this may create the folder. The caller holds m_mutex, as for Commit and
    // Sync, none of which lock it themselves.
    m_errorNumber = WriteBlocker();
    return m_errorNumber == 0;
}

bool CSettingsStore::Commit()
{
    // In buffered mode true only means that the change is held in memory; a failed write shows up
    // in Flush.
    return m_mode == EWriteMode::Buffered || Sync();
}

bool CSettingsStore::Sync()
{
    // Besides writing, sync reads in changes that other programs made to the file.
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError) {
        m_errorNumber = 0;
        return true;
    }
    // QSettings gives no cause; look for it, and fall back to a plain I/O error.
    const int blocker = WriteBlocker();
    m_errorNumber = blocker != 0 ? blocker : EIO;
    return false;
}
