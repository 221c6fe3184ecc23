// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "framework/framework.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "framework/FileException.h"
#include "framework/RegularFile.h"

namespace {

// Set by CFrameWnd::LoadFrame for a frame loaded while there is no main window, and cleared when
// that frame goes. Both pointers are plain references that own nothing.
CWnd* g_pMainWnd = nullptr;
CWinApp* g_pApp = nullptr;

// Live windows by handle. Handles are small numbers handed out once.
std::unordered_map<HWND, CWnd*>& HandleMap() {
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}
// Incremented before use, so the first handle is 1 and null can mean "no window". Since a number
// is not handed out again, a message still queued for a destroyed window finds nothing in
// FromHandle instead of reaching a newer window.
uintptr_t g_nNextHandle = 0;

// An entry with both handlers null ends a table. The loops below test the two pointers, not the
// message number.
constexpr AFX_MSGMAP_ENTRY kNoEntries[] = {{0, 0, nullptr, nullptr}};

}  // namespace

const AFX_MSGMAP CCmdTarget::messageMap = {nullptr, &kNoEntries[0]};

void AfxThrowUserException() { throw CUserException{}; }

// ---------------------------------------------------------------------------
// CCmdTarget

bool CCmdTarget::DispatchMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // Goes from the object's own map through its base maps, and the first match wins: an entry in
    // a derived class hides one for the same message further down. The root map's null base ends
    // the walk.
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pBaseMap) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfnMessage || e->pfnCommand; ++e) {
            if (e->nMessage != message) continue;
            if (message == WM_COMMAND) {
                // Command entries share one message number, so the ID in the low word of wParam
                // tells them apart.
                if (e->nID != LOWORD(wParam) || !e->pfnCommand) continue;
                (this->*(e->pfnCommand))();
                if (pResult) *pResult = 0;
                // True means that a handler was found and run, not that it succeeded. Its own
                // result travels in *pResult.
                return true;
            }
            if (!e->pfnMessage) continue;
            // The handler may destroy this object; nothing of it is touched after.
            LRESULT r = (this->*(e->pfnMessage))(wParam, lParam);
            if (pResult) *pResult = r;
            return true;
        }
    }
    return false;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID) {
    LRESULT r = 0;
    return DispatchMap(WM_COMMAND, nID, 0, &r) ? TRUE : FALSE;
}

// The same walk as DispatchMap, but it runs nothing. PreTranslateMessage uses it to learn whether
// a key's command has a taker before giving up the key press.
BOOL CCmdTarget::HasCommandHandler(UINT nID) const {
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pBaseMap)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfnMessage || e->pfnCommand; ++e)
            if (e->nMessage == WM_COMMAND && e->nID == nID && e->pfnCommand) return TRUE;
    return FALSE;
}

// ---------------------------------------------------------------------------
// CWnd

CWnd::CWnd() : m_hWnd(nullptr), m_pParent(nullptr) {}

CWnd::~CWnd() {
    DestroyHandle();
    // Covers a main window that is deleted directly, without DestroyWindow and PostNcDestroy, so
    // that the global does not outlive it.
    if (g_pMainWnd == this) AfxSetMainWnd(nullptr);
}

BOOL CWnd::CreateHandle(CWnd* pParent) {
    if (m_hWnd) return FALSE;
    m_pParent = pParent;
    m_hWnd = reinterpret_cast<HWND>(++g_nNextHandle);
    HandleMap()[m_hWnd] = this;
    return TRUE;
}

void CWnd::DestroyHandle() {
    if (!m_hWnd) return;
    HandleMap().erase(m_hWnd);
    m_hWnd = nullptr;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    if (!hWnd) return nullptr;
    auto it = HandleMap().find(hWnd);
    return it == HandleMap().end() ? nullptr : it->second;
}

// Commands leave the window's own map through OnCommand and the virtual OnCmdMsg, where views and
// frames pass them on to other objects. Other messages are looked up in this window's maps alone,
// then fall to DefWindowProc.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) return 0;
        return DefWindowProc(message, wParam, lParam);
    }
    LRESULT result = 0;
    if (DispatchMap(message, wParam, lParam, &result)) return result;
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) DestroyWindow();
    return 0;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam)); }

