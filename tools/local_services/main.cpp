// quillmere-local-services: the channel's services on 127.0.0.1 for a local run of the application
// (scripts/run starts it). Serves until SIGINT, SIGTERM or SIGHUP.
#include "tools/local_services/LocalServices.h"
#include "tools/local_services/RunSettings.h"

#include "platform/foundation/DateFormatter.h"

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Turns the command line into options, starts the services and then blocks until a stop signal
// arrives. parseOptions fills an Options and returns text only for an error, which main prints
// with the usage before it returns 2; a failure after that returns 1. onStopSignal and main share
// one pipe, so it has to exist before the handlers are installed. The settings are written before
// the ports file, so a caller that waits for the ports file finds them in place.
constexpr const char* kUsage
    = "usage: quillmere-local-services [options]\n"
      "  --catalogue DIR         the sample catalogue (default: resources/sample_catalogue)\n"
      "  --port SERVICE=PORT     listen on PORT for SERVICE (content, video_platform, telemetry,\n"
      "                          support, images, ads, tv_provider, overlay, web, microblog,\n"
      "                          instagram, news); every other service takes a free port\n"
      "  --ports-file FILE       once serving, write one line SERVICE=PORT per service to FILE\n"
      "  --settings-dir DIR      write environment.plist and deployment.plist for the application\n"
      "                          into DIR, pointing at these services (before the ports file)\n"
      "  --telemetry-log FILE    append every telemetry post to FILE, one JSON line each\n"
      "  --print-telemetry       print one line per telemetry post on the standard error\n"
      "  --viewer-outside        the geolocation check refuses every viewer\n"
      "  --date YYYY-MM-DD       the geolocation check tells this day in the viewer's zone\n"
      "  --time-of-day HH:MM     the geolocation check tells this time of day in the viewer's\n"
      "                          zone (the schedule's programme on now follows both)\n"
      "  --tv-provider-signed-in ID\n"
      "                          every device counts as signed in with the TV provider ID\n"
      "  --throttle BITS:FROM-TO send segments FROM to TO of every stream at BITS bits a second\n"
      "                          (a slow network: the player steps its variant down, then up)\n"
      "  --stream-picture WIDTHxHEIGHT@FPS\n"
      "                          every video stream in one variant of that size and frame rate,\n"
      "                          in H.264 (large pictures for a benchmark)\n"
      "  --help                  this text\n";

// `services` is handed to LocalServices::start; the other fields steer main itself, and a path
// left unset means that its files are not written.
struct Options {
    qmlocal::LocalServicesOptions services;
    std::optional<std::filesystem::path> portsFile;
    std::optional<std::filesystem::path> settingsDirectory;
    bool help = false;
};

// "YYYY-MM-DD" naming a day of the calendar.
bool isCalendarDay(const std::string& text)
{
    // The text is read as a date and written back, and only an identical result passes, so a
    // spelling that the formatter merely tolerates is refused. Both directions use GMT, where no
    // clock change can move the day.
    fnd::DateFormatter formatter { "yyyy-MM-dd" };
    formatter.setTimeZone(fnd::TimeZone::gmt());
    const auto day = formatter.dateFromString(text);
    return text.size() == 10 && day && formatter.stringFromDate(*day) == text;
}

std::optional<int> portNumber(const std::string& text)
{
    // Digits only, so a sign or a space is refused, and at most five of them, so std::stoi cannot
    // overflow. "99999" gets past this test and fails the range below, as "0" and "65536" do.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int port = std::stoi(text);
    return port > 0 && port < 65536 ? std::optional<int>(port) : std::nullopt;
}

