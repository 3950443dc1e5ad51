#include "CupsServer.h"

#include <cups/cups.h>

#include "Deadline.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kLpadmin = "/usr/sbin/lpadmin";
constexpr const char* kSystemServerBin = "/usr/lib/cups";

void WriteFile(const fs::path& path, const std::string& text, fs::perms perms)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    fs::permissions(path, perms);
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// How long cupsd and the administration tools may take to do as they are
// told; they normally need well under a second.
constexpr std::chrono::seconds kCommandLimit(30);
constexpr std::chrono::seconds kStopLimit(15);

// Starts program with arguments in a process group of its own (so that what
// it starts can be ended with it), its output to log, ended by the system
// should the test process end first; returns its process id.
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& log)
{
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (output < 0)
        throw std::runtime_error("cannot write " + log + ": " + std::strerror(errno));
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        EndWithTheTest();
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(output, 1);
        ::dup2(output, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    const int error = errno;
    ::close(output);
    if (pid < 0)
        throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(error));
    ::setpgid(pid, pid);
    return pid;
}

std::string Points(double value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

std::string MakePpd(const TPdfQueue& queue)
{
    struct TPaper {
        const char* Name;
        int Width;
        int Height;
    };
    const TPaper papers[] = {{"A4", 595, 842}, {"Letter", 612, 792}};
    std::ostringstream ppd;
    ppd << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
           "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"PEXAROT.PPD\"\n"
           "*Manufacturer: \"Pexaro\"\n*Product: \"(Pexaro test PDF)\"\n*ModelName: \"Pexaro test PDF\"\n"
           "*ShortNickName: \"Pexaro test PDF\"\n*NickName: \"Pexaro test PDF\"\n*PSVersion: \"(3010.000) 0\"\n"
           "*LanguageLevel: \"3\"\n*ColorDevice: True\n*DefaultColorSpace: RGB\n*FileSystem: False\n"
           "*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
           // The document goes to the backend as it came: no filter runs.
           "*cupsFilter: \"application/pdf 0 -\"\n";
    for (const char* option : {"PageSize", "PageRegion"}) {
        ppd << "*OpenUI *" << option << ": PickOne\n*OrderDependency: 10 AnySetup *" << option << "\n*Default" << option
            << ": A4\n";
        for (const auto& paper : papers)
            ppd << "*" << option << " " << paper.Name << "/" << paper.Name << ": \"<</PageSize[" << paper.Width << " "
                << paper.Height << "]/ImagingBBox null>>setpagedevice\"\n";
        ppd << "*CloseUI: *" << option << "\n";
    }
    ppd << "*DefaultImageableArea: A4\n";
    for (const auto& paper : papers)
        ppd << "*ImageableArea " << paper.Name << "/" << paper.Name << ": \"" << Points(queue.MarginLeft) << " "
            << Points(queue.MarginBottom) << " " << Points(paper.Width - queue.MarginRight) << " "
            << Points(paper.Height - queue.MarginTop) << "\"\n";
    ppd << "*DefaultPaperDimension: A4\n";
    for (const auto& paper : papers)
        ppd << "*PaperDimension " << paper.Name << "/" << paper.Name << ": \"" << paper.Width << " " << paper.Height
            << "\"\n";
    ppd << "*OpenUI *Resolution: PickOne\n*OrderDependency: 10 AnySetup *Resolution\n*DefaultResolution: " << queue.Dpi
        << "dpi\n*Resolution " << queue.Dpi << "dpi/" << queue.Dpi << " dpi: \"<</HWResolution[" << queue.Dpi << " "
        << queue.Dpi << "]>>setpagedevice\"\n*CloseUI: *Resolution\n";
    return ppd.str();
}

// A PPD that names no filter describes a PostScript printer, and the server
// would turn the PDF into PostScript on the way; the line keeps the document
// as the program made it, so that the test measures what the program drew.
std::string WithoutFilters(const std::string& ppd)
{
    const std::string line = "*cupsFilter: \"application/pdf 0 -\"\n";
    const std::size_t firstEnd = ppd.find('\n');
    if (firstEnd == std::string::npos)
        return ppd + "\n" + line;
    return ppd.substr(0, firstEnd + 1) + line + ppd.substr(firstEnd + 1);
}

}  // namespace

std::string DebianCupsPdfPpdMissing()
{
    if (access(kDebianCupsPdfPpd, R_OK) != 0)
        return std::string(kDebianCupsPdfPpd) + " is not installed (Debian package printer-driver-cups-pdf)";
    return "";
}

