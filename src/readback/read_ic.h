#pragma once
// Reading a programmed chip back through the Writer: its code memory into User/iChipNVM.BIN
// and its info block into User/iChipInfo.BIN, then the viewer.
namespace tav {
class CMainDlg;
}

namespace tav::readback {

// Read OTP: the code memory.  True when the file holds what the chip sent, whole.
bool ReadOtp(CMainDlg& main);
// RxInfo: the info block.  True when the transfer went through.
bool ReadInfo(CMainDlg& main);
// Read IC: both (the info block for the KR family only), then the viewer.  True when the
// viewer was shown.
bool ReadIc(CMainDlg& main);

}  // namespace tav::readback
