/* Looks at another program's windows from outside, as a user would see them:
 * used under Wine to check what quorvel.exe shows when it is started.
 *
 *   window_probe.exe TITLE [--wait SECONDS] [--text PART]... [--rows N] [--close]
 *
 * Waits for a visible top-level window titled TITLE; --text: some control in
 * it shows PART; --rows: its list (SysListView32) holds N rows; --close: asks
 * the window to close (WM_CLOSE). Prints what it saw; exit 0 when all held. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static wchar_t* Wide(const char* text) {
    int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, NULL, 0);
    wchar_t* wide = (wchar_t*)calloc((size_t)n + 1, sizeof(wchar_t));
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, n);
    return wide;
}

static void Print(const char* what, const wchar_t* text) {
    char narrow[1024];
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow, sizeof narrow, NULL, NULL);
    narrow[sizeof narrow - 1] = 0;
    printf("%s%s\n", what, narrow);
}

struct Search {
    const wchar_t* title;
    HWND found;
};

static BOOL CALLBACK FindTitle(HWND window, LPARAM data) {
    struct Search* search = (struct Search*)data;
    wchar_t text[512];
    if (IsWindowVisible(window) && GetWindowTextW(window, text, 512) > 0 && wcscmp(text, search->title) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

static BOOL CALLBACK ListTitles(HWND window, LPARAM data) {
    (void)data;
    wchar_t text[512];
    if (IsWindowVisible(window) && GetWindowTextW(window, text, 512) > 0) Print("  top-level window: ", text);
    return TRUE;
}

struct Children {
    const wchar_t* part;
    int textFound;
    HWND list;
};

static BOOL CALLBACK LookAtChild(HWND child, LPARAM data) {
    struct Children* children = (struct Children*)data;
    wchar_t className[64];
    GetClassNameW(child, className, 64);
    if (!children->list && wcscmp(className, L"SysListView32") == 0) children->list = child;
    if (children->part) {
        /* WM_GETTEXT crosses processes for the system's controls. */
        wchar_t text[1024] = L"";
        SendMessageTimeoutW(child, WM_GETTEXT, 1024, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, NULL);
        text[1023] = 0;
        if (wcsstr(text, children->part)) children->textFound = 1;
    }
    return TRUE;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: window_probe TITLE [--wait SECONDS] [--text PART]... [--rows N] [--close]\n");
        return 2;
    }
    const wchar_t* title = Wide(argv[1]);
    double wait = 30;
    int rows = -1, close = 0, ok = 1;
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "--wait") == 0 && i + 1 < argc) wait = atof(argv[++i]);
        else if (strcmp(argv[i], "--rows") == 0 && i + 1 < argc) rows = atoi(argv[++i]);
        else if (strcmp(argv[i], "--close") == 0) close = 1;
        else if (strcmp(argv[i], "--text") == 0 && i + 1 < argc) ++i;
    }

    struct Search search = {title, NULL};
    const DWORD start = GetTickCount();
    for (;;) {
        EnumWindows(FindTitle, (LPARAM)&search);
        if (search.found || GetTickCount() - start > (DWORD)(wait * 1000)) break;
        Sleep(100);
    }
    if (!search.found) {
        Print("no window titled: ", title);
        EnumWindows(ListTitles, 0);
        return 1;
    }
    Print("window: ", title);

    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "--text") != 0 || i + 1 >= argc) continue;
        const wchar_t* part = Wide(argv[++i]);
        /* The window fills itself a moment after it shows. */
        struct Children children = {part, 0, NULL};
        for (int tries = 0; tries < 100 && !children.textFound; ++tries) {
            EnumChildWindows(search.found, LookAtChild, (LPARAM)&children);
            if (!children.textFound) Sleep(100);
        }
        Print(children.textFound ? "shows: " : "does not show: ", part);
        if (!children.textFound) ok = 0;
    }
    if (rows >= 0) {
        struct Children children = {NULL, 0, NULL};
        LRESULT count = -1;
        for (int tries = 0; tries < 100; ++tries) {
            EnumChildWindows(search.found, LookAtChild, (LPARAM)&children);
            if (children.list) count = SendMessageW(children.list, LVM_GETITEMCOUNT, 0, 0);
            if (count == rows) break;
            Sleep(100);
        }
        printf("list rows: %ld (expected %d)\n", (long)count, rows);
        if (count != rows) ok = 0;
    }
    if (close) PostMessageW(search.found, WM_CLOSE, 0, 0);
    return ok ? 0 : 1;
}