std::string TCupsServer::UnavailableReason()
{
    for (const char* program : {kCupsd, kLpadmin}) {
        if (access(program, X_OK) != 0)
            return std::string(program) + " is not installed (Debian package cups)";
    }
    if (!fs::is_directory(fs::path(kSystemServerBin) / "filter"))
        return std::string(kSystemServerBin) + "/filter is missing (Debian package cups)";
    return "";
}

TCupsServer::TCupsServer()
{
    if (const std::string reason = UnavailableReason(); !reason.empty())
        throw std::runtime_error(reason);
    try {
        Start();
    } catch (...) {
        Halt();
        std::error_code ignored;
        if (!FRoot.empty())
            fs::remove_all(FRoot, ignored);
        throw;
    }
}

void TCupsServer::Start()
{

    // A short folder name: the socket's path must fit a sockaddr_un.
    std::string pattern = "/tmp/pexaro-cups-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    FRoot = pattern;
    const fs::path root(FRoot);
    // The scheduler's helpers run as the lp user and must reach the folders.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    for (const char* folder : {"conf", "spool", "tmp", "cache", "state", "log", "out", "bin/backend"})
        fs::create_directories(root / folder);
    fs::permissions(root / "out", fs::perms::all | fs::perms::sticky_bit);
    for (const char* folder : {"filter", "daemon", "cgi-bin", "monitor", "notifier", "driver"})
        fs::create_directory_symlink(fs::path(kSystemServerBin) / folder, root / "bin" / folder);
    FSocket = FRoot + "/cups.sock";
    FOut = FRoot + "/out";

    // The backend keeps the document as it came; the rename makes a PDF
    // appear only when it is complete. Mode 0700 lets it run as root when the
    // server does, so it can write wherever the test asks.
    WriteFile(root / "bin/backend/pexaro-file",
              "#!/bin/sh\n"
              "if [ $# -eq 0 ]; then echo 'file pexaro-file \"Pexaro\" \"Pexaro test output\"'; exit 0; fi\n"
              "out='" +
                  FOut +
                  "'/job-$1\n"
                  "printf '%s\\n' \"$3\" > \"$out.title\"\n"
                  "printf '%s\\n' \"$4\" > \"$out.copies\"\n"
                  "printf '%s\\n' \"$5\" > \"$out.options\"\n"
                  "if [ $# -ge 6 ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi || exit 1\n"
                  "mv \"$out.part\" \"$out.pdf\"\n",
              fs::perms::owner_all);

    WriteFile(root / "conf/cups-files.conf",
              "ServerRoot " + FRoot + "/conf\nServerBin " + FRoot + "/bin\nRequestRoot " + FRoot + "/spool\nTempDir " +
                  FRoot + "/tmp\nCacheDir " + FRoot + "/cache\nStateDir " + FRoot + "/state\n" +
                  "DataDir /usr/share/cups\nDocumentRoot /usr/share/cups/doc-root\nErrorLog " + FRoot +
                  "/log/error_log\nAccessLog " + FRoot + "/log/access_log\nPageLog " + FRoot + "/log/page_log\n",
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    WriteFile(root / "conf/cupsd.conf",
              "Listen " + FSocket +
                  "\n"
                  "Browsing No\nBrowseLocalProtocols none\nWebInterface No\nLogLevel warn\nDefaultAuthType None\n"
                  "PreserveJobHistory Off\n"
                  "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                  "<Policy default>\nJobPrivateAccess all\nJobPrivateValues none\nSubscriptionPrivateAccess all\n"
                  "SubscriptionPrivateValues none\n<Limit All>\nOrder allow,deny\nAllow all\n</Limit>\n</Policy>\n",
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

    FPid = Spawn({kCupsd, "-f", "-c", FRoot + "/conf/cupsd.conf", "-s", FRoot + "/conf/cups-files.conf"},
                 FRoot + "/log/stdout");

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
        if (http_t* http =
                httpConnect2(FSocket.c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1, 200, nullptr)) {
            httpClose(http);
            break;
        }
        int status = 0;
        if (waitpid(FPid, &status, WNOHANG) == FPid) {
            kill(-FPid, SIGKILL);
            FPid = -1;
            throw std::runtime_error("cupsd ended at start:\n" + Log());
        }
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("cupsd does not take connections:\n" + Log());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TCupsServer::~TCupsServer()
{
    // A destructor cannot throw: a test that wants a server that hangs on
    // stopping to fail calls Stop() itself.
    if (!Halt())
        std::fprintf(stderr, "cupsd did not end within %lld s of SIGTERM and was killed\n",
                     static_cast<long long>(kStopLimit.count()));
    std::error_code ignored;
    fs::remove_all(FRoot, ignored);
}

void TCupsServer::UseForThisProcess() const
{
    setenv("CUPS_SERVER", FSocket.c_str(), 1);
    cupsSetServer(nullptr);
}

void TCupsServer::Run(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> full = arguments;
    // -h names the server on the command line, so that the tools never fall
    // back to the machine's own.
    full.insert(full.begin() + 1, {"-h", FSocket});
    const TRunOutcome outcome = RunWithin(full, kCommandLimit);
    if (!outcome.Succeeded())
        throw std::runtime_error(outcome.Describe() + "\n" + Log());
}

void TCupsServer::AddPdfQueue(const TPdfQueue& queue)
{
    const std::string ppd = FRoot + "/" + queue.Name + ".ppd";
    std::vector<std::string> command = {kLpadmin, "-p", queue.Name, "-E", "-v", "pexaro-file:/", "-P", ppd};
    if (queue.Ppd.empty()) {
        WriteFile(ppd, MakePpd(queue),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    } else {
        const std::string given = ReadFile(queue.Ppd);
        if (given.empty())
            throw std::runtime_error("cannot read the PPD " + queue.Ppd);
        WriteFile(ppd, WithoutFilters(given),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
        command.insert(command.end(), {"-o", "Resolution=" + std::to_string(queue.Dpi) + "dpi"});
    }
    Run(command);
}

void TCupsServer::RemoveQueue(const std::string& name)
{
    Run({kLpadmin, "-x", name});
}

void TCupsServer::SetAccepting(const std::string& name, bool accepting)
{
    Run({accepting ? "/usr/sbin/cupsaccept" : "/usr/sbin/cupsreject", name});
}

void TCupsServer::SetDefault(const std::string& name)
{
    Run({kLpadmin, "-d", name});
}

std::vector<std::string> TCupsServer::FinishedPdfs() const
{
    std::vector<std::pair<long, std::string>> jobs;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(FOut, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("job-") && name.ends_with(".pdf"))
            jobs.emplace_back(std::strtol(name.c_str() + 4, nullptr, 10), entry.path().string());
    }
    std::sort(jobs.begin(), jobs.end());
    std::vector<std::string> paths;
    for (auto& job : jobs)
        paths.push_back(std::move(job.second));
    return paths;
}

int TCupsServer::ActiveJobs() const
{
    http_t* http = httpConnect2(FSocket.c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (!http)
        return -1;
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(count, jobs);
    httpClose(http);
    return count;
}

std::string TCupsServer::WaitForPdf(std::size_t already, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto pdfs = FinishedPdfs();
        if (pdfs.size() > already)
            return pdfs.back();
        if (std::chrono::steady_clock::now() > deadline)
            return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void TCupsServer::Pause()
{
    if (FPid > 0)
        kill(FPid, SIGSTOP);
}

void TCupsServer::Resume()
{
    if (FPid > 0)
        kill(FPid, SIGCONT);
}

bool TCupsServer::Halt()
{
    if (FPid <= 0)
        return true;
    kill(FPid, SIGTERM);
    // A frozen server sees the SIGTERM only once it runs again.
    kill(FPid, SIGCONT);
    // Past the limit WaitForChild kills cupsd; whatever it had started
    // (filters, backends) goes with its process group either way.
    const bool ended = WaitForChild(FPid, kStopLimit).has_value();
    kill(-FPid, SIGKILL);
    FPid = -1;
    std::error_code ignored;
    fs::remove(FSocket, ignored);
    return ended;
}

void TCupsServer::Stop()
{
    if (!Halt())
        throw std::runtime_error("cupsd did not end within " + std::to_string(kStopLimit.count()) +
                                 " s of SIGTERM and was killed:\n" + Log());
}

std::string TCupsServer::Log() const
{
    return ReadFile(FRoot + "/log/stdout") + ReadFile(FRoot + "/log/error_log");
}

namespace {

// The line the backend recorded beside a job's PDF in the file with extension.
std::string JobRecord(const std::string& pdf, const char* extension)
{
    std::ifstream in(std::filesystem::path(pdf).replace_extension(extension));
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

std::string TCupsServer::JobTitle(const std::string& pdf)
{
    return JobRecord(pdf, ".title");
}

std::string TCupsServer::JobCopies(const std::string& pdf)
{
    return JobRecord(pdf, ".copies");
}

std::string TCupsServer::JobOptions(const std::string& pdf)
{
    return JobRecord(pdf, ".options");
}
