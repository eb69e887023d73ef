/*
 * Builds the alert from the struct's fixed texts, with a single cancel-style action that is given
 * no handler of its own.
 */
#include "signin/CRVNSystemSignOutAlert.h"

#include "platform/ui/AlertController.h"

#include <string>

std::shared_ptr<ui::AlertController> CRVNSystemSignOutAlert::make()
{
    auto alert = ui::AlertController::alertControllerWithTitle(std::string(kTitle), std::string(kMessage), ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::actionWithTitle(std::string(kButton), ui::AlertActionStyle::Cancel));
    return alert;
}
