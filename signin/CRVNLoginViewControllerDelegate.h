// What the sign-in screens tell the screen that presented them once they have closed.
#pragma once

class CRVNLoginViewControllerDelegate {
public:
    virtual ~CRVNLoginViewControllerDelegate() = default;
    virtual void loginDidClose() = 0;
};
