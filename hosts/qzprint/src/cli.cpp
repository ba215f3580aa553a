/*
 * Runs the qzprint command. It parses the arguments and opens the image before any printer. It
 * then gets a printer handle, either from a spooler queue (with the driver's description, driver
 * path and the user's or printer's device mode) or from a host printer backed by an OutputFile.
 * UnidrvHost then binds the plug-in, builds the device mode, and drives EnablePdev, StartDoc, one
 * PrintPage per --pages fed by a BandSource, and EndDoc. Every failure from Bind onward goes
 * through the finish lambda, which unbinds, closes the printer and prints the trace. A file output
 * is committed only after finish returns 0.
 */
#include "cli.h"

#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "description.h"
#include "drvcommon/oemdev.h"
#include "hostcommon/band_pixels.h"
#include "hostcommon/devmode_checks.h"
#include "hostcommon/devmode_file.h"
#include "hostcommon/image_reader.h"
#include "hostcommon/options.h"
#include "output_file.h"
#include "platform/error_detail.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "unidrv_host.h"

namespace qzprint {
namespace {

using hostcommon::Count;
using hostcommon::DefaultPlugin;
using hostcommon::Flag;
using hostcommon::Option;
using hostcommon::ParseOptions;
using hostcommon::Text;
using hostcommon::Texts;
using hostcommon::UsageExit;

// Printed alone on a usage fault; --help prints it followed by kAbout, as the UsageExit call in
// Run chooses.
constexpr const char* kUsage =
    "usage: qzprint [--help] (--printer NAME | --output FILE [--port NAME]) [--plugin PATH]\n"
    "               [--devmode FILE] [--set FIELD=VALUE]... [--document NAME] [--copies N]\n"
    "               [--band-height N] [--pages N] [--trace] IMAGE\n";

constexpr const char* kAbout =
    "\n"
    "Prints IMAGE (PNG or PPM; '-' reads standard input) through the driver's\n"
    "rendering plug-in, playing the printing system around it: on a printer\n"
    "queue of the spooler, or into a file.\n"
    "\n"
    "  --printer NAME     print on the queue NAME with its driver, and the\n"
    "                     device mode you keep for it, else the printer's\n"
    "                     (qzspool list names the queues)\n"
    "  --output FILE      write the print job into FILE instead; --port NAME\n"
    "                     the port the printer names (QZK8nFPort, the\n"
    "                     file-output port)\n"
    "  --plugin PATH      this rendering plug-in (the queue's driver's; with\n"
    "                     --output drvrender.dll of the driver folder, else\n"
    "                     beside qzprint)\n"
    "  --devmode FILE     start from the device mode in FILE\n"
    "  --set FIELD=VALUE  then set a field of the driver's settings, for\n"
    "                     example whiteEnhance=0 (any number of times)\n"
    "  --document NAME    the job's document name (the image's file name)\n"
    "  --copies N         the copies the job asks for (1)\n"
    "  --band-height N    lines a band (64)\n"
    "  --pages N          print the image on N pages (1)\n"
    "  --trace            list the calls made to the plug-in\n"
    "\n"
    "Exit status: 0 printed; 1 a plug-in call failed; 2 usage, image, device\n"
    "mode, description or plug-in; 3 printer or output.\n";

// Filled by Parse. An empty optional means the option was not given, which Run uses to choose
// between queue and file and to fall back to defaults; copies, bandHeight and pages start at the
// 1, 64 and 1 that kAbout states.
struct Options {
    std::optional<std::string> printer, output, port, plugin, devmode, document;
    std::vector<std::string> settings;
    std::uint32_t copies = 1;
    std::int32_t bandHeight = 64;
    std::int32_t pages = 1;
    bool trace = false;
    std::string image;
};

// "" or the usage fault.
std::string Parse(int argc, const char* const* argv, Options& o, bool& help) {
    // Lets the positional callback refuse a second IMAGE, and lets the checks below tell whether
    // any IMAGE was given at all.
    bool haveImage = false;
    const Option options[] = {
        Flag("--help", help),
        Text("--printer", o.printer),
        Text("--output", o.output),
        Text("--port", o.port),
        Text("--plugin", o.plugin),
        Text("--devmode", o.devmode),
        Text("--document", o.document),
        Texts("--set", o.settings),
        Count("--copies", o.copies, "--copies needs a count above 0"),
        Count("--band-height", o.bandHeight, "--band-height needs a line count above 0"),
        Count("--pages", o.pages, "--pages needs a count above 0"),
        Flag("--trace", o.trace),
    };
    const std::string fault = ParseOptions(argc, argv, options, [&](std::string_view image) {
        if (haveImage) return std::string("one IMAGE only");
        o.image = image;
        haveImage = true;
        return std::string();
    });
    if (!fault.empty()) return fault;
    // --help skips every later check, so it needs neither a printer nor an IMAGE.
    if (help) return "";
    // Exactly one of the two is required; giving both and giving neither end in the same message.
    if (o.printer.has_value() == o.output.has_value()) return "give either --printer or --output";
    if (o.port && !o.output) return "--port goes with --output";
    if (!haveImage) return "IMAGE is missing";
    // Standard input can be read only once, while Run reopens IMAGE for every page after the
    // first.
    if (o.image == "-" && o.pages > 1) return "an image from standard input prints one page";
    for (const std::string& s : o.settings) {
        // Each --set is range-checked here, so a bad value stops the run as a usage fault before
        // any image or printer is opened.
        if (const std::string range = hostcommon::DevModeSetFault(s); !range.empty()) return "--set " + s + ": " + range;
    }
    return "";
}

// The bands of one page of the image, one held at a time.
class BandSource {
public:
    // Takes ownership of the reader. A page is read top to bottom once, so each page needs its own
    // BandSource and reader.
    BandSource(std::unique_ptr<hostcommon::ImageReader> reader, std::int32_t bandHeight)
        : reader_(std::move(reader)), bandHeight_(bandHeight) {}
    // Returns nullopt both at the end of the image (error untouched) and on a read or memory
    // failure (error set). For example, a 150-line image with bandHeight 64 gives bands at tops 0,
    // 64 and 128 with 64, 64 and 22 lines.
    std::optional<Band> Next(std::string& error) {
        const std::int32_t width = reader_->width();
        if (top_ >= reader_->height()) return std::nullopt;
        Band band;
        band.top = top_;
        band.width = width;
        band.height = std::min(bandHeight_, reader_->height() - top_);
        const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(band.height);
        try {
            // rgba_ is reused from band to band. A bad_alloc from either resize becomes an error
            // string instead of propagating.
            rgba_.resize(pixels * 4);
            error = reader_->ReadRows(rgba_.data(), band.height);
            // rows holds 3 bytes a pixel against rgba_'s 4, and is sized only after the rows were
            // read.
            if (error.empty()) band.rows.resize(pixels * 3);
        } catch (const std::bad_alloc&) {
            error = "no memory for a band of " + std::to_string(band.height) + " lines";
        }
        if (!error.empty()) return std::nullopt;
        // Alpha is flattened onto white, so transparent pixels come out as paper; blank marks a
        // band holding nothing but white.
        hostcommon::ComposeOverBackground(rgba_.data(), pixels, {255, 255, 255}, band.rows.data());
        band.blank = hostcommon::IsAllWhite(band.rows.data(), band.rows.size());
        // top_ advances only after a successful band.
        top_ += band.height;
        return band;
    }

private:
    std::unique_ptr<hostcommon::ImageReader> reader_;
    std::int32_t bandHeight_;
    std::int32_t top_ = 0;
    std::vector<std::uint8_t> rgba_;
};

// Closes a queue handle on each early return of Run. finish clears handle after its own
// ClosePrinter, so the destructor does not close it a second time.
class PrinterHandle {
public:
    ~PrinterHandle() {
        if (handle != nullptr) win::ClosePrinter(handle);
    }
    win::HANDLE handle = nullptr;
};

// Returns the HostError's own exit code, so each failure picks 1, 2 or 3 itself.
int Fail(std::ostream& err, const HostError& e) {
    err << e.message << "\n";
    return e.exitCode;
}

// A job of the queue whose delivery ended in error (it stays in the queue
// with the error status): why, from the history.
std::optional<HostError> DeliveryFailure(win::HANDLE printer, win::DWORD id) {
    win::JOB_INFO_2W job;
    // A zero id, a job that cannot be read, or a job without the error status all count as
    // delivered.
    if (id == 0 || !win::GetJobW(printer, id, 2, &job) || (job.Status & win::JOB_STATUS_ERROR) == 0) {
        return std::nullopt;
    }
    // When several history records carry the id, the last one's error is kept; a zero error gives
    // the 'no error code' wording.
    std::uint32_t error = 0;
    for (const auto& record : qz::spooler::admin::History()) {
        if (record.id == id) error = record.error;
    }
    return HostError{3, "qzprint: job " + std::to_string(id) + " could not be printed: " +
                            (error != 0 ? qz::DescribeError(error) : "no error code says why")};
}

// The driver judges its settings and tells the user in its own words; when
// a print through a transfer file failed and the device mode names none
// that is there, this line adds which settings to look at.
std::optional<std::string> TransferFileNote(const OEMDEV& dev) {
    // Only outputMode 2 depends on the transfer file, so other modes get no note.
    if (dev.outputMode != 2) return std::nullopt;
    // transferPath is a fixed char array that need not be terminated; strnlen keeps the copy
    // inside it.
    const std::string path(dev.transferPath, strnlen(dev.transferPath, sizeof dev.transferPath));
    const std::string why = "qzprint: outputMode 2 prints through the transfer file that transferPath names (0 "
                            "prints, 1 prints and makes the file, 2 prints through it), but ";
    if (path.empty()) return why + "transferPath is empty";
    std::error_code ec;
    // The path is converted to the host's form first; a check that itself fails counts as not
    // there.
    if (!std::filesystem::exists(qz::OsPathA(path), ec)) return why + "'" + path + "' is not there";
    return std::nullopt;
}

int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    Options o;
    bool help = false;
    const std::string fault = Parse(argc, argv, o, help);
    // A value here ends the run, on --help or a usage fault; nullopt goes on.
    const std::optional<int> done =
        UsageExit("qzprint", help ? std::string(kUsage) + kAbout : std::string(kUsage), help, fault, out, err);
    if (done) return *done;

