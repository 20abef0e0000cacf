#pragma once
// Answers a file dialog of a CModalScript as the user would: the path's folder, its name typed
// into the name field, a filter chosen from the list, then OK.

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

inline void ChooseFileIn(QWidget* dialog, const std::string& path, int filter = 0)
{
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    const std::filesystem::path chosen(path);
    files->setOption(QFileDialog::DontConfirmOverwrite);
    files->setDirectory(QString::fromStdString(chosen.parent_path().string()));
    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(chosen.filename().string()));
    if (filter != 0) {
        auto* filters = files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(filters, nullptr);
        filters->setCurrentIndex(filter);
        emit filters->activated(filter);
        emit filters->textActivated(filters->itemText(filter));
    }
    static_cast<QDialog*>(files)->accept();
}

// The action for a CModalScript.
inline auto ChooseFile(const std::string& path, int filter = 0)
{
    return [path, filter](QWidget* dialog) { ChooseFileIn(dialog, path, filter); };
}
