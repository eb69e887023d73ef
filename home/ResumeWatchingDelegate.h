// What a row of the resume-watching list tells its screen: the viewer asked to remove the row's
// entry, or a swipe of the row began or settled (the screen holds the table still meanwhile).
// Every operation is optional; a screen that answers only some says so in answers().
#pragma once

class ResumeWatchingContentTableViewCell;

class ResumeWatchingDelegate {
public:
    enum class Operation { removeCell, panStarted, panEnded };

    virtual ~ResumeWatchingDelegate() = default;
    virtual bool answers(Operation) const { return true; }

    // The row whose entry is to be deleted.
    virtual void removeCell(ResumeWatchingContentTableViewCell& /*cell*/) {}
    virtual void panStarted() {}
    virtual void panEnded() {}
};
