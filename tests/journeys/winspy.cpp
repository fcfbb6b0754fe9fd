// Reads what another program's windows show, for tests that drive that
// program from outside. One command per line on stdin, one JSON line back:
//
//   top [PID]     top-level windows (of that process when PID is given)
//   kids HWND     every window below HWND
//   win HWND      one window
//   lv HWND       a list view's items: texts of each column, state, rect
//   count HWND    a list view's numbers of items and of selected items
//   sb HWND       a status bar's part texts
//   tb HWND       a tool bar's buttons: command id, enabled, checked, rect
//   lb HWND       a list box's items: text, rect, selected
//   cb HWND       a combo box's items: text; the current one
//   hd HWND       a header's items (a list view's column headers): rect
//   focus HWND    the focus and active window of HWND's thread
//   quit
//
// Nothing here sends a command, a click or a key: only messages that read
// (WM_GETTEXT, LVM_GET..., SB_GET..., TB_GET..., LB_GET..., CB_GET..., HDM_GET...,
// BM_GETCHECK), with their
// buffers in the target process. Rectangles are in screen coordinates.
#include <windows.h>
#include <commctrl.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr UINT kTimeoutMs = 2000;

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// A JSON array in left, top, right, bottom order, for example [10,20,110,40].
std::string Rect(RECT r) {
  std::ostringstream o;
  o << "[" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "]";
  return o.str();
}

// Returns false when the send fails or times out. The caller's variable is then left as it was, so
// initial values such as cur = -1 become the answer. SMTO_BLOCK keeps this thread from handling
// other messages while it waits.
bool Ask(HWND w, UINT msg, WPARAM wp, LPARAM lp, LRESULT* out) {
  DWORD_PTR r = 0;
  if (!SendMessageTimeoutA(w, msg, wp, lp, SMTO_ABORTIFHUNG | SMTO_BLOCK, kTimeoutMs, &r)) return false;
  *out = static_cast<LRESULT>(r);
  return true;
}

// The UTF-16 form of Ask, used for the list and combo box texts whose buffers the system itself
// carries between processes.
bool AskW(HWND w, UINT msg, WPARAM wp, LPARAM lp, LRESULT* out) {
  DWORD_PTR r = 0;
  if (!SendMessageTimeoutW(w, msg, wp, lp, SMTO_ABORTIFHUNG | SMTO_BLOCK, kTimeoutMs, &r)) return false;
  *out = static_cast<LRESULT>(r);
  return true;
}

// A buffer in the target window's process, freed with it.
class Remote {
 public:
  // Opens the window's process with just the rights to allocate, read and write its memory. If
  // opening or allocating fails, mem_ stays null and Ok() is false, so callers must check Ok()
  // before use.
  Remote(HWND w, SIZE_T size) : size_(size) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    proc_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (proc_) mem_ = VirtualAllocEx(proc_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  // MEM_RELEASE needs size 0 and frees the whole allocation; the process handle is closed after
  // it.
  ~Remote() {
    if (mem_) VirtualFreeEx(proc_, mem_, 0, MEM_RELEASE);
    if (proc_) CloseHandle(proc_);
  }
  Remote(const Remote&) = delete;
  Remote& operator=(const Remote&) = delete;
  bool Ok() const { return mem_ != nullptr; }
  // An address in the target's address space, passed as a message's lParam; it means nothing in
  // this process.
  LPARAM At(SIZE_T offset = 0) const { return reinterpret_cast<LPARAM>(static_cast<char*>(mem_) + offset); }
  // Refuses any write past the allocated size, and counts a partial write as failure.
  bool Put(const void* data, SIZE_T n, SIZE_T offset = 0) {
    SIZE_T done = 0;
    return n + offset <= size_ && WriteProcessMemory(proc_, static_cast<char*>(mem_) + offset, data, n, &done) && done == n;
  }
  bool Get(void* data, SIZE_T n, SIZE_T offset = 0) {
    SIZE_T done = 0;
    return n + offset <= size_ && ReadProcessMemory(proc_, static_cast<char*>(mem_) + offset, data, n, &done) && done == n;
  }

 private:
  HANDLE proc_ = nullptr;
  void* mem_ = nullptr;
  SIZE_T size_;
};

std::string ClassOf(HWND w) {
  char buf[256] = {};
  GetClassNameA(w, buf, sizeof buf);
  return buf;
}

// Asks the length first and allows two bytes more. The result keeps only the `got` characters the
// window reports copying.
std::string TextOf(HWND w) {
  LRESULT n = 0;
  if (Ask(w, WM_GETTEXTLENGTH, 0, 0, &n) && n >= 0) {
    std::vector<char> buf(static_cast<size_t>(n) + 2, 0);
    LRESULT got = 0;
    if (Ask(w, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()), &got))
      return std::string(buf.data(), static_cast<size_t>(got));
  }
  // A hung window: the text the system keeps for it.
  char buf[1024] = {};
  // Truncated to 1023 characters; also reached when either message gets no answer.
  GetWindowTextA(w, buf, sizeof buf);
  return buf;
}