// The error text, or nothing when the options are good.
std::optional<std::string> parseOptions(const std::vector<std::string>& arguments, Options& options)
{
    // A repeated option overwrites the earlier one, and --port does so per service. After an error
    // `options` keeps what was set before it.
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Parsing goes on after --help, so a bad argument later on still ends in the error and
        // status 2.
        if (option == "--help") {
            options.help = true;
            continue;
        }
        if (option == "--viewer-outside") {
            options.services.viewerOutside = true;
            continue;
        }
        if (option == "--print-telemetry") {
            options.services.telemetryEcho = &std::cerr;
            continue;
        }
        // A new option with a value needs its name here and a branch below: without the name it is
        // reported as unknown, without the branch its value is swallowed silently.
        const bool takesValue = option == "--catalogue" || option == "--ports-file" || option == "--settings-dir" || option == "--telemetry-log"
            || option == "--port" || option == "--tv-provider-signed-in" || option == "--time-of-day" || option == "--date"
            || option == "--throttle" || option == "--stream-picture";
        if (!takesValue)
            return "unknown argument " + option;
        if (i + 1 >= arguments.size())
            return option + " needs a value";
        // The next argument is taken whatever it looks like: "--catalogue --help" names a folder
        // "--help".
        const std::string& value = arguments[++i];
        if (option == "--catalogue") {
            options.services.catalogueDirectory = value;
        } else if (option == "--ports-file") {
            options.portsFile = value;
        } else if (option == "--settings-dir") {
            options.settingsDirectory = value;
        } else if (option == "--telemetry-log") {
            options.services.telemetryLog = value;
        } else if (option == "--tv-provider-signed-in") {
            if (value.empty())
                return "--tv-provider-signed-in needs a provider id";
            options.services.tvProviderSignedIn = value;
        } else if (option == "--time-of-day") {
            options.services.timeOfDay = qmlocal::minutesOfDay(value);
            if (!options.services.timeOfDay)
                return "--time-of-day takes a time HH:MM from 00:00 to 23:59, not " + value;
        } else if (option == "--date") {
            if (!isCalendarDay(value))
                return "--date takes a day YYYY-MM-DD, not " + value;
            options.services.day = value;
        } else if (option == "--throttle") {
            qmlocal::StreamThrottle throttle;
            long long bits = 0;
            long long from = 0;
            long long to = 0;
            int used = 0;
            // %n stores the number of characters read and is not counted in the result, hence 3.
            // Comparing it with the length refuses trailing text: "800000:4-9" gives 10 of 10,
            // "800000:4-9x" 10 of 11. FROM may equal TO, which throttles a single segment.
            if (std::sscanf(value.c_str(), "%lld:%lld-%lld%n", &bits, &from, &to, &used) != 3 || used != static_cast<int>(value.size()) || bits <= 0
                || from < 0 || to < from)
                return "--throttle takes BITS:FROM-TO (bits a second, the first and last segment), not " + value;
            throttle.bitsPerSecond = bits;
            throttle.fromSegment = from;
            throttle.untilSegment = to;
            options.services.streamThrottle = throttle;
        } else if (option == "--stream-picture") {
            qmlocal::StreamPicture picture;
            int used = 0;
            // The same whole-text test as for --throttle: "1920x1080@60" reads 12 of 12 characters
            // and passes, while "1921x1080@60" fails on its odd width.
            if (std::sscanf(value.c_str(), "%dx%d@%d%n", &picture.width, &picture.height, &picture.framesPerSecond, &used) != 3
                || used != static_cast<int>(value.size()) || picture.width < 16 || picture.height < 16 || picture.width > 4096
                || picture.height > 4096 || picture.width % 2 || picture.height % 2 || picture.framesPerSecond < 1 || picture.framesPerSecond > 120)
                return "--stream-picture takes WIDTHxHEIGHT@FPS (even sizes from 16 to 4096, 1 to 120 frames a second), not " + value;
            options.services.streamPicture = picture;
        } else if (option == "--port") {
            const size_t equals = value.find('=');
            auto service = qmlocal::serviceNamed(value.substr(0, equals));
            // Without "=" the port must stay empty: npos + 1 wraps to 0, so substr would hand over
            // the whole value as a port. "ads=80=90" splits at the first "=" and fails because
            // "80=90" is not all digits.
            auto port = equals == std::string::npos ? std::nullopt : portNumber(value.substr(equals + 1));
            if (!service || !port)
                return "--port takes SERVICE=PORT with a service name and a port from 1 to 65535, not " + value;
            options.services.ports[*service] = *port;
        }
    }
    return std::nullopt;
}

// Read end, then write end. Global because a signal handler receives nothing but the signal
// number.
int stopPipe[2] = { -1, -1 };

void onStopSignal(int)
{
    const char stop = 1;
    // write may be called from a signal handler, unlike stream output or locking. The result is
    // dropped because the handler has no way to report it.
    [[maybe_unused]] auto written = write(stopPipe[1], &stop, 1);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (auto error = parseOptions(std::vector<std::string>(argv + 1, argv + argc), options)) {
        std::cerr << "quillmere-local-services: " << *error << "\n" << kUsage;
        return 2;
    }
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }

    // A stop signal may reach any thread; its handler only writes to a pipe that the main thread
    // waits on.
    if (pipe(stopPipe) != 0) {
        std::cerr << "quillmere-local-services: no pipe for the stop signals\n";
        return 1;
    }
    // The braces zero sa_flags, so SA_RESTART is off and a signal can interrupt the read below
    // with EINTR.
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : { SIGINT, SIGTERM, SIGHUP })
        sigaction(signal, &action, nullptr);

    // The handlers are already in place, so a signal during start-up leaves its byte in the pipe
    // and the read below returns at once, leading to the ordinary stop.
    auto started = qmlocal::LocalServices::start(options.services);
    if (!started.ok()) {
        std::cerr << "quillmere-local-services: " << started.error().localizedDescription() << "\n";
        return 1;
    }
    // A reference into `started`, which therefore has to live until main returns.
    auto& services = *started.value();
    if (options.settingsDirectory) {
        auto written = qmlocal::writeRunSettings(services, *options.settingsDirectory);
        if (!written.ok()) {
            std::cerr << "quillmere-local-services: " << written.error().localizedDescription() << "\n";
            return 1;
        }
    }
    if (options.portsFile && !qmlocal::writeWholeFile(*options.portsFile, services.portsText())) {
        std::cerr << "quillmere-local-services: " << options.portsFile->string() << " cannot be written\n";
        return 1;
    }
    for (qmlocal::Service service : qmlocal::kAllServices)
        std::cerr << "local services: " << qmlocal::serviceName(service) << " on " << services.origin(service) << "\n";

    char signalled = 0;
    // Retries only when a signal interrupted the wait; the handler's byte is then in the pipe and
    // the next read gets it. One byte is enough, and further signals change nothing.
    while (read(stopPipe[0], &signalled, 1) < 0 && errno == EINTR) {
    }
    services.stop();
    return 0;
}
