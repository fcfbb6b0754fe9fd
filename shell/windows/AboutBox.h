// The about box: the program's name and version, the download address as
// a link, the Windows version and the total memory.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/Bevel.h"
#include "platform/win/Button.h"
#include "platform/win/Form.h"
#include "platform/win/Gdi.h"
#include "platform/win/Image.h"
#include "platform/win/Label.h"
#include "platform/win/Panel.h"

namespace kel::keldara {

// The web page the link opens, fixed when the program is built.
extern const char* const DownloadAddress;
extern const char* const NoBrowserText;  // "Couldn't launch the HTML browser."

// "Windows 4.10" from the number GetVersion returns: the major version in
// its lowest byte, the minor one in the next.
std::string WindowsVersionText(DWORD version);
// Total memory in kilobytes, from the system's 64-bit count: a machine
// with more than 4 GB shows all of it.
std::string TotalMemoryText(std::uint64_t totalBytes);

// Opens a web address in the user's browser; false when the system found
// nothing to open it with. Tests replace it.
using OpenAddressFn = std::function<bool(const std::string& address)>;
extern OpenAddressFn OpenAddress;
bool ShellOpenAddress(const std::string& address);

class TAbout : public kel::win::Form {
 public:
  kel::win::Panel Panel1;
  kel::win::Image Image1;
  kel::win::Label Label1;   // the name
  kel::win::Label Label12;  // the version
  kel::win::Label Label10;
  kel::win::Label Http_Label;
  kel::win::Bevel Bevel1;
  kel::win::Label Label5, Label6;  // Windows version
  kel::win::Label Total_Label, Label9;  // total memory
  kel::win::Button Ok_Button;
  kel::win::Font NameFont, ItalicFont, LinkFont;

  void FormActivate();
  void Http_LabelClick();
};

extern TAbout About;

void BuildAbout(TAbout& f);

}  // namespace kel::keldara
