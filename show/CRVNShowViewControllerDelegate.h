// What a show page asks of the screen that presents it (the home screen). The page's own
// operations arrive with its screens; for now the presenter only names itself.
#pragma once

class CRVNShowViewControllerDelegate {
public:
    virtual ~CRVNShowViewControllerDelegate() = default;
};
