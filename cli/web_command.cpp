/*
 * Runs the --web and --serve commands: RunWeb turns the options into a request for WriteWebFolder,
 * RunServe into one for ServeFolder. Both pass a stop check that reads StopSignal, and both write
 * errors on standard error.
 */
#include "cli/web_command.h"

#include "text/printable.h"
#include "web/runtime_files.h"
#include "web/static_server.h"
#include "web/web_folder.h"

// options.scene and options.web are dereferenced, so both must be set. WriteWebFolder's messages
// are printed even when it fails. Only on success does the serve hint go to standard output, and
// failing to write it gives 2.
int RunWeb(const CCliOptions& options, COutput& output) {
    CWebRequest request;
    request.scene = *options.scene;
    request.out = *options.web;
    request.width = options.width;
    request.height = options.height;
    request.title = options.title.value_or("");
    request.transitions = options.transitions;
    request.force = options.force;
    request.runtime = FindWebRuntime();
    request.stopRequested = [] { return StopSignal() != 0; };
    std::vector<std::string> messages;
    const int status = WriteWebFolder(request, messages);
    for (const std::string& message : messages) ErrorMessage("ovix-cli: %s\n", Printable(message).c_str());
    if (status != 0) return status;
    output.pending = "Open it in a browser through ovix-cli --serve " + *options.web + "\n";
    if (!output.Flush()) {
        output.ReportFailure();
        return 2;
    }
    return 0;
}

int RunServe(const CCliOptions& options, COutput& output) {
    CServeRequest request;
    request.folder = *options.serve;
    request.port = options.port;
    int status = 0;
    // Called with the address being served; a failed write of this line sets status 2 but does not
    // stop serving, and that status is returned once ServeFolder ends without error.
    request.listening = [&](const std::string& address) {
        output.pending = "Serving " + Printable(*options.serve) + " at " + address + " (Ctrl-C ends)\n";
        if (!output.Flush()) status = 2;
    };
    request.stopRequested = [] { return StopSignal() != 0; };
    std::string error;
    if (ServeFolder(request, &error) != 0) {
        ErrorMessage("ovix-cli: --serve %s\n", Printable(error).c_str());
        return 2;
    }
    return status;
}