BOOL CWnd::PreTranslateMessage(const plat::Message&) { return FALSE; }

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    // WM_DESTROY is sent while the handle is still valid, so its handler can still use the window.
    // Views and frames delete themselves in PostNcDestroy, so callers must not touch the object
    // after this method returns.
    WindowProc(WM_DESTROY, 0, 0);
    PostNcDestroy();  // may delete this
    return TRUE;
}

// Runs the handler at once and returns its result, while PostMessage only queues the message for
// the loop in Run.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowProc(message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessageA(m_hWnd, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// CView

CView::CView() : m_pDocument(nullptr) {}

CView::~CView() {
    // Takes the view out of the document's list, which would otherwise keep a dangling pointer. A
    // document that goes first has set m_pDocument to null, so the two can be destroyed in either
    // order.
    if (m_pDocument) m_pDocument->RemoveView(this);
}

CFrameWnd* CView::GetParentFrame() const {
    for (CWnd* w = m_pParent; w; w = w->GetParent())
        if (auto* frame = dynamic_cast<CFrameWnd*>(w)) return frame;
    return nullptr;
}

void CView::OnInitialUpdate() {}
void CView::OnDraw() {}
BOOL CView::PreCreateWindow() { return TRUE; }

BOOL CView::OnCmdMsg(UINT nID) {
    if (CWnd::OnCmdMsg(nID)) return TRUE;
    return m_pDocument ? m_pDocument->OnCmdMsg(nID) : FALSE;
}

// The destructors run while the handle is still registered, so a view can
// stop whatever posts to it before its handle goes.
void CView::PostNcDestroy() { delete this; }

// ---------------------------------------------------------------------------
// CFrameWnd

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_MESSAGE(WM_CREATE, CFrameWnd::OnCreate)
ON_MESSAGE(WM_CLOSE, CFrameWnd::OnClose)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd()
    : m_pViewActive(nullptr), m_nIDResource(0), m_pAccel(nullptr) {}

CFrameWnd::~CFrameWnd() {
    if (m_pViewActive) {
        // The view deletes itself in DestroyWindow. The member is cleared first, so nothing that
        // runs during the teardown can reach the dying view through this frame.
        CView* view = m_pViewActive;
        m_pViewActive = nullptr;
        view->DestroyWindow();
    }
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, CCreateContext* pContext) {
    m_nIDResource = nIDResource;
    if (!PreCreateWindow()) return FALSE;
    m_pAccel = AfxGetResources().FindAccelerators(nIDResource);
    if (!CreateHandle(nullptr)) return FALSE;
    // The title must be ready before OpenWindow receives it below. No view exists yet through
    // which GetActiveDocument could find the document, so it is taken from the context.
    OnUpdateFrameTitle(pContext ? pContext->m_pCurrentDoc : nullptr);

    bool bMain = false;
    // Only a frame loaded while there is no main window opens the platform's window and takes the
    // main role. bMain remembers that, so a failure further down gives back the role only if this
    // call took it.
    if (!AfxGetMainWnd()) {
        CWinApp* app = AfxGetApp();
        if (!plat::Window().OpenWindow(m_strTitle, app ? app->m_bFullScreen != FALSE : true)) {
            AfxMessageBox("Cannot open the window");
            DestroyHandle();
            return FALSE;
        }
        AfxSetMainWnd(this);
        plat::Window().SetMainWindow(m_hWnd);
        bMain = true;
    }
    // OnCreate answers -1 on failure. The steps so far are then undone in reverse: the view, the
    // main role, the handle. The frame object itself is left for the caller to delete.
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(pContext)) == -1) {
        if (m_pViewActive) {
            CView* view = m_pViewActive;
            m_pViewActive = nullptr;
            view->DestroyWindow();
        }
        if (bMain) {
            AfxSetMainWnd(nullptr);
            plat::Window().SetMainWindow(nullptr);
        }
        DestroyHandle();
        return FALSE;
    }
    return TRUE;
}

