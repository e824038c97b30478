#pragma once
// The main window: message list, data area, process area and command buttons.  Every
// operation of the program starts from one of its handlers.  The handlers of each feature
// live in that feature's folder; this file holds the window itself.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/line_records.h"
#include "app/line_settings.h"
#include "app/logged_piece.h"
#include "app/ports.h"
#include "app/session_settings.h"
#include "app/window_model.h"

namespace tav {

class LineOutbox;
class LineSender;

// What the station knows of its Writer, for its status field and title.
enum class WriterState {
    NotConnected,  // no Writer selected, or it did not answer
    Connected,     // the Writer answered the firmware check
    NoPermission,  // this user may not open the Writer
    InUse,         // another program holds the Writer
    NotReserved,   // the Writer's lock could not be taken
};

// What a line of the message list reports.  A failure line belongs to a piece that failed:
// the window draws it apart and shows the piece's number and time beside it; the text of the
// line stays as it is.
enum class LineKind {
    Note,
    Failure,
};

struct MessageLineInfo {
    LineKind kind = LineKind::Note;
    int piece = 0;     // failure: the piece's number in the production log
    std::string time;  // failure: when the piece was logged, "HH:MM:SS"
};

class CMainDlg : public WindowModel {
  public:
    struct Ports {
        Operator& op;
        Clock& clock;
        Bridge& bridge;
        RevisionSource* revisions = nullptr;  // none: the update check finds nothing
        WriterLocks* locks = nullptr;         // none: Writers are used without a lock
        LineRecords* line = nullptr;          // none: no line database is set
    };

    CMainDlg(SessionSettings& settings, Ports ports);
    ~CMainDlg() override;

    // Window initialisation, in the order the program has always done it.
    void Initialize();

    // Appends a line to the message list and selects it, so the newest line shows.
    void AddMessageLine(const std::string& line);
    // Lines as they are added (the command-line front end prints them).
    void SetMessageLineListener(std::function<void(const std::string&)> listener) {
        lineListener_ = std::move(listener);
    }
    const std::vector<std::string>& MessageLines() const;
    // One per message line: its kind, and for a failure line its piece and time.
    const std::vector<MessageLineInfo>& MessageLineInfos() const { return lineInfos_; }
    // Appends a line that reports the failure of the piece logged last.
    void AddFailureLine(const std::string& line);

    // When StepState is below 3: shows the prompt for the step the operator must do next and
    // returns true (the caller stops).  False when the processes may run.
    bool PromptForMissingStep();
    // When the Writer is not ready: adds "Please Reset Tav Writer !!" (and shows it in a
    // message box when asked) and returns true (the caller stops).
    bool RefuseWhenWriterNotReady(bool alsoShowBox = false);

    // The device-change notification of the USB bridge (plug and unplug).
    void OnDeviceChange(DeviceEvent event);

    // The Exit sequence: empties User, closes the Writer handle, ends the window.
    void Exit();

    // The libraries the front end runs with, as the About box names them.
    void SetComponentVersions(std::string text) { componentVersions_ = std::move(text); }

    SessionSettings& Settings() { return settings_; }
    Operator& Op() { return ports_.op; }
    Clock& Time() { return ports_.clock; }
    Bridge& Link() { return ports_.bridge; }
    RevisionSource* Revisions() { return ports_.revisions; }

    std::filesystem::path BasePath() const { return settings_.BaseFolder; }
    std::filesystem::path UserPath() const { return BasePath() / "User"; }
    std::filesystem::path LogPath() const { return BasePath() / "Log"; }

    // The path of the loaded program file as the operator chose it.
    std::string ProgramPath;
    // The program file a project saved now names.  The file field shows it only when it is
    // the operator's own file: not a refused one, not one the program keeps in User.
    const std::string& ProjectProgramPath() const { return projectProgramPath_; }
    // A program file is loaded or set up (blanks: none).  A program the program made in User
    // for itself is shown by the operator's file it was made from: `madeFrom` (a project
    // file), else the user data file, else nothing.
    void SetProgramFile(const std::string& path, const std::string& madeFrom = {});
    // The load of the program file was refused: the field no longer shows it.  A project
    // saved now still names it, as it always has.
    void ClearShownProgramFile();
    // The re-blocked copy of the program in User that the last load read.
    std::string ProgramCopyPath;
    // The Writer handle; valid only inside one Writer operation.
    BridgeHandle WriterHandle = kInvalidBridgeHandle;
    // Whether the device notification is registered.
    bool NotificationRegistered = false;

