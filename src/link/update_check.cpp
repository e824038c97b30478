#include "link/update_check.h"

#include <charconv>
#include <sstream>

#include "app/main_dlg.h"
#include "app/service_settings.h"
#include "common/file_io.h"

namespace tav {

namespace {

constexpr char kNewerReleaseHead[] = "The last version of Tav Writer firmware and software is V";
constexpr char kNewerReleaseTail[] =
    " .\n\rPlease go to Tav offical website, download and install it if needed.";
// The release this program belongs to, as the revision text writes it.
constexpr float kOwnRelease = 3.37f;
constexpr std::size_t kVersionChars = 4;

// The number at the start of text the way the C library's atof reads it (leading white
// space, an optional sign), but always with '.' as the decimal point whatever the locale the
// window toolkit has set.  Text that holds no number reads as 0.
double LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    (void)end;
    return error == std::errc() ? value : 0.0;
}

}  // namespace

bool ReadUpdateCheckFlag(const std::filesystem::path& writerCfg) {
    std::string content;
    if (!ReadRegularFile(writerCfg, content)) return false;
    std::istringstream in(content);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == kUpdateCheckOnLine) return true;
    }
    return false;
}

std::optional<std::string> NewerReleaseMessage(std::string_view revisionText) {
    const std::size_t at = revisionText.find(kRevisionMarker);
    // The marker must follow some text: one at the very first character is ignored, as the
    // program has always done.
    if (at == std::string_view::npos || at == 0) return std::nullopt;
    const std::string_view version =
        revisionText.substr(at + std::char_traits<char>::length(kRevisionMarker), kVersionChars);
    if (static_cast<float>(LeadingNumber(version)) > kOwnRelease)
        return kNewerReleaseHead + std::string(version) + kNewerReleaseTail;
    return std::nullopt;
}

bool UpdateCheck(SessionSettings& settings, Operator& op, RevisionSource* source) {
    const std::filesystem::path base = settings.BaseFolder;
    settings.CheckForUpdates = ReadUpdateCheckFlag(base / kWriterCfgName) ? 1 : 0;
    if (!settings.CheckForUpdates) return false;
    return CheckForNewerRelease(base, op, source);
}

bool CheckForNewerRelease(const std::filesystem::path& base, Operator& op, RevisionSource* source) {
    if (source == nullptr) return false;
    const std::string address = ServiceSetting(base, kRevisionAddressKey, kDefaultRevisionAddress);
    const std::optional<std::string> text = source->Read(address, kRevisionTextMaxBytes);
    if (!text) return false;
    // A source that returns more than it was asked for is held to the limit.
    const std::optional<std::string> message =
        NewerReleaseMessage(std::string_view(*text).substr(0, kRevisionTextMaxBytes));
    if (!message) return false;
    op.ShowMessage(*message);
    return true;
}

void CMainDlg::RunUpdateCheck() {
    UpdateCheck(Settings(), Op(), Revisions());
}

}  // namespace tav
