/*
 * Turns a recipe into a complete HLS package in a folder. It makes one MPEG-TS source per variant,
 * reads all their packets into memory, puts them in an order that cuts the variants alike, and
 * copies them without re-encoding through FFmpeg's hls muxer. Encryption takes one of two paths
 * with the same key function: transport streams are encrypted by the muxer from a key information
 * file, which is replaced while writing to change keys, and fragmented MP4 is encrypted
 * afterwards, file by file, once the muxer has finished. Any failed step ends the packaging with
 * an error naming it.
 */
#include "tools/local_services/HlsPackager.h"

#include "tools/local_services/HlsSegmentMaker.h"
#include "tools/local_services/LocalServices.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>

namespace qmlocal {

namespace {

// FFmpeg's error codes are negative, so only those add its own text for the reason; the default 0
// leaves the step alone.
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
    // A file that cannot be opened is reported too: the stream is then already in its failed
    // state, and the write leaves it there.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

// The key information file of the muxer: the key's URI, the key's file, the IV when given. Written
// to a new name and moved over the old one, as the muxer asks of a file it reads again.
bool writeKeyInfo(const HlsPackagerRecipe& recipe, const std::filesystem::path& directory, int n)
{
    // The key's file is written before the information that names it, so the muxer does not find a
    // key information file pointing at a key that is not there yet.
    const auto key = hlsPackagerKey(n);
    const auto keyFile = directory / ("key" + std::to_string(n) + ".bin");
    if (!writeFile(keyFile, std::string_view(reinterpret_cast<const char*>(key.data()), key.size())))
        return false;
    std::string info = recipe.keyURI + std::to_string(n) + "\n" + keyFile.string() + "\n";
    // Without this third line the muxer takes each segment's sequence number as its IV, which is
    // also what HLS players assume when a playlist gives none.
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
    // Closes the source file as well as freeing the context. The call wants the address of a
    // pointer, which it sets to null; here that is the parameter's own copy.
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct OutputFreer {
    // Freeing is enough here, because the hls muxer opens and closes the files it writes by
    // itself.
    void operator()(AVFormatContext* format) const { avformat_free_context(format); }
};


// The bytes under AES-128-CBC with PKCS#7 padding.
fnd::Result<std::string> encryptAES128(std::string_view plain, const std::array<uint8_t, 16>& key, const std::array<uint8_t, 16>& iv)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // The padding adds 1 to 16 bytes, so 16 spare bytes are enough: 33 bytes become 48, and 32
    // also become 48, since a full last block gets a whole block of padding.
    std::string cipher(plain.size() + 16, '\0');
    auto* out = reinterpret_cast<unsigned char*>(cipher.data());
    int written = 0;
    int last = 0;
    // The context is tested first, so none of the calls runs on a null one. The final call writes
    // the padded last block behind what the update has already put out, hence `out + written`.
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data()) != 1
        || EVP_EncryptUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) != 1
        || EVP_EncryptFinal_ex(context.get(), out + written, &last) != 1)
        return packagerError("the encryption of a segment");
    cipher.resize(static_cast<size_t>(written + last));
    return cipher;
}

