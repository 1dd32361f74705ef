// For the tests of ovix.exe under wine: what a top-level window of a program in the same wine
// session shows. Prints, for the window whose caption is TITLE (the enabled one, when a modal
// box has disabled its owner of the same caption), the identifier of the control with the
// keyboard focus, then each control: identifier, class, its place on the screen (left, top,
// right, bottom) and text, tab-separated, in UTF-8. Status 1 when there is no such window.
// With --count, the number of windows of a class on the screen (tooltips, menus).
//
// window_texts TITLE
// window_texts --count CLASS
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
    utf8.pop_back();
    return utf8;
}

std::wstring Utf16(const char* text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring utf16(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, utf16.data(), length);
    utf16.pop_back();
    return utf16;
}

// Line ends inside a text are written as \n, so that each control stays one line.
std::string OneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        if (c == '\r') continue;
        line += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return line;
}

BOOL CALLBACK PrintControl(HWND control, LPARAM) {
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    // WM_GETTEXT, not GetWindowText: across processes that gives only a window's caption.
    DWORD_PTR length = 0;
    SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(control, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                        5000, &copied);
    RECT r{};
    GetWindowRect(control, &r);
    std::printf("%d\t%s\t%ld\t%ld\t%ld\t%ld\t%s\n", GetDlgCtrlID(control), Utf8(className).c_str(), r.left, r.top,
                r.right, r.bottom, OneLine(Utf8(text.c_str())).c_str());
    return TRUE;
}

struct Search {
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK FindTitled(HWND window, LPARAM search) {
    auto& wanted = *reinterpret_cast<Search*>(search);
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    if (wanted.title != title || !IsWindowVisible(window)) return TRUE;
    if (wanted.found == nullptr || IsWindowEnabled(window)) wanted.found = window;
    return TRUE;
}

struct Count {
    std::wstring className;
    int windows = 0;
};

BOOL CALLBACK CountOfClass(HWND window, LPARAM count) {
    auto& wanted = *reinterpret_cast<Count*>(count);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (_wcsicmp(className, wanted.className.c_str()) == 0 && IsWindowVisible(window)) ++wanted.windows;
    return TRUE;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && std::string(argv[1]) == "--count") {
        Count count{Utf16(argv[2])};
        EnumWindows(CountOfClass, reinterpret_cast<LPARAM>(&count));
        std::printf("%d\n", count.windows);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_texts TITLE | --count CLASS\n");
        return 2;
    }
    Search search{Utf16(argv[1])};
    EnumWindows(FindTitled, reinterpret_cast<LPARAM>(&search));
    HWND window = search.found;
    if (window == nullptr) return 1;
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    const DWORD threadId = GetWindowThreadProcessId(window, nullptr);
    const int focus = GetGUIThreadInfo(threadId, &thread) && thread.hwndFocus ? GetDlgCtrlID(thread.hwndFocus) : 0;
    std::printf("focus\t%d\n", focus);
    EnumChildWindows(window, PrintControl, 0);
    return std::fflush(stdout) == 0 ? 0 : 2;
}
