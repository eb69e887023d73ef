// What a show page tells the screen that presented it. Every operation is optional.
#pragma once

#include <memory>
#include <string>

class QMContent;

class CRVNShowViewControllerDelegate {
public:
    virtual ~CRVNShowViewControllerDelegate() = default;
    // The page closed.
    virtual void checkIfUserIsStillLoggedIn() {}
    // The page closed itself because the viewer picked another show.
    virtual void loadNewShowViewController(const std::shared_ptr<QMContent>& /*content*/) {}
};