// One JSON object per window. Handles are printed as decimal integers, the same form Handle()
// parses back.
std::string Describe(HWND w) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  RECT r{};
  GetWindowRect(w, &r);
  RECT c{};
  GetClientRect(w, &c);
  // The client RECT is read as two POINTs, turning client coordinates into screen ones.
  MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&c), 2);
  const std::string cls = ClassOf(w);
  std::ostringstream o;
  o << "{\"hwnd\":" << reinterpret_cast<UINT_PTR>(w) << ",\"parent\":" << reinterpret_cast<UINT_PTR>(GetParent(w))
    << ",\"owner\":" << reinterpret_cast<UINT_PTR>(GetWindow(w, GW_OWNER)) << ",\"class\":" << Quote(cls)
    << ",\"text\":" << Quote(TextOf(w)) << ",\"rect\":" << Rect(r) << ",\"client\":" << Rect(c)
    << ",\"visible\":" << (IsWindowVisible(w) ? "true" : "false")
    << ",\"enabled\":" << (IsWindowEnabled(w) ? "true" : "false") << ",\"pid\":" << pid
    << ",\"id\":" << GetWindowLongPtrA(w, GWLP_ID) << ",\"style\":" << static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE))
    << ",\"xid\":" << reinterpret_cast<UINT_PTR>(GetPropA(w, "__wine_x11_whole_window"));
  // The check state is asked only of the Button class, compared without regard to case.
  if (_stricmp(cls.c_str(), "Button") == 0) {
    LRESULT check = 0;
    if (Ask(w, BM_GETCHECK, 0, 0, &check)) o << ",\"check\":" << check;
  }
  o << "}";
  return o.str();
}

// pid 0 means no process filter; found collects handles in enumeration order.
struct Collect {
  DWORD pid;
  std::vector<HWND> found;
};

// Returning TRUE keeps the enumeration going through every top-level window.
BOOL CALLBACK AddTop(HWND w, LPARAM lp) {
  Collect* c = reinterpret_cast<Collect*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (!c->pid || pid == c->pid) c->found.push_back(w);
  return TRUE;
}

// EnumChildWindows visits all descendants, not just direct children, so "kids" lists the whole
// subtree.
BOOL CALLBACK AddChild(HWND w, LPARAM lp) {
  reinterpret_cast<Collect*>(lp)->found.push_back(w);
  return TRUE;
}

std::string List(const std::vector<HWND>& ws) {
  std::string out = "[";
  // A comma goes before every element but the first.
  for (size_t i = 0; i < ws.size(); ++i) out += (i ? "," : "") + Describe(ws[i]);
  return out + "]";
}

