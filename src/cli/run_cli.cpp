/*
 * Runs one session without a window. It parses the options and step words and checks all of them,
 * then sets up the working folder, the Writer, the operator, the optional line database and the
 * results file around a CMainDlg. After that it runs the steps in order through the step table,
 * all sharing one StepContext. Option and step errors return status 2 before any Writer is
 * touched, and setup refusals return 1. A Failed outcome ends the session with 1, while a
 * PieceFailed one lets later steps run and ends it with 3. Listeners on the window stream message
 * lines to standard output, progress to a terminal, and each logged piece to the results file.
 */
#include "cli/run_cli.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/clocks.h"
#include "app/control_ids.h"
#include "app/line_settings.h"
#include "app/main_dlg.h"
#include "app/session_settings.h"
#include "app/station_start.h"
#include "app/texts.h"
#include "cli/cli_operator.h"
#include "cli/secrets_file.h"
#include "cli/steps.h"
#include "cli/writer_choice.h"
#include "cli/writer_list.h"
#include "common/cformat.h"
#include "common/file_io.h"
#include "platform/lock_files.h"
#include "production/piece_record.h"
#ifdef TAV_HAVE_NET
#include "net/curl_revision_source.h"
#endif
#ifdef TAV_HAVE_LINE
#include "line/host_name.h"
#include "line/pg_line_records.h"
#endif

