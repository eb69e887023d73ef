// A row of the resume-watching list: the artwork, the show's (or movie's) name, the episode line or
// the movie's description, the minutes left and the progress of one resume record, on a sliding
// panel (`mainSubview`) with the remove area behind its trailing edge.
//
// Layout (98 points high, W wide; built in code):
//   removeView      (W - 98, 0, 98, 98), red, "REMOVE"; under mainSubview, uncovered by its slide
//   mainSubview     (0, 0, W, 98) at rest, the row's colour, so it hides the remove area
//     thumbnail     (15, 12, 132, 74); the progress bar (15, 82, 132, 4) over its foot
//     name label    (159, 12, W - 174, 12)  "AvenirLTPro-Black" 9, light grey
//     description   (159, 26, W - 174, 40)  two lines, white
//     minutes left  (159, 70, W - 174, 12)  "AvenirLTPro-Heavy" 9, teal
//   separatorView   1 point at the bottom, from x 15 to a trailing gap of 15 (0 while uncovered)
//
// States: at rest (`editable` false, mainSubview at `originalCenter`) or uncovered (`editable`
// true, mainSubview 98 points left of it). A drag more across than along the list follows the finger between 0 and 98
// points, snaps open beyond 98 and back closed right of rest; a release past 49 points opens it,
// otherwise it closes. The plain show/hide operations queue their move on the main run loop (so a
// move asked for inside an animation block happens right after it, unanimated); the
// `WithAnimation` ones move at once. A tap on the uncovered remove area asks the delegate to remove
// the row. Main thread only.
#pragma once

#include "content/CRVNVideoOnDemandResumeData.h"
#include "home/ResumeWatchingDelegate.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <string_view>

namespace ui {
class ImageView;
class Label;
class PanGestureRecognizer;
class ProgressView;
class TapGestureRecognizer;
}

inline constexpr std::string_view kResumeWatchingContentCellIdentifier = "resumeWatchingContentCell";

class ResumeWatchingContentTableViewCell : public ui::TableViewCell, public ui::GestureRecognizerDelegate {
public:
    static constexpr double kRowHeight = 98;
    static constexpr double kRemoveWidth = 98;
    // A release beyond this distance left of rest uncovers the remove area.
    static constexpr double kOpenThreshold = 49;
    static constexpr double kSeparatorGap = 15;
    static constexpr double kReleaseDuration = 0.3;
    static constexpr double kEditDuration = 0.5;
    static constexpr std::string_view kRowIdentifier = "resume-row";
    static constexpr std::string_view kRemoveIdentifier = "resume-remove";
    static constexpr std::string_view kRemoveTitle = "REMOVE";

    ResumeWatchingContentTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    ~ResumeWatchingContentTableViewCell() override;

    std::string className() const override { return "ResumeWatchingContentTableViewCell"; }

    const std::shared_ptr<ui::ImageView>& thumbnailImageView() const { return m_thumbnailImageView; }
    const std::shared_ptr<ui::Label>& contentNameLabel() const { return m_contentNameLabel; }
    const std::shared_ptr<ui::Label>& contentDescriptionLabel() const { return m_contentDescriptionLabel; }
    const std::shared_ptr<ui::Label>& remainingTimeLabel() const { return m_remainingTimeLabel; }
    const std::shared_ptr<ui::ProgressView>& progressView() const { return m_progressView; }
    const std::shared_ptr<ui::View>& mainSubview() const { return m_mainSubview; }
    const std::shared_ptr<ui::View>& removeView() const { return m_removeView; }
    const std::shared_ptr<ui::View>& separatorView() const { return m_separatorView; }
    // The separator's trailing gap: 15 at rest, 0 while the remove area is uncovered.
    double separatorTrailingSpaceToSuperview() const { return m_separatorTrailingSpace; }

    std::shared_ptr<ResumeWatchingDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ResumeWatchingDelegate> delegate) { m_delegate = std::move(delegate); }

    // Made at the first set-up and kept; attached to mainSubview and removeView while the cell shows
    // a record.
    const std::shared_ptr<ui::PanGestureRecognizer>& panRecognizer() const { return m_panRecognizer; }
    const std::shared_ptr<ui::TapGestureRecognizer>& tapRecognizer() const { return m_tapRecognizer; }

    // The remove area is uncovered.
    bool editable() const { return m_editable; }
    // The resting centre of mainSubview, taken at set-up.
    gfx::Point originalCenter() const { return m_originalCenter; }

    // Shows the record; nothing happens without a record or its content.
    void setupCellWithResumeData(const std::shared_ptr<CRVNVideoOnDemandResumeData>& resumeData, bool editable, bool withSeparator);
    // Uncovers (or covers) the remove area over 0.5 s; the drag works again only on a covered row.
    void makeCellEditable(bool editable);
    void showRemoveButton();
    void hideRemoveButton();
    void showRemoveButtonWithAnimation();
    void hideRemoveButtonWithAnimation();
    // The pan's action and the remove area's tap action.
    void dragCell(ui::GestureRecognizer& recognizer);
    void removeItem(ui::GestureRecognizer& recognizer);

    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(ui::GestureRecognizer&, ui::GestureRecognizer&) override { return true; }
    // The swipe begins only for a drag more across than along the list: an up or down drag is the
    // list's, which closes swiped rows while it scrolls.
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) override;

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    void moveMainSubview(bool uncovered);
    void placeSeparator();
    void sendToDelegate(ResumeWatchingDelegate::Operation operation);
    std::shared_ptr<ResumeWatchingContentTableViewCell> self();

    std::shared_ptr<ui::ImageView> m_thumbnailImageView;
    std::shared_ptr<ui::Label> m_contentNameLabel;
    std::shared_ptr<ui::Label> m_contentDescriptionLabel;
    std::shared_ptr<ui::Label> m_remainingTimeLabel;
    std::shared_ptr<ui::ProgressView> m_progressView;
    std::shared_ptr<ui::View> m_mainSubview;
    std::shared_ptr<ui::View> m_removeView;
    std::shared_ptr<ui::View> m_separatorView;
    std::shared_ptr<ui::PanGestureRecognizer> m_panRecognizer;
    std::shared_ptr<ui::TapGestureRecognizer> m_tapRecognizer;
    std::weak_ptr<ResumeWatchingDelegate> m_delegate;
    gfx::Point m_originalCenter;
    double m_separatorTrailingSpace = kSeparatorGap;
    bool m_editable = false;
};