// Reads each item's text column by column through a buffer in the target. The column count comes
// from the header control, and stays 1 when there is no header or it reports none.
std::string ListView(HWND w) {
  LRESULT count = 0, header = 0, columns = 1;
  if (!Ask(w, LVM_GETITEMCOUNT, 0, 0, &count)) return "{\"error\":\"no answer\"}";
  if (Ask(w, LVM_GETHEADER, 0, 0, &header) && header) {
    LRESULT n = 0;
    if (Ask(reinterpret_cast<HWND>(header), HDM_GETITEMCOUNT, 0, 0, &n) && n > 0) columns = n;
  }
  constexpr SIZE_T kText = 1024;
  // Layout in the target: the LVITEMA at 0, a 1024-byte text buffer right after it, then a RECT.
  // With a 60-byte LVITEMA, the text sits at 60 and the RECT at 1084.
  Remote mem(w, sizeof(LVITEMA) + kText + sizeof(RECT));
  if (!mem.Ok()) return "{\"error\":\"no memory in the target\"}";
  const SIZE_T textAt = sizeof(LVITEMA), rectAt = textAt + kText;
  LRESULT view = 0;
  Ask(w, LVM_GETVIEW, 0, 0, &view);
  std::ostringstream o;
  o << "{\"view\":" << view << ",\"items\":[";
  for (LRESULT i = 0; i < count; ++i) {
    o << (i ? "," : "") << "{\"texts\":[";
    for (LRESULT c = 0; c < columns; ++c) {
      LVITEMA item{};
      item.iSubItem = static_cast<int>(c);
      // The pointer is the target's address of the text buffer, since the list view writes there.
      item.pszText = reinterpret_cast<LPSTR>(mem.At(textAt));
      item.cchTextMax = kText;
      char text[kText] = {};
      LRESULT n = 0;
      if (mem.Put(&item, sizeof item) && Ask(w, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), mem.At(), &n))
        mem.Get(text, kText - 1, textAt);
      o << (c ? "," : "") << Quote(text);
    }
    LRESULT state = 0;
    Ask(w, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED | LVIS_FOCUSED, &state);
    RECT r{};
    // LVM_GETITEMRECT takes the kind of rectangle in left on input, so the RECT is written to the
    // target before asking.
    r.left = LVIR_LABEL;
    LRESULT ok = 0;
    if (mem.Put(&r, sizeof r, rectAt) && Ask(w, LVM_GETITEMRECT, static_cast<WPARAM>(i), mem.At(rectAt), &ok) && ok)
      mem.Get(&r, sizeof r, rectAt);
    else
      r = RECT{};
    // A failed item keeps a zero RECT, which this maps to the client area's screen origin.
    MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
    o << "],\"selected\":" << ((state & LVIS_SELECTED) ? "true" : "false")
      << ",\"focused\":" << ((state & LVIS_FOCUSED) ? "true" : "false") << ",\"rect\":" << Rect(r) << "}";
  }
  o << "]}";
  return o.str();
}

std::string StatusBar(HWND w) {
  LRESULT parts = 0;
  // SB_GETPARTS with a zero count returns the number of parts.
  if (!Ask(w, SB_GETPARTS, 0, 0, &parts)) return "{\"error\":\"no answer\"}";
  constexpr SIZE_T kText = 1024;
  Remote mem(w, kText);
  if (!mem.Ok()) return "{\"error\":\"no memory in the target\"}";
  std::ostringstream o;
  o << "{\"parts\":[";
  for (LRESULT i = 0; i < parts; ++i) {
    char text[kText] = {};
    LRESULT len = 0;
    // The low word of the answer is the text length; parts of 1024 characters or more are reported
    // empty.
    if (Ask(w, SB_GETTEXTLENGTHA, static_cast<WPARAM>(i), 0, &len) && LOWORD(len) < kText) {
      // The target buffer is zeroed before each part, so a shorter text cannot carry over the tail
      // of the previous one.
      const char zero[kText] = {};
      LRESULT n = 0;
      if (mem.Put(zero, kText) && Ask(w, SB_GETTEXTA, static_cast<WPARAM>(i), mem.At(), &n))
        mem.Get(text, kText - 1);
    }
    o << (i ? "," : "") << Quote(text);
  }
  o << "]}";
  return o.str();
}

std::string ToolBar(HWND w) {
  LRESULT count = 0;
  if (!Ask(w, TB_BUTTONCOUNT, 0, 0, &count)) return "{\"error\":\"no answer\"}";
  // Layout in the target: a TBBUTTON at 0, then the RECT for TB_GETITEMRECT.
  Remote mem(w, sizeof(TBBUTTON) + sizeof(RECT));
  if (!mem.Ok()) return "{\"error\":\"no memory in the target\"}";
  std::ostringstream o;
  o << "{\"buttons\":[";
  for (LRESULT i = 0; i < count; ++i) {
    TBBUTTON b{};
    LRESULT ok = 0;
    // On failure b stays zeroed, so the button shows id 0 and every flag false.
    if (Ask(w, TB_GETBUTTON, static_cast<WPARAM>(i), mem.At(), &ok) && ok) mem.Get(&b, sizeof b);
    RECT r{};
    if (Ask(w, TB_GETITEMRECT, static_cast<WPARAM>(i), mem.At(sizeof(TBBUTTON)), &ok) && ok)
      mem.Get(&r, sizeof r, sizeof(TBBUTTON));
    MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
    o << (i ? "," : "") << "{\"id\":" << b.idCommand << ",\"separator\":" << ((b.fsStyle & BTNS_SEP) ? "true" : "false")
      << ",\"enabled\":" << ((b.fsState & TBSTATE_ENABLED) ? "true" : "false")
      << ",\"checked\":" << ((b.fsState & TBSTATE_CHECKED) ? "true" : "false")
      << ",\"hidden\":" << ((b.fsState & TBSTATE_HIDDEN) ? "true" : "false") << ",\"rect\":" << Rect(r) << "}";
  }
  o << "]}";
  return o.str();
}

