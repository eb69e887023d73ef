// The episode list screen: every season of the current selection (a show) in a full-screen list. A
// tapped episode plays in the on-demand player over the list; an episode without a video id opens
// nothing.
#pragma once

#include "show/CRVNShowListScreen.h"

class CRVNShowEpisodeListViewController : public CRVNShowListScreen {
public:
    std::string className() const override { return "CRVNShowEpisodeListViewController"; }

    void didItemClicked(const std::shared_ptr<QMContent>& item) override;

protected:
    std::shared_ptr<CRVNShowListController> makeListController(QMDataMediator& store) override;
};
