#pragma once
// The read-back viewer: what Read IC got from the chip, as the chip's code memory in rows of
// 16 bytes ("Code Memory") or as its decoded facts ("User Parameter"), and Save, which writes
// the text report.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/ports.h"
#include "app/session_settings.h"
#include "app/window_model.h"

namespace tav {

namespace read_ids {
constexpr int kTemplate = 140;
constexpr int kList = 1086;
constexpr int kCodeMemory = 1043;
constexpr int kUserParameter = 1044;
constexpr int kSave = 1099;
}  // namespace read_ids

// Colours of the list rows, 0xRRGGBB.
namespace read_colours {
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kGrey = 0xB4B4B4;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kLightBlue = 0xB4B4FF;
constexpr std::uint32_t kCaption = 0x0000A0;  // the dialog's dark blue texts
}  // namespace read_colours

class CReadDlg : public WindowModel {
  public:
    struct Column {
        std::string header;
        int width;  // pixels, as the list was laid out
    };
    struct Row {
        std::vector<std::string> cells;
        std::uint32_t text = read_colours::kBlack;
        std::uint32_t back = read_colours::kWhite;
    };

    // userFolder holds iChipNVM.BIN and iChipInfo.BIN.
    CReadDlg(SessionSettings& settings, Operator& op, std::filesystem::path userFolder);

    // Builds the User Parameter view and checks its button.
    void Open() override;

    // What list 1086 shows now.
    const std::vector<Column>& Columns() const { return columns_; }
    const std::vector<Row>& Rows() const { return rows_; }
    // Grows whenever the list is rebuilt.
    int ListVersion() const { return listVersion_; }
    // The path of the last report Save wrote; empty when none was written.
    const std::string& SavedReport() const { return savedReport_; }

  protected:
    void OnCommand(int id) override;

  private:
    void BuildCodeView();
    void BuildParameterView();
    void Save();
    // Copies the rows into the list control's entries and colours and tells the front end.
    void Publish();
    // A read-back file of the User folder: empty when it is missing (nothing read yet);
    // nothing, with the operator told why, when it is there but cannot be read.
    std::optional<std::vector<std::uint8_t>> ReadUserFile(const char* name) const;

    SessionSettings& s_;
    Operator& op_;
    std::filesystem::path userFolder_;
    std::vector<Column> columns_;
    std::vector<Row> rows_;
    std::string savedReport_;
    int listVersion_ = 0;
};

}  // namespace tav