// The system carries a list box's buffers across processes itself.
std::string ListBox(HWND w) {
  LRESULT count = 0;
  if (!Ask(w, LB_GETCOUNT, 0, 0, &count) || count < 0) return "{\"error\":\"no answer\"}";
  std::ostringstream o;
  o << "{\"items\":[";
  for (LRESULT i = 0; i < count; ++i) {
    std::string text;
    LRESULT len = 0, n = 0;
    // Asked in UTF-16: carried across, an ANSI answer comes back in it.
    if (AskW(w, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0, &len) && len >= 0) {
      std::vector<wchar_t> buf(static_cast<size_t>(len) + 1, 0);
      if (AskW(w, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()), &n) && n >= 0) {
        char ansi[1024] = {};
        // Converts the n UTF-16 units to the ANSI code page, at most 1024 bytes. A failed
        // conversion gives m = 0 and an empty text.
        const int m = WideCharToMultiByte(CP_ACP, 0, buf.data(), static_cast<int>(n), ansi, sizeof ansi, nullptr, nullptr);
        text.assign(ansi, static_cast<size_t>(m > 0 ? m : 0));
      }
    }
    RECT r{};
    LRESULT ok = 0;
    // A failed send or LB_ERR leaves a zero RECT.
    if (!Ask(w, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r), &ok) || ok == LB_ERR) r = RECT{};
    MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
    LRESULT sel = 0;
    // LB_GETSEL returns a positive value for selected items; LB_ERR, being negative, counts as not
    // selected.
    Ask(w, LB_GETSEL, static_cast<WPARAM>(i), 0, &sel);
    o << (i ? "," : "") << "{\"text\":" << Quote(text) << ",\"rect\":" << Rect(r)
      << ",\"selected\":" << (sel > 0 ? "true" : "false") << "}";
  }
  LRESULT cur = -1;
  // The -1 stays if there is no answer; LB_GETCURSEL also returns -1 (LB_ERR) when nothing is
  // selected.
  Ask(w, LB_GETCURSEL, 0, 0, &cur);
  o << "],\"current\":" << cur << "}";
  return o.str();
}

// Asked in UTF-16 as the list box is: the system carries that buffer across.
std::string ComboBox(HWND w) {
  LRESULT count = 0;
  // Only the texts are gathered, plus the current index and whether the list is dropped down; no
  // rectangles.
  if (!Ask(w, CB_GETCOUNT, 0, 0, &count) || count < 0) return "{\"error\":\"no answer\"}";
  std::ostringstream o;
  o << "{\"items\":[";
  for (LRESULT i = 0; i < count; ++i) {
    std::string text;
    LRESULT len = 0, n = 0;
    if (AskW(w, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0, &len) && len >= 0) {
      std::vector<wchar_t> buf(static_cast<size_t>(len) + 1, 0);
      if (AskW(w, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()), &n) && n >= 0) {
        char ansi[1024] = {};
        const int m = WideCharToMultiByte(CP_ACP, 0, buf.data(), static_cast<int>(n), ansi, sizeof ansi, nullptr, nullptr);
        text.assign(ansi, static_cast<size_t>(m > 0 ? m : 0));
      }
    }
    o << (i ? "," : "") << Quote(text);
  }
  LRESULT cur = -1, dropped = 0;
  Ask(w, CB_GETCURSEL, 0, 0, &cur);
  Ask(w, CB_GETDROPPEDSTATE, 0, 0, &dropped);
  o << "],\"current\":" << cur << ",\"dropped\":" << (dropped ? "true" : "false") << "}";
  return o.str();
}