    // Production run: a new log at each Download to Buffer; one line per piece, counted.
    void OpenProductionLog();
    void LogPiece(bool pass, std::uint8_t code);
    // Runs the selected processes on the chip in the Writer's socket (AUTO and the process
    // buttons); counts and logs the piece when it ran.  Refused while the production log has
    // text that could not be written and still cannot be.
    void RunProcesses();
    // The production log lacks text that could not be written: its header, or the line of a
    // piece whose result was shown without it.
    bool LogIncomplete() const { return !unwrittenLog_.empty(); }
    // Called for each piece once its line is on the disk in the production log (at once, or
    // when a log that could not be written takes the line later); never for a piece whose
    // line was not written.
    void AddPieceListener(std::function<void(const LoggedPiece&)> listener) {
        pieceListeners_.push_back(std::move(listener));
    }

    // The line database (Ports::line).  The production log is its outbox: each log gets a
    // cursor, each piece is shipped after its line is on the disk, and what is pending at
    // start is shipped then.  With senderClock the shipping runs on a thread of its own (the
    // front ends); without, each shipping is one attempt in the caller's thread (tests).
    void UseLine(const LineSettings& settings, std::string hostName, Clock* senderClock);
    bool LineInUse() const { return outbox_ != nullptr; }
    // This station's name in the line's records.
    std::string LineStation() const;
    // Ships everything pending and waits, trying a few times; false with the reason when
    // something is still pending.
    bool SyncLine(std::string& reason);

    // Writer link.  Each call opens the selected Writer, exchanges its messages and closes it.
    // True when the device list has a Writer selected (the chosen one, else entry 0, after
    // every listing).
    bool WriterSelected() const;

    // Several Writers on one PC.  The device list shows one entry per attached Writer; its
    // keys name each Writer across listings.
    struct ListedWriter {
        std::uint32_t index = 0;  // the bridge's device index in the listing
        DeviceKey key;
    };
    const std::vector<ListedWriter>& ListedWriters() const { return writers_; }
    // The Writer named by `key` (bus place, serial, or "sim-N") is used from the next listing
    // on.  With `only`, no other Writer is used when it is missing; otherwise entry 0 is.
    void ChooseWriter(const std::string& key, bool only);
    // The bridge index of the selected Writer when the bridge still has that Writer there;
    // nothing when none is selected or it has gone since the listing.
    std::optional<std::uint32_t> SelectedDeviceIndex();
    // Takes this program's lock on the selected Writer before an operation; false, with the
    // operator told why, when another program holds it or it cannot be locked.
    bool ReserveSelectedWriter();
    // Set when an operation was refused because the Writer could not be reserved.
    bool WriterRefused = false;

    // The station's identity and its Writer's state.  The window's caption stays the
    // program's own; the title shown names the station: "Tav Writer - KEY - FOLDER" (the
    // selected Writer's serial, else its bus place; the working folder, shortened from the
    // left), "Tav Writer - FOLDER" while no Writer is selected.
    std::string StationTitle() const;
    WriterState StateOfWriter() const { return writerState_; }
    // The status field's text: connected (model, firmware), not connected, no permission,
    // in use by another program.
    std::string WriterStatusText() const;
    // The bridge refused to open the selected Writer with this status.
    void NoteOpenRefused(BridgeStatus status);
    // The result picture shows that nothing has been run for what is set up now (nothing at
    // all while the station is refused its Writer), and the progress bar is good again.
    void ShowReady();
    // Asks the Writer for its firmware version and reports it; 0x0337 when compatible,
    // 0x0092 when the Writer was not opened or did not answer, 0 when the command failed.
    std::uint16_t CheckFirmware();
    // Write file to Writer: size message, configuration block, image blocks.  True when the
    // whole file went over; every failure has been reported.  No Writer selected: adds
    // "open Tav Writer Error, dis-connected ! ", sets DeviceMissing and returns false.
    // configAccepted, when given, tells whether the Writer took the configuration block (the
    // image is sent either way).
    bool TxBoard(bool* configAccepted = nullptr);
    // Read file from Writer into User/iWterFh.BIN.
    bool RxBoard();

