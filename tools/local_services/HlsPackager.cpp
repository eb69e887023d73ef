#include "tools/local_services/HlsPackager.h"

#include "tools/local_services/HlsSegmentMaker.h"
#include "tools/local_services/LocalServices.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

#include <fstream>
#include <memory>

namespace qmlocal {

namespace {

fnd::Error packagerError(std::string_view step, int code = 0)
{
    std::string text = "packaging the stream: " + std::string(step);
    if (code < 0) {
        char reason[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, reason, sizeof reason);
        text += ": " + std::string(reason);
    }
    return fnd::Error::withDescription(kLocalServicesErrorDomain, 11, text);
}

bool writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

// The key information file of the muxer: the key's URI, the key's file, the IV when given. Written
// to a new name and moved over the old one, as the muxer asks of a file it reads again.
bool writeKeyInfo(const HlsPackagerRecipe& recipe, const std::filesystem::path& directory, int n)
{
    const auto key = hlsPackagerKey(n);
    const auto keyFile = directory / ("key" + std::to_string(n) + ".bin");
    if (!writeFile(keyFile, std::string_view(reinterpret_cast<const char*>(key.data()), key.size())))
        return false;
    std::string info = recipe.keyURI + std::to_string(n) + "\n" + keyFile.string() + "\n";
    if (recipe.iv)
        info += *recipe.iv + "\n";
    const auto temporary = directory / "keyinfo.new";
    if (!writeFile(temporary, info))
        return false;
    std::error_code error;
    std::filesystem::rename(temporary, directory / "keyinfo", error);
    return !error;
}

struct InputCloser {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct OutputFreer {
    void operator()(AVFormatContext* format) const { avformat_free_context(format); }
};

} // namespace

std::array<uint8_t, 16> hlsPackagerKey(int n)
{
    std::array<uint8_t, 16> key {};
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(0x3c + 17 * i + 101 * static_cast<size_t>(n));
    return key;
}

fnd::Result<bool> packageHls(const HlsPackagerRecipe& recipe, const std::filesystem::path& directory)
{
    std::error_code fileError;
    std::filesystem::create_directories(directory, fileError);
    SegmentRecipe source;
    source.width = recipe.width;
    source.height = recipe.height;
    source.videoBitRate = 200000;
    source.duration = recipe.seconds;
    source.label = "packaged";
    auto made = makeSegment(source);
    if (!made.ok())
        return made.error();
    const auto sourcePath = directory / "source.ts";
    if (!writeFile(sourcePath, made.value()))
        return packagerError("the source file cannot be written");

    AVFormatContext* opened = nullptr;
    if (int status = avformat_open_input(&opened, sourcePath.c_str(), av_find_input_format("mpegts"), nullptr); status < 0)
        return packagerError("the source cannot be opened", status);
    std::unique_ptr<AVFormatContext, InputCloser> input(opened);
    if (int status = avformat_find_stream_info(input.get(), nullptr); status < 0)
        return packagerError("the source's streams", status);

    const bool fmp4 = recipe.form == HlsPackagerRecipe::Form::FragmentedMP4;
    const std::string extension = fmp4 ? ".m4s" : ".ts";
    std::string playlist = (directory / (recipe.alternateAudio ? "stream_%v.m3u8" : "index.m3u8")).string();
    AVFormatContext* allocated = nullptr;
    if (int status = avformat_alloc_output_context2(&allocated, nullptr, "hls", playlist.c_str()); status < 0)
        return packagerError("the hls muxer", status);
    std::unique_ptr<AVFormatContext, OutputFreer> output(allocated);
    output->flags |= AVFMT_FLAG_BITEXACT;

    // Sound first: with alternate audio it is the rendition (stream_0), the pictures the variant.
    std::vector<int> outputOf(input->nb_streams, -1);
    for (AVMediaType type : { AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_VIDEO }) {
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            const AVStream* from = input->streams[i];
            if (from->codecpar->codec_type != type)
                continue;
            AVStream* to = avformat_new_stream(output.get(), nullptr);
            if (!to || avcodec_parameters_copy(to->codecpar, from->codecpar) < 0)
                return packagerError("a stream cannot be copied");
            to->codecpar->codec_tag = 0;
            to->time_base = from->time_base;
            outputOf[i] = to->index;
        }
    }

    AVDictionary* options = nullptr;
    av_dict_set(&options, "hls_time", "1", 0);
    av_dict_set(&options, "hls_list_size", "0", 0);
    av_dict_set(&options, "hls_playlist_type", "vod", 0);
    av_dict_set(&options, "hls_segment_type", fmp4 ? "fmp4" : "mpegts", 0);
    std::string flags = recipe.singleFile ? "single_file" : "";
    if (!recipe.keyURI.empty()) {
        if (!writeKeyInfo(recipe, directory, 0))
            return packagerError("the key information cannot be written");
        av_dict_set(&options, "hls_key_info_file", (directory / "keyinfo").c_str(), 0);
        if (recipe.keyEvery > 0)
            flags += flags.empty() ? "periodic_rekey" : "+periodic_rekey";
    }
    if (!flags.empty())
        av_dict_set(&options, "hls_flags", flags.c_str(), 0);
    const std::string stem = recipe.alternateAudio ? "stream_%v" : "segment";
    av_dict_set(&options, "hls_segment_filename", (directory / (stem + (recipe.singleFile ? "" : "_%d") + extension)).c_str(), 0);
    if (fmp4)
        av_dict_set(&options, "hls_fmp4_init_filename", (recipe.alternateAudio ? "init_%v.mp4" : "init.mp4"), 0);
    if (recipe.alternateAudio) {
        av_dict_set(&options, "var_stream_map", "a:0,agroup:sound,default:yes v:0,agroup:sound", 0);
        av_dict_set(&options, "master_pl_name", "index.m3u8", 0);
    }
    const int written = avformat_write_header(output.get(), &options);
    av_dict_free(&options);
    if (written < 0)
        return packagerError("the playlist's header", written);

    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return packagerError("no memory");
    int keyFrames = 0;
    int status = 0;
    while (av_read_frame(input.get(), packet) >= 0) {
        const int to = packet->stream_index < static_cast<int>(outputOf.size()) ? outputOf[packet->stream_index] : -1;
        if (to < 0) {
            av_packet_unref(packet);
            continue;
        }
        const AVStream* from = input->streams[packet->stream_index];
        // A key frame of the pictures starts a segment: the key it is encrypted with is read then.
        if (from->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && (packet->flags & AV_PKT_FLAG_KEY)) {
            if (recipe.keyEvery > 0 && keyFrames > 0 && keyFrames % recipe.keyEvery == 0 && !writeKeyInfo(recipe, directory, keyFrames / recipe.keyEvery)) {
                av_packet_free(&packet);
                return packagerError("the key information cannot be written");
            }
            ++keyFrames;
        }
        av_packet_rescale_ts(packet, from->time_base, output->streams[to]->time_base);
        packet->stream_index = to;
        packet->pos = -1;
        status = av_write_frame(output.get(), packet);
        av_packet_unref(packet);
        if (status < 0)
            break;
    }
    av_packet_free(&packet);
    if (status < 0)
        return packagerError("a packet", status);
    if (int ended = av_write_trailer(output.get()); ended < 0)
        return packagerError("the playlist's end", ended);
    std::filesystem::remove(sourcePath, fileError);
    return true;
}

} // namespace qmlocal
