#pragma once
// The file dialogs of string files: the history file dialog in save mode for writing and in
// open mode for reading, starting from the remembered file name, with the filters of string
// files. On confirmation the chosen path is remembered and the file written or read with the
// wait cursor; a failure is shown as a warning that names the file. Cancel changes nothing.
//
// Each returns true when the user chose a file, whatever came of it then: the caller
// refreshes what shows the data.

#include "strings/CStringStoreCmdCenter.h"
#include "strings/CStringStores.h"

#include <string>

class QWidget;

bool WriteFileDialog(CStringStores& set, CStringStores::EWriteMode mode, QWidget* parent);
bool ReadFileDialog(CStringStores& set, CStringStores::EReadMode mode, QWidget* parent);
bool WriteFileDialog(CStringStoreCmdCenter& entries, QWidget* parent);
bool ReadFileDialog(CStringStoreCmdCenter& entries, QWidget* parent);

// The filter text of the dialogs: string files, then all files.
extern const std::string kStringFileFilter;
