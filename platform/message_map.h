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
    UINT code;     // notification code, for WM_COMMAND
    UINT firstId;  // control ids taken, for WM_COMMAND
    UINT lastId;
    MessageHandler handler;
};

struct MessageMap {
    const MessageMap* (*baseMap)();  // nullptr at the root
    const MessageMapEntry* entries;
};

// The first entry of the map chain that takes the message, or nullptr.
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, WPARAM wParam, LPARAM lParam);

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

// The root of every map chain.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Runs the handler the map chain has for the message; FALSE when there is none.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

protected:
    static const MessageMap* GetThisMessageMap();
    virtual const MessageMap* GetMessageMap() const;
};