std::array<uint8_t, 16> ivOfHex(const std::string& hex)
{
    // Takes bare hex digits, two a byte, without "0x". Bytes the text is too short for stay 0:
    // "a0a1" sets only the first two.
    std::array<uint8_t, 16> iv {};
    for (size_t i = 0; i < iv.size() && 2 * i + 1 < hex.size(); ++i)
        iv[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return iv;
}

// Encrypts a media playlist's initialisation section and fragments, which the muxer wrote in the
// clear, in place, and names the key (with its IV) before the playlist's EXT-X-MAP.
fnd::Result<bool> encryptFragmentedMP4(const HlsPackagerRecipe& recipe, const std::filesystem::path& directory, const std::string& playlistName)
{
    // The same IV serves the initialisation section and all fragments, so it has to be stated in
    // the playlist, even when the recipe gives none: HLS requires an explicit IV where an
    // initialisation section is encrypted with AES-128.
    const std::string ivHex = recipe.iv.value_or("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
    const auto key = hlsPackagerKey(0);
    const auto keyFile = directory / "key0.bin";
    if (!writeFile(keyFile, std::string_view(reinterpret_cast<const char*>(key.data()), key.size())))
        return packagerError("the key cannot be written");
    std::ifstream in(directory / playlistName);
    std::string line;
    std::string rewritten;
    // Replaces a file with its encrypted form, so it must run once per file; a second pass would
    // encrypt the ciphertext again.
    auto encryptFile = [&](const std::string& name) -> fnd::Result<bool> {
        std::ifstream file(directory / name, std::ios::binary);
        const std::string plain((std::istreambuf_iterator<char>(file)), {});
        // A file that did not open has its fail bit set without the end-of-file bit, which tells
        // it apart from one read to the end.
        if (!file.good() && !file.eof())
            return packagerError("a fragment cannot be read");
        auto cipher = encryptAES128(plain, key, ivOfHex(ivHex));
        if (!cipher.ok())
            return cipher.error();
        if (!writeFile(directory / name, cipher.value()))
            return packagerError("a fragment cannot be written");
        return true;
    };
    while (std::getline(in, line)) {
        std::string file;
        if (line.starts_with("#EXT-X-MAP:URI=\"")) {
            // A key line applies to what follows it, so one line before the map covers the map and
            // the segments after it. The final "0" of the URI belongs to hlsPackagerKey(0), used
            // above.
            rewritten += "#EXT-X-KEY:METHOD=AES-128,URI=\"" + recipe.keyURI + "0\",IV=0x" + ivHex + "\n";
            // The prefix is 16 characters long, so the name starts there and runs to the next
            // quote: from URI="init.mp4" this takes init.mp4.
            file = line.substr(16, line.find('"', 16) - 16);
        } else if (!line.empty() && line[0] != '#') {
            // In a media playlist, a line that is neither empty nor starts with "#" names a
            // segment.
            file = line;
        }
        if (!file.empty()) {
            if (auto encrypted = encryptFile(file); !encrypted.ok())
                return encrypted.error();
        }
        rewritten += line + "\n";
    }
    if (!writeFile(directory / playlistName, rewritten))
        return packagerError("the playlist cannot be written");
    return true;
}
} // namespace

// Computes the key from its number alone, so whoever knows `n` can make the same key again. The
// cast keeps the low byte: for n = 0 the bytes begin 60, 77, 94, and for n = 1 they begin 161.
// Numbers 0 to 255 give different keys.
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
    // The result is not looked at here; if the folder cannot be made, writing the first source
    // into it fails and is reported.
    std::filesystem::create_directories(directory, fileError);
    const bool fmp4 = recipe.form == HlsPackagerRecipe::Form::FragmentedMP4;
    const bool encryptsItself = fmp4 && !recipe.keyURI.empty();
    // The later encryption works on whole files under key 0. With a single file, the playlist
    // would name that file once for each segment, and with changing keys one key line would not be
    // enough.
    if (encryptsItself && (recipe.singleFile || recipe.keyEvery > 0))
        return packagerError("encrypted fragmented MP4 is packaged as one file a segment under one key");
    const int variants = std::max(1, recipe.variants);
    // A master playlist: of an audio rendition and its variants, or of muxed variants.
    const bool master = recipe.alternateAudio || variants > 1;
    // Gives 200000, 600000 and 1000000 bits a second for variants 0, 1 and 2.
    auto videoBitRateOf = [](int variant) { return int64_t { 200000 } * (1 + 2 * variant); };

    // The sources: the first with the sound, the others (more variants) with pictures alone, or
    // with the sound too when the variants are muxed.
    std::vector<std::unique_ptr<AVFormatContext, InputCloser>> inputs;
    std::vector<std::filesystem::path> sourcePaths;
    for (int v = 0; v < variants; ++v) {
        SegmentRecipe source;
        // Each variant is 64 x 36 larger than the one before, which keeps a 16:9 picture at 16:9:
        // 320 x 180 is followed by 384 x 216.
        source.width = recipe.width + 64 * v;
        source.height = recipe.height + 36 * v;
        source.videoBitRate = videoBitRateOf(v);
        source.duration = recipe.seconds;
        source.label = "packaged";
        source.audio = v == 0 || !recipe.alternateAudio;
        source.audioCodec = recipe.audioCodec;
        source.timedSound = recipe.timedSound;
        auto made = makeSegment(source);
        if (!made.ok())
            return made.error();
        const auto sourcePath = directory / ("source" + std::to_string(v) + ".ts");
        if (!writeFile(sourcePath, made.value()))
            return packagerError("the source file cannot be written");
        sourcePaths.push_back(sourcePath);
        AVFormatContext* opened = nullptr;
        if (int status = avformat_open_input(&opened, sourcePath.c_str(), av_find_input_format("mpegts"), nullptr); status < 0)
            return packagerError("the source cannot be opened", status);
        // The list takes ownership right after opening, so the error return below also closes this
        // input.
        inputs.emplace_back(opened);
        if (int status = avformat_find_stream_info(opened, nullptr); status < 0)
            return packagerError("the source's streams", status);
    }

    const std::string extension = fmp4 ? ".m4s" : ".ts";
    // The muxer puts the number of the variant stream in place of %v. With a master playlist,
    // index.m3u8 is the master's name, set further down; otherwise it is the only media playlist.
    std::string playlist = (directory / (master ? "stream_%v.m3u8" : "index.m3u8")).string();
    AVFormatContext* allocated = nullptr;
    if (int status = avformat_alloc_output_context2(&allocated, nullptr, "hls", playlist.c_str()); status < 0)
        return packagerError("the hls muxer", status);
    std::unique_ptr<AVFormatContext, OutputFreer> output(allocated);
    // Keeps FFmpeg's version marks out of the files it writes.
    output->flags |= AVFMT_FLAG_BITEXACT;

    // Sound first: with alternate audio it is the rendition (stream_0), the pictures the variants.
    std::vector<std::vector<int>> outputOf;
    // Maps an input's stream number to its number in the output. Streams that are neither sound
    // nor pictures keep -1, and their packets are skipped when writing.
    for (const auto& input : inputs)
        outputOf.emplace_back(input->nb_streams, -1);
    // Two muxed variants give sound as output streams 0 and 1 and pictures as 2 and 3. The variant
    // map counts within each kind, so "v:1,a:1" still picks both streams of the second source.
    for (AVMediaType type : { AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_VIDEO }) {
        for (size_t n = 0; n < inputs.size(); ++n) {
            for (unsigned i = 0; i < inputs[n]->nb_streams; ++i) {
                const AVStream* from = inputs[n]->streams[i];
                if (from->codecpar->codec_type != type)
                    continue;
                AVStream* to = avformat_new_stream(output.get(), nullptr);
                if (!to || avcodec_parameters_copy(to->codecpar, from->codecpar) < 0)
                    return packagerError("a stream cannot be copied");
                // A tag taken from the transport stream may not be valid in MP4; 0 lets the output
                // format choose its own.
                to->codecpar->codec_tag = 0;
                // The master playlist's BANDWIDTH follows the streams' bit rates.
                if (type == AVMEDIA_TYPE_VIDEO && to->codecpar->bit_rate <= 0)
                    to->codecpar->bit_rate = videoBitRateOf(static_cast<int>(n));
                to->time_base = from->time_base;
                outputOf[n][i] = to->index;
            }
        }
    }

    AVDictionary* options = nullptr;
    av_dict_set(&options, "hls_time", "1", 0);
    // Size 0 keeps every segment in the playlist instead of only the latest few.
    av_dict_set(&options, "hls_list_size", "0", 0);
    av_dict_set(&options, "hls_playlist_type", "vod", 0);
    av_dict_set(&options, "hls_segment_type", fmp4 ? "fmp4" : "mpegts", 0);
    std::string flags = recipe.singleFile ? "single_file" : "";
    if (!recipe.keyURI.empty() && !encryptsItself) {
        // Key 0 must be on disk before the header is written, because the muxer needs it for the
        // first segment.
        if (!writeKeyInfo(recipe, directory, 0))
            return packagerError("the key information cannot be written");
        av_dict_set(&options, "hls_key_info_file", (directory / "keyinfo").c_str(), 0);
        // Makes the muxer read the key information file again as it goes on, which is what lets a
        // new key take effect midway.
        if (recipe.keyEvery > 0)
            flags += flags.empty() ? "periodic_rekey" : "+periodic_rekey";
    }
    if (!flags.empty())
        av_dict_set(&options, "hls_flags", flags.c_str(), 0);
    // Gives names such as segment_0.ts, or stream_1_0.m4s with a master playlist; a single file
    // has no segment number, as in segment.ts.
    const std::string stem = master ? "stream_%v" : "segment";
    av_dict_set(&options, "hls_segment_filename", (directory / (stem + (recipe.singleFile ? "" : "_%d") + extension)).c_str(), 0);
    if (fmp4)
        av_dict_set(&options, "hls_fmp4_init_filename", (master ? "init_%v.mp4" : "init.mp4"), 0);
    if (master) {
        // For two variants, alternate audio gives "a:0,agroup:sound,default:yes v:0,agroup:sound
        // v:1,agroup:sound", so stream_0 is the sound and stream_1 and stream_2 the pictures.
        // Muxed variants give "v:0,a:0 v:1,a:1".
        std::string map = recipe.alternateAudio ? "a:0,agroup:sound,default:yes" : "";
        for (int v = 0; v < variants; ++v) {
            const std::string n = std::to_string(v);
            map += (map.empty() ? "" : " ") + (recipe.alternateAudio ? "v:" + n + ",agroup:sound" : "v:" + n + ",a:" + n);
        }
        av_dict_set(&options, "var_stream_map", map.c_str(), 0);
        av_dict_set(&options, "master_pl_name", "index.m3u8", 0);
    }
    // Every source's packets (the sources' clocks are one).
    struct Queued {
        double decodeTime;
        size_t source;
        AVPacket* packet;
    };
    std::vector<Queued> queued;
    // The queue holds bare pointers, so the ways out after this point must call this to release
    // the packets. Freeing sets each pointer to null, so a repeated call does nothing.
    auto freeQueued = [&] {
        for (auto& q : queued)
            av_packet_free(&q.packet);
    };
    for (size_t n = 0; n < inputs.size(); ++n) {
        for (;;) {
            AVPacket* packet = av_packet_alloc();
            if (!packet) {
                freeQueued();
                av_dict_free(&options);
                return packagerError("no memory");
            }
            if (av_read_frame(inputs[n].get(), packet) < 0) {
                av_packet_free(&packet);
                break;
            }
            const AVStream* from = inputs[n]->streams[packet->stream_index];
            // Some packets carry no decoding time; the presentation time stands in, and 0 s if
            // that is missing too. With a time base of 1/90000, a stamp of 180000 is 2 s.
            const int64_t stamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            queued.push_back({ stamp == AV_NOPTS_VALUE ? 0 : stamp * av_q2d(from->time_base), n, packet });
        }
    }
    // The first source's packets in the order of its file; with alternate audio the others' each
    // before the first of those that decodes after it.
    {
        // Partition and sort are both stable, so the first source keeps the order of its file and
        // the others' packets of equal time keep theirs.
        auto others = std::stable_partition(queued.begin(), queued.end(), [](const Queued& q) { return q.source == 0; });
        std::stable_sort(others, queued.end(), [](const Queued& a, const Queued& b) { return a.decodeTime < b.decodeTime; });
        std::vector<Queued> merged;
        merged.reserve(queued.size());
        if (recipe.alternateAudio) {
            auto other = others;
            for (auto first = queued.begin(); first != others; ++first) {
                // Strictly earlier ones only, so at equal times the first source goes ahead: first
                // 0 and 0.04 with others 0 and 0.04 merge as first 0, other 0, first 0.04, other
                // 0.04.
                for (; other != queued.end() && other->decodeTime < first->decodeTime; ++other)
                    merged.push_back(*other);
                merged.push_back(*first);
            }
            merged.insert(merged.end(), other, queued.end());
        } else {
            // Muxed variants: each packet of the others right after the first source's of the same
            // kind and time, so that every variant's segments are cut alike (the same sound frames go
            // with the same pictures in each).
            auto kindAndTime = [&](const Queued& q) {
                // Times are rounded to whole microseconds so that tiny floating-point differences
                // between sources do not keep twins apart.
                return std::pair(static_cast<int>(inputs[q.source]->streams[q.packet->stream_index]->codecpar->codec_type), std::llround(q.decodeTime * 1e6));
            };
            std::map<std::pair<int, long long>, std::vector<Queued>> twins;
            for (auto other = others; other != queued.end(); ++other)
                twins[kindAndTime(*other)].push_back(*other);
            for (auto first = queued.begin(); first != others; ++first) {
                merged.push_back(*first);
                if (auto found = twins.find(kindAndTime(*first)); found != twins.end()) {
                    merged.insert(merged.end(), found->second.begin(), found->second.end());
                    // Erased once placed, so that another packet of the first source with the same
                    // kind and time cannot insert them a second time.
                    twins.erase(found);
                }
            }
            // Packets without a twin in the first source go to the end, so each pointer is still
            // in the queue for writing and freeing.
            for (auto& [key, left] : twins)
                merged.insert(merged.end(), left.begin(), left.end());
        }
        queued = std::move(merged);
    }
    // AAC into fragmented MP4: an MP4 holds its frames without their ADTS headers, and the sample
    // entry the AudioSpecificConfig, made here from the first frame's header.
    for (auto& q : queued) {
        const int to = q.packet->stream_index < static_cast<int>(outputOf[q.source].size()) ? outputOf[q.source][q.packet->stream_index] : -1;
        if (!fmp4 || to < 0 || output->streams[to]->codecpar->codec_id != AV_CODEC_ID_AAC)
            continue;
        AVPacket* packet = q.packet;
        // Frames without the ADTS sync bits, or too short for the longest header, are left as they
        // are.
        if (packet->size < 9 || packet->data[0] != 0xff || (packet->data[1] & 0xf0) != 0xf0)
            continue;
        AVCodecParameters* parameters = output->streams[to]->codecpar;
        // Done once for each output stream, and before the header is written, since the MP4 sample
        // entry is built from these bytes.
        if (parameters->extradata_size == 0) {
            // The header stores the object type less one, then a four-bit rate index and a channel
            // count split over two bytes. Bytes 0x50 0x80 give type 2, rate index 4 and 2
            // channels, which are packed below as 0x12 0x10.
            const int objectType = (packet->data[2] >> 6) + 1;
            const int rateIndex = (packet->data[2] >> 2) & 0xf;
            const int channels = ((packet->data[2] & 1) << 2) | (packet->data[3] >> 6);
            // FFmpeg expects zeroed padding behind extradata and frees it with its own allocator,
            // so the memory must come from av_mallocz; the stream's parameters own it from then
            // on.
            auto* config = static_cast<uint8_t*>(av_mallocz(2 + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!config) {
                freeQueued();
                av_dict_free(&options);
                return packagerError("no memory");
            }
            config[0] = static_cast<uint8_t>((objectType << 3) | (rateIndex >> 1));
            config[1] = static_cast<uint8_t>(((rateIndex & 1) << 7) | (channels << 3));
            av_freep(&parameters->extradata);
            parameters->extradata = config;
            parameters->extradata_size = 2;
        }
        // The lowest bit of the second byte is set when there is no checksum: 7 header bytes then,
        // 9 with the checksum's two. Only the packet's view moves; its buffer is still released
        // whole.
        const int headerSize = (packet->data[1] & 1) ? 7 : 9;
        packet->data += headerSize;
        packet->size -= headerSize;
    }

    const int written = avformat_write_header(output.get(), &options);
    // The muxer takes out the options it knows and leaves the others, so the dictionary is freed
    // whether or not the header succeeded.
    av_dict_free(&options);
    if (written < 0) {
        freeQueued();
        return packagerError("the playlist's header", written);
    }

    int keyFrames = 0;
    int status = 0;
    for (auto& [decodeTime, n, packet] : queued) {
        const int to = packet->stream_index < static_cast<int>(outputOf[n].size()) ? outputOf[n][packet->stream_index] : -1;
        if (to < 0)
            continue;
        const AVStream* from = inputs[n]->streams[packet->stream_index];
        // Leaves out sound before `soundFrom`, measured from the stream's own start. With a start
        // of 126000, a stamp of 306000 and a time base of 1/90000, the packet is at 2 s and is
        // kept for a `soundFrom` of 2. The max turns an unknown start, a large negative number,
        // into 0, and the small tolerance keeps rounding from dropping a packet right on the
        // limit.
        if (from->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && packet->pts != AV_NOPTS_VALUE
            && (packet->pts - std::max<int64_t>(0, from->start_time)) * av_q2d(from->time_base) < recipe.soundFrom - 1e-6)
            continue;
        // A key frame of the first pictures starts a segment: the key it is encrypted with is read then.
        if (n == 0 && from->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && (packet->flags & AV_PKT_FLAG_KEY)) {
            // With `keyEvery` 2, key 1 is put in place before the third key frame and key 2 before
            // the fifth. This must happen before the frame is handed over, because the frame opens
            // the segment that is to use the key.
            if (recipe.keyEvery > 0 && keyFrames > 0 && keyFrames % recipe.keyEvery == 0 && !writeKeyInfo(recipe, directory, keyFrames / recipe.keyEvery)) {
                freeQueued();
                return packagerError("the key information cannot be written");
            }
            ++keyFrames;
        }
        // The output's time base is read only now, since writing the header may have changed the
        // one proposed earlier.
        av_packet_rescale_ts(packet, from->time_base, output->streams[to]->time_base);
        packet->stream_index = to;
        packet->pos = -1;
        // This call, unlike the interleaving one, writes packets in the order given, which keeps
        // the merged order. It also leaves the packet with the caller, so freeQueued releases it
        // afterwards.
        status = av_write_frame(output.get(), packet);
        if (status < 0)
            break;
    }
    freeQueued();
    if (status < 0)
        return packagerError("a packet", status);
    // Finishes the last segment and the playlists; the encryption below reads them back and so has
    // to come after it.
    if (int ended = av_write_trailer(output.get()); ended < 0)
        return packagerError("the playlist's end", ended);
    // Closes the sources before their files are removed.
    inputs.clear();
    for (const auto& path : sourcePaths)
        std::filesystem::remove(path, fileError);
    if (encryptsItself) {
        std::vector<std::string> mediaPlaylists;
        if (master) {
            // With alternate audio the sound has a playlist of its own, so two variants make
            // stream_0 to stream_2. The master playlist names no segments and is left as it is.
            for (int v = 0; v < variants + (recipe.alternateAudio ? 1 : 0); ++v)
                mediaPlaylists.push_back("stream_" + std::to_string(v) + ".m3u8");
        } else {
            mediaPlaylists.push_back("index.m3u8");
        }
        for (const auto& name : mediaPlaylists) {
            if (auto encrypted = encryptFragmentedMP4(recipe, directory, name); !encrypted.ok())
                return encrypted.error();
        }
    }
    return true;
}

} // namespace qmlocal