LRESULT CFrameWnd::OnCreate(WPARAM, LPARAM lParam) {
    auto* context = reinterpret_cast<CCreateContext*>(lParam);
    if (!context || !context->m_pNewViewClass) return 0;
    CCmdTarget* object = context->m_pNewViewClass->CreateObject();
    // The cast gives null both for a missing object and for one that is no view. Deleting through
    // the original pointer covers both, since deleting null does nothing.
    auto* view = dynamic_cast<CView*>(object);
    if (!view) {
        delete object;
        return -1;
    }
    // The application hears of the view before it has a handle, a parent or a document, so
    // OnViewCreated must not count on them.
    if (CWinApp* app = AfxGetApp()) app->OnViewCreated(view);
    if (!view->PreCreateWindow() || !view->CreateHandle(this)) {
        delete view;
        return -1;
    }
    // The document and the frame are linked before WM_CREATE is sent, so the view's handler can
    // already reach both. From here on a failure leaves the view in m_pViewActive, and LoadFrame
    // destroys it; the earlier failure deletes it on the spot.
    if (context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(view);
    m_pViewActive = view;
    if (view->SendMessage(WM_CREATE, 0, lParam) == -1) return -1;
    return 0;
}

LRESULT CFrameWnd::OnClose(WPARAM, LPARAM) {
    // The main frame takes its document with it: the frame and the view go
    // first, then the document.
    CDocument* doc = (AfxGetMainWnd() == this) ? GetActiveDocument() : nullptr;
    // Either branch may delete this frame, so no member is used afterwards.
    if (doc)
        doc->OnCloseDocument();
    else
        DestroyWindow();
    return 0;
}

BOOL CFrameWnd::PreTranslateMessage(const plat::Message& msg) {
    if (msg.message != WM_KEYDOWN || !m_pAccel) return FALSE;
    // Keeps just the three modifier bits, which must match exactly: an entry for Ctrl alone is not
    // triggered by Ctrl with Shift.
    const LPARAM mods = msg.lParam & (plat::kModShift | plat::kModCtrl | plat::kModAlt);
    for (const ACCEL& a : *m_pAccel) {
        if (a.nKey != msg.wParam || a.mods != mods) continue;
        // Like the framework's translation: a command nobody handles is
        // disabled, and its key stays an ordinary key press.
        CWinApp* app = AfxGetApp();
        // Asks the same objects that OnCmdMsg would try: the frame, the active view, its document
        // and the application.
        bool handled = HasCommandHandler(a.nCmd) ||
                       (m_pViewActive && m_pViewActive->HasCommandHandler(a.nCmd)) ||
                       (GetActiveDocument() && GetActiveDocument()->HasCommandHandler(a.nCmd)) ||
                       (app && app->HasCommandHandler(a.nCmd));
        // The first entry with the right key and modifiers decides. Later entries for the same
        // keys are not tried, even when this command has no handler.
        if (!handled) return FALSE;
        SendMessage(WM_COMMAND, a.nCmd, 0);  // may destroy this frame
        return TRUE;
    }
    return FALSE;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID) {
    // The command route: the active view, which passes on to its document, then the frame, then
    // the application. The first one with a handler ends it, so a view can take over a command
    // that the application also handles.
    if (m_pViewActive && m_pViewActive->OnCmdMsg(nID)) return TRUE;
    if (CWnd::OnCmdMsg(nID)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app ? app->OnCmdMsg(nID) : FALSE;
}

BOOL CFrameWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    // The view goes before its frame, because it holds the frame as its parent and may still need
    // it while handling WM_DESTROY.
    if (m_pViewActive) {
        CView* view = m_pViewActive;
        m_pViewActive = nullptr;
        view->DestroyWindow();
    }
    return CWnd::DestroyWindow();
}

void CFrameWnd::PostNcDestroy() {
    // Losing the main frame ends the program: PostQuit makes the loop in Run stop. The main role
    // is given up first, so ExitInstance does not find a deleted window and destroy it again.
    if (AfxGetMainWnd() == this) {
        AfxSetMainWnd(nullptr);
        plat::Window().SetMainWindow(nullptr);
        plat::Window().PostQuit(0);
    }
    delete this;
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL bMakeVisible) {
    // The view is set up before the frame is activated. An exception thrown here passes to
    // CSingleDocTemplate::OpenDocumentFile, which closes the document, and the frame is not
    // activated.
    if (m_pViewActive) m_pViewActive->OnInitialUpdate();
    if (bMakeVisible) ActivateFrame(SW_SHOW);
}

void CFrameWnd::ActivateFrame(int nCmdShow) { ShowWindow(nCmdShow); }

CDocument* CFrameWnd::GetActiveDocument() const {
    return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::OnUpdateFrameTitle(CDocument* pDoc) {
    std::string app = AfxGetResources().LoadString(AFX_IDS_APP_TITLE);
    if (app.empty() && AfxGetApp()) app = AfxGetApp()->m_strAppName;
    CDocument* doc = pDoc ? pDoc : GetActiveDocument();
    std::string docTitle = doc ? doc->GetTitle() : std::string();
    // A document titled "one" in an application named "pexa" gives "one - pexa"; without a
    // document title the application's name stands alone.
    m_strTitle = docTitle.empty() ? app : docTitle + " - " + app;
}

// ---------------------------------------------------------------------------
// CDocument

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
ON_COMMAND(ID_FILE_SAVE, CDocument::OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, CDocument::OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() : m_bModified(FALSE), m_pDocTemplate(nullptr) {}

CDocument::~CDocument() {
    // Cuts the links that would dangle: the views' way back to the document and the template's
    // m_pOnlyDoc. With the latter null, the next OpenDocumentFile makes a new document.
    for (CView* v : m_views) v->m_pDocument = nullptr;
    if (auto* single = dynamic_cast<CSingleDocTemplate*>(m_pDocTemplate))
        if (single->m_pOnlyDoc == this) single->m_pOnlyDoc = nullptr;
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const std::string& strPathName) {
    // Only a regular file is taken, and the open never waits (a named pipe
    // without a writer, a device): anything else is refused with its reason.
    std::string why;
    const int fd = OpenRegularFile(strPathName, &why);
    if (fd < 0) {
        AfxMessageBox(CFileException{strPathName, why}.Message());
        return FALSE;
    }
    // Cleared only after the open has succeeded, so a refused file leaves the current document as
    // it was.
    DeleteContents();
    CArchive ar(CArchive::load);
    Serialize(ar);
    ::close(fd);
    SetPathName(strPathName);
    SetModifiedFlag(FALSE);
    return TRUE;
}

// A document of this framework has nothing to store, so saving never opens
// (and so never truncates) the file: it only marks the document clean.
BOOL CDocument::OnSaveDocument(const std::string& strPathName) {
    CArchive ar(CArchive::store);
    Serialize(ar);
    if (!strPathName.empty()) SetPathName(strPathName);
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument() {
    // Destroy the frames that show this document, then the document.
    std::vector<CFrameWnd*> frames;
    // The frames are collected first, because destroying one destroys its view, which removes
    // itself from m_views and would upset a loop over that list.
    for (CView* v : m_views)
        if (CFrameWnd* f = v->GetParentFrame()) frames.push_back(f);
    for (CFrameWnd* f : frames) f->DestroyWindow();
    // The document is gone after this, so callers must not use their pointer to it.
    delete this;
}

void CDocument::Serialize(CArchive&) {}

void CDocument::AddView(CView* pView) {
    m_views.push_back(pView);
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView) {
    for (auto it = m_views.begin(); it != m_views.end(); ++it) {
        if (*it == pView) {
            m_views.erase(it);
            break;
        }
    }
    pView->m_pDocument = nullptr;
}

void CDocument::SetPathName(const std::string& strPathName) {
    m_strPathName = strPathName;
    size_t slash = strPathName.find_last_of('/');
    // "data/one.dat" gives the title "one.dat"; a name without a slash is taken whole.
    m_strTitle = slash == std::string::npos ? strPathName : strPathName.substr(slash + 1);
}

void CDocument::OnFileSave() {
    if (m_strPathName.empty())
        OnFileSaveAs();
    else
        OnSaveDocument(m_strPathName);
}

// There is no file dialog to ask for a name; an untitled document stays as it is.
void CDocument::OnFileSaveAs() {}

// ---------------------------------------------------------------------------
// Document templates

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                           const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource),
      m_pDocClass(pDocClass),
      m_pFrameClass(pFrameClass),
      m_pViewClass(pViewClass),
      m_strDocStrings(AfxGetResources().LoadString(nIDResource)) {}

// Picks one field from a string whose fields are separated by line breaks. With "A\nB\nC" and
// index 1, start moves to 2, end is 3 and the result is "B". Too few fields give FALSE, but a
// field that is present and empty gives TRUE with an empty string.
BOOL CDocTemplate::GetDocString(std::string& rString, DocStringIndex index) const {
    rString.clear();
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        size_t nl = m_strDocStrings.find('\n', start);
        if (nl == std::string::npos) return FALSE;
        start = nl + 1;
    }
    size_t end = m_strDocStrings.find('\n', start);
    rString = m_strDocStrings.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return TRUE;
}

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                       const CRuntimeClass* pFrameClass,
                                       const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass), m_pOnlyDoc(nullptr) {}

// Documents are closed by the application's ExitInstance; a template that goes
// at the process's end (static destruction) leaves whatever is left alone.
CSingleDocTemplate::~CSingleDocTemplate() = default;

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument) {
    std::string title;
    // Tests for emptiness as well, since GetDocString succeeds on an empty field. The title then
    // falls back to the resource string and last to a fixed word.
    if (!GetDocString(title, docName) || title.empty())
        title = AfxGetResources().LoadString(AFX_IDS_UNTITLED);
    if (title.empty()) title = "Untitled";
    pDocument->SetTitle(title);
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const char* lpszPathName) {
    CDocument* doc = m_pOnlyDoc;
    // Tells a document made by this call from one already open. It decides whether a frame has to
    // be built and whether a failed read may delete the document.
    const bool bCreated = doc == nullptr;
    if (bCreated) {
        CCmdTarget* object = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
        doc = dynamic_cast<CDocument*>(object);
        if (!doc) {
            delete object;
            return nullptr;
        }
        doc->m_pDocTemplate = this;
        m_pOnlyDoc = doc;
    }

    // The document is read (or made new) before its frame exists, so a file
    // that cannot be opened never shows a window.
    BOOL ok;
    if (lpszPathName) {
        ok = doc->OnOpenDocument(lpszPathName);
    } else {
        SetDefaultTitle(doc);
        ok = doc->OnNewDocument();
    }
    if (!ok) {
        // A document that was open before stays open when the new file is refused. A new one is
        // deleted, and its destructor clears m_pOnlyDoc.
        if (bCreated) delete doc;
        return nullptr;
    }

    CFrameWnd* frame = nullptr;
    if (bCreated) {
        CCmdTarget* object = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
        frame = dynamic_cast<CFrameWnd*>(object);
        CCreateContext context;
        context.m_pNewViewClass = m_pViewClass;
        context.m_pCurrentDoc = doc;
        context.m_pNewDocTemplate = this;
        if (!frame || !frame->LoadFrame(m_nIDResource, &context)) {
            delete object;
            delete doc;
            return nullptr;
        }
    } else {
        // An open document keeps its frame, which is found through its first view; only the title
        // has to follow the new file.
        CView* view = doc->GetFirstView();
        frame = view ? view->GetParentFrame() : nullptr;
        if (frame) frame->OnUpdateFrameTitle();
    }
    if (!frame) return doc;

    // After a failed start-up, one box tells of the problems that went to
    // standard error only.
    try {
        frame->InitialUpdateFrame(doc, TRUE);
    } catch (const CFileException& e) {
        // The start-up could not go on: report the file and give up.
        AfxMessageBox(e.Message());
        AfxReleaseMessageBoxes();
        doc->OnCloseDocument();
        return nullptr;
    } catch (const CUserException&) {
        // CUserException carries no text, so only the summary of held messages can appear here.
        AfxReleaseMessageBoxes();
        doc->OnCloseDocument();
        return nullptr;
    }
    AfxReleaseMessageBoxes();
    return doc;
}

