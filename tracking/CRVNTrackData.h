// The base of every record that the tracking bus carries: a video, ad, error, navigation,
// TV-provider or location record describing what happened. It has no fields of its own; it marks an
// object as a record and lets readers find its kind (dynamic_cast / std::dynamic_pointer_cast).
#pragma once

class CRVNTrackData {
public:
    virtual ~CRVNTrackData() = default;

protected:
    CRVNTrackData() = default;
    CRVNTrackData(const CRVNTrackData&) = default;
    CRVNTrackData& operator=(const CRVNTrackData&) = default;
};
