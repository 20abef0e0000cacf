/*
 * Turns a failed save into one warning with the file and the cause, and passes the outcome on for
 * callers that need it.
 */
#include "portdialogs/MachineSaveReport.h"

#include "platform/framework/CMessageBox.h"
#include "platform/framework/ResourceTexts.h"
#include "resources/ResourceIds.h"

bool ReportMachineSave(const CMachineSaveResult& result)
{
    if (result.bSaved)
        return true;
    CMessageBox::ShowId(ResourceIds::kMachineSettingsNotStored,
                        {CMessageArgument::Path(result.filePath), CauseText(result.errorNumber)},
                        CMessageBox::kIconWarning);
    return false;
}
