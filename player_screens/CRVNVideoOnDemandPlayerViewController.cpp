#include "player_screens/CRVNVideoOnDemandPlayerViewController.h"

CRVNVideoOnDemandPlayerViewController::CRVNVideoOnDemandPlayerViewController(std::string videoId, int64_t resumeTime)
    : m_videoId(std::move(videoId))
    , m_resumeTime(resumeTime)
{
}