std::string Header(HWND w) {
  LRESULT count = 0;
  if (!Ask(w, HDM_GETITEMCOUNT, 0, 0, &count) || count < 0) return "{\"error\":\"no answer\"}";
  Remote mem(w, sizeof(RECT));
  if (!mem.Ok()) return "{\"error\":\"no memory in the target\"}";
  std::ostringstream o;
  o << "{\"items\":[";
  for (LRESULT i = 0; i < count; ++i) {
    RECT r{};
    LRESULT ok = 0;
    // A nonzero answer means the RECT was filled in the target's buffer.
    if (Ask(w, HDM_GETITEMRECT, static_cast<WPARAM>(i), mem.At(), &ok) && ok)
      mem.Get(&r, sizeof r);
    MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
    o << (i ? "," : "") << "{\"rect\":" << Rect(r) << "}";
  }
  o << "]}";
  return o.str();
}

std::string Focus(HWND w) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // GetGUIThreadInfo needs a thread id, so the window only picks the thread. The foreground window
  // is the system's, not the thread's.
  const DWORD thread = GetWindowThreadProcessId(w, nullptr);
  if (!GetGUIThreadInfo(thread, &info)) return "{\"error\":\"no thread info\"}";
  std::ostringstream o;
  o << "{\"focus\":" << reinterpret_cast<UINT_PTR>(info.hwndFocus) << ",\"active\":"
    << reinterpret_cast<UINT_PTR>(info.hwndActive) << ",\"capture\":" << reinterpret_cast<UINT_PTR>(info.hwndCapture)
    << ",\"menuowner\":" << reinterpret_cast<UINT_PTR>(info.hwndMenuOwner)
    << ",\"inmenu\":" << ((info.flags & GUI_INMENUMODE) ? "true" : "false")
    << ",\"foreground\":" << reinterpret_cast<UINT_PTR>(GetForegroundWindow()) << "}";
  return o.str();
}

HWND Handle(std::istringstream& in) {
  unsigned long long v = 0;
  in >> v;
  return reinterpret_cast<HWND>(static_cast<UINT_PTR>(v));
}

// The first word picks the command; "top" and "kids" enumerate, and every other command needs a
// valid window handle after it.
std::string Answer(const std::string& line) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  if (cmd == "top") {
    Collect c{0, {}};
    in >> c.pid;
    EnumWindows(AddTop, reinterpret_cast<LPARAM>(&c));
    return List(c.found);
  }
  if (cmd == "kids") {
    Collect c{0, {}};
    HWND w = Handle(in);
    // "null" is the answer for a handle that is no longer a window.
    if (!IsWindow(w)) return "null";
    EnumChildWindows(w, AddChild, reinterpret_cast<LPARAM>(&c));
    return List(c.found);
  }
  HWND w = Handle(in);
  if (!IsWindow(w)) return "null";
  if (cmd == "win") return Describe(w);
  if (cmd == "lv") return ListView(w);
  if (cmd == "count") {
    LRESULT n = 0, selected = 0;
    if (!Ask(w, LVM_GETITEMCOUNT, 0, 0, &n) || !Ask(w, LVM_GETSELECTEDCOUNT, 0, 0, &selected))
      return "{\"error\":\"no answer\"}";
    return "{\"count\":" + std::to_string(n) + ",\"selected\":" + std::to_string(selected) + "}";
  }
  if (cmd == "sb") return StatusBar(w);
  if (cmd == "tb") return ToolBar(w);
  if (cmd == "lb") return ListBox(w);
  if (cmd == "cb") return ComboBox(w);
  if (cmd == "hd") return Header(w);
  if (cmd == "focus") return Focus(w);
  return "{\"error\":\"unknown command\"}";
}

}  // namespace

int main() {
  // Binary mode keeps "\n" from becoming "\r\n", so each answer ends in exactly one newline.
  _setmode(_fileno(stdout), _O_BINARY);
  std::string line;
  while (std::getline(std::cin, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line == "quit") break;
    if (line.empty()) continue;
    const std::string out = Answer(line) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Flushing after each answer lets a reader that waits line by line get it at once.
    std::fflush(stdout);
  }
  return 0;
}