namespace tav::cli {

namespace {

// These are the statuses that Usage describes; the piece-failed status is returned only when every
// step ran and at least one piece failed.
constexpr int kExitOk = 0;
constexpr int kExitStepFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitPieceFailed = 3;

// The step list comes from StepTable, so it follows whatever steps are registered; SimOptionsHelp
// adds the --sim- options.
std::string Usage() {
    std::string text =
        "Usage: tavwriter-cli [OPTIONS] STEP [STEP ...]\n"
        "Runs one Tav Writer session without a window: each STEP presses the buttons an\n"
        "operator would press.\n"
        "\n"
        "Options:\n"
        "  --workdir DIR           working folder (User, Log, res, writer.cfg); default: .\n"
        "  --writer usb|sim        a real Writer over USB (default) or the virtual Writer\n"
        "  --writer-key KEY        use the Writer with this key (bus place or serial; sim-N\n"
        "                          for virtual Writers) instead of the first one listed\n"
        "  --lock-dir DIR          folder of the per-Writer lock files (default for real\n"
        "                          Writers: /run/lock, else $XDG_RUNTIME_DIR); virtual Writers\n"
        "                          are locked only with it\n"
        "  --answer A[,A...]       answers (yes/no) to the Yes/No and OK/Cancel questions in\n"
        "                          the order they come, the last one repeating; default: each\n"
        "                          question's default button (yes, but no where Yes would\n"
        "                          take a damaged program file)\n"
        "  --security FIELD:TEXT,...  fill the security dialog whenever it opens (pnsa, pcsa,\n"
        "                          password, e16key, appkey, blpassword, ocdpassword)\n"
        "  --secrets FILE          secrets kept off the command line: an INI file that only\n"
        "                          its owner may read (chmod 600), with the --security fields\n"
        "                          in [Security] (pnsa=..., password=..., ...) and in [Service]\n"
        "                          password=... (and code=...) for service=CODE (or service)\n"
        "  --results FILE          appends one JSON object per piece (station, writer, log\n"
        "                          file, piece, time, product, checksum, result code and\n"
        "                          name, passed) once the piece is in the production log\n";
    text += SimOptionsHelp();
    text +=
        "  --quiet                 standard output stays empty: only message boxes,\n"
        "                          questions, errors and the closing summary remain, on\n"
        "                          standard error\n"
        "  -h, --help              this text\n"
        "  -V, --version           the program's version and licence\n"
        "  --                      ends the options: every word after it is a step\n"
        "\n"
        "Steps:\n";
    for (const auto& [name, info] : StepTable()) text += "  " + info.usage + "\n";
    text +=
        "\n"
        "Standard output: every message-list line.  Standard error: message boxes (box: TEXT),\n"
        "questions (ask: TEXT -> yes|no), failed steps (step failed: STEP) and, after steps\n"
        "that run pieces, the closing summary (summary: N pieces, P passed, F failed); on a\n"
        "terminal also the progress of download and read.\n"
        "Every step's value is checked before the first step runs.\n"
        "Exit status: 0 all steps succeeded, 1 a step failed or the station cannot start\n"
        "(another station works in the folder, or User is a link) or standard output or\n"
        "standard error could not be written, 2 wrong command line or secrets file, 3 a\n"
        "piece failed.\n";
    return text;
}

// The steps that run pieces and count them.
bool IsPieceStep(const std::string& name) {
    // Used only to decide whether the closing summary is written.
    return name == "auto" || name == "erase" || name == "blank" || name == "program" ||
           name == "verify";
}

// The options that take a value; every --sim-... option does.
bool TakesValue(const std::string& name) {
    // Example: --sim-x takes a value, but --sim- alone (size 6) does not and is reported as an
    // unknown option.
    static const char* const kNames[] = {"--workdir", "--writer",   "--writer-key", "--lock-dir",
                                         "--answer",  "--security", "--secrets",    "--results"};
    for (const char* known : kNames)
        if (name == known) return true;
    return name.rfind("--sim-", 0) == 0 && name.size() > 6;
}

// An unknown option as the messages name it: a mistyped option may carry a secret, so only
// a short plain name is shown.
std::string ShortOption(const std::string& name) {
    // A name passes only with at most 30 characters, all dashes, letters or digits. Example:
    // -p=abc contains = and is shown as (not shown).
    const bool plain =
        name.size() <= 30 &&
        name.find_first_not_of("-abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") ==
            std::string::npos;
    return plain ? name : "(not shown)";
}

// Takes the value of an option given as "--name VALUE" or "--name=VALUE".
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& inline_,
               bool hasInline, std::string& value) {
    // An inline value wins even when empty (--results= gives an empty value, which the caller
    // refuses). Otherwise the next word is the value; i is advanced so the main loop skips that
    // word, and a missing next word fails.
    if (hasInline) {
        value = inline_;
        return true;
    }
    if (i + 1 >= args.size()) return false;
    value = args[++i];
    return true;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool errIsTerminal) {
    CliOptions options;
    std::vector<std::string> steps;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Step words are anything not starting with -, a lone -, and every word after --.
        if (optionsEnded || arg.rfind("-", 0) != 0 || arg == "-") {
            steps.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // -h and -V fall through to the long-option handling below; every other single-dash word
        // is refused here.
        if (arg == "-h" || arg == "-V") {
            // The short forms of --help and --version.
        } else if (arg.rfind("--", 0) != 0) {
            err << "tavwriter-cli: unknown option " << ShortOption(arg) << "\n";
            return kExitUsage;
        }
        // The word is split at its first =, so a value may itself contain =.
        const auto eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const bool hasInline = eq != std::string::npos;
        const std::string inlineValue = hasInline ? arg.substr(eq + 1) : std::string();
        std::string value;
        // Help and version return at once, even when steps or later options that would be refused
        // are present.
        if (name == "--help" || name == "-h") {
            out << Usage();
            return kExitOk;
        }
        if (name == "--version" || name == "-V") {
            out << "tavwriter-cli " << texts::kProgramVersion << "\n"
                << texts::kLicenceLine << "\n";
            return kExitOk;
        }
        if (name == "--quiet") {
            if (hasInline) {
                err << "tavwriter-cli: --quiet takes no value\n";
                return kExitUsage;
            }
            options.quiet = true;
            continue;
        }
        if (!TakesValue(name)) {
            err << "tavwriter-cli: unknown option " << ShortOption(name) << "\n";
            return kExitUsage;
        }
        if (!TakeValue(args, i, inlineValue, hasInline, value)) {
            err << "tavwriter-cli: " << name << " needs a value\n";
            return kExitUsage;
        }
        // A repeated option overwrites its earlier value, except that --security appends items and
        // --answer replaces the whole list.
        if (name == "--workdir") {
            options.workdir = value;
        } else if (name == "--writer") {
            if (value != "usb" && value != "sim") {
                err << "tavwriter-cli: --writer takes usb or sim\n";
                return kExitUsage;
            }
            options.writer = value;
        } else if (name == "--results") {
            // Made absolute now, so the path does not depend on the current directory later.
            std::error_code ec;
            const std::filesystem::path path = std::filesystem::absolute(value, ec);
            if (value.empty() || ec) {
                err << "tavwriter-cli: --results needs a file name\n";
                return kExitUsage;
            }
            options.results = path.string();
        } else if (name == "--writer-key" || name == "--lock-dir") {
            if (value.empty()) {
                err << "tavwriter-cli: " << name << " needs a value\n";
                return kExitUsage;
            }
            (name == "--writer-key" ? options.writerKey : options.lockDir) = value;
        } else if (name == "--answer") {
            // Example: --answer yes,no gives the answers true, false in that order.
            options.answers.clear();
            for (const std::string& answer : SplitList(value)) {
                if (answer != "yes" && answer != "no") {
                    err << "tavwriter-cli: --answer takes a list of yes and no\n";
                    return kExitUsage;
                }
                options.answers.push_back(answer == "yes");
            }
        } else if (name == "--security") {
            options.securityGiven = true;
            for (const std::string& item : SplitList(value)) {
                const auto colon = item.find(':');
                if (colon == std::string::npos) {
                    err << "tavwriter-cli: --security takes FIELD:TEXT items\n";
                    return kExitUsage;
                }
                if (!IsSecurityField(item.substr(0, colon))) {
                    err << "tavwriter-cli: unknown security field " << item.substr(0, colon)
                        << "\n";
                    return kExitUsage;
                }
                options.security.emplace_back(item.substr(0, colon), item.substr(colon + 1));
            }
        } else if (name == "--secrets") {
            const std::string wrong = ReadSecretsFile(value, options);
            if (!wrong.empty()) {
                err << "tavwriter-cli: " << wrong << "\n";
                return kExitUsage;
            }
        } else if (name.rfind("--sim-", 0) == 0) {
            // Stored under the name after --sim-; example: --sim-x=1 sets sim["x"] to "1".
            options.sim[name.substr(6)] = value;
        } else {
            err << "tavwriter-cli: unknown option " << name << "\n";
            return kExitUsage;
        }
    }
    if (steps.empty()) {
        err << "tavwriter-cli: no step given; see --help\n";
        return kExitUsage;
    }
    // Every step name is checked before anything is set up, so a mistyped step never starts a
    // Writer.
    for (const std::string& word : steps) {
        if (!StepTable().count(ParseStep(word).name)) {
            // Its value may be a secret typed into the wrong word: never shown.
            err << "tavwriter-cli: unknown step " << StepWord(word) << "\n";
            return kExitUsage;
        }
    }

    // Listing the catalogue needs neither a Writer nor a working folder.
    if (std::all_of(steps.begin(), steps.end(),
                    [](const std::string& word) { return word == "chips"; })) {
        // This path is taken only when every step is chips; chips mixed with other steps goes
        // through the full session.
        for (const std::string& line : ChipLines()) out << line << "\n";
        return kExitOk;
    }

    std::error_code ec;
    // The folder must already exist and is not created; a failure in absolute or is_directory also
    // gives status 2.
    std::filesystem::path workdir = std::filesystem::absolute(options.workdir, ec);
    if (ec || !std::filesystem::is_directory(workdir, ec)) {
        err << "tavwriter-cli: the working folder " << options.workdir << " does not exist\n";
        return kExitUsage;
    }

    // Writer choice errors come from the options alone and are reported as usage errors.
    WriterChoice writer = ChooseWriter(options);
    if (!writer.error.empty()) {
        err << "tavwriter-cli: " << writer.error << "\n";
        return kExitUsage;
    }

    SessionSettings settings;
    settings.BaseFolder = workdir.string();
    CliOperator op(err, options.answers);
#ifdef TAV_HAVE_NET
    net::CurlRevisionSource revisionSource;
    RevisionSource* revisions = &revisionSource;
#else
    RevisionSource* revisions = nullptr;
#endif
    // The progress line's state outlives the window, whose end may still notify a change.
    std::string transfer;  // the step whose progress is shown; empty: none
    int shown = -1;        // the position last shown
    // True while a progress line has been written without a newline; wipeProgress clears it.
    bool lineOpen = false;
    if (writer.attachOperator) writer.attachOperator(op);
    // The line database, when [Line] names one.  It outlives the window, whose sender makes
    // its last attempt when the window ends.
    LineSettings lineSettings;
    std::string lineRefusal;
    // A refusal is kept here and acted on only after the step checks, so a wrong step still gives
    // status 2.
    const bool lineReadable = ReadLineSettings(workdir, lineSettings, lineRefusal);
    std::unique_ptr<LineRecords> lineRecords;
    SystemClock senderClock;
#ifdef TAV_HAVE_LINE
    if (lineSettings.Enabled())
        lineRecords = std::make_unique<line::PgLineRecords>(lineSettings.database);
#endif
    // writer.clock and writer.bridge are dereferenced, so ChooseWriter must fill them whenever it
    // reports no error.
    CMainDlg main(settings, CMainDlg::Ports{op, *writer.clock, *writer.bridge, revisions,
                                            writer.locks.get(), lineRecords.get()});
    if (!options.quiet) {
        // Each message-list line is flushed at once, so a reader sees the lines while a step is
        // still running.
        main.SetMessageLineListener([&out](const std::string& line) {
            out << line << "\n";
            out.flush();
        });
    }

    // Every step's value is checked before the first step runs, so a wrong one sends nothing.
    StepContext context{main, settings, op, options, out, nullptr, {}};
    for (const std::string& word : steps) {
        const Step step = ParseStep(word);
        const StepCheck& check = StepTable().at(step.name).check;
        // A step registered without a check function accepts any value.
        const std::string wrong = check ? check(context, step) : std::string();
        if (!wrong.empty()) {
            err << "tavwriter-cli: " << StepWord(word) << ": " << wrong << "\n";
            return kExitUsage;
        }
    }

    // A line database that cannot be used as set is no reason to work alone unnoticed.
    if (!lineReadable) {
        // Status 1, not 2, though nothing has run: the command line itself was accepted.
        op.ShowMessage(lineRefusal, {}, MessageKind::Warning);
        return kExitStepFailed;
    }
#ifndef TAV_HAVE_LINE
    if (lineSettings.Enabled()) {
        op.ShowMessage("This tavwriter-cli was built without the line database.", {},
                       MessageKind::Warning);
        return kExitStepFailed;
    }
#endif

    // One station per working folder, held until the session ends; User must be a folder of
    // its own.
    platform::WorkFolderLockFile folderLock;
    // folderLock holds the lock until it is destroyed when RunCli returns; an empty refusal means
    // the station started.
    const std::string refusal = StartStation(workdir, folderLock);
    if (!refusal.empty()) {
        op.ShowMessage(refusal, {});
        return kExitStepFailed;
    }

    // Each piece's line of the results file follows its log line; the file is tried before
    // the first piece, so a wrong one stops the session before anything is programmed.
    if (!options.results.empty()) {
        std::string error;
        // Appending an empty string tests that the file can be opened and synced without adding a
        // line to it.
        if (!WriteWorkFile(options.results, "", WorkFileMode::AppendAndSync, &error)) {
            err << "tavwriter-cli: the results file cannot be written: " << error << "\n";
            return kExitStepFailed;
        }
        // Runs as each piece is logged. After the first failed write it stops trying, and
        // resultsUnwritten makes RunPiece fail the step, which ends the session.
        main.AddPieceListener([&](const LoggedPiece& piece) {
            if (context.resultsUnwritten) return;
            std::string failure;
            const std::string line = PieceResultJson(LinePieceOf(piece, context.station));
            if (WriteWorkFile(options.results, line, WorkFileMode::AppendAndSync, &failure)) return;
            context.resultsUnwritten = true;
            err << "tavwriter-cli: the results file cannot be written: " << failure << "\n";
            err.flush();
        });
    }

    // The chosen Writer or none: another one is never touched in its place.
    if (!options.writerKey.empty()) main.ChooseWriter(options.writerKey, true);
    main.Initialize();
    // A Writer in use by another program has been reported by the window's own message.
    if (main.WriterRefused) return kExitStepFailed;
    // A key that matched no Writer leaves none selected; the message lists the places of the
    // attached Writers.
    if (!options.writerKey.empty() && !main.WriterSelected()) {
        err << "tavwriter-cli: " << MissingWriterText(main, options.writerKey) << "\n";
        return kExitStepFailed;
    }
    // Unreadable line settings only add a warning to the message list here, and the session goes
    // on.
    if (!lineSettings.unreadable.empty())
        main.AddMessageLine("!!! No line database: its settings cannot be read: " +
                            lineSettings.unreadable);
#ifdef TAV_HAVE_LINE
    if (lineRecords) {
        // The station is read after UseLine, so it is in the context before any piece's results
        // line is built from it.
        main.UseLine(lineSettings, line::HostName(), &senderClock);
        context.line = lineRecords.get();
        context.station = main.LineStation();
    }
#endif

    // The closing summary of a session that ran pieces: on standard error, so that standard
    // output stays the message list alone.
    const std::int64_t passedBefore = settings.PassCount;
    // The summary counts only the change from these values, so counts held before the steps run
    // are left out.
    const std::int64_t failedBefore = settings.FailCount;
    const bool runsPieces = std::any_of(steps.begin(), steps.end(), [](const std::string& word) {
        return IsPieceStep(ParseStep(word).name);
    });
    // Wraps every return after the steps start and writes the summary when any step runs pieces.
    // Example: 3 passed and 1 failed give "summary: 4 pieces, 3 passed, 1 failed"; a total of
    // exactly 1 gives "piece".
    const auto finish = [&](int status) {
        if (runsPieces) {
            const std::int64_t passed = settings.PassCount - passedBefore;
            const std::int64_t failed = settings.FailCount - failedBefore;
            err << "summary: " << passed + failed
                << (passed + failed == 1 ? " piece, " : " pieces, ") << passed << " passed, "
                << failed << " failed\n";
            err.flush();
        }
        return status;
    };

    // On a terminal, the progress bar of a long transfer as one line that is rewritten, and
    // wiped when the step ends.
    if (errIsTerminal && !options.quiet) {
        // Writes only while a download or read step runs and the position has changed. \r returns
        // to the start of the line so the line is rewritten in place, and the shown value is
        // clamped to 0..100.
        main.SetChangeListener([&] {
            const int position = main.Ctl(main_ids::kProgress).position;
            if (transfer.empty() || position == shown) return;
            shown = position;
            lineOpen = true;
            err << "\r" << transfer << ": " << std::clamp(position, 0, 100) << "%";
            err.flush();
        });
    }
    const auto wipeProgress = [&] {
        if (!lineOpen) return;
        // A carriage return followed by the ANSI erase-to-end-of-line sequence blanks the progress
        // line.
        err << "\r\033[K";
        err.flush();
        lineOpen = false;
    };
    // A box or question in the middle of a transfer starts on a clean line.
    op.SetBeforeWrite(wipeProgress);

    bool pieceFailed = false;
    for (const std::string& word : steps) {
        const Step step = ParseStep(word);
        if (step.name == "download" || step.name == "read") {
            transfer = step.name;
            // Starting from the current position keeps the end of an earlier transfer from being
            // printed again as this transfer's first value.
            shown = main.Ctl(main_ids::kProgress).position;  // the last transfer's end
        }
        StepOutcome outcome = StepOutcome::Failed;
        // An exception from a handler is reported and leaves the outcome Failed.
        try {
            outcome = StepTable().at(step.name).handler(context, step);
        } catch (const std::exception& e) {
            err << "tavwriter-cli: " << e.what() << "\n";
        }
        wipeProgress();
        transfer.clear();
        // WriterRefused is checked as well, so a Writer refused during a step ends the session
        // even when the step returned Ok.
        if (outcome == StepOutcome::Failed || main.WriterRefused) {
            // A step whose value is a secret (service codes) is named without it.
            err << "step failed: " << ShortText(StepWord(word)) << "\n";
            return finish(kExitStepFailed);
        }
        if (outcome == StepOutcome::PieceFailed) pieceFailed = true;
    }
    // Status 3 is reached only when every step ran; an earlier failed step has already returned 1.
    return finish(pieceFailed ? kExitPieceFailed : kExitOk);
}

}  // namespace tav::cli