    // The image is checked before anything is opened.
    hostcommon::OpenedImage image = hostcommon::OpenImage(o.image);
    // A bad IMAGE exits with 2 before a queue is opened or a file is touched; this reader serves
    // the first page.
    if (!image.reader) {
        err << "qzprint: IMAGE: " << image.error << "\n";
        return 2;
    }
    std::vector<std::uint8_t> devmode;
    // --devmode takes the place of the queue's stored device modes, which are read below only
    // without it.
    if (o.devmode && !hostcommon::ReadDevModeFile(*o.devmode, devmode)) {
        err << "qzprint: " << *o.devmode << ": cannot be read\n";
        return 2;
    }

    // The printer: a queue of the spooler, or a host printer handle whose
    // documents go to FILE.
    PrinterHandle queue;
    std::shared_ptr<OutputFile> file;
    std::optional<qz::spooler::HostPrinter> hostPrinter;
    win::HANDLE printer = nullptr;
    DriverDescription description;
    std::filesystem::path plugin;
    if (o.output) {
        // The OutputFile is shared with hostPrinter, and Run keeps its own reference so it can
        // commit the file after the run.
        file = std::make_shared<OutputFile>(*o.output);
        file->RemoveOnSignal();
        const std::u16string port = o.port ? qz::Utf8ToUtf16(*o.port) : std::u16string(FILE_OUTPUT_PORT_NAME);
        hostPrinter.emplace(qz::Utf8ToUtf16(*o.output), port, file);
        printer = hostPrinter->handle();
        // With --output there is no queue driver, so description keeps its built-in command ids
        // and the plug-in is --plugin or the default.
        plugin = o.plugin ? std::filesystem::path(*o.plugin) : DefaultPlugin();
    } else {
        const std::u16string printerName = qz::Utf8ToUtf16(*o.printer);
        // From here queue owns the handle, so every return below closes it.
        if (!win::OpenPrinterW(printerName.c_str(), &queue.handle, nullptr)) {
            const std::uint32_t code = win::GetLastError();
            err << "qzprint: printer '" << *o.printer << "' cannot be opened: " << qz::DescribeError(code)
                << (code == win::ERROR_INVALID_PRINTER_NAME ? "; qzspool list names the printers" : "") << "\n";
            return 3;
        }
        printer = queue.handle;
        win::DRIVER_INFO_3W driver;
        if (!win::GetPrinterDriverW(printer, nullptr, 3, &driver)) {
            err << "qzprint: the driver of '" << *o.printer << "' cannot be read (" << win::GetLastError() << ")\n";
            return 3;
        }
        std::string error;
        // The driver's data file is the description; a bad one is exit 2, like other description
        // faults.
        const auto read = ReadDescription(qz::OsPath(driver.pDataFile).string(), error);
        if (!read) {
            err << "qzprint: " << error << "\n";
            return 2;
        }
        description = *read;
        if (!o.devmode) {
            // The user's own printing preferences for the printer, else the
            // printer's defaults.
            win::PRINTER_INFO_9W mine;
            // Level 9 is the user's own device mode; failing to read it at all is a printer error.
            if (!win::GetPrinterW(printer, 9, &mine)) {
                err << "qzprint: your printing preferences for '" << *o.printer
                    << "' cannot be read: " << qz::DescribeError(win::GetLastError()) << "\n";
                return 3;
            }
            // Damaged preferences are only reported; the run goes on, and the level 2 defaults are
            // taken whenever level 9 yields no device mode.
            if (mine.damaged) {
                err << "qzprint: your printing preferences for '" << *o.printer
                    << "' are damaged and cannot be read; the printer's defaults are used (your preferences "
                       "are left as they are)\n";
            }
            devmode = mine.pDevMode;
            win::PRINTER_INFO_2W info;
            // If level 2 fails as well, devmode stays empty and no private block is passed on.
            if (devmode.empty() && win::GetPrinterW(printer, 2, &info)) devmode = info.pDevMode;
        }
        plugin = o.plugin ? std::filesystem::path(*o.plugin) : qz::OsPath(driver.pDriverPath);
    }
    std::vector<std::uint8_t> privateBlock;
    // An empty device mode leaves privateBlock empty instead of being rejected.
    if (!devmode.empty()) {
        const std::string bad = hostcommon::PrivateBlockOf(devmode, privateBlock);
        if (!bad.empty()) {
            // The message names where the device mode came from: the --devmode file, else the
            // printer.
            err << "qzprint: device mode " << (o.devmode ? *o.devmode : *o.printer) << ": " << bad << "\n";
            return 2;
        }
    }
    // For example, IMAGE /tmp/a/logo.png without --document names the job 'logo.png'.
    const std::string documentName =
        o.document ? *o.document : (o.image == "-" ? std::string("standard input")
                                                   : std::filesystem::path(o.image).filename().string());

