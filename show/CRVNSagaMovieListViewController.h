// The movie list screen: the titles of the current selection (a movie collection's items, or a movie
// with its collection's titles) in a full-screen list. A tapped movie, episode or video with a video
// id plays in the on-demand player over the list; a tapped show or collection closes the list and,
// once it has gone, is handed to the delegate (held weakly) to open.
#pragma once

#include "show/CRVNSagaMovieListViewControllerDelegate.h"
#include "show/CRVNShowListScreen.h"

#include <memory>

class CRVNSagaMovieListViewController : public CRVNShowListScreen {
public:
    std::string className() const override { return "CRVNSagaMovieListViewController"; }

    std::shared_ptr<CRVNSagaMovieListViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNSagaMovieListViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    void didItemClicked(const std::shared_ptr<QMContent>& item) override;

protected:
    std::shared_ptr<CRVNShowListController> makeListController(QMDataMediator& store) override;

private:
    std::weak_ptr<CRVNSagaMovieListViewControllerDelegate> m_delegate;
};
