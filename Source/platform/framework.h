// A small application framework in the document/view style: windows with
// message maps, a frame window, a view, a document, a modal dialog, the
// application object and its message loop. Only what the game relies on.
//
// The view (CPexaView) and the shell classes derive from these.
#pragma once

#include <string>

#include "platform/platform.h"

class CFrameWnd;
class CDocument;
class CCmdTarget;

// Message maps: a static table per class, chained to the base class's table.
// ON_MESSAGE handlers take (wParam, lParam); ON_COMMAND handlers take nothing
// and answer WM_COMMAND with that id in the low word of wParam.
using AFX_PMSG = LRESULT (CCmdTarget::*)(WPARAM, LPARAM);
using AFX_PCMD = void (CCmdTarget::*)();
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nID;
    AFX_PMSG pfnMessage;
    AFX_PCMD pfnCommand;
};
struct AFX_MSGMAP {
    const AFX_MSGMAP* pBaseMap;
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                              \
protected:                                                 \
    static const AFX_MSGMAP_ENTRY _messageEntries[];       \
    static const AFX_MSGMAP messageMap;                    \
                                                           \
public:                                                    \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return &theClass::messageMap; } \
    const AFX_MSGMAP theClass::messageMap = {&baseClass::messageMap,                 \
                                             &theClass::_messageEntries[0]};         \
    const AFX_MSGMAP_ENTRY theClass::_messageEntries[] = {
#define ON_MESSAGE(message, memberFn) \
    {message, 0, static_cast<AFX_PMSG>(&memberFn), nullptr},
#define ON_COMMAND(id, memberFn) \
    {WM_COMMAND, id, nullptr, static_cast<AFX_PCMD>(&memberFn)},
#define END_MESSAGE_MAP() \
    {0, 0, nullptr, nullptr}};

// Anything with a message map: windows and the application.
class CCmdTarget {
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    virtual const AFX_MSGMAP* GetMessageMap() const { return &messageMap; }
    // Runs the handler of the message (or command) from this class's map or a
    // base's; false when there is none.
    bool DispatchMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

protected:
    static const AFX_MSGMAP messageMap;
};

// A window: a WindowObject handle plus dispatch of its messages.
class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;
    HWND GetSafeHwnd() const { return m_hWnd; }
    // Makes the window's handle (registers it for message routing).
    BOOL CreateHandle(CWnd* pParent);
    void DestroyHandle();
    CWnd* GetParent() const { return m_pParent; }
    static CWnd* FromHandle(HWND hWnd);

    // Dispatches one message through the class's message map; unhandled
    // messages go to DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd;
    CWnd* m_pParent;
};

class CView : public CWnd {
public:
    CView();
    ~CView() override;

    CFrameWnd* GetParentFrame() const;
    CDocument* GetDocument() const { return m_pDocument; }

    virtual void OnInitialUpdate();
    virtual void OnDraw();
    virtual BOOL PreCreateWindow();

    CDocument* m_pDocument;
};

// The main window of the program.
extern CWnd* AfxGetMainWnd();
void AfxSetMainWnd(CWnd* pWnd);

// A modal box with an OK button on the backend; returns 1 (IDOK).
int AfxMessageBox(const std::string& text);

// Posts a message to a window (safe from any thread).
BOOL PostMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Hides the mouse cursor over the window.
void SetCursorNone();