void CSingleDocTemplate::CloseAllDocuments() {
    // Closing deletes the document, whose destructor resets m_pOnlyDoc, so a second call finds
    // nothing to do.
    if (m_pOnlyDoc) m_pOnlyDoc->OnCloseDocument();
}

// ---------------------------------------------------------------------------
// CDialog

CDialog::CDialog(UINT nIDTemplate, CWnd* pParent) : m_nIDTemplate(nIDTemplate), m_pParent(pParent) {}

std::string CDialog::GetText() const {
    const CDialogTemplate* t = AfxGetResources().FindDialog(m_nIDTemplate);
    std::string text;
    if (!t) return text;
    for (const CDialogItem& item : t->items) {
        // Only static text is collected, one item per line; buttons and other controls are left
        // out.
        if (item.kind != "LTEXT" && item.kind != "CTEXT" && item.kind != "RTEXT") continue;
        if (!text.empty()) text += '\n';
        text += item.text;
    }
    return text;
}

std::string CDialog::GetCaption() const {
    const CDialogTemplate* t = AfxGetResources().FindDialog(m_nIDTemplate);
    return t ? t->caption : std::string();
}

int CDialog::DoModal() {
    // A missing template gives -1 and shows nothing. Otherwise the result is IDOK, however the box
    // was closed.
    if (!AfxGetResources().FindDialog(m_nIDTemplate)) return -1;
    DoDataExchange();
    plat::Dialogs().MessageBox(GetText(), GetCaption());
    return IDOK;
}

