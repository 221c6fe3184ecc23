// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A small application framework in the document/view style: windows with
// message maps, a frame window, a view, a document, a modal dialog, the
// application object and its message loop. Only what the game relies on.
//
// The view (CPexaView) and the shell classes derive from these.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/FileException.h"
#include "framework/resources.h"
#include "platform/platform.h"

class CFrameWnd;
class CDocument;
class CDocTemplate;
class CCmdTarget;
class CWinApp;
class CView;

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

// Dynamic creation: the document template makes the document, the frame and
// the view from their run-time classes.
struct CRuntimeClass {
    const char* m_lpszClassName;
    CCmdTarget* (*m_pfnCreateObject)();
    CCmdTarget* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
};
// At namespace scope, after the class (or wherever the class is named).
#define DECLARE_DYNCREATE(theClass) extern const CRuntimeClass theClass##_runtimeClass;
#define IMPLEMENT_DYNCREATE(theClass)                                           \
    static CCmdTarget* theClass##_CreateObject() { return new theClass; }        \
    DECLARE_DYNCREATE(theClass)                                                 \
    const CRuntimeClass theClass##_runtimeClass = {#theClass, &theClass##_CreateObject};
#define RUNTIME_CLASS(theClass) (&theClass##_runtimeClass)

// Standard command ids.
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_FILE_SAVE_AS = 57604;
constexpr UINT ID_FILE_MRU_FILE1 = 57616;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_UNDO = 57643;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_NEXT_PANE = 57680;
constexpr UINT ID_PREV_PANE = 57681;
constexpr UINT AFX_IDS_APP_TITLE = 57344;
constexpr UINT AFX_IDS_IDLEMESSAGE = 57345;
constexpr UINT AFX_IDS_UNTITLED = 61440;
constexpr int IDOK = 1;
constexpr int SW_SHOW = 5;

constexpr WORD LOWORD(WPARAM w) { return static_cast<WORD>(w & 0xFFFF); }

// ---------------------------------------------------------------------------

// Thrown by start-up code whose failure has already been reported to the user:
// the operation that ran it fails without another message.
struct CUserException {};
[[noreturn]] void AfxThrowUserException();

// Anything with a message map: windows, documents and the application.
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
    // Routes a command: here only this object's map; windows pass it on.
    virtual BOOL OnCmdMsg(UINT nID);
    // True when some map on the command's route has a handler for it (the
    // framework disables commands without one).
    virtual BOOL HasCommandHandler(UINT nID) const;
    // Diagnostics: the object's validity check and its dump.
    virtual void AssertValid() const {}
    virtual void Dump() const {}

protected:
    static const AFX_MSGMAP messageMap;
};

// A window: a handle plus dispatch of its messages. Handles are numbers that
// the framework hands out and never reuses, so a message for a window that is
// gone finds no window and is dropped.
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

    // Dispatches one message through the class's message map; commands go
    // through OnCommand; unhandled messages go to DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // Sees a message before it is dispatched; true when it was handled.
    virtual BOOL PreTranslateMessage(const plat::Message& msg);
    virtual BOOL PreCreateWindow() { return TRUE; }
    // Destroys the handle; frames and views then delete themselves.
    virtual BOOL DestroyWindow();
    virtual void PostNcDestroy() {}
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // The backend's window is shown when it opens: nothing to do here.
    void ShowWindow(int /*nCmdShow*/) {}
    void UpdateWindow() {}
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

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
    BOOL PreCreateWindow() override;
    BOOL OnCmdMsg(UINT nID) override;  // the view, then its document
    void PostNcDestroy() override;     // views delete themselves

    CDocument* m_pDocument;
};

struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
};

// The frame window: holds the view; the main frame is the program's window.
class CFrameWnd : public CWnd {
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Makes the frame and (through WM_CREATE) its view; loads the frame's
    // menu and accelerators under nIDResource. The main frame opens the
    // backend's window.
    virtual BOOL LoadFrame(UINT nIDResource, CCreateContext* pContext);
    BOOL PreCreateWindow() override { return TRUE; }
    BOOL PreTranslateMessage(const plat::Message& msg) override;
    BOOL OnCmdMsg(UINT nID) override;  // the view, the frame, then the application
    BOOL DestroyWindow() override;     // the view first, then the frame
    void PostNcDestroy() override;     // frames delete themselves
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    void ActivateFrame(int nCmdShow);
    CView* GetActiveView() const { return m_pViewActive; }
    CDocument* GetActiveDocument() const;
    // Caption: "<document title> - <application title>".
    std::string GetTitle() const { return m_strTitle; }
    // From pDoc, else the active view's document.
    void OnUpdateFrameTitle(CDocument* pDoc = nullptr);

    LRESULT OnCreate(WPARAM wParam, LPARAM lParam);  // WM_CREATE: makes the view
    LRESULT OnClose(WPARAM wParam, LPARAM lParam);   // WM_CLOSE

    CView* m_pViewActive;
    std::string m_strTitle;
    UINT m_nIDResource;
    const std::vector<ACCEL>* m_pAccel;    // the frame's accelerator table

    DECLARE_MESSAGE_MAP()
};

// A minimal archive: tells Serialize which way it runs.
class CArchive {
public:
    enum Mode { store = 0, load = 1 };
    explicit CArchive(Mode mode) : m_nMode(mode) {}
    BOOL IsStoring() const { return m_nMode == store; }
    BOOL IsLoading() const { return m_nMode == load; }
    Mode m_nMode;
};

class CDocument : public CCmdTarget {
public:
    CDocument();
    ~CDocument() override;

