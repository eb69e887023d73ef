// Forward declarations of the content model, so that headers which only pass items around include little.
#pragma once

class QMContent;
class QMShow;
class QMVideo;
class QMEpisode;
class QMMovie;
class QMCollection;
class QMSeason;
class SeasonItem_;
class QMVisualAsset;
class QMThumbnail;
class QMPromo;
class QMGallery;
class QMGalleryItem;
class QMInstagram;
class QMTweet;
class QMGleamwort;
class QMGleamwortItem;
class QMFeed;
class QMFeedItem;
class QMMenuItem;
class QMParser;
