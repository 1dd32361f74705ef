/*
 * Matches messages against map entries and walks a class's map chain from most derived to root,
 * calling matching handlers until one returns TRUE.
 */
#include "platform/message_map.h"

bool EntryTakes(const MessageMapEntry& entry, UINT message, WPARAM wParam, LPARAM lParam) {
    if (entry.message != message) return false;
    if (message == WM_COMMAND) {
        const UINT id = LOWORD(wParam);
        // WM_COMMAND packs the control id in the low word and the notification code in the high
        // word; both must match the entry.
        return entry.code == HIWORD(wParam) && entry.firstId <= id && id <= entry.lastId;
    }
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        const auto id = static_cast<UINT>(wParam);
        return header != nullptr && entry.code == header->code && entry.firstId <= id && id <= entry.lastId;
    }
    // Any other message matches on the message number alone.
    return true;
}

const MessageMap* CCmdTarget::GetThisMessageMap() {
    static const MessageMapEntry entries[] = {{0, 0, 0, 0, nullptr}};
    static const MessageMap map = {nullptr, entries};
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Handlers always get a result pointer, so a caller may pass nullptr.
    LRESULT ignored = 0;
    for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->baseMap ? map->baseMap() : nullptr) {
        for (const MessageMapEntry* entry = map->entries; entry->message != 0; ++entry) {
            if (EntryTakes(*entry, message, wParam, lParam) && entry->handler(this, wParam, lParam, result ? result : &ignored)) {
                return TRUE;
            }
        }
    }
    return FALSE;
}