// ---------------------------------------------------------------------------
// CCommandLineInfo

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL) {
    if (bFlag) return;
    // Each file is counted, but only the first is kept: the arguments "a" and "b" leave
    // m_strFileName at "a" and m_nFiles at 2.
    if (m_nFiles++ == 0) {
        m_strFileName = pszParam;
        m_nShellCommand = FileOpen;
    }
}

// ---------------------------------------------------------------------------
// CWinApp

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_APP_EXIT, CWinApp::OnAppExit)
END_MESSAGE_MAP()

CWinApp::CWinApp()
    : m_strAppName("pexa"),
      m_bFullScreen(TRUE),
      m_nExitCode(0),
      m_bQuitReceived(false),
      m_pPreviousApp(g_pApp) {
    g_pApp = this;
}

// An application made for a while (tests) hands the role back when it goes.
CWinApp::~CWinApp() {
    m_templates.clear();
    if (g_pApp == this) g_pApp = m_pPreviousApp;
}

int CWinApp::Run() {
    plat::Message msg;
    m_bQuitReceived = false;
    while (plat::Window().GetMessage(&msg)) {
        // A message refused here is dropped whole, and neither the hook before dispatch nor the
        // one after it runs.
        if (!ShouldDispatch(msg)) continue;
        OnBeforeDispatch(msg);
        PumpMessage(msg);
        OnAfterDispatch(msg);
    }
    // The loop may also stop without WM_QUIT, and m_bQuitReceived tells the two apart. An exit
    // code already set wins over the message's: with m_nExitCode at 3 and wParam at 0, the program
    // ends with 3.
    if (msg.message == WM_QUIT) {
        m_bQuitReceived = true;
        if (m_nExitCode == 0) m_nExitCode = static_cast<int>(msg.wParam);
    }
    return ExitInstance();
}

