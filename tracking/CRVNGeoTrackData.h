// The viewer's location as the geolocation check answered it: country, state, city, zip code, the
// service's user id and the IP address. Error records of playback failures carry a copy.
#pragma once

#include "tracking/CRVNTrackData.h"

#include <memory>
#include <optional>
#include <string>

class CRVNGeoTrackData : public CRVNTrackData {
public:
    using Text = std::optional<std::string>;

    CRVNGeoTrackData(Text country, Text state, Text city, Text zipcode)
        : m_country(std::move(country)), m_state(std::move(state)), m_city(std::move(city)), m_zipcode(std::move(zipcode))
    {
    }

    // An independent record with all six fields equal.
    std::shared_ptr<CRVNGeoTrackData> copy() const { return std::make_shared<CRVNGeoTrackData>(*this); }

    const Text& country() const { return m_country; }
    void setCountry(Text value) { m_country = std::move(value); }
    const Text& state() const { return m_state; }
    void setState(Text value) { m_state = std::move(value); }
    const Text& city() const { return m_city; }
    void setCity(Text value) { m_city = std::move(value); }
    const Text& zipcode() const { return m_zipcode; }
    void setZipcode(Text value) { m_zipcode = std::move(value); }
    const Text& userId() const { return m_userId; }
    void setUserId(Text value) { m_userId = std::move(value); }
    const Text& ipAddress() const { return m_ipAddress; }
    void setIpAddress(Text value) { m_ipAddress = std::move(value); }

private:
    Text m_country;
    Text m_state;
    Text m_city;
    Text m_zipcode;
    Text m_userId;
    Text m_ipAddress;
};