    // description holds the built-in defaults unless a queue's driver supplied one.
    UnidrvHost host(description, o.copies);
    // Ends the run: unbinds, closes the printer, shows the trace, then the
    // failure (the first one counts), with the transfer-file settings when
    // they explain it.
    auto finish = [&](std::optional<HostError> failure) {
        if (failure) {
            // The note is only appended to an existing failure, never made into one.
            if (const auto note = TransferFileNote(host.devMode())) failure->message += "\n" + *note;
        }
        if (auto e = host.Unbind(); e && !failure) failure = e;
        host.Log("ClosePrinter");
        // printer is either the queue handle or the host printer's handle, and both are closed
        // through this one call.
        const bool closed = win::ClosePrinter(printer) != 0;
        queue.handle = nullptr;
        if (!closed && !failure)
            failure = HostError{3, "qzprint: ClosePrinter failed (" + std::to_string(win::GetLastError()) + ")"};
        // The trace is printed on failure as well, and it ends with the ClosePrinter entry logged
        // just above.
        if (o.trace)
            for (const std::string& line : host.log()) out << "trace: " << line << "\n";
        return failure ? Fail(err, *failure) : 0;
    };
    host.SetPrinter(printer);
    // Steps run in order: bind, build the device mode from the private block and --set values,
    // check it, enable the device, then start the document. The first failure ends the run.
    if (auto e = host.Bind(plugin)) return finish(e);
    if (auto e = host.MakeDevMode(privateBlock, o.settings)) return finish(e);
    // What the device mode's range table does not hold (the developer
    // override) is held to the image library's ranges before the printer is used.
    if (const std::string range = hostcommon::DevModeRecordsFault(host.devMode()); !range.empty())
        return finish(HostError{2, "qzprint: " + range});
    if (auto e = host.EnablePdev(printer)) return finish(e);
    if (auto e = host.StartDoc(qz::Utf8ToUtf16(documentName))) {
        // When the output file recorded an error, its text replaces the host's message.
        if (file && !file->error().empty()) e->message = "qzprint: " + *o.output + ": " + file->error();
        return finish(e);
    }
    // Read once from the first page's reader for the summary line; later pages reopen the same
    // IMAGE.
    const std::int32_t width = image.reader->width(), height = image.reader->height();
    for (std::int32_t page = 0; page < o.pages; ++page) {
        if (page > 0) {
            // BandSource consumed the previous reader, so each later page reopens IMAGE; Parse
            // already ruled out standard input here.
            image = hostcommon::OpenImage(o.image);
            if (!image.reader) return finish(HostError{2, "qzprint: IMAGE: " + image.error});
        }
        BandSource bands(std::move(image.reader), o.bandHeight);
        // bands lives only for this page, and the lambda hands PrintPage its bands one at a time.
        if (auto e = host.PrintPage([&](std::string& e2) { return bands.Next(e2); })) return finish(e);
    }
    if (auto e = host.EndDoc()) return finish(e);
    // Only a spooler queue keeps a job that can fail after EndDoc; host.job() names it.
    if (!file) {
        if (auto e = DeliveryFailure(printer, host.job())) return finish(e);
    }
    // finish also runs on success, so the file is committed only after the plug-in is unbound and
    // the printer closed.
    const int code = finish(std::nullopt);
    if (code != 0) return code;
    if (!file) {
        out << "printed '" << documentName << "' on " << *o.printer << ": image " << width << "x" << height << ", "
            << host.bands() << " bands\n";
        return 0;
    }
    // Commit fails if closing fails or no document ever created the file; error() then says why.
    if (!file->Commit()) {
        err << "qzprint: " << *o.output << ": cannot be written (" << file->error() << ")\n";
        return 3;
    }
    std::uint64_t bytes = 0;
    const std::vector<std::uint32_t> writes = hostPrinter->WriteSizes();
    // Sums the host printer's recorded writes; writes of 4096, 4096 and 100 bytes report 8292
    // bytes in 3 writes.
    for (const std::uint32_t n : writes) bytes += n;
    out << "wrote " << *o.output << ": " << bytes << " bytes in " << writes.size() << " writes, image " << width
        << "x" << height << ", " << host.bands() << " bands\n";
    return 0;
}

}  // namespace

int RunQzprint(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    const int code = Run(argc, argv, out, err);
    // Spool notices are passed on after every run, whatever its exit code.
    hostcommon::PassOnSpoolNotices("qzprint", err);
    return code;
}

}  // namespace qzprint
