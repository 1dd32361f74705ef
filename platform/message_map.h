// Message maps: each class declares, in order, which messages its own handlers take. A message
// goes to the first matching entry of the most derived class, then of its bases in turn; a
// message no entry takes gets the platform's default processing.
#pragma once

#include "platform/win_messages.h"
#include "platform/win_types.h"

class CCmdTarget;

// Calls the handler on target; returns whether the message was handled and sets *result.
using MessageHandler = BOOL (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam, LRESULT* result);

struct MessageMapEntry {
    UINT message;  // 0 ends the table
    UINT code;     // notification code, for WM_COMMAND and WM_NOTIFY
    UINT firstId;  // control ids taken, for WM_COMMAND and WM_NOTIFY
    UINT lastId;
    MessageHandler handler;
};

struct MessageMap {
    const MessageMap* (*baseMap)();  // nullptr at the root
    const MessageMapEntry* entries;
};

// Whether the entry takes the message.
bool EntryTakes(const MessageMapEntry& entry, UINT message, WPARAM wParam, LPARAM lParam);

#define DECLARE_MESSAGE_MAP()                                    \
protected:                                                       \
    static const MessageMap* GetThisMessageMap();                \
    const MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                          \
    const MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); }  \
    const MessageMap* theClass::GetThisMessageMap() {                                  \
        using ThisClass = theClass;                                                    \
        using TheBaseClass = baseClass;                                                \
        static const MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                          \
            {0, 0, 0, 0, nullptr}                                  \
        };                                                         \
        static const MessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
        return &map;                                               \
    }

#define ON_COMMAND(id, memberFxn)                                                   \
    {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), static_cast<UINT>(id),          \
     [](CCmdTarget* target, WPARAM, LPARAM, LRESULT*) -> BOOL {                     \
         static_cast<ThisClass*>(target)->memberFxn();                              \
         return TRUE;                                                               \
     }},

#define ON_BN_CLICKED(id, memberFxn) ON_COMMAND(id, memberFxn)

#define ON_WM_CREATE()                                                              \
    {WM_CREATE, 0, 0, 0,                                                            \
     [](CCmdTarget* target, WPARAM, LPARAM lParam, LRESULT* result) -> BOOL {       \
         *result = static_cast<ThisClass*>(target)->OnCreate(                       \
             reinterpret_cast<LPCREATESTRUCT>(lParam));                             \
         return TRUE;                                                               \
     }},

#define ON_WM_SYSCOMMAND()                                                          \
    {WM_SYSCOMMAND, 0, 0, 0,                                                        \
     [](CCmdTarget* target, WPARAM wParam, LPARAM lParam, LRESULT*) -> BOOL {       \
         static_cast<ThisClass*>(target)->OnSysCommand(static_cast<UINT>(wParam), lParam); \
         return TRUE;                                                               \
     }},

// A notification whose handler says whether it dealt with it; when it did not, the search
// goes on down the map chain.
#define ON_NOTIFY_EX(code, id, memberFxn)                                           \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), \
     [](CCmdTarget* target, WPARAM wParam, LPARAM lParam, LRESULT* result) -> BOOL { \
         return static_cast<ThisClass*>(target)->memberFxn(                         \
             static_cast<UINT>(wParam), reinterpret_cast<NMHDR*>(lParam), result);  \
     }},

// The root of every map chain.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Runs the map chain's handlers for the message in order until one handles it; FALSE
    // when none does.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

protected:
    static const MessageMap* GetThisMessageMap();
    virtual const MessageMap* GetMessageMap() const;
};
