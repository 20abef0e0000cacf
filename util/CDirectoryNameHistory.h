#pragma once
// A text history of folder names: every non-empty entry ends in the folder separator, so the
// same folder typed with and without it is one entry.

#include "util/CStringHistory.h"

class CDirectoryNameHistory : public CStringHistory {
public:
    static constexpr char kFolderSeparator = '/';

    int Add(std::string_view text) override;
};