BOOL CWinApp::PumpMessage(const plat::Message& msg) {
    CWnd* target = CWnd::FromHandle(msg.hwnd);
    if (!target) return FALSE;  // the window is gone
    // The target and then each of its parents may take the message, which is how a frame's
    // accelerators work for keys sent to its view. A TRUE ends the walk at once, as the windows
    // may be gone by then.
    for (CWnd* w = target; w; w = w->GetParent())
        if (w->PreTranslateMessage(msg)) return TRUE;
    target = CWnd::FromHandle(msg.hwnd);  // a translation may have closed it
    if (!target) return FALSE;
    target->WindowProc(msg.message, msg.wParam, msg.lParam);
    return TRUE;
}

void CWinApp::OnBeforeDispatch(const plat::Message&) {}
void CWinApp::OnViewCreated(CView*) {}
void CWinApp::OnAfterDispatch(const plat::Message&) {}
bool CWinApp::ShouldDispatch(const plat::Message&) { return true; }

int CWinApp::ExitInstance() {
    // Whatever is still open when the loop ends goes the ordinary way.
    CloseAllDocuments();
    // Closing the documents normally takes the main frame along; this is for a main window that no
    // document led to.
    if (CWnd* main = AfxGetMainWnd()) main->DestroyWindow();
    // Templates go last, because a document's destructor still reaches its template.
    m_templates.clear();
    return m_nExitCode;
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) { m_templates.emplace_back(pTemplate); }

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    for (size_t i = 0; i < m_args.size(); ++i)
        rCmdInfo.ParseParam(m_args[i].c_str(), FALSE, i + 1 == m_args.size());
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
    switch (rCmdInfo.m_nShellCommand) {
        case CCommandLineInfo::FileNew:
            OnFileNew();
            // OnFileNew returns nothing, so success is read from whether a main window now exists.
            return AfxGetMainWnd() ? TRUE : FALSE;
        case CCommandLineInfo::FileOpen:
            return OpenDocumentFile(rCmdInfo.m_strFileName.c_str()) ? TRUE : FALSE;
        default:
            return TRUE;
    }
}

