// The process-wide histories.
#include "util/HistoryLists.h"

// Each accessor returns a reference to its own function-local static, built on the first call, so
// callers share one object.
CStringHistory& SourceNames()
{
    static CStringHistory s_list;
    return s_list;
}

CStringHistory& DestNames()
{
    static CStringHistory s_list;
    return s_list;
}

CDirectoryNameHistory& PathNames()
{
    static CDirectoryNameHistory s_list;
    return s_list;
}

CStringHistory& Descriptions()
{
    static CStringHistory s_list;
    return s_list;
}