    virtual BOOL OnNewDocument();
    // Opens the file for reading and lets Serialize load it; a file that
    // cannot be opened is reported in a box and fails.
    virtual BOOL OnOpenDocument(const std::string& strPathName);
    virtual BOOL OnSaveDocument(const std::string& strPathName);
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    virtual void Serialize(CArchive& ar);

    void AddView(CView* pView);
    void RemoveView(CView* pView);
    CView* GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }
    void SetTitle(const std::string& strTitle) { m_strTitle = strTitle; }
    const std::string& GetTitle() const { return m_strTitle; }
    void SetPathName(const std::string& strPathName);
    const std::string& GetPathName() const { return m_strPathName; }
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }
    BOOL IsModified() const { return m_bModified; }

    void OnFileSave();
    void OnFileSaveAs();

    std::string m_strTitle;
    std::string m_strPathName;
    BOOL m_bModified;
    CDocTemplate* m_pDocTemplate;
    std::vector<CView*> m_views;

    DECLARE_MESSAGE_MAP()
};

class CDocTemplate : public CCmdTarget {
public:
    // Index of the parts of the document string (string nIDResource).
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt,
                          regFileTypeId, regFileTypeName };

    CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                 const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass);
    BOOL GetDocString(std::string& rString, DocStringIndex index) const;
    virtual CDocument* OpenDocumentFile(const char* lpszPathName) = 0;
    virtual void CloseAllDocuments() = 0;

    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    std::string m_strDocStrings;
};

// One document at a time, in one frame.
class CSingleDocTemplate : public CDocTemplate {
public:
    CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                       const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass);
    ~CSingleDocTemplate() override;
    // No path: a new, untitled document. The first call makes the document,
    // its frame and view and runs the view's initial update; later calls
    // reuse them. Returns null (everything made by this call destroyed) when
    // the file cannot be opened or the initial update fails.
    CDocument* OpenDocumentFile(const char* lpszPathName) override;
    void CloseAllDocuments() override;
    void SetDefaultTitle(CDocument* pDocument);

    CDocument* m_pOnlyDoc;
};

// A modal dialog from a dialog template; shown by the backend as a box with
// the dialog's texts.
class CDialog : public CCmdTarget {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParent = nullptr);
    virtual int DoModal();
    virtual void DoDataExchange() {}
    // The texts of the dialog's static controls, one a line.
    std::string GetText() const;
    std::string GetCaption() const;

    UINT m_nIDTemplate;
    CWnd* m_pParent;
};

// What the command line asks for.
class CCommandLineInfo {
public:
    enum { FileNew, FileOpen, FileNothing };
    CCommandLineInfo() = default;
    virtual ~CCommandLineInfo() = default;
    // One parameter; bFlag when it started with '/' (flags are ignored here).
    virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

    int m_nShellCommand = FileNew;
    std::string m_strFileName;
    int m_nFiles = 0;  // file names seen
};

class CWinApp : public CCmdTarget {
public:
    CWinApp();
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    // The message loop on plat::Window().GetMessage; returns the quit code.
    virtual int Run();
    virtual int ExitInstance();
    // Seen before and after each message the loop dispatches.
    virtual void OnBeforeDispatch(const plat::Message& msg);
    virtual void OnAfterDispatch(const plat::Message& msg);
    // False when the loop should drop this message (not dispatch it).
    virtual bool ShouldDispatch(const plat::Message& msg);
    // Each view a frame makes, before its window exists: the application
    // hands it what it needs of the run.
    virtual void OnViewCreated(CView* pView);
    BOOL PumpMessage(const plat::Message& msg);

    void AfxEnableControlContainer() {}
    void Enable3dControlsStatic() {}
    // The program keeps no settings and no recent-file list: both do nothing.
    void SetRegistryKey(const char* /*lpszRegistryKey*/) {}
    void LoadStdProfileSettings(UINT /*nMaxMRU*/ = 4) {}
    void AddDocTemplate(CDocTemplate* pTemplate);
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
    CDocument* OpenDocumentFile(const char* lpszFileName);
    void CloseAllDocuments();

    void OnFileNew();
    void OnFileOpen();
    void OnAppExit();

    std::string m_strAppName;
    BOOL m_bFullScreen;  // the main window opens full screen
    std::vector<std::string> m_args;  // the framework's command-line arguments
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    int m_nExitCode;
    bool m_bQuitReceived;  // the loop ended on WM_QUIT (not for want of messages)
    CWinApp* m_pPreviousApp;

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();

// The main window of the program.
extern CWnd* AfxGetMainWnd();
void AfxSetMainWnd(CWnd* pWnd);

// Runs the application: InitInstance, the message loop, ExitInstance.
// Returns the exit status (1 when InitInstance fails).
int AfxWinMain(CWinApp* pApp, const std::vector<std::string>& args);

// A modal box with an OK button on the backend; returns 1 (IDOK).
int AfxMessageBox(const std::string& text);

// A damaged data folder can have dozens of problems, and a box each would
// have to be clicked through one by one. Once the start-up is known to fail,
// AfxHoldMessageBoxes sends every further box to standard error only (the
// backend's Note); AfxReleaseMessageBoxes, when the start-up has ended,
// shows one box saying how many were held, and boxes are shown again.
void AfxHoldMessageBoxes();
void AfxReleaseMessageBoxes();
// The boxes shown so far (held ones are not counted).
unsigned AfxMessageBoxesShown();

// Posts a message to a window (safe from any thread).
BOOL PostMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Hides the mouse cursor over the window.
void SetCursorNone();
