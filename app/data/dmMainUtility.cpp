// TData's components for the dialogs and the update check: the layout catalogue of the
// file viewer and the web updater, both made when first asked for.
#include "app/data/FilLayouter.h"
#include "app/data/WebUpdate.h"
#include "app/data/dmMain.h"

namespace app {

struct TData::TUtilityComponents {
    platform::TClientDataSet FilLayouter;
    platform::TClientDataSet FilLayoutdetaljer;
    bool layoutsMade = false;
    TWebUpdater WebUpdater;
};

TData::TUtilityComponents& TData::utilities()
{
    if (!FUtilities)
        FUtilities = std::make_shared<TUtilityComponents>();
    return *FUtilities;
}

platform::TClientDataSet* TData::FilLayouter()
{
    TUtilityComponents& u = utilities();
    if (!u.layoutsMade) {
        CreateFilLayouter(u.FilLayouter, u.FilLayoutdetaljer);
        u.layoutsMade = true;
    }
    return &u.FilLayouter;
}

platform::TClientDataSet* TData::FilLayoutdetaljer()
{
    FilLayouter();
    return &utilities().FilLayoutdetaljer;
}

TWebUpdater& TData::WebUpdater()
{
    return utilities().WebUpdater;
}

} // namespace app
