#pragma once
// The document manager of Kob3: the framework's, with every file-name prompt (Open, and Save
// or Save As of a terminal) on the history file dialog, which remembers the folders.

#include "platform/framework/CDocManager.h"

class CMyDocManager : public CDocManager {
public:
    // Starts in the folder of fileName with its name in the name field; true on OK, with the
    // chosen path in fileName, which Cancel leaves as it was.
    bool PromptForFileName(std::string& fileName, unsigned titleId, unsigned flags,
                           bool openFileDialog, CMultiDocTemplate* docTemplate) override;
};