  protected:
    void OnCommand(int id) override;
    void OnSelectionChange(int id) override;
    void CloseByFrame() override { Exit(); }
    // The main window has no default button: its id 1 is Exit.
    int DefaultButton() const override { return 0; }

  private:
    void AddControls();
    void Dispatch(int id);

    // Feature handlers, each defined by the module that owns the feature.
    void OnType();
    void OnLoad();
    void OnRead();
    void OnAuto();
    void OnDownload();
    void OnProcessButton(int id);
    void OnProcessCheck(int id);
    void OnProject();
    void OnSecurity();
    void OnOption();
    void OnAbout();
    void OnConfiguration();
    void OnSwReset();
    void OnTestMode();
    void OnTxInfo();
    void OnTxBoard();
    void OnRxBoard();
    void OnReadOtp();
    void OnRxInfo();
    void OnTrial();
    void OnConvert();
    // Lists the Writers and connects to the first (window start, plug, unplug, command 1007).
    void ListWriters();
    // The listed Writer selected in the device list, or nullptr.
    const ListedWriter* SelectedWriter() const;
    // Checks the selected Writer's firmware and marks the link ready.
    void ConnectSelectedWriter();
    // A Writer other than the one last used is selected now: what was downloaded is in the
    // other one, so the operator is sent back to Download to Buffer.
    void FollowSelectedWriter();
    // Records the Writer's state; a refusal is told in the message list and turns production
    // off until a Writer answers.
    void SetWriterState(WriterState state);
    // The production buttons: off while the station is refused its Writer.
    void EnableProduction(bool enabled);
    // A line the window shows in its message list that a message box has told already; the
    // command line, which prints every box, does not print it again.
    void AddWindowLine(const std::string& line);
    // Appends a line to the list with what it reports.
    void AppendLine(const std::string& line, MessageLineInfo info);
    // What the last result was a result of: type, program, project and download.
    std::string SetUpSignature() const;
    // The update check at start.
    void RunUpdateCheck();
    // Writes what the production log lacks; false, with the operator told why, when it
    // still cannot be written.
    bool CatchUpProductionLog();
    // The line database's part of the download: a cursor for the new log; the rolling-code
    // range reserved before anything is sent (false: the download is refused, the operator
    // told why); the set-up recorded once the download went through.
    void StartLineLog();
    bool ReserveSerials();
    void RecordLineDownload();
    // Ships in the background, or once here.
    void ShipLine();

    SessionSettings& settings_;
    Ports ports_;
    std::function<void(const std::string&)> lineListener_;
    std::vector<ListedWriter> writers_;  // one per device-list entry
    std::string chosenKey_;              // the Writer the operator or the command line chose
    bool onlyChosen_ = false;
    std::string usedWriter_;    // serial, else place, of the Writer selected last
    std::string heldKey_;       // the Writer whose lock this program holds
    std::string unwrittenLog_;  // the production log's text not yet on the disk
    std::vector<LoggedPiece> unwrittenPieces_;  // the pieces whose lines are in unwrittenLog_
    std::vector<std::function<void(const LoggedPiece&)>> pieceListeners_;
    std::string logProduct_;  // the product and checksum of the open log's header
    std::uint32_t logChecksum_ = 0;
    // The text that could not be written is on the disk now: its pieces are told.
    void LogCaughtUp();
    std::string componentVersions_;
    WriterState writerState_ = WriterState::NotConnected;
    std::string writerModel_, writerFirmware_;  // as the last firmware check answered
    bool productionOff_ = false;                // refused its Writer, none answered since
    std::vector<MessageLineInfo> lineInfos_;    // one per message line
    std::string projectProgramPath_;
    int lastPiece_ = 0;          // the number of the piece logged last
    std::string lastPieceTime_;  // and when it was logged
    LineSettings lineSettings_;
    std::string hostName_;
    // The sender ends before the outbox it ships from.
    std::shared_ptr<LineOutbox> outbox_;
    std::shared_ptr<LineSender> sender_;
};

}  // namespace tav