CDocument* CWinApp::OpenDocumentFile(const char* lpszFileName) {
    if (m_templates.empty()) return nullptr;
    return m_templates.front()->OpenDocumentFile(lpszFileName);
}

void CWinApp::CloseAllDocuments() {
    for (auto& t : m_templates) t->CloseAllDocuments();
}

void CWinApp::OnFileNew() {
    if (!m_templates.empty()) m_templates.front()->OpenDocumentFile(nullptr);
}

// There is no file dialog; the game has no documents to open.
void CWinApp::OnFileOpen() {}

void CWinApp::OnAppExit() {
    // Posted, not sent, so the command's handler has returned before the window starts to come
    // down.
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_CLOSE);
}

CWinApp* AfxGetApp() { return g_pApp; }

CWnd* AfxGetMainWnd() { return g_pMainWnd; }
void AfxSetMainWnd(CWnd* pWnd) { g_pMainWnd = pWnd; }

int AfxWinMain(CWinApp* pApp, const std::vector<std::string>& args) {
    CResources& res = AfxGetResources();
    // Resources loaded beforehand are kept. A failed load is only reported, and the start-up goes
    // on without them.
    if (res.m_strFolder.empty()) {
        std::string error;
        if (!res.LoadFolder(AfxFindResourceFolder(), &error))
            std::fprintf(stderr, "pexa: resources: %s\n", error.c_str());
    }
    pApp->m_args = args;
    pApp->m_nExitCode = 0;
    if (!pApp->InitInstance()) {
        int code = pApp->m_nExitCode;
        pApp->ExitInstance();
        // A failed start does not report success: an exit code of 0 becomes 1.
        return code ? code : 1;
    }
    return pApp->Run();
}

// ---------------------------------------------------------------------------
// Free functions

namespace {

// While holding is set, messages go to Note and are counted in held. shown counts only the boxes
// really put up, the closing summary among them.
struct HeldBoxes {
    bool holding = false;
    unsigned held = 0;
    unsigned shown = 0;
} g_boxes;

}  // namespace

int AfxMessageBox(const std::string& text) {
    if (g_boxes.holding) {
        ++g_boxes.held;
        plat::Dialogs().Note(text, "pexa");
        return IDOK;
    }
    ++g_boxes.shown;
    plat::Dialogs().MessageBox(text, "pexa");
    return IDOK;
}

void AfxHoldMessageBoxes() { g_boxes.holding = true; }

void AfxReleaseMessageBoxes() {
    const unsigned held = g_boxes.held;
    // Holding ends before the summary is given, or AfxMessageBox would hold the summary too. After
    // three held messages, one box speaks of 3 more problems; with none held no box appears, so
    // calling this again is harmless.
    g_boxes.holding = false;
    g_boxes.held = 0;
    if (held == 0) return;
    AfxMessageBox(held == 1 ? "1 more problem was written to standard error."
                            : std::to_string(held) + " more problems were written to standard error.");
}

unsigned AfxMessageBoxesShown() { return g_boxes.shown; }

BOOL PostMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A window without a handle cannot receive posted messages, so CWnd::PostMessage returns FALSE
    // before its handle is created.
    if (!hWnd) return FALSE;
    return plat::Window().PostMessage(hWnd, message, wParam, lParam) ? TRUE : FALSE;
}

void SetCursorNone() { plat::Window().HideCursor(); }

