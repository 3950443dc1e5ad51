#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

// A PDF queue of the test server: a PPD of our own with A4 (the default) and
// Letter paper, the given unprintable margins (points, 1/72 inch) and
// resolution, and a backend that stores every job's document unchanged as
// job-<id>.pdf, with the job's title, copies and options in job-<id>.title,
// .copies and .options, in the server's output folder.
//
// With Ppd naming a PPD file (such as Debian's CUPS-PDF driver's), the queue
// is described by that file instead and the margins here are not used: its
// imageable areas are the queue's; Dpi becomes the queue's default
// resolution, one the file must offer. Only a line that lets the document
// reach the backend unfiltered is added to the file.
struct TPdfQueue {
    std::string Name = "PexaroPDF";
    int Dpi = 300;
    double MarginLeft = 18;
    double MarginTop = 36;
    double MarginRight = 18;
    double MarginBottom = 36;
    std::string Ppd = {};
};

// Debian's CUPS-PDF PPD (package printer-driver-cups-pdf): A4 by default,
// every imageable area the whole sheet, custom page sizes, 300 dpi.
inline constexpr const char* kDebianCupsPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

// Why kDebianCupsPdfPpd cannot be used here, or "" when it can.
std::string DebianCupsPdfPpdMissing();

// A CUPS server of the test's own: its own configuration, spool and output
// folders in a fresh temporary folder, listening on its own Unix socket only,
// with no browsing, so it never meets the machine's printer setup. Needs
// cupsd and lpadmin (Debian's cups package).
class TCupsServer {
public:
    // Why no server can be started here, or "" when one can.
    static std::string UnavailableReason();

    // Starts cupsd and waits until it takes connections; throws
    // std::runtime_error with the server's log when it does not start.
    TCupsServer();
    // Stops the server and removes its folder.
    ~TCupsServer();
    TCupsServer(const TCupsServer&) = delete;
    TCupsServer& operator=(const TCupsServer&) = delete;

    // The value for CUPS_SERVER that reaches this server.
    const std::string& SocketPath() const { return FSocket; }
    // Points this process at the server: sets CUPS_SERVER and makes libcups
    // of the calling thread read it again. Threads started later read it anew.
    void UseForThisProcess() const;

    // Adds (or replaces) an enabled queue that accepts jobs. Throws
    // std::runtime_error when lpadmin fails or does not end within 30 s (it
    // is then killed), as do RemoveQueue, SetAccepting and SetDefault.
    void AddPdfQueue(const TPdfQueue& queue);
    void RemoveQueue(const std::string& name);
    // Makes the queue accept or reject jobs (cupsaccept / cupsreject).
    void SetAccepting(const std::string& name, bool accepting);
    void SetDefault(const std::string& name);

    // Where finished jobs land.
    const std::string& OutputFolder() const { return FOut; }
    // The finished PDFs, oldest job first.
    std::vector<std::string> FinishedPdfs() const;
    // Waits until more than `already` PDFs have landed and returns the newest;
    // "" when none came in time.
    std::string WaitForPdf(std::size_t already, std::chrono::milliseconds timeout) const;
    // The jobs of any queue that are pending, held or printing; -1 when the
    // server cannot be asked.
    int ActiveJobs() const;
    // The title of the job whose PDF is pdf (one of FinishedPdfs), as the
    // queue's backend recorded it; "" when it recorded none.
    static std::string JobTitle(const std::string& pdf);
    // The number of copies and the options the queue's backend was given for
    // that job: the options as CUPS passes them, "name=value" separated by
    // spaces.
    static std::string JobCopies(const std::string& pdf);
    static std::string JobOptions(const std::string& pdf);

    // Freezes the server (SIGSTOP): its socket stays and the kernel still
    // takes connections on it, but nothing is answered until Resume
    // (SIGCONT). Stop resumes a frozen server before ending it.
    void Pause();
    void Resume();

    // Stops the server (also done by the destructor); its socket goes away.
    // Throws std::runtime_error when cupsd does not end within 15 s of
    // SIGTERM; it is killed then, with everything it started.
    void Stop();
    bool Running() const { return FPid > 0; }

private:
    void Start();
    // Stop's work; false when cupsd had to be killed.
    bool Halt();
    void Run(const std::vector<std::string>& arguments) const;
    std::string Log() const;

    std::string FRoot;
    std::string FSocket;
    std::string FOut;
    pid_t FPid = -1;
};
