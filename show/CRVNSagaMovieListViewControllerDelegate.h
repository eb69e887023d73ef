// What the movie list screen asks of its opener: to open a show or a collection tapped in the list,
// once the list has gone.
#pragma once

#include "content/QMForward.h"

#include <memory>

class CRVNSagaMovieListViewControllerDelegate {
public:
    virtual ~CRVNSagaMovieListViewControllerDelegate() = default;
    virtual void didSelectContent(const std::shared_ptr<QMContent>& content) = 0;
};
